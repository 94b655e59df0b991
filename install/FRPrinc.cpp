// TformPrinc, the post-install program's waiting window: runs the work once on the first idle
// moment and closes itself.

#include "install/FRPrinc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace vexaldrin::install {

TformPrinc::TformPrinc(TPostInstall work, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_work(std::move(work))
{
    setObjectName(QStringLiteral("formPrinc"));
    setWindowTitle(QStringLiteral("Instalación"));
    setFixedSize(296, 47);

    auto *finishing =
        new QLabel(QStringLiteral("Terminando de actualizar instalación"), this);
    finishing->setObjectName(QStringLiteral("Label1"));
    finishing->setGeometry(8, 6, 280, 16);
    auto *wait = new QLabel(QStringLiteral("Espere por favor..."), this);
    wait->setObjectName(QStringLiteral("Label2"));
    wait->setGeometry(8, 25, 280, 16);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TformPrinc::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A zero timer fires once the events of the showing are handled: the window is drawn
    // before the work starts.
    if (!m_idleQueued) {
        m_idleQueued = true;
        QTimer::singleShot(0, this, &TformPrinc::InstallOnIdle);
    }
}

void TformPrinc::closeEvent(QCloseEvent *event)
{
    if (m_workDone)
        event->accept();
    else
        event->ignore();
}

void TformPrinc::InstallOnIdle()
{
    if (m_workDone)
        return;
    m_work.Run();
    m_workDone = true;
    close();
}

int RunPostInstall(const TInstallCommandLine &commandLine, const QString &desktopDataDir,
                   bool refreshDesktop)
{
    // Qt's display name is the application's title: the window system shows it with the
    // window's own caption.
    QGuiApplication::setApplicationDisplayName(PostInstallTitle());
    TformPrinc form(TPostInstall(commandLine, desktopDataDir, refreshDesktop));
    form.show();
    return QApplication::exec();
}

} // namespace vexaldrin::install
