#pragma once

// FolderSync: putting a folder's entries on the disk, so that a rename in it outlasts a power cut.

#include "platform/ScopedService.h"

#include <QString>

#include <functional>

namespace vexaldrin {

// Puts on the disk the folder that holds `path`: a file renamed into it is only there for good
// once its folder is, else a power cut shortly after can bring the old file back. False when the
// folder could not be flushed (the rename itself stays done).
bool SyncFolderOf(const QString &path);

// Called with the folder after each flush, on the thread that flushed it; tests install one to
// see which folders were flushed and when. None by default.
using FolderSyncHook = std::function<void(const QString &folder)>;
FolderSyncHook SetFolderSyncHook(FolderSyncHook hook);
using ScopedFolderSyncHook = ScopedService<&SetFolderSyncHook>;

} // namespace vexaldrin
