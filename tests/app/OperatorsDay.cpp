/*
 * Reads a day script into a tree of steps, turns xdotool key names into Qt keys and modifiers, and
 * plays the tree against the running program. ReadDayScript keeps a stack of open step lists, so
 * the steps between "window" and "end" nest inside that window's step. DayPlayer::Play first
 * registers every window and box with the answerer in script order, then runs the top-level steps.
 * Each window's own steps run from inside its handler, while that window is open. m_windows keeps
 * the registration order, so that Run can check that each window or box has been seen by the time
 * its step is reached.
 */
#include "OperatorsDay.h"

#include "OperatorKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace vexaldrin::test {

namespace {

QString Unescaped(QString text)
{
    // Only the two characters backslash and n become a line break; any other backslash stays as
    // written.
    return text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

std::string Where(const DayStep &step)
{
    return "script line " + std::to_string(step.line);
}

void PressChord(const DayStep &step, const QString &name)
{
    const std::optional<KeyChord> chord = KeyChordOf(name);
    // An unknown name fails the step and presses nothing.
    if (!chord) {
        ADD_FAILURE() << Where(step) << ": unknown key " << name.toStdString();
        return;
    }
    // Only KP_Decimal yields a chord with text and the keypad modifier alone. It is sent straight
    // to the focus widget with its "." so that the widget receives the character and not just the
    // key code.
    if (!chord->text.isEmpty() && chord->modifiers == Qt::KeypadModifier) {
        // A key of the numeric keypad carries its character.
        if (QWidget *focus = QApplication::focusWidget()) {
            QTest::sendKeyEvent(QTest::Click, focus, chord->key, chord->text, chord->modifiers);
            Settle();
        } else {
            ADD_FAILURE() << Where(step) << ": no widget had the keyboard focus";
        }
        return;
    }
    PressKey(chord->key, chord->modifiers);
}

// The texts the window with the focus shows in its visible labels and buttons, as they read on
// the screen (a button's "&&" is one "&", its single "&" marks the mnemonic and is not seen).
QStringList ShownTexts()
{
    QStringList texts;
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return texts;
    for (const QWidget *widget : focus->window()->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            texts << label->text();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            QString text = button->text();
            // "&&" is parked as \x01 so that removing the single "&" spares it; "Guardar &&
            // &Salir" reads "Guardar & Salir".
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            text.remove(QLatin1Char('&'));
            texts << text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
        }
    }
    return texts;
}

} // namespace

std::optional<KeyChord> KeyChordOf(const QString &xdotoolName)
{
    static const QHash<QString, Qt::Key> named = {
        {QStringLiteral("Return"), Qt::Key_Return},
        {QStringLiteral("Escape"), Qt::Key_Escape},
        {QStringLiteral("Tab"), Qt::Key_Tab},
        {QStringLiteral("space"), Qt::Key_Space},
        {QStringLiteral("BackSpace"), Qt::Key_Backspace},
        {QStringLiteral("Delete"), Qt::Key_Delete},
        {QStringLiteral("Up"), Qt::Key_Up},
        {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Left"), Qt::Key_Left},
        {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Home"), Qt::Key_Home},
        {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("Page_Up"), Qt::Key_PageUp},
        {QStringLiteral("Page_Down"), Qt::Key_PageDown},
        {QStringLiteral("period"), Qt::Key_Period},
        {QStringLiteral("semicolon"), Qt::Key_Semicolon},
        {QStringLiteral("plus"), Qt::Key_Plus},
        {QStringLiteral("minus"), Qt::Key_Minus},
        {QStringLiteral("ampersand"), Qt::Key_Ampersand},
    };
    // Every part but the last must be a modifier; "ctrl+shift+r" gives Control|Shift with key R.
    // Any other modifier word rejects the whole name, so "+" itself is reached only through
    // "plus".
    const QStringList parts = xdotoolName.split(QLatin1Char('+'));
    KeyChord chord;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString modifier = parts.at(i).toLower();
        if (modifier == QLatin1String("ctrl"))
            chord.modifiers |= Qt::ControlModifier;
        else if (modifier == QLatin1String("alt"))
            chord.modifiers |= Qt::AltModifier;
        else if (modifier == QLatin1String("shift"))
            chord.modifiers |= Qt::ShiftModifier;
        else
            return std::nullopt;
    }
    const QString key = parts.last();
    if (key == QLatin1String("KP_Decimal")) {
        chord.key = Qt::Key_Period;
        chord.modifiers |= Qt::KeypadModifier;
        chord.text = QStringLiteral(".");
        return chord;
    }
    if (named.contains(key)) {
        chord.key = named.value(key);
        return chord;
    }
    // Only F1 to F12 are accepted; "F13" and "Fx" fall through and are rejected. A lone "F" goes
    // on to the single-character case.
    if (key.size() >= 2 && key.at(0) == QLatin1Char('F')) {
        bool ok = false;
        const int number = key.mid(1).toInt(&ok);
        if (ok && number >= 1 && number <= 12) {
            chord.key = Qt::Key(Qt::Key_F1 + number - 1);
            return chord;
        }
    }
    // A single printable ASCII character other than space, upper-cased: "n" gives Qt::Key_N. Space
    // has its own name, "space".
    if (key.size() == 1 && key.at(0).unicode() > 0x20 && key.at(0).unicode() < 0x7f) {
        chord.key = Qt::Key(key.at(0).toUpper().unicode());
        return chord;
    }
    return std::nullopt;
}

std::vector<DayStep> ReadDayScript(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read ") + fileName;
        return {};
    }
    // Script lines are counted from 1 in the messages, so step.line is i + 1.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    std::vector<DayStep> day;
    // The top of this stack is the list that receives the next step; "window" pushes its own steps
    // and "end" pops them.
    std::vector<std::vector<DayStep> *> open{&day};
    auto fail = [&](int line, const QString &why) {
        *error = QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(why);
        return std::vector<DayStep>();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int space = int(line.indexOf(QLatin1Char(' ')));
        const QString word = space < 0 ? line : line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1);
        DayStep step;
        step.line = i + 1;
        if (word == QLatin1String("key")) {
            step.kind = DayStep::Keys;
            step.keys = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &key : step.keys)
                if (!KeyChordOf(key))
                    return fail(step.line, QStringLiteral("unknown key ") + key);
        } else if (word == QLatin1String("type")) {
            step.kind = DayStep::Type;
            step.text = rest;
        } else if (word == QLatin1String("shows")) {
            step.kind = DayStep::Shows;
            step.text = rest;
        } else if (word == QLatin1String("window")) {
            step.kind = DayStep::Window;
            step.caption = rest;
            open.back()->push_back(std::move(step));
            // The pointer into the window's step stays valid because its enclosing list gets no
            // new step until the matching "end" pops it.
            open.push_back(&open.back()->back().steps);
            continue;
        } else if (word == QLatin1String("end")) {
            if (open.size() < 2)
                return fail(step.line, QStringLiteral("\"end\" without a window"));
            open.pop_back();
            continue;
        } else if (word == QLatin1String("box")) {
            const QStringList fields = rest.split(QStringLiteral(" | "));
            // Fields are split on " | " with its blanks; a "|" without them stays inside a field.
            if (fields.size() != 5 || !KeyChordOf(fields.at(3).trimmed()))
                return fail(step.line, QStringLiteral("a box needs CAPTION | TEXT | DEFAULT | KEY | PRESSED"));
            step.kind = DayStep::Box;
            step.caption = fields.at(0).trimmed();
            step.text = Unescaped(fields.at(1));
            step.defaultButton = fields.at(2).trimmed();
            step.keys = QStringList{fields.at(3).trimmed()};
            step.pressed = fields.at(4).trimmed();
        } else {
            return fail(step.line, QStringLiteral("unknown step ") + word);
        }
        open.back()->push_back(std::move(step));
    }
    // An unclosed window is reported at the script's last line.
    if (open.size() != 1)
        return fail(int(lines.size()), QStringLiteral("a window without \"end\""));
    return day;
}

