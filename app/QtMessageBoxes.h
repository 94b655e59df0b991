#pragma once

// The desktop's message box service: QMessageBox with the program's Spanish buttons.

#include "platform/MessageBoxes.h"

// The desktop face of the message boxes: a QMessageBox with Spanish buttons (from the message
// table, so a translation applies), plain text always, the icon and buttons of the kind, Enter
// on the default button and Escape on Cancel (else No, else OK). Only keys pressed after the box
// shows answer it, and a typed letter never presses a button (ExecAnsweredByNewKeys).
class QtMessageBoxService final : public vexaldrin::MessageBoxService
{
public:
    int NativeBox(const QString &text, const QString &caption, unsigned flags) override;
    int Dialog(const QString &text, const QString &title, vexaldrin::DialogKind kind) override;
};
