/*
 * Runs the scripted answers to modal boxes. A zero-interval timer polls for the active modal
 * widget. Answer checks that widget against the front of the expectation queue and hands the press
 * or close to RunAnswer. RunAnswer defers it to a single-shot event, so a box opened by that
 * answer can be polled and answered inside its own nested loop. m_beingAnswered makes the poll
 * skip boxes whose answer is queued or running. Every mismatch goes through Fail, which stores the
 * text and raises a nonfatal GoogleTest failure, and then closes the box through CloseModal.
 */
#include "ModalDialogAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vexaldrin::test {

namespace {

// QString::remove drops every '&', so "&Sí" compares equal to "Sí", and a doubled "&&" loses both
// characters.
QString WithoutMnemonics(QString text)
{
    text.remove(QLatin1Char('&'));
    return text;
}

QString RawText(QWidget *modal)
{
    // Only a QMessageBox has a text to compare. Any other dialog gives an empty string, so an
    // expectation with a non-empty text never matches a plain QDialog.
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        return box->text();
    return QString();
}

QString DefaultButtonText(QWidget *modal)
{
    // A message box reports defaultButton(), which may be null. Any other widget reports the first
    // QPushButton child, in findChildren order, that has isDefault() set.
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        return box->defaultButton() ? box->defaultButton()->text() : QString();
    for (QPushButton *button : modal->findChildren<QPushButton *>())
        if (button->isDefault())
            return button->text();
    return QString();
}

} // namespace

// A null dialog gives nullptr. The exact pass runs first, so when "Sí" and "&Sí" both exist, "Sí"
// picks its own button. The loose pass runs only for a wanted text without '&', so "Sí" finds
// "&Sí" but "&Si" never finds "Si".
QAbstractButton *FindButtonByText(QWidget *dialog, const QString &text)
{
    if (!dialog)
        return nullptr;
    const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    if (text.contains(QLatin1Char('&')))
        return nullptr;
    for (QAbstractButton *button : buttons) {
        if (WithoutMnemonics(button->text()) == text)
            return button;
    }
    return nullptr;
}

void CloseModal(QWidget *modal)
{
    // A null widget is ignored. Each branch returns, so exactly one way of closing is used. A
    // message box without an escape button falls through to reject() like any QDialog.
    if (!modal)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        if (QAbstractButton *escape = box->escapeButton()) {
            // Clicking the escape button makes the box's clickedButton() report it, which is why a
            // box closed as a failure reports "&No" in the self-tests.
            escape->click();
            return;
        }
    }
    if (auto *dialog = qobject_cast<QDialog *>(modal)) {
        dialog->reject();
        return;
    }
    modal->close();
}

ModalDialogAnswerer::ModalDialogAnswerer()
{
    // With interval zero the timer fires each time the event loop is idle, including the nested
    // loop of a box's exec(). That is how Poll sees a box while the code under test is blocked
    // inside it.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ModalDialogAnswerer::Poll);
    m_timer.start();
}

ModalDialogAnswerer::~ModalDialogAnswerer()
{
    // Polling stops first, so no box is answered during teardown. Each expectation still queued
    // then becomes one failure, which is how a box that never appeared gets reported.
    m_timer.stop();
    for (const Expectation &expectation : m_expected)
        Fail(QStringLiteral("the box \"%1\" never appeared").arg(expectation.caption));
}

void ModalDialogAnswerer::Expect(const QString &caption, const QString &button,
                                 const QString &text, Action before)
{
    // The before-action, if any, runs on the box before its button is looked up.
    m_expected.push_back({caption, button, text, std::move(before), false});
}

void ModalDialogAnswerer::ExpectAndHandle(const QString &caption, Action action, const QString &text)
{
    // No button name is stored; handles=true makes Answer give the whole box to the action.
    m_expected.push_back({caption, QString(), text, std::move(action), true});
}

void ModalDialogAnswerer::Fail(const QString &what)
{
    m_failures.append(what);
    // ADD_FAILURE is nonfatal, so the caller goes on and still closes the box. A
    // ScopedFakeTestPartResultReporter on this thread catches it instead of the running test.
    ADD_FAILURE() << "ModalDialogAnswerer: " << what.toStdString();
}

void ModalDialogAnswerer::Poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Without the m_beingAnswered check, each zero-time tick before the queued answer runs would
    // queue another answer for the same box.
    if (!modal || !modal->isVisible() || m_beingAnswered.contains(modal))
        return;
    Answer(modal);
}

