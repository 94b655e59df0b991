#pragma once

#include "platform/HelpViewer.h"

#include <QString>

// The help page installed with the program.
QString HelpFileName();

// Shows the program's help, with the wait cursor while the viewer is asked. Every window's help
// button, the F1 key and the "&?" menu come here; the context is accepted and not used.
void ShowHelp(int context = 0);

// Opens the help page in the desktop's viewer for HTML pages.
class QtHelpViewer final : public vexaldrin::HelpViewerService
{
public:
    void ShowHelpFile(const QString &file) override;
    // Installs one program-wide instance; the program calls it at start-up.
    static void Install();
};
