#pragma once

// The message boxes every message, question and warning reaches the user through.

#include "model/support/MessageTable.h"

#include <QString>

namespace vexaldrin {
class SavingFile;
}

// The boxes through which every message, question and warning reaches the user. With the
// Spanish interface ("es") they are native boxes; with any other interface language the
// class-library dialog, whose texts the language dictionary translates. The information box
// also takes the dialog for texts over 254 characters. Questions give the button pressed:
// 6 Yes, 7 No, 2 Cancel.

void ShowInfoBox(const QString &text, const QString &caption);
void ShowErrorBox(const QString &text, const QString &caption);
int AskYesNo(const QString &text, const QString &caption);
// As AskYesNo with No preselected.
int AskYesNoDefaultNo(const QString &text, const QString &caption);
int AskYesNoCancel(const QString &text, const QString &caption);
// The error box of a save refused before anything was written, for the reason the message table
// words (SaveReadOnlyFile, SaveBusy, SaveNameTooLong): the message, a line break and the file.
void ShowSaveRefusedBox(MessageId reason, const QString &file, const QString &caption);
// The error box of a save refused because the file is read-only.
void ShowReadOnlyFileBox(const QString &file, const QString &caption);
// The error box of a save refused because no file may be made in the folder: the message, a line
// break and the folder.
void ShowReadOnlyFolderBox(const QString &folder, const QString &caption);
// The error box of a save of `file` that could not begin (`save`'s open failed) for a reason
// the user can act on: a read-only file, another save still running, a name too long, a folder
// that lets only the file's owner replace it, a folder that cannot be written. False, with
// nothing shown, for any other reason.
bool ShowSaveRefusal(const vexaldrin::SavingFile &save, const QString &file,
                     const QString &caption);

// The native boxes alone. An empty caption is replaced by the default caption of the kind
// ("Mensaje", "Error" or "Pregunta") from the message table. The whole text is shown, however
// long.
void ShowNativeInfoBox(const QString &text, const QString &caption);
void ShowNativeErrorBox(const QString &text, const QString &caption);
int AskNativeYesNo(const QString &text, const QString &caption);
int AskNativeYesNoDefaultNo(const QString &text, const QString &caption);
int AskNativeYesNoCancel(const QString &text, const QString &caption);
