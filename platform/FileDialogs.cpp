// The file dialog service: the headless default, which cancels, and installing another.

#include "platform/FileDialogs.h"

namespace vexaldrin {

namespace {

class CancellingFileDialogs final : public FileDialogService
{
public:
    QString OpenFileName(const FileDialogRequest &) override { return QString(); }
    QString SaveFileName(const FileDialogRequest &, int &) override { return QString(); }
};

using Slot = ServiceSlot<FileDialogService, CancellingFileDialogs>;

} // namespace

FileDialogService &CurrentFileDialogService()
{
    return Slot::Current();
}

FileDialogService *SetFileDialogService(FileDialogService *service)
{
    return Slot::Set(service);
}

} // namespace vexaldrin
