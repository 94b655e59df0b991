#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

namespace vexaldrin::test {

// Answers the modal dialogs and message boxes that the code under test opens, so that a GUI test
// never leaves a real modal box waiting.
//
// Script the answers before the call that opens the boxes, in the order they will appear:
//
//     ModalDialogAnswerer answerer;
//     answerer.Expect(QStringLiteral("Confirmación"), QStringLiteral("&Sí"),
//                     QStringLiteral("¿Borrar el registro?"));
//     window.DeleteRecord();                  // opens the box; the answerer presses "&Sí"
//     EXPECT_TRUE(answerer.AllAnswered());
//
// A zero-time timer looks for QApplication::activeModalWidget() while the box's own event loop
// runs. Each expected box is checked against its caption (the window title) and, when given, its
// raw text (QMessageBox::text(), before any line-break display), then the button whose text is
// the given one is clicked (the text is compared as written, with its "&"; a text without "&"
// also matches a button whose text only differs by its "&").
//
// Whatever goes wrong never hangs the test: a box that does not match, a missing button, or a box
// nobody expected is recorded as a GoogleTest failure and closed (its escape button, else
// reject(), else close()). Expectations still waiting when the answerer is destroyed are failures
// too.
class ModalDialogAnswerer final : public QObject
{
public:
    // What a box looked like and which button was pressed ("" when it was closed as unexpected).
    struct Seen
    {
        QString caption;
        QString text; // the raw text of a message box; "" for other dialogs
        QString pressed;
        QString defaultButton; // the text of the button Enter presses when the box appears; ""
                               // when none
    };

    // Runs on the dialog before the button is pressed: fill in fields, inspect widgets.
    using Action = std::function<void(QWidget *dialog)>;

    ModalDialogAnswerer();
    ~ModalDialogAnswerer() override;
    ModalDialogAnswerer(const ModalDialogAnswerer &) = delete;
    ModalDialogAnswerer &operator=(const ModalDialogAnswerer &) = delete;

    // Expects a box with that caption and presses the button with that text. An empty `text`
    // skips the text check; `before` (optional) runs on the box first.
    void Expect(const QString &caption, const QString &button, const QString &text = QString(),
                Action before = Action());

    // Expects a box with that caption (and, when given, that raw text) and lets `action` answer it
    // entirely (it must close the box, for example by clicking a button, pressing a key or calling
    // reject()); a box still open afterwards is closed and counted as a failure.
    void ExpectAndHandle(const QString &caption, Action action, const QString &text = QString());

    // Every expected box has been answered.
    bool AllAnswered() const { return m_expected.empty(); }
    // The boxes seen so far, in order, expected or not.
    const std::vector<Seen> &Boxes() const { return m_seen; }
    // The description of every failure so far (also reported to GoogleTest as it happens).
    const QStringList &Failures() const { return m_failures; }

private:
    struct Expectation
    {
        QString caption;
        QString button;
        QString text;
        Action action;
        bool handles = false;
    };

    void Poll();
    void Answer(QWidget *modal);
    void Fail(const QString &what);
    void RunAnswer(QWidget *modal, std::function<void(QWidget *)> answer);

    QTimer m_timer;
    std::deque<Expectation> m_expected;
    std::vector<Seen> m_seen;
    QStringList m_failures;
    // Boxes whose answer is queued or running: not answered twice.
    QList<QPointer<QWidget>> m_beingAnswered;
};

// Closes a modal widget the way the user's Escape would: its escape button for a message box,
// reject() for a dialog, close() for anything else.
void CloseModal(QWidget *modal);

// The button inside `dialog` whose text is `text` (see ModalDialogAnswerer::Expect), or nullptr.
QAbstractButton *FindButtonByText(QWidget *dialog, const QString &text);

} // namespace vexaldrin::test
