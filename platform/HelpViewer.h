#pragma once

// The help viewer service: showing the program's help file.

#include "platform/ScopedService.h"

#include <QString>

namespace vexaldrin {

// Shows the program's help file. The desktop program installs a viewer at start-up; tests
// install a recorder.
class HelpViewerService
{
public:
    virtual ~HelpViewerService() = default;
    // False when the file could not be shown (no viewer, or no file to show).
    virtual bool ShowHelpFile(const QString &file) = 0;
};

// The service in use: the installed one, else the headless default, which writes the file name
// to stderr.
HelpViewerService &CurrentHelpViewer();
HelpViewerService *SetHelpViewer(HelpViewerService *viewer);
using ScopedHelpViewer = ScopedService<&SetHelpViewer>;

} // namespace vexaldrin
