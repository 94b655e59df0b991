// The message boxes: native boxes for the Spanish interface, the dialog for any other language
// and for long texts.

#include "model/support/Messages.h"

#include "expr/LanguageCode.h"
#include "model/support/MessageTable.h"
#include "platform/MessageBoxes.h"
#include "platform/SavingFile.h"

using vexaldrin::CurrentMessageBoxService;
using vexaldrin::DialogKind;

namespace {

// These flag sets are passed unchanged to NativeBox, one for each kind of native box.
// kYesNoDefaultNoFlags is the set used for the question with No preselected.
constexpr unsigned kInformationFlags = 64;
constexpr unsigned kErrorFlags = 48;
constexpr unsigned kYesNoFlags = 36;
constexpr unsigned kYesNoDefaultNoFlags = 292;
constexpr unsigned kYesNoCancelFlags = 35;
// Longest information text the native box takes; longer ones go to the dialog.
constexpr qsizetype kNativeInfoMaxLength = 254;

// The language code must equal "es" exactly. Any other string, even one that begins with "es",
// sends the messages to the dialog.
bool SpanishInterface()
{
    return GetLanguageCode() == QLatin1String("es");
}

// Only an empty caption is replaced. The default caption is loaded at call time, so it follows the
// installed translation. The return value is whatever NativeBox gives, which for the question
// boxes is the button pressed.
int Native(const QString &text, const QString &caption, MessageId defaultCaption, unsigned flags)
{
    const QString shown = caption.isEmpty() ? LoadMessageText(defaultCaption) : caption;
    return CurrentMessageBoxService().NativeBox(text, shown, flags);
}

// Unlike Native, the caption is passed as given, even when it is empty.
int Dialog(const QString &text, const QString &caption, DialogKind kind)
{
    return CurrentMessageBoxService().Dialog(text, caption, kind);
}

} // namespace

void ShowNativeInfoBox(const QString &text, const QString &caption)
{
    Native(text, caption, MessageId::CaptionMessage, kInformationFlags);
}

void ShowNativeErrorBox(const QString &text, const QString &caption)
{
    Native(text, caption, MessageId::CaptionError, kErrorFlags);
}

int AskNativeYesNo(const QString &text, const QString &caption)
{
    return Native(text, caption, MessageId::CaptionQuestion, kYesNoFlags);
}

int AskNativeYesNoDefaultNo(const QString &text, const QString &caption)
{
    return Native(text, caption, MessageId::CaptionQuestion, kYesNoDefaultNoFlags);
}

int AskNativeYesNoCancel(const QString &text, const QString &caption)
{
    return Native(text, caption, MessageId::CaptionQuestion, kYesNoCancelFlags);
}

// The limit applies only to information texts and counts QString characters. With the Spanish
// interface, a 254-character text gets the native box and a 255-character one gets the dialog.
void ShowInfoBox(const QString &text, const QString &caption)
{
    if (!SpanishInterface() || text.size() > kNativeInfoMaxLength)
        Dialog(text, caption, DialogKind::Information);
    else
        ShowNativeInfoBox(text, caption);
}

// Error texts have no length limit. Outside Spanish they use the dialog's Warning kind.
void ShowErrorBox(const QString &text, const QString &caption)
{
    if (!SpanishInterface())
        Dialog(text, caption, DialogKind::Warning);
    else
        ShowNativeErrorBox(text, caption);
}

void ShowSaveRefusedBox(MessageId reason, const QString &file, const QString &caption)
{
    ShowErrorBox(LoadMessageText(reason) + QLatin1Char('\n') + file, caption);
}

void ShowReadOnlyFileBox(const QString &file, const QString &caption)
{
    ShowSaveRefusedBox(MessageId::SaveReadOnlyFile, file, caption);
}

void ShowReadOnlyFolderBox(const QString &folder, const QString &caption)
{
    ShowErrorBox(LoadMessageText(MessageId::SaveReadOnlyFolder) + QLatin1Char('\n') + folder,
                 caption);
}

// The failure reported by save is checked first, so a specific reason always wins over the folder
// check. Each of the four handled reasons shows its box and returns true.
bool ShowSaveRefusal(const vexaldrin::SavingFile &save, const QString &file, const QString &caption)
{
    using Failure = vexaldrin::SavingFile::Failure;
    switch (save.failure()) {
    case Failure::ReadOnly: ShowReadOnlyFileBox(file, caption); return true;
    case Failure::Busy: ShowSaveRefusedBox(MessageId::SaveBusy, file, caption); return true;
    case Failure::NameTooLong:
        ShowSaveRefusedBox(MessageId::SaveNameTooLong, file, caption);
        return true;
    case Failure::OnlyOwnerMayReplace:
        ShowSaveRefusedBox(MessageId::SaveOwnerOnlyReplaces, file, caption);
        return true;
    default: break;
    }
    // Every other failure falls through to the folder check. An empty folder name means no
    // unwritable folder was found, and the function returns false with nothing shown.
    const QString folder = vexaldrin::SavingFile::UnwritableFolder(file);
    if (folder.isEmpty())
        return false;
    ShowReadOnlyFolderBox(folder, caption);
    return true;
}

// The Yes/No questions take the same language choice as the error box, and the length limit plays
// no part in it.
int AskYesNo(const QString &text, const QString &caption)
{
    return SpanishInterface() ? AskNativeYesNo(text, caption)
                              : Dialog(text, caption, DialogKind::Confirmation);
}

int AskYesNoDefaultNo(const QString &text, const QString &caption)
{
    return SpanishInterface() ? AskNativeYesNoDefaultNo(text, caption)
                              : Dialog(text, caption, DialogKind::ConfirmationNoFirst);
}

int AskYesNoCancel(const QString &text, const QString &caption)
{
    return SpanishInterface() ? AskNativeYesNoCancel(text, caption)
                              : Dialog(text, caption, DialogKind::ConfirmationWithCancel);
}
