/*
 * Tests the progress window and the information memo through their Qt sinks. Each fixture installs
 * a QtProgressSink through a scoped guard, so the static TformBarPro calls Start, StepIt and
 * Finish open and close windows that the sink lists in OpenWindows. Progresses nest: a Start
 * inside another adds a window, and each Finish closes only the innermost one. The wait cursor
 * stays on until the last window is gone. The memo test installs its own sink and answers the
 * modal dialog with ModalDialogAnswerer to read back what was shown.
 */
#include "app/FRBarPro.h"
#include "app/FRMemoInfo.h"
#include "ModalDialogAnswerer.h"

#include "model/support/BarPro.h"
#include "model/support/MemoInfo.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using vexaldrin::test::ModalDialogAnswerer;

namespace {

// The sink is declared before the guard, so the guard installs a live sink and is destroyed first,
// uninstalling it before the sink goes away.
class ProgressWindowTest : public ::testing::Test
{
protected:
    QtProgressSink m_sink;
    vexaldrin::ScopedProgressSink m_sinkInstalled{&m_sink};
};

} // namespace

TEST_F(ProgressWindowTest, NestedProgressesEachCloseTheirOwnWindow)
{
    TformBarPro::Start(QStringLiteral("Leyendo"), 10);
    ASSERT_EQ(m_sink.OpenWindows().size(), 1u);
    // A QPointer turns null when its window is deleted, which lets the test check that Finish
    // destroys the window rather than hiding it.
    QPointer<TProgressWindow> outer = m_sink.OpenWindows()[0];
    EXPECT_TRUE(outer->isVisible());
    EXPECT_EQ(outer->windowTitle(), QStringLiteral("Leyendo"));
    EXPECT_EQ(outer->findChild<QLabel *>(QStringLiteral("labelEsperar"))->text(),
              QStringLiteral("Espere por favor..."));
    // The wait cursor is set while any progress is open; once the last window closes there must be
    // no override cursor left.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    TformBarPro::StepIt();
    TformBarPro::StepIt();
    TformBarPro::Start(QStringLiteral("Compilando"), 3);
    ASSERT_EQ(m_sink.OpenWindows().size(), 2u);
    QPointer<TProgressWindow> inner = m_sink.OpenWindows()[1];
    EXPECT_EQ(inner->windowTitle(), QStringLiteral("Compilando"));
    TformBarPro::StepIt();
    // Finish closes only the innermost window; the outer one stays open.
    TformBarPro::Finish();
    EXPECT_TRUE(inner.isNull());

    // A second inner progress after the first one finished: the outer window is refreshed, not
    // doubled.
    TformBarPro::Start(QStringLiteral("Otra"), 4);
    ASSERT_EQ(m_sink.OpenWindows().size(), 2u);
    EXPECT_EQ(m_sink.OpenWindows()[0], outer.data());
    TformBarPro::Finish();

    ASSERT_EQ(m_sink.OpenWindows().size(), 1u);
    EXPECT_EQ(outer->windowTitle(), QStringLiteral("Leyendo"));
    // The outer window keeps the two steps taken before nesting and its maximum of 10, so the
    // inner progresses did not disturb its state.
    EXPECT_EQ(outer->Position(), 2);
    EXPECT_EQ(outer->Maximum(), 10);
    TformBarPro::Finish();
    EXPECT_TRUE(outer.isNull());
    EXPECT_TRUE(m_sink.OpenWindows().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Finish with nothing open does nothing.
    TformBarPro::Finish();
    EXPECT_TRUE(m_sink.OpenWindows().empty());
}

TEST_F(ProgressWindowTest, TheUserCannotCloseTheWindow)
{
    TBarProGuard guard(QStringLiteral("Guardando"), 5);
    ASSERT_EQ(m_sink.OpenWindows().size(), 1u);
    TProgressWindow *window = m_sink.OpenWindows()[0];
    // close() returns false when the close event is refused; Escape and Alt+F4 must be ignored
    // too, leaving the window visible.
    EXPECT_FALSE(window->close());
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(window->isVisible());
    // Staying on top without taking activation keeps the window in view without stealing keyboard
    // focus.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(ProgressWindowTest, PositionsPastTheEndsLeaveTheBarFullOrEmpty)
{
    TProgressWindow window(QStringLiteral("x"), 3);
    // Positions are clamped to the range 0 to maximum: 5 with a maximum of 3 gives 3, and -2 gives
    // 0.
    window.SetPosition(5);
    EXPECT_EQ(window.Position(), 3);
    window.SetPosition(-2);
    EXPECT_EQ(window.Position(), 0);
}

TEST(InformationMemoTest, ShowsTheLinesAsPlainTextAndScrollsBothWays)
{
    QtInformationMemoSink sink;
    // Held in an optional so the sink can be uninstalled by reset() while the sink itself is still
    // alive.
    std::optional<vexaldrin::ScopedInformationMemoSink> installed(&sink);
    QStringList lines;
    // 300 lines of more than 200 characters force both scroll bars; the bold tags must come back
    // literally, which shows the memo treats the text as plain text and not as markup.
    for (int i = 0; i < 300; ++i)
        lines.append(QStringLiteral("<b>línea %1</b> ").arg(i) + QString(200, QLatin1Char('x')));
    QString shown;
    bool scrolls = false;
    {
        // Scoped in a block so the answerer's expectations are over before the sink is
        // uninstalled.
        ModalDialogAnswerer answerer;
        answerer.Expect(QStringLiteral("Información"), QStringLiteral("&Aceptar"), QString(),
                        [&](QWidget *dialog) {
                            auto *memo = dialog->findChild<QPlainTextEdit *>();
                            shown = memo->toPlainText();
                            scrolls = memo->verticalScrollBar()->maximum() > 0 &&
                                      memo->horizontalScrollBar()->maximum() > 0;
                        });
        // Blocks in the modal dialog; the handler reads the memo, then the answerer presses
        // Aceptar to close it.
        ShowInformationMemo(lines);
        EXPECT_TRUE(answerer.AllAnswered());
    }
    installed.reset();
    EXPECT_EQ(shown, lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(scrolls);
}
