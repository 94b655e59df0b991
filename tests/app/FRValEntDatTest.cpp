#include "app/FRValEntDat.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Counts the beeps and the help pages asked for.
class SoundCounter : public TNoEntryServices
{
public:
    void SimpleBeep() override { ++simpleBeeps; }
    void DefaultBeep() override { ++defaultBeeps; }
    void ShowHelp(int context) override { help.push_back(context); }
    int simpleBeeps = 0;
    int defaultBeeps = 0;
    std::vector<int> help;
};

TEST(DifferenceDialog, ShowsBothValuesLiterallyAndTheVariableWithItsKind)
{
    SoundCounter sounds;
    TformValEntDat dialog(nullptr, sounds, QStringLiteral("1&2"), QStringLiteral("<b>7</b>"),
                          QStringLiteral("Alfanumérica"), QStringLiteral("NOTA"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Verificar entrada de datos"));
    EXPECT_EQ(dialog.labelNomVar->text(), QStringLiteral("NOTA (Alfanumérica)"));
    EXPECT_EQ(dialog.labelNomVar->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.radioVal->text(), QStringLiteral("1&&2"));
    EXPECT_EQ(dialog.radioGra->text(), QStringLiteral("<b>7</b>"));
    EXPECT_TRUE(dialog.radioGra->isChecked());
    EXPECT_EQ(dialog.btnAceptar->text(), QStringLiteral("&Aceptar"));
    QTest::mouseClick(dialog.btnAyuda, Qt::LeftButton);
    EXPECT_EQ(sounds.help, std::vector<int>{1028});
}

TEST(DifferenceDialog, AcceptingUntouchedKeepsTheRecordedValue)
{
    SoundCounter sounds;
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TformValEntDat *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    EXPECT_TRUE(TformValEntDat::Ask(nullptr, sounds, QStringLiteral("02"), QStringLiteral("2"),
                                    QStringLiteral("Categoría/Nominal"), QStringLiteral("SEXO")));
}

TEST(DifferenceDialog, TheVerificationValueIsTakenHoweverTheDialogCloses)
{
    SoundCounter sounds;
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TformValEntDat *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->radioVal->click();
        dialog->reject(); // the close box
    });
    EXPECT_FALSE(TformValEntDat::Ask(nullptr, sounds, QStringLiteral("02"), QStringLiteral("2"),
                                     QStringLiteral("Categoría/Nominal"), QStringLiteral("SEXO")));
}

TEST(DifferenceDialog, BeepsThreeTimesHalfASecondApartWithoutBlocking)
{
    SoundCounter sounds;
    TformValEntDat dialog(nullptr, sounds, QStringLiteral("3"), QStringLiteral("4"),
                          QStringLiteral("Numérica métrica"), QStringLiteral("EDAD"));
    // The first beep at once; the window is usable while the others wait.
    EXPECT_EQ(sounds.simpleBeeps, 1);
    EXPECT_EQ(sounds.defaultBeeps, 0);
    dialog.show();
    dialog.radioVal->click();
    EXPECT_FALSE(dialog.KeepRecorded());
    QTRY_COMPARE_WITH_TIMEOUT(sounds.defaultBeeps, 1, 3000);
    EXPECT_EQ(sounds.simpleBeeps, 3);
    QTest::qWait(TformValEntDat::BeepInterval + 100);
    EXPECT_EQ(sounds.simpleBeeps, 3);
    EXPECT_EQ(sounds.defaultBeeps, 1);
}

} // namespace
