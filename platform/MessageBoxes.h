#pragma once

// The message box service: the native box's flags and buttons, the dialog kinds, and the service
// the desktop installs.

#include "platform/ScopedService.h"

#include <QString>

namespace vexaldrin {

// Button ids, the same for the native box and the dialog.
constexpr int IdOk = 1;
constexpr int IdCancel = 2;
constexpr int IdYes = 6;
constexpr int IdNo = 7;

// Flags of the native box: one buttons value, one icon value and one default-button value
// added together (information box 64, error box 48, Yes/No question 36, the same with No as
// default 292, Yes/No/Cancel question 35).
namespace box {
constexpr unsigned ButtonsOk = 0x0;
constexpr unsigned ButtonsOkCancel = 0x1;
constexpr unsigned ButtonsYesNoCancel = 0x3;
constexpr unsigned ButtonsYesNo = 0x4;
constexpr unsigned ButtonsMask = 0xF;
constexpr unsigned IconStop = 0x10;
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconExclamation = 0x30;
constexpr unsigned IconInformation = 0x40;
constexpr unsigned IconMask = 0xF0;
constexpr unsigned DefaultButton2 = 0x100;
constexpr unsigned DefaultButton3 = 0x200;
constexpr unsigned DefaultMask = 0xF00;
} // namespace box

// The button ids a native box offers, in order, and the one Enter gives.
struct NativeBoxButtons
{
    int ids[3] = {IdOk, 0, 0};
    int count = 1;
    int defaultId = IdOk;
    // The id given when the box is closed without a button: Cancel when there is one, else No,
    // else OK.
    int escapeId = IdOk;
};
NativeBoxButtons DecodeNativeBoxButtons(unsigned flags);

// The class-library dialog used with interface languages other than Spanish.
enum class DialogKind
{
    Information,            // information type, OK
    Warning,                // warning type, OK
    Confirmation,           // confirmation type, Yes and No
    ConfirmationNoFirst,    // as Confirmation, with No first in the tab order (focus on No)
    ConfirmationWithCancel, // confirmation type, Yes, No and Cancel
};
// The id Enter gives on a dialog of that kind (the button with the focus).
int DialogDefaultId(DialogKind kind);

// How the core shows its boxes. The desktop program installs its face at start-up; tests install
// a recorder. Both calls return a button id.
class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    // Native box: text, caption as given, and the flags above.
    virtual int NativeBox(const QString &text, const QString &caption, unsigned flags) = 0;
    // Dialog: text, title (empty stays empty), kind.
    virtual int Dialog(const QString &text, const QString &title, DialogKind kind) = 0;
};

// The service in use: the installed one, else the headless default, which writes the box to
// stderr and answers with the default button.
MessageBoxService &CurrentMessageBoxService();

// Installs a service (not owned; nullptr goes back to the headless default) and returns the
// one installed before.
MessageBoxService *SetMessageBoxService(MessageBoxService *service);

using ScopedMessageBoxService = ScopedService<&SetMessageBoxService>;

} // namespace vexaldrin