void ModalDialogAnswerer::Answer(QWidget *modal)
{
    // pressed starts empty and stays empty for a box closed as a failure.
    Seen seen{modal->windowTitle(), RawText(modal), QString(), DefaultButtonText(modal)};
    if (m_expected.empty()) {
        m_seen.push_back(seen);
        Fail(QStringLiteral("unexpected box \"%1\": %2").arg(seen.caption, seen.text));
        RunAnswer(modal, &CloseModal);
        return;
    }
    // Taken off the list before anything runs: pressing a button may open the next box, which
    // this answerer then answers from inside the click.
    Expectation expected = std::move(m_expected.front());
    // Because the expectation is consumed before the checks, a wrong box uses it up. A later box
    // is then compared with the next expectation, not retried against this one.
    m_expected.pop_front();

    if (seen.caption != expected.caption) {
        m_seen.push_back(seen);
        Fail(QStringLiteral("expected the box \"%1\", got \"%2\": %3")
                 .arg(expected.caption, seen.caption, seen.text));
        RunAnswer(modal, &CloseModal);
        return;
    }
    // An empty expected text matches anything. The comparison is with the raw text, so a box
    // showing "a\rb" must be expected with its '\r'.
    if (!expected.text.isEmpty() && seen.text != expected.text) {
        m_seen.push_back(seen);
        Fail(QStringLiteral("the box \"%1\" says \"%2\", expected \"%3\"")
                 .arg(seen.caption, seen.text, expected.text));
        RunAnswer(modal, &CloseModal);
        return;
    }

    // The handler also runs deferred, through RunAnswer. "(handled)" stands in the pressed field
    // because no single button can be named.
    if (expected.handles) {
        seen.pressed = QStringLiteral("(handled)");
        m_seen.push_back(seen);
        RunAnswer(modal, [this, caption = seen.caption, action = std::move(expected.action)](
                             QWidget *shown) {
            // The QPointer goes null if the handler deletes the box, so a deleted box is never
            // touched afterwards.
            const QPointer<QWidget> guard(shown);
            if (action)
                action(shown);
            // The box counts as left open only if it still exists, is visible and is still the
            // active modal widget. It is then failed and closed so the test goes on.
            if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard) {
                Fail(QStringLiteral("the box \"%1\" was left open by its handler").arg(caption));
                CloseModal(guard);
            }
        });
        return;
    }

    // This runs synchronously inside Answer, so fields it fills are set before the click. Any
    // button text it changes is seen by the lookup below.
    if (expected.action)
        expected.action(modal);
    QAbstractButton *button = FindButtonByText(modal, expected.button);
    if (!button) {
        m_seen.push_back(seen);
        Fail(QStringLiteral("the box \"%1\" has no button \"%2\"")
                 .arg(seen.caption, expected.button));
        RunAnswer(modal, &CloseModal);
        return;
    }
    // The button's own text is recorded, so an expectation of "Sí" shows "&Sí" here.
    seen.pressed = button->text();
    m_seen.push_back(seen);
    // The button is held by QPointer because the queued click may run after the box or button is
    // gone; a vanished button is simply not clicked.
    const QPointer<QAbstractButton> pressed(button);
    RunAnswer(modal, [pressed](QWidget *) {
        if (pressed)
            pressed->click();
    });
}

void ModalDialogAnswerer::RunAnswer(QWidget *modal, std::function<void(QWidget *)> answer)
{
    // Runs from the event loop, not from inside the timer: a box opened by the answer runs its
    // own loop, in which this timer must fire again to answer it.
    const QPointer<QWidget> guard(modal);
    // The box is listed before the single-shot is queued, so the very next tick already skips it.
    m_beingAnswered.append(guard);
    // The answer runs inside this lambda, so the outer box stays listed until its click returns,
    // even when that click opened a nested box that was answered meanwhile.
    QTimer::singleShot(0, this, [this, guard, answer = std::move(answer)] {
        if (guard)
            answer(guard);
        // Entries whose widgets were deleted meanwhile become null QPointers. They are purged here
        // too, so the list does not keep dead boxes.
        m_beingAnswered.removeAll(guard);
        m_beingAnswered.removeAll(QPointer<QWidget>());
    });
}

} // namespace vexaldrin::test
