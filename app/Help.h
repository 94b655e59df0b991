#pragma once

// The program's help: its page, showing it, and the desktop's help viewer service.

#include "platform/HelpViewer.h"

#include <QObject>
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

// Opens the help page with the desktop's opener (xdg-open, its argument handed over apart). A
// launch that fails says so as a help page that cannot be shown: no page, no opener, or an opener
// that ends with an error (xdg-open ends with 3 when the desktop has no program for the page). The
// opener is waited for at most `answerWaitMs`; one that ends with an error later still says so
// then, and one that keeps running (a browser it started in the foreground) is taken as showing
// the page.
class QtHelpViewer final : public vexaldrin::HelpViewerService
{
public:
    static constexpr int DefaultAnswerWaitMs = 1500;

    explicit QtHelpViewer(int answerWaitMs = DefaultAnswerWaitMs);
    ~QtHelpViewer() override;
    QtHelpViewer(const QtHelpViewer &) = delete;
    QtHelpViewer &operator=(const QtHelpViewer &) = delete;

    bool ShowHelpFile(const QString &file) override;

private:
    int m_answerWaitMs;
    // The openers still running after the wait.
    QObject m_running;
};
