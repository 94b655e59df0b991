#pragma once

#include "ModalDialogAnswerer.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>
#include <vector>

namespace vexaldrin::test {

// An operator's session at the keyboard, written down as a script that both this test program
// and a keyboard robot on the real program (play-operators-day.sh, with xdotool) play:
//
//     key ctrl+r                 keys, in xdotool's names, each to the focused widget
//     type 12/03/2024            characters typed in turn
//     shows EDAD_SP (Numérica)   a text that a label or button of the window with the focus
//                                shows, as it reads on the screen
//     window Registrar/Modificar datos
//       ...                      what is done in the window that the key before opened
//     end                        (its last key closes it)
//     box CAPTION | TEXT | DEFAULT BUTTON | KEY | BUTTON PRESSED
//                                a message box the key before opened, answered by one key;
//                                "\n" in TEXT is a line break
//
// Lines starting with "#" are comments; leading blanks are ignored.
struct DayStep
{
    enum Kind
    {
        Keys,
        Type,
        Shows,
        Window,
        Box,
    };
    Kind kind = Keys;
    int line = 0;
    QStringList keys;           // Keys; Box: its one key
    QString text;               // Type: the characters; Shows: the text; Box: the box's text
    QString caption;            // Window, Box
    QString defaultButton;      // Box
    QString pressed;            // Box
    std::vector<DayStep> steps; // Window
};

// The steps of a script; an empty list and the reason when it cannot be read.
std::vector<DayStep> ReadDayScript(const QString &fileName, QString *error);

// An xdotool key name ("ctrl+r", "Return", "alt+Down", "KP_Decimal", "n") as a Qt key and
// modifiers; nothing for a name this player does not know.
struct KeyChord
{
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
std::optional<KeyChord> KeyChordOf(const QString &xdotoolName);

// Plays a script from the main window: every window and box is expected in the order it appears
// and handled by the answerer when it does; the keys go to the focused widget.
class DayPlayer
{
public:
    explicit DayPlayer(ModalDialogAnswerer &answerer) : m_answerer(answerer) {}
    void Play(const std::vector<DayStep> &day);

private:
    void Expect(const std::vector<DayStep> &steps);
    void Run(const std::vector<DayStep> &steps);

    ModalDialogAnswerer &m_answerer;
    // Each window and box in the order it appears: its place among the boxes the answerer saw.
    std::vector<const DayStep *> m_windows;
};

} // namespace vexaldrin::test
