// The ways off a field that do not accept what was typed in it, as the help pages list them: in
// the entry forms Up, Ctrl+Up, Ctrl+Down (page form) and a click on another field leave the
// field's value as it was, and nothing is asked.

#include "EntryFromMainWindow.h"
#include "model/study/Propietats.h"

#include <QTableView>
#include <QTest>

using namespace vexaldrin::test;

namespace {

enum Var { SEXO, EDAD, NOMBRE };

class LeavingAField : public EntryFromMainWindow
{
protected:
    // SEXO (codes 1 and 2), EDAD, NOMBRE, fields ended by Enter only; two stored records.
    void StartOnTwoPeople(int recordingType)
    {
        StartOn([recordingType](TEstudi &study) {
            study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
            study.VariableAt(SEXO)->AddCode(QStringLiteral("Hombre"), QStringLiteral("1"));
            study.VariableAt(SEXO)->AddCode(QStringLiteral("Mujer"), QStringLiteral("2"));
            study.AddVariable(QStringLiteral("EDAD"), VarKind::NumOrd);
            study.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
            study.VariableAt(NOMBRE)->Length1 = 20;
            for (int v = 0; v < study.VariableCount(); ++v)
                study.VariableAt(v)->RecordingField = 30;
            for (const auto &values : {QStringList{"2", "34", "Eva"}, QStringList{"1", "51", "Luis"}}) {
                const int record = study.AppendRecord(false);
                for (int v = 0; v < values.size(); ++v)
                    study.SetCellText(record, v, values.at(v));
            }
            study.Properties().TipusGrav = std::uint8_t(recordingType);
        });
    }

    // A click on the field of a variable, as the operator clicks it.
    static void ClickField(TEntryFormBase &form, int variable)
    {
        if (auto *grid = dynamic_cast<TformRegDat *>(&form)) {
            TEntryRowsModel *model = grid->Model();
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->VariableOfRow(row) != variable)
                    continue;
                QTableView *view = grid->gridDatos;
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  view->visualRect(model->index(row, 1)).center());
            }
        } else {
            auto &page = dynamic_cast<TFormRegDatNuevo &>(form);
            for (int field = 0; field < page.FieldCount(); ++field)
                if (page.Session().RowVariable(field) == variable)
                    QTest::mouseClick(page.EditBox(field), Qt::LeftButton);
        }
        Settle();
    }
};

TEST_F(LeavingAField, UpCtrlUpCtrlDownAndAClickElsewhereLeaveTheTypedValueUnaccepted)
{
    const struct
    {
        const char *how;
        std::function<void(TEntryFormBase &)> leave;
        const char *reached;
        bool pageOnly = false; // in the grid form Ctrl+Down is Down, which accepts
    } ways[] = {
        {"Up", [](TEntryFormBase &) { PressKey(Qt::Key_Up); }, "SEXO"},
        {"Ctrl+Up", [](TEntryFormBase &) { PressKey(Qt::Key_Up, Qt::ControlModifier); }, "SEXO"},
        {"Ctrl+Down", [](TEntryFormBase &) { PressKey(Qt::Key_Down, Qt::ControlModifier); },
         "NOMBRE", true},
        {"a click on another field", [](TEntryFormBase &f) { ClickField(f, NOMBRE); }, "NOMBRE"},
    };
    for (const int recordingType : {1, 3}) {
        SCOPED_TRACE(recordingType == 1 ? "page form" : "grid form");
        StartOnTwoPeople(recordingType);
        for (const auto &way : ways) {
            if (way.pageOnly && recordingType == 3)
                continue;
            SCOPED_TRACE(way.how);
            InForm(Qt::Key_M, [&](TEntryFormBase &form) {
                PressKey(Qt::Key_End, Qt::ControlModifier);
                ASSERT_EQ(form.panelNumReg->text(), QStringLiteral("2/2"));
                PressKey(Qt::Key_Return); // SEXO as stored
                ASSERT_EQ(CurrentName(form), QStringLiteral("EDAD"));
                TypeKeys(QStringLiteral("99"));
                way.leave(form);
                EXPECT_EQ(CurrentName(form), QString::fromLatin1(way.reached));
                EXPECT_EQ(Shown(form, EDAD), QStringLiteral("51"));
                // Stored by going to the first record: the age is the one stored before.
                PressKey(Qt::Key_Home, Qt::ControlModifier);
                EXPECT_EQ(form.panelNumReg->text(), QStringLiteral("1/2"));
                EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Last().text.toStdString();
                PressKey(Qt::Key_Escape);
            });
            EXPECT_EQ(StudyCellText(1, EDAD), QStringLiteral("51"));
        }
        m_window.reset();
    }
}

} // namespace
