// The program's help: finding its page and opening it in the desktop's HTML viewer.

#include "app/Help.h"

#include "model/support/Globals.h"
#include "model/support/Messages.h"
#include "platform/LanguageDictionary.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString HelpFileName()
{
    return InstallDir + QStringLiteral("kvthlp.html");
}

void ShowHelp(int /*context*/)
{
    const QString file = HelpFileName();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool shown = vexaldrin::CurrentHelpViewer().ShowHelpFile(file);
    QApplication::restoreOverrideCursor();
    if (!shown)
        ShowErrorBox(
            vexaldrin::Translate(QStringLiteral("No se ha podido mostrar la página de ayuda")) +
                QLatin1Char('\n') + QDir::toNativeSeparators(file),
            vexaldrin::Translate(QStringLiteral("Ayuda")));
}

bool QtHelpViewer::ShowHelpFile(const QString &file)
{
    return QFileInfo(file).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
