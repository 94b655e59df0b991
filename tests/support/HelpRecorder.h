#pragma once

#include "platform/HelpViewer.h"

#include <QApplication>
#include <QCursor>
#include <QList>
#include <QStringList>

namespace vexaldrin::test {

// Installs itself for its lifetime and notes the help pages asked for instead of showing them,
// with whether the wait cursor was up meanwhile.
class HelpRecorder final : public HelpViewerService
{
public:
    HelpRecorder() : m_install(this) {}
    bool ShowHelpFile(const QString &file) override
    {
        files.append(file);
        const QCursor *cursor = QApplication::overrideCursor();
        waitCursor.append(cursor && cursor->shape() == Qt::WaitCursor);
        return viewerFound;
    }
    QStringList files;
    QList<bool> waitCursor;
    // False: the desktop has no viewer for the page.
    bool viewerFound = true;

private:
    ScopedHelpViewer m_install;
};

} // namespace vexaldrin::test
