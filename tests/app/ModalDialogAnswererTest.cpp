/*
 * Tests ModalDialogAnswerer against real QMessageBox and QDialog objects run with exec(). The
 * cases cover in-order answering, loose '&' matching, filling a dialog before accepting it and a
 * box opened from inside another box's button. They also cover the failure paths, where each wrong
 * or unexpected box must give exactly one failure and still close. FailureCatcher installs a fake
 * GoogleTest reporter, so the failures raised on purpose are counted instead of failing the test.
 */
#include "ModalDialogAnswerer.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using vexaldrin::test::ModalDialogAnswerer;

namespace {

// A message box with two buttons; returns the text of the button pressed.
QString AskTwoButtons(const QString &caption, const QString &text)
{
    QMessageBox box;
    box.setWindowTitle(caption);
    box.setText(text);
    QPushButton *yes = box.addButton(QStringLiteral("&Sí"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    // Making "&No" the escape button means a box the answerer closes as a failure reports "&No". A
    // box closed without any click returns an empty string.
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == yes)
        return yes->text();
    if (box.clickedButton() == no)
        return no->text();
    return QString();
}

// Collects the failures the answerer reports instead of failing the test.
class FailureCatcher
{
public:
    // m_results is declared before m_reporter, so it exists when the reporter takes its address.
    // The answerer fails from the timer of the thread that made it, which is this test's thread,
    // so INTERCEPT_ONLY_CURRENT_THREAD catches those failures.
    FailureCatcher()
        : m_reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                     &m_results)
    {
    }
    int Count() const { return m_results.size(); }

private:
    ::testing::TestPartResultArray m_results;
    ::testing::ScopedFakeTestPartResultReporter m_reporter;
};

} // namespace

TEST(ModalDialogAnswererTest, PressesTheNamedButtonsOfBoxesInOrder)
{
    ModalDialogAnswerer answerer;
    // "&No" is matched exactly and the text carries its raw '\r'. The second expectation gives
    // "Sí" without '&' and still presses "&Sí", which is what Boxes()[1].pressed then reports.
    answerer.Expect(QStringLiteral("Uno"), QStringLiteral("&No"), QStringLiteral("a\rb"));
    answerer.Expect(QStringLiteral("Dos"), QStringLiteral("Sí"));
    EXPECT_EQ(AskTwoButtons(QStringLiteral("Uno"), QStringLiteral("a\rb")), QStringLiteral("&No"));
    EXPECT_EQ(AskTwoButtons(QStringLiteral("Dos"), QStringLiteral("c")), QStringLiteral("&Sí"));
    EXPECT_TRUE(answerer.AllAnswered());
    ASSERT_EQ(answerer.Boxes().size(), 2u);
    EXPECT_EQ(answerer.Boxes()[0].text, QStringLiteral("a\rb"));
    EXPECT_EQ(answerer.Boxes()[1].pressed, QStringLiteral("&Sí"));
}

TEST(ModalDialogAnswererTest, FillsADialogBeforePressingItsButton)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Opciones"));
    auto *edit = new QLineEdit(&dialog);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(buttons);

    ModalDialogAnswerer answerer;
    answerer.Expect(QStringLiteral("Opciones"), QStringLiteral("&Aceptar"), QString(),
                    [](QWidget *shown) {
                        shown->findChild<QLineEdit *>()->setText(QStringLiteral("hola"));
                    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(edit->text(), QStringLiteral("hola"));
}

TEST(ModalDialogAnswererTest, AnswersABoxOpenedFromInsideAnotherOnesButton)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Fuera"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    QString inner;
    // This runs inside the answer to "Fuera". The inner box's exec() loop lets the timer answer
    // "Dentro" before the handler goes on to accept().
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        inner = AskTwoButtons(QStringLiteral("Dentro"), QStringLiteral("x"));
        dialog.accept();
    });
    ModalDialogAnswerer answerer;
    answerer.Expect(QStringLiteral("Fuera"), QStringLiteral("OK"));
    answerer.Expect(QStringLiteral("Dentro"), QStringLiteral("&Sí"));
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(inner, QStringLiteral("&Sí"));
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST(ModalDialogAnswererTest, WrongOrUnexpectedBoxesFailAndAreClosedInsteadOfWaiting)
{
    struct Case
    {
        const char *name;
        QString expectedCaption;
        QString button;
        QString text;
        bool expectSomething;
    };
    // Case by case: "Otra" is not "Uno", "y" is not "x", "&Quizá" is not on the box, and in the
    // last case nothing is expected. Each case consumes any expectation, so the destructor adds no
    // second failure.
    const std::vector<Case> cases = {
        {"wrong caption", QStringLiteral("Otra"), QStringLiteral("&Sí"), QString(), true},
        {"wrong text", QStringLiteral("Uno"), QStringLiteral("&Sí"), QStringLiteral("y"), true},
        {"missing button", QStringLiteral("Uno"), QStringLiteral("&Quizá"), QString(), true},
        {"nothing expected", QString(), QString(), QString(), false},
    };
    for (const Case &c : cases) {
        QString pressed;
        int reported = 0;
        int failures = 0;
        {
            // The catcher swallows every failure in its scope, so the checks come after it.
            FailureCatcher catcher;
            {
                // The inner scope ends the answerer inside the catcher's scope, so a
                // leftover-expectation failure from the destructor would be counted too.
                ModalDialogAnswerer answerer;
                if (c.expectSomething)
                    answerer.Expect(c.expectedCaption, c.button, c.text);
                pressed = AskTwoButtons(QStringLiteral("Uno"), QStringLiteral("x"));
                // The count is read before the answerer is destroyed; the catcher's count taken
                // afterwards also covers any destructor failure.
                failures = answerer.Failures().size();
            }
            reported = catcher.Count();
        }
        // Closed as Escape would close it.
        EXPECT_EQ(pressed, QStringLiteral("&No")) << c.name;
        EXPECT_EQ(failures, 1) << c.name;
        EXPECT_EQ(reported, 1) << c.name;
    }
}

TEST(ModalDialogAnswererTest, ABoxThatNeverAppearedIsAFailure)
{
    int reported = 0;
    {
        FailureCatcher catcher;
        {
            // The box never opens, so the only failure is the destructor's "never appeared".
            ModalDialogAnswerer answerer;
            answerer.Expect(QStringLiteral("Nunca"), QStringLiteral("OK"));
        }
        reported = catcher.Count();
    }
    EXPECT_EQ(reported, 1);
}
