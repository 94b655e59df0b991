#include "app/Help.h"

#include "model/Globals.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

QString HelpFileName()
{
    return InstallDir + QStringLiteral("kvthlp.html");
}

void ShowHelp(int /*context*/)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    vexaldrin::CurrentHelpViewer().ShowHelpFile(HelpFileName());
    QApplication::restoreOverrideCursor();
}

void QtHelpViewer::ShowHelpFile(const QString &file)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void QtHelpViewer::Install()
{
    static QtHelpViewer viewer;
    vexaldrin::SetHelpViewer(&viewer);
}
