#pragma once

// TProgressWindow ("barra de progreso", progress bar), the window of long operations, and the
// sink that shows the core's progress in it.

#include "platform/Progress.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QProgressBar;

// The progress window of long operations ("Espere por favor..." over a bar). It stays on top
// without taking the activation, the user cannot close it, and it frees itself only when the
// operation that opened it finishes.
class TProgressWindow final : public QDialog
{
    Q_OBJECT

public:
    explicit TProgressWindow(const QString &caption, int maximum, QWidget *parent = nullptr);
    ~TProgressWindow() override;

    void SetMaximum(int maximum);
    void SetPosition(int position);
    int Position() const;
    int Maximum() const;

    // Lets the window go: the next close request closes it.
    void AllowClose() { m_closeAllowed = true; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_waitLabel;
    QProgressBar *m_bar;
    bool m_closeAllowed = false;
};

// The desktop face of the core's progress: one progress window per open progress. The core opens
// them nested and, when an inner one finishes, closes it and shows the outer one again: a Show
// that comes right after a Close refreshes the window that the Close uncovered.
//
// While a progress window is open the wait cursor is shown and every update lets the pending
// events run except the user's input, so nothing the user does can start another operation
// under it.
class QtProgressSink final : public vexaldrin::ProgressSink
{
public:
    QtProgressSink();
    ~QtProgressSink() override;

    void Show(const QString &caption, int maximum, int position) override;
    void SetPosition(int position) override;
    void Close() override;

    // The progress windows open now, the outermost first.
    std::vector<TProgressWindow *> OpenWindows() const;

private:
    void CloseTop();
    static void LetEventsRun();

    std::vector<std::unique_ptr<TProgressWindow>> m_windows;
    bool m_closedLast = false;
};