void DayPlayer::Play(const std::vector<DayStep> &day)
{
    // Cleared so that each play counts places from zero.
    m_windows.clear();
    Expect(day);
    Run(day);
}

void DayPlayer::Expect(const std::vector<DayStep> &steps)
{
    for (const DayStep &step : steps) {
        // Each box or window is registered before its nested steps, so m_windows follows the
        // depth-first order in which the answerer meets them.
        if (step.kind == DayStep::Box) {
            m_windows.push_back(&step);
            // The dereference relies on ReadDayScript having accepted this key.
            const KeyChord chord = *KeyChordOf(step.keys.first());
            ExpectBoxAnsweredByKey(m_answerer, step.caption, step.text, step.defaultButton,
                                   chord.key, step.pressed, chord.modifiers);
        } else if (step.kind == DayStep::Window) {
            m_windows.push_back(&step);
            // The handler keeps a reference to the step, so the script's steps must outlive the
            // answerer's work. The window's steps run while it is open, and the last of them
            // closes it.
            m_answerer.ExpectAndHandle(step.caption, [this, &step](QWidget *window) {
                // What is typed first reaches the window.
                QWidget *focus = QApplication::focusWidget();
                EXPECT_TRUE(focus && window->isAncestorOf(focus))
                    << Where(step) << ": \"" << step.caption.toStdString()
                    << "\" opened without the keyboard focus";
                Run(step.steps);
            });
            Expect(step.steps);
        }
    }
}

void DayPlayer::Run(const std::vector<DayStep> &steps)
{
    for (const DayStep &step : steps) {
        switch (step.kind) {
        case DayStep::Keys:
            for (const QString &key : step.keys)
                PressChord(step, key);
            break;
        case DayStep::Type:
            TypeKeys(step.text);
            break;
        case DayStep::Shows: {
            const QStringList shown = ShownTexts();
            EXPECT_TRUE(shown.contains(step.text))
                << Where(step) << ": \"" << step.text.toStdString() << "\" is not shown; shown: \""
                << shown.join(QStringLiteral("\", \"")).toStdString() << "\"";
            break;
        }
        case DayStep::Window:
        case DayStep::Box: {
            // The key before opened it: it has been seen by now.
            const auto place = std::find(m_windows.begin(), m_windows.end(), &step) - m_windows.begin();
            EXPECT_GT(m_answerer.Boxes().size(), std::size_t(place))
                << Where(step) << ": \"" << step.caption.toStdString() << "\" did not appear";
            break;
        }
        }
    }
}

} // namespace vexaldrin::test
