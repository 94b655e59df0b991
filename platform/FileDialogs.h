#pragma once

// The file dialog service: the open, save and folder dialogs the windows ask for.

#include "platform/ScopedService.h"

#include <QString>
#include <QStringList>

namespace vexaldrin {

// What a file dialog is opened with.
struct FileDialogRequest
{
    QString title;
    QStringList filters; // "Description (*.ext)", in order
    QString folder;      // initial folder, "" for the current one
    QString fileName;    // initial name, "" for none
    int filterIndex = 1; // initial filter, from 1
};

// The open, save and folder dialogs the windows use. The desktop program installs its dialogs at
// start-up; tests install a recorder that answers for the user.
class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    // The file chosen, "" when the dialog was cancelled.
    virtual QString OpenFileName(const FileDialogRequest &request) = 0;
    // The file chosen, "" when cancelled; `chosenFilter` gets the filter chosen (from 1). The
    // dialog neither adds an extension nor asks about an existing file: the caller does both.
    virtual QString SaveFileName(const FileDialogRequest &request, int &chosenFilter) = 0;
    // An existing folder chosen (the request's filters and file name are not used), "" when
    // cancelled. A service without a folder dialog cancels.
    virtual QString FolderName(const FileDialogRequest &request)
    {
        (void)request;
        return QString();
    }
};

// The service in use: the installed one, else the headless default, which cancels.
FileDialogService &CurrentFileDialogService();
// Installs a service (not owned; nullptr: the default) and returns the previous one.
FileDialogService *SetFileDialogService(FileDialogService *service);
using ScopedFileDialogService = ScopedService<&SetFileDialogService>;

} // namespace vexaldrin
