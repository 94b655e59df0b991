#include "OperatorKeys.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace vexaldrin::test {

namespace {

// Where the window system delivers a key: a widget that grabbed the keyboard, else an open popup
// (a menu), else the focus widget.
QWidget *FocusedWidget()
{
    QWidget *focus = QWidget::keyboardGrabber();
    if (!focus) {
        if (QWidget *popup = QApplication::activePopupWidget())
            focus = popup->focusWidget() ? popup->focusWidget() : popup;
    }
    if (!focus)
        focus = QApplication::focusWidget();
    if (!focus)
        ADD_FAILURE() << "a key was pressed while no widget had the keyboard focus";
    return focus;
}

// How long a button takes to be pressed by its mnemonic (Qt animates the click for 100 ms).
constexpr int kMnemonicDelay = 150;

// The key a character is typed with: its own code for plain ASCII, else none (the text counts).
Qt::Key KeyOfCharacter(QChar c)
{
    const QChar upper = c.toUpper();
    return upper.unicode() >= 0x20 && upper.unicode() < 0x7f ? Qt::Key(upper.unicode())
                                                              : Qt::Key_unknown;
}

} // namespace

void Settle()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (QWidget *focus = FocusedWidget())
        QTest::keyClick(focus, key, modifiers);
    // A button's mnemonic presses it a moment later.
    if (modifiers & Qt::AltModifier)
        QTest::qWait(kMnemonicDelay);
    Settle();
}

void TypeKeys(const QString &text)
{
    for (const QChar c : text) {
        QWidget *focus = FocusedWidget();
        if (!focus)
            break;
        const QPointer<QWidget> target(focus);
        QTest::sendKeyEvent(QTest::Press, focus, KeyOfCharacter(c), QString(c), Qt::NoModifier);
        if (target)
            QTest::sendKeyEvent(QTest::Release, target, KeyOfCharacter(c), QString(c),
                                Qt::NoModifier);
        Settle();
    }
}

void TypeAhead(const QString &text)
{
    for (const QChar c : text) {
        const Qt::Key key = c == QLatin1Char('\r') ? Qt::Key_Return : KeyOfCharacter(c);
        QMetaObject::invokeMethod(
            qApp,
            [key, c] {
                QWidget *focus = FocusedWidget();
                if (!focus)
                    return;
                const QPointer<QWidget> target(focus);
                QTest::sendKeyEvent(QTest::Press, focus, key, QString(c), Qt::NoModifier);
                if (target)
                    QTest::sendKeyEvent(QTest::Release, target, key, QString(c), Qt::NoModifier);
            },
            Qt::QueuedConnection);
    }
}

void PasteWithContextMenu()
{
    QWidget *focus = FocusedWidget();
    if (!focus)
        return;
    bool pasted = false;
    // The menu runs its own event loop: the item is chosen from there.
    QTimer::singleShot(0, focus, [&pasted] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        const QString shortcut =
            QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction *action : menu->actions()) {
            if (action->text().endsWith(shortcut) && action->isEnabled()) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                pasted = true;
                return;
            }
        }
        menu->close();
    });
    const QPoint at = focus->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
    const QPointer<QWidget> window(focus->window());
    QApplication::sendEvent(focus, &event);
    Settle();
    // The window system gives the window back its activation once the menu has gone; the
    // offscreen platform does not.
    if (!QApplication::activeWindow() && window) {
        window->activateWindow();
        Settle();
    }
    if (!pasted)
        ADD_FAILURE() << "no context menu with an enabled paste item";
}

void ExpectBoxAnsweredByKey(ModalDialogAnswerer &answerer, const QString &caption,
                            const QString &text, const QString &defaultButton, Qt::Key key,
                            const QString &pressed, Qt::KeyboardModifiers modifiers)
{
    answerer.ExpectAndHandle(
        caption,
        [=](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr) << caption.toStdString();
            EXPECT_EQ(box->defaultButton() ? box->defaultButton()->text() : QString(), defaultButton)
                << caption.toStdString();
            const QPointer<QMessageBox> shown(box);
            PressKey(key, modifiers);
            // A button's mnemonic presses it a moment later.
            for (int i = 0; i < 100 && shown && shown->isVisible(); ++i)
                QTest::qWait(5);
            if (shown) {
                EXPECT_EQ(shown->clickedButton() ? shown->clickedButton()->text() : QString(), pressed)
                    << caption.toStdString();
            }
        },
        text);
}

} // namespace vexaldrin::test
