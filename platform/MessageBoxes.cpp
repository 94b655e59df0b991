// The message box service: decoding the native box's flags, the headless default, and installing
// another.

#include "platform/MessageBoxes.h"

#include "platform/LineBreaks.h"

#include <QTextStream>


namespace vexaldrin {

namespace {

// Used when no service is installed, so boxes still get an answer without a desktop: each box goes
// to stderr as one line and is answered at once.
class HeadlessMessageBoxes final : public MessageBoxService
{
public:
    int NativeBox(const QString &text, const QString &caption, unsigned flags) override
    {
        Print(caption, text);
        // Answers with the button Enter would give: flags 292 (0x124) decode to Yes/No with
        // DefaultButton2, so index 1 and IdNo, 7.
        return DecodeNativeBoxButtons(flags).defaultId;
    }
    int Dialog(const QString &text, const QString &title, DialogKind kind) override
    {
        Print(title, text);
        return DialogDefaultId(kind);
    }

private:
    static void Print(const QString &caption, const QString &text)
    {
        // Line breaks in the text are written as LF, so the box stays readable on stderr.
        QTextStream(stderr) << '[' << caption << "] " << WithLfLineBreaks(text) << '\n';
    }
};

using Slot = ServiceSlot<MessageBoxService, HeadlessMessageBoxes>;

} // namespace

NativeBoxButtons DecodeNativeBoxButtons(unsigned flags)
{
    NativeBoxButtons buttons;
    // Any buttons value not listed, ButtonsOk among them, keeps the struct's defaults: only OK,
    // which Enter and closing both give.
    switch (flags & box::ButtonsMask) {
    case box::ButtonsOkCancel:
        buttons.ids[0] = IdOk;
        buttons.ids[1] = IdCancel;
        buttons.count = 2;
        buttons.escapeId = IdCancel;
        break;
    case box::ButtonsYesNoCancel:
        buttons.ids[0] = IdYes;
        buttons.ids[1] = IdNo;
        buttons.ids[2] = IdCancel;
        buttons.count = 3;
        buttons.escapeId = IdCancel;
        break;
    case box::ButtonsYesNo:
        buttons.ids[0] = IdYes;
        buttons.ids[1] = IdNo;
        buttons.count = 2;
        buttons.escapeId = IdNo;
        break;
    default: break;
    }
    // Flags 35 (0x23) have no default bits, so index stays 0 and Yes is the default;
    // DefaultButton3 on a Yes/No box falls back to Yes.
    int index = 0;
    if ((flags & box::DefaultMask) == box::DefaultButton2)
        index = 1;
    else if ((flags & box::DefaultMask) == box::DefaultButton3)
        index = 2;
    // A default past the last button falls back to the first, as the native box does.
    buttons.defaultId = buttons.ids[index < buttons.count ? index : 0];
    return buttons;
}

int DialogDefaultId(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information:
    case DialogKind::Warning: return IdOk;
    case DialogKind::ConfirmationNoFirst: return IdNo;
    case DialogKind::Confirmation:
    case DialogKind::ConfirmationWithCancel: return IdYes;
    }
    // Reached only for a value outside the enumerators.
    return IdOk;
}

MessageBoxService &CurrentMessageBoxService()
{
    return Slot::Current();
}

MessageBoxService *SetMessageBoxService(MessageBoxService *service)
{
    return Slot::Set(service);
}

} // namespace vexaldrin
