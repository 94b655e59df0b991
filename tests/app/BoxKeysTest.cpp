// The boxes an operator meets while keying from paper, without looking at the screen: the keys
// already typed when a box shows are dropped with the warning sound, a typed letter never answers
// it, and Alt with a letter, Enter and Escape do.

#include "EntryFromMainWindow.h"
#include "app/QtMessageBoxes.h"
#include "model/kinds/VariableFisica.h"
#include "model/study/Propietats.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace vexaldrin::test;

namespace {

enum Var
{
    SEXO,
    EDAD,
    NOMBRE
};

const QString kUndefinedCodeCaption = QStringLiteral("Código erroneo");
const QString kControlCaption = QStringLiteral("Controles de variable");

class BoxesWhileKeying : public EntryFromMainWindow
{
protected:
    // SEXO asks about an undefined code ("&Aceptar" offered) as soon as one digit is typed; a
    // warning control asks about an EDAD over 90; NOMBRE is a name.
    void StartOnStudy(int recordingType)
    {
        StartOn([recordingType](TEstudi &study) {
            const int sexo = study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
            study.VariableAt(sexo)->AddCode(QStringLiteral("Hombre"), QStringLiteral("1"));
            study.VariableAt(sexo)->AddCode(QStringLiteral("Mujer"), QStringLiteral("2"));
            study.VariableAt(sexo)->RecordingField = 1;
            auto *stored = dynamic_cast<TVariableFisica *>(study.VariableAt(sexo));
            ASSERT_NE(stored, nullptr);
            stored->UndefinedCodeDialog = 1;
            const int edad = study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
            study.VariableAt(edad)->RecordingField = 0;
            ASSERT_TRUE(study.AddControl(edad, QStringLiteral("EDAD > 90"),
                                         QStringLiteral("Edad muy alta"), true, true));
            const int nombre = study.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
            study.VariableAt(nombre)->RecordingField = 0;
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
    }

    QtMessageBoxService m_realBoxes;
    vexaldrin::ScopedMessageBoxService m_realBoxesInstalled{&m_realBoxes};
};

TEST_F(BoxesWhileKeying, KeysTypedBeforeABoxShowsAreDroppedAndLettersNeverAnswerIt)
{
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType);
        StartOnStudy(recordingType);
        InNewRecordsForm([&](TEntryFormBase &form) {
            // "9" is no code of SEXO; "Ana" and its Enter are typed before the box shows.
            int warnings = sounds.messageBeeps;
            // The grid form asks with its dialog, the page form says the code is taken unlisted.
            const bool grid = recordingType == 3;
            answerer.ExpectAndHandle(
                grid ? kUndefinedCodeCaption : QStringLiteral("Introducir datos"),
                [&](QWidget *dialog) {
                    EXPECT_EQ(sounds.messageBeeps - warnings, 4)
                        << "one warning for each key dropped";
                    const QPointer<QWidget> shown(dialog);
                    PressKey(Qt::Key_A); // "&Aceptar" is not pressed by its letter alone
                    ASSERT_TRUE(shown && shown->isVisible());
                    EXPECT_EQ(sounds.messageBeeps - warnings, 5);
                    PressKey(Qt::Key_A, Qt::AltModifier); // "&Aceptar"
                });
            TypeAhead(QStringLiteral("9Ana\r"));
            Settle();
            EXPECT_TRUE(answerer.AllAnswered());
            EXPECT_EQ(Shown(form, SEXO), QStringLiteral("9"));
            EXPECT_EQ(CurrentName(form), QStringLiteral("EDAD"));
            EXPECT_EQ(EditorText(), QString());

            // A warning control: "Susana" and its Enter are typed before the question shows.
            warnings = sounds.messageBeeps;
            answerer.ExpectAndHandle(kControlCaption, [&](QWidget *box) {
                // The grid form beeps as the control holds, before it asks.
                const int atShow = sounds.messageBeeps;
                EXPECT_EQ(atShow - warnings, (grid ? 1 : 0) + 7)
                    << "one warning for each key dropped";
                const QPointer<QWidget> shown(box);
                PressKey(Qt::Key_S); // "&Sí" is not pressed by its letter alone
                ASSERT_TRUE(shown && shown->isVisible());
                EXPECT_EQ(sounds.messageBeeps, atShow + 1);
                PressKey(Qt::Key_Return); // "&No"
            });
            TypeAhead(QStringLiteral("95\rSusana\r"));
            Settle();
            EXPECT_TRUE(answerer.AllAnswered());
            EXPECT_EQ(CurrentName(form), QStringLiteral("EDAD"));
            EXPECT_EQ(Shown(form, NOMBRE), QString());

            // Asked again, Alt+S answers "&Sí": the age is taken and the name is keyed whole.
            ExpectBoxAnsweredByKey(answerer, kControlCaption, QString(), QStringLiteral("&No"),
                                   Qt::Key_S, QString::fromUtf8("&S\xC3\xAD"), Qt::AltModifier);
            PressKey(Qt::Key_Return);
            EXPECT_EQ(CurrentName(form), QStringLiteral("NOMBRE"));
            TypeKeys(QStringLiteral("Susana"));
            EXPECT_EQ(EditorText(), QStringLiteral("Susana"));

            ExpectBoxAnsweredByKey(answerer, kEntryFormCaption, kLeaveQuestion,
                                   QStringLiteral("&No"), Qt::Key_S,
                                   QString::fromUtf8("&S\xC3\xAD"), Qt::AltModifier);
            PressKey(Qt::Key_Escape);
        });
        EXPECT_EQ(StudyRecordCount(), 0);
        m_window.reset();
    }
}

} // namespace
