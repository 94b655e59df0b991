// The desktop's file dialog service: the requests turned into Qt's dialogs and the chosen filter
// given back.

#include "app/QtFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace {

// Runs one modal file dialog over the active window. On acceptance it returns the first selected
// path and sets chosenFilter to the 1-based position of the selected name filter; otherwise it
// returns an empty string and leaves chosenFilter as it was.
QString RunDialog(const vexaldrin::FileDialogRequest &request, QFileDialog::AcceptMode mode,
                  int &chosenFilter)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.folder);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // The caller asks about an existing file itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(request.filters);
    // filterIndex is 1-based, so index 2 of three filters selects the second; 0 or a number past
    // the filters leaves Qt's own choice.
    if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex - 1));
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // indexOf gives -1 for a filter that is not among the request's; that becomes 0 here and then
    // 1.
    chosenFilter = int(request.filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (chosenFilter < 1)
        chosenFilter = 1;
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString QtFileDialogs::OpenFileName(const vexaldrin::FileDialogRequest &request)
{
    // The open dialog's filter choice is not passed back, so a local takes it.
    int filter = 1;
    return RunDialog(request, QFileDialog::AcceptOpen, filter);
}

QString QtFileDialogs::SaveFileName(const vexaldrin::FileDialogRequest &request, int &chosenFilter)
{
    return RunDialog(request, QFileDialog::AcceptSave, chosenFilter);
}

// Chooses a folder only; cancelling gives an empty string.
QString QtFileDialogs::FolderName(const vexaldrin::FileDialogRequest &request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
