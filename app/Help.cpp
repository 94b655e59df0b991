// The program's help: finding the page of the interface language and opening it with the
// desktop's opener, which shows it in the desktop's browser.

#include "app/Help.h"

#include "app/Languages.h"
#include "model/support/Globals.h"
#include "model/support/Messages.h"
#include "platform/LanguageDictionary.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <memory>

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

namespace {

void ReportHelpNotShown(const QString &file)
{
    ShowErrorBox(vexaldrin::Translate(QStringLiteral("No se ha podido mostrar la página de ayuda")) +
                     QLatin1Char('\n') + QDir::toNativeSeparators(file),
                 vexaldrin::Translate(QStringLiteral("Ayuda")));
}

bool EndedWell(const QProcess &process)
{
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

void ShowHelp(int /*context*/)
{
    const QString file = HelpFileName();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool shown = vexaldrin::CurrentHelpViewer().ShowHelpFile(file);
    QApplication::restoreOverrideCursor();
    if (!shown)
        ReportHelpNotShown(file);
}

QtHelpViewer::QtHelpViewer(int answerWaitMs) : m_answerWaitMs(answerWaitMs) {}

QtHelpViewer::~QtHelpViewer()
{
    // An opener still running is stopped quietly: what it started keeps running on its own.
    for (QProcess *process : m_running.findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
    }
}

bool QtHelpViewer::ShowHelpFile(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return false;
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({file});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted())
        return false;
    if (process->waitForFinished(m_answerWaitMs))
        return EndedWell(*process);
    // Still running: its end is heard later.
    QProcess *running = process.release();
    running->setParent(&m_running);
    QObject::connect(running, &QProcess::finished, &m_running, [running, file] {
        running->deleteLater();
        if (!EndedWell(*running))
            ReportHelpNotShown(file);
    });
    return true;
}
