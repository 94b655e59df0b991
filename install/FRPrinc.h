#pragma once

// TformPrinc, the post-install program's waiting window.

#include "install/PostInstall.h"

#include <QWidget>

namespace vexaldrin::install {

// The waiting window of the post-install program: shown while the work runs, once, on the first
// idle moment after it appears; it closes itself afterwards and the user cannot close it.
class TformPrinc : public QWidget
{
    Q_OBJECT

public:
    explicit TformPrinc(TPostInstall work, QWidget *parent = nullptr);

    // Whether the work has run.
    bool WorkDone() const { return m_workDone; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void InstallOnIdle();

    TPostInstall m_work;
    bool m_idleQueued = false;
    bool m_workDone = false;
};

// The post-install program once its command line is read: gives the application its title (the
// name the window system shows with the waiting window), shows the waiting window and runs until
// the window closes itself. The program's exit code.
int RunPostInstall(const TInstallCommandLine &commandLine, const QString &desktopDataDir,
                   bool refreshDesktop);

} // namespace vexaldrin::install
