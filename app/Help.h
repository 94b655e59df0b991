#pragma once

// The program's help: its page, showing it, and the desktop's help viewer service.

#include "platform/HelpViewer.h"

#include <QString>

// The help page of a language: InstallDir + "lang/<code>/kvthlp.html" when the language has one,
// else the Spanish page InstallDir + "kvthlp.html".
QString HelpFileName(const QString &languageCode);
// The help page of the interface language in use.
QString HelpFileName();

// Shows the program's help, with the wait cursor while the viewer is asked; when it cannot be
// shown, an error box says so with the page's path. Every window's help button, the F1 key and
// the "&?" menu come here; the context is accepted and not used.
void ShowHelp(int context = 0);

// Opens the help page in the desktop's viewer for HTML pages; false when the page is missing or
// the desktop has no viewer to open it with.
class QtHelpViewer final : public vexaldrin::HelpViewerService
{
public:
    bool ShowHelpFile(const QString &file) override;
};
