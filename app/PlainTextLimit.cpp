// A length limit for plain-text editors, kept on typing and pasting alike.

#include "app/PlainTextLimit.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

// setPlainText moves the caret, so it is put back after the cut, clamped to the cut end: a caret
// at 12 under a maximum of 10 goes to 10.
void LimitPlainTextLength(QPlainTextEdit *edit, int maximum)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maximum] {
        const QString text = edit->toPlainText();
        if (text.size() <= maximum)
            return;
        const int caret = std::min<int>(edit->textCursor().position(), maximum);
        // Blocked so that setPlainText does not raise textChanged and run this handler again from
        // inside itself.
        const QSignalBlocker blocker(edit);
        edit->setPlainText(text.left(maximum));
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(caret);
        edit->setTextCursor(cursor);
    });
}
