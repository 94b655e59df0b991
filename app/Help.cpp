// The program's help: finding the page of the interface language and opening it in the desktop's
// HTML viewer.

#include "app/Help.h"

#include "app/Languages.h"
#include "model/support/Globals.h"
#include "model/support/Messages.h"
#include "platform/LanguageDictionary.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

const QString kHelpPageName = QStringLiteral("kvthlp.html");

// A code that names a language folder: letters a-z only, so it cannot lead out of "lang".
bool IsLanguageFolderName(const QString &code)
{
    return !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

} // namespace

QString HelpFileName(const QString &languageCode)
{
    if (IsLanguageFolderName(languageCode)) {
        const QString page =
            InstallDir + QStringLiteral("lang/") + languageCode + QLatin1Char('/') + kHelpPageName;
        if (QFileInfo(page).isFile())
            return page;
    }
    return InstallDir + kHelpPageName;
}

QString HelpFileName()
{
    return HelpFileName(InterfaceLanguageCode());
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
