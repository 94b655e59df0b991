// The progress window and its sink: nested progress windows, the wait cursor, and keeping the
// user's input out while an operation runs.

#include "app/FRBarPro.h"

#include "app/Languages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

TProgressWindow::TProgressWindow(const QString &caption, int maximum, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint)
{
    // The window shows without taking activation, so the window the user was working in keeps the
    // focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(314, 62);
    setCursor(Qt::WaitCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    m_waitLabel = new QLabel(QStringLiteral("Espere por favor..."), this);
    m_waitLabel->setObjectName(QStringLiteral("labelEsperar"));
    m_waitLabel->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pbBarra"));
    m_bar->setTextVisible(false);
    m_bar->setMinimum(0);
    layout->addWidget(m_waitLabel);
    layout->addWidget(m_bar);
    TranslateWidgetTree(this);
    // The caller's caption is translated already.
    setWindowTitle(caption);
    SetMaximum(maximum);
}

TProgressWindow::~TProgressWindow() = default;

void TProgressWindow::SetMaximum(int maximum)
{
    // A negative maximum becomes 0. SetPosition then clamps every position to 0, so the bar stays
    // empty.
    m_bar->setMaximum(std::max(0, maximum));
}

void TProgressWindow::SetPosition(int position)
{
    // Past the ends the bar stays full or empty.
    m_bar->setValue(std::clamp(position, 0, m_bar->maximum()));
}

int TProgressWindow::Position() const
{
    // A bar whose value reads below zero reports position 0. This happens before any position has
    // been set.
    return m_bar->value() < 0 ? 0 : m_bar->value();
}

int TProgressWindow::Maximum() const
{
    return m_bar->maximum();
}

void TProgressWindow::closeEvent(QCloseEvent *event)
{
    // A close request is ignored until AllowClose has run. This covers the title bar and QDialog's
    // own close paths alike.
    if (m_closeAllowed)
        event->accept();
    else
        event->ignore();
}

void TProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog: the user cannot close this window.
    event->ignore();
}

void TProgressWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // While the window may not close, losing activation raises it again over the other windows.
    // That keeps it visible for the whole operation.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !m_closeAllowed)
        raise();
}

QtProgressSink::QtProgressSink() = default;

QtProgressSink::~QtProgressSink()
{
    // After the application has gone, its windows can no longer be closed or freed.
    if (!QApplication::instance()) {
        // Once the application is gone the windows are released from their owners without being
        // deleted.
        for (auto &window : m_windows)
            (void)window.release();
        return;
    }
    // Each CloseTop restores one override cursor. This balances the one pushed by the Show that
    // opened that window.
    while (!m_windows.empty())
        CloseTop();
}

void QtProgressSink::LetEventsRun()
{
    // Paints and timers keep running, but clicks and keys wait until the operation ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtProgressSink::Show(const QString &caption, int maximum, int position)
{
    // Example: Show A, Show B, then Close removes B and sets m_closedLast. A following Show finds
    // A uncovered and refreshes A with the new caption and numbers. It opens no third window and
    // pushes no second cursor. If that Close had emptied the list, a new window is opened instead.
    const bool uncovered = m_closedLast && !m_windows.empty();
    m_closedLast = false;
    if (!uncovered) {
        m_windows.push_back(std::make_unique<TProgressWindow>(caption, maximum));
        // One override cursor per window pushed, matched by the restore in CloseTop.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    TProgressWindow &window = *m_windows.back();
    window.setWindowTitle(caption);
    window.SetMaximum(maximum);
    window.SetPosition(position);
    window.show();
    window.raise();
    LetEventsRun();
}

void QtProgressSink::SetPosition(int position)
{
    if (m_windows.empty())
        return;
    m_windows.back()->SetPosition(position);
    LetEventsRun();
}

void QtProgressSink::Close()
{
    if (m_windows.empty())
        return;
    CloseTop();
    // Only a Close by the core sets this flag, and the next Show clears it. The destructor's
    // closes never set it.
    m_closedLast = true;
}

void QtProgressSink::CloseTop()
{
    // The window is moved out before the pop, so it stays alive until it has closed and is freed
    // at the end of this scope.
    std::unique_ptr<TProgressWindow> window = std::move(m_windows.back());
    m_windows.pop_back();
    // AllowClose must come first; otherwise closeEvent ignores the close and the window would stay
    // on screen.
    window->AllowClose();
    window->close();
    QApplication::restoreOverrideCursor();
}

std::vector<TProgressWindow *> QtProgressSink::OpenWindows() const
{
    std::vector<TProgressWindow *> open;
    for (const auto &window : m_windows)
        open.push_back(window.get());
    return open;
}
