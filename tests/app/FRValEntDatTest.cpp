/*
 * Tests the verification difference dialog TformValEntDat, either built directly or opened modally
 * through its static Ask. A SoundCounter passed as its services records each beep with its time
 * and each help page asked for. In the modal tests, a ModalDialogAnswerer set up before Ask
 * handles the dialog by its caption kCaption while it is open, and AllAnswered confirms that it
 * appeared.
 */
#include "app/FRValEntDat.h"
#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using vexaldrin::test::ModalDialogAnswerer;
using vexaldrin::test::PressKey;

namespace {

const QString kCaption = QStringLiteral("Verificar entrada de datos");

// Counts the beeps, notes when they sounded, and the help pages asked for.
class SoundCounter : public TNoEntryServices
{
public:
    // The clock starts at construction, so every recorded time is in milliseconds since the
    // counter was made.
    SoundCounter() { clock.start(); }
    void SimpleBeep() override
    {
        ++simpleBeeps;
        simpleTimes.push_back(clock.elapsed());
    }
    void DefaultBeep() override
    {
        ++defaultBeeps;
        defaultTime = clock.elapsed();
    }
    void ShowHelp(int context) override { help.push_back(context); }
    int simpleBeeps = 0;
    int defaultBeeps = 0;
    std::vector<qint64> simpleTimes;
    // Stays -1 until DefaultBeep sounds.
    qint64 defaultTime = -1;
    std::vector<int> help;
    QElapsedTimer clock;
};

TEST(DifferenceDialog, ShowsBothValuesLiterallyAndTheVariableWithItsKind)
{
    SoundCounter sounds;
    TformValEntDat dialog(nullptr, sounds, QStringLiteral("1&2"), QStringLiteral("<b>7</b>"),
                          QStringLiteral("Alfanumérica"), QStringLiteral("NOTA"));
    EXPECT_EQ(dialog.windowTitle(), kCaption);
    EXPECT_EQ(dialog.labelNomVar->text(), QStringLiteral("NOTA (Alfanumérica)"));
    // Plain text, so markup in a variable's name or kind would show as written.
    EXPECT_EQ(dialog.labelNomVar->textFormat(), Qt::PlainText);
    // The ampersand is doubled so the button shows it as a sign instead of marking a keyboard
    // letter: "1&2" becomes "1&&2".
    EXPECT_EQ(dialog.radioVal->text(), QStringLiteral("1&&2"));
    EXPECT_EQ(dialog.radioGra->text(), QStringLiteral("<b>7</b>"));
    // The second value's button starts checked, so accepting at once keeps that value.
    EXPECT_TRUE(dialog.radioGra->isChecked());
    EXPECT_EQ(dialog.btnAceptar->text(), QStringLiteral("&Aceptar"));
    QTest::mouseClick(dialog.btnAyuda, Qt::LeftButton);
    // The help button passes this context number to the services' ShowHelp.
    EXPECT_EQ(sounds.help, std::vector<int>{1028});
}

TEST(DifferenceDialog, AcceptingUntouchedKeepsTheRecordedValue)
{
    SoundCounter sounds;
    ModalDialogAnswerer answerer;
    // Return accepts the dialog with radioGra still checked, and Ask then returns true.
    answerer.ExpectAndHandle(kCaption, [](QWidget *) { PressKey(Qt::Key_Return); });
    EXPECT_TRUE(TformValEntDat::Ask(nullptr, sounds, QStringLiteral("02"), QStringLiteral("2"),
                                    QStringLiteral("Categoría/Nominal"), QStringLiteral("SEXO")));
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST(DifferenceDialog, TheVerificationValueIsTakenHoweverTheDialogCloses)
{
    SoundCounter sounds;
    ModalDialogAnswerer answerer;
    answerer.ExpectAndHandle(kCaption, [](QWidget *modal) {
        auto *dialog = qobject_cast<TformValEntDat *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->radioVal->click();
        // Ask's answer follows the checked button, not how the dialog closed: radioVal chosen and
        // then rejected still yields false.
        dialog->reject(); // the close box
    });
    EXPECT_FALSE(TformValEntDat::Ask(nullptr, sounds, QStringLiteral("02"), QStringLiteral("2"),
                                     QStringLiteral("Categoría/Nominal"), QStringLiteral("SEXO")));
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST(DifferenceDialog, AppearsAfterThreeSimpleBeepsHalfASecondApartAndTheMessageBeep)
{
    SoundCounter sounds;
    ModalDialogAnswerer answerer;
    int simpleWhenShown = -1;
    int defaultWhenShown = -1;
    answerer.ExpectAndHandle(kCaption, [&](QWidget *modal) {
        // The counts are taken while the dialog is open, to prove the beeps came before it
        // appeared.
        simpleWhenShown = sounds.simpleBeeps;
        defaultWhenShown = sounds.defaultBeeps;
        qobject_cast<TformValEntDat *>(modal)->btnAceptar->click();
    });
    EXPECT_TRUE(TformValEntDat::Ask(nullptr, sounds, QStringLiteral("3"), QStringLiteral("4"),
                                    QStringLiteral("Numérica métrica"), QStringLiteral("EDAD")));
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(simpleWhenShown, 3);
    EXPECT_EQ(defaultWhenShown, 1);
    ASSERT_EQ(sounds.simpleTimes.size(), 3u);
    for (std::size_t i = 1; i < sounds.simpleTimes.size(); ++i)
        EXPECT_GE(sounds.simpleTimes[i] - sounds.simpleTimes[i - 1], TformValEntDat::BeepInterval - 5);
    // The message beep follows the last simple beep.
    EXPECT_GE(sounds.defaultTime, sounds.simpleTimes.back());
}

} // namespace
