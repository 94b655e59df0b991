#pragma once

#include "ModalDialogAnswerer.h"

#include <QString>
#include <Qt>

namespace vexaldrin::test {

// What an operator does at the keyboard. Every key goes to the widget that has the keyboard focus
// when it is pressed (QApplication::focusWidget(); an open menu's while one is open), as a
// keyboard's keys do; a key pressed while no widget has the focus is lost, and that fails the
// test. The queued work a key causes has run
// when the call returns.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Each character typed in turn, each to the widget that has the focus at that moment.
void TypeKeys(const QString &text);
// Characters the operator typed while the program was busy: each waits in the queue (nothing is
// handled before the caller lets the events run) and then goes to the widget that has the focus
// when its turn comes, as the window system hands out keys. "\r" is Enter.
void TypeAhead(const QString &text);
// Lets the queued calls and the timers that are due run.
void Settle();
// Opens the context menu of the widget that has the focus, as the keyboard's menu key does, and
// chooses its paste item with the keyboard (found by its shortcut, whatever the language).
void PasteWithContextMenu();

// Expects a message box with that caption, raw text and default button (the button Enter
// presses); the operator answers it with the key, which must press the button `pressed`.
void ExpectBoxAnsweredByKey(ModalDialogAnswerer &answerer, const QString &caption,
                            const QString &text, const QString &defaultButton, Qt::Key key,
                            const QString &pressed,
                            Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace vexaldrin::test
