#pragma once

// The program started on a study file, the record entry forms opened from the main window by
// their shortcuts, and what the forms show.

#include "app/EntryForm.h"
#include "app/FRPrinc.h"
#include "app/FRRegDat.h"
#include "app/FRRegDatNuevo.h"
#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Lin.h"
#include "model/support/Globals.h"
#include "model/kinds/Variable.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/SoundRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace vexaldrin::test {

inline const QString kEntryFormCaption = QStringLiteral("Registrar/Modificar datos");
inline const QString kLeaveQuestion = QStringLiteral(
    "Los datos tecleados en este registro no se han guardado. ¿Desea salir sin guardarlos?");

class EntryFromMainWindow : public EmptyStudyWindowFixture
{
protected:
    void TearDown() override
    {
        EmptyStudyWindowFixture::TearDown();
        CalcCentreMode = false;
    }

    // Writes the study that `build` makes to a file and starts the program on it.
    void StartOn(const std::function<void(TEstudi &)> &build, QStringList arguments = {})
    {
        // A file of its own each time: the last one's backup copy would be offered.
        const QString file = m_files.filePath(QStringLiteral("estudio%1.kvt").arg(++m_studies));
        {
            TEstudi study;
            TCurrentStudyScope current(&study);
            build(study);
            ASSERT_TRUE(study.SaveToFile(file, true));
        }
        arguments << file;
        TFormPrinc &window = Start(arguments);
        window.activateWindow();
        Settle();
        ASSERT_EQ(CurrentStudy()->FilePath(), file);
    }

    // NUMCUEST, AFICIONES (a list of codes 1 to 3; a value without a code is refused) and
    // HORA_INI (a time); fields end by Enter only. Three stored records, the second with
    // AFICIONES 3 and HORA_INI 11:30:00.
    static void AddHobbies(TEstudi &study)
    {
        study.AddVariable(QStringLiteral("NUMCUEST"), VarKind::NumMet);
        study.AddVariable(QStringLiteral("AFICIONES"), VarKind::Multiple);
        for (const char *code : {"1", "2", "3"})
            study.VariableAt(1)->AddCode(QStringLiteral("Afición %1").arg(QLatin1String(code)),
                                         QString::fromLatin1(code));
        study.AddVariable(QStringLiteral("HORA_INI"), VarKind::Hora);
        for (int v = 0; v < study.VariableCount(); ++v)
            study.VariableAt(v)->RecordingField = 30;
        const char *const records[][3] = {
            {"0", "1", "10:00:00"}, {"1", "3", "11:30:00"}, {"2", "2", "12:45:00"}};
        for (const auto &values : records) {
            const int record = study.AppendRecord(false);
            for (int v = 0; v < 3; ++v)
                study.SetCellText(record, v, QString::fromLatin1(values[v]));
        }
    }

    // Opens the entry form with the shortcut (Ctrl+R "&Registrar", Ctrl+M "&Modificar") and runs
    // the script while it is open; the script closes the form with its keys.
    void InForm(Qt::Key shortcut, const std::function<void(TEntryFormBase &)> &script)
    {
        answerer.ExpectAndHandle(kEntryFormCaption, [&](QWidget *dialog) {
            auto *form = dynamic_cast<TEntryFormBase *>(dialog);
            ASSERT_NE(form, nullptr);
            script(*form);
            if (form->isVisible()) {
                // Closed without asking: a form with typed values would ask again and again.
                ADD_FAILURE() << "the script left the form open";
                form->done(QDialog::Rejected);
            }
        });
        PressKey(shortcut, Qt::ControlModifier);
        EXPECT_TRUE(answerer.AllAnswered());
        EXPECT_FALSE(EntryFormActive);
    }
    void InNewRecordsForm(const std::function<void(TEntryFormBase &)> &script)
    {
        InForm(Qt::Key_R, script);
    }

    // The row of the grid or the field of the page that shows the variable.
    static QString Shown(TEntryFormBase &form, int variable)
    {
        if (auto *grid = dynamic_cast<TformRegDat *>(&form)) {
            TEntryRowsModel *model = grid->Model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->VariableOfRow(row) == variable)
                    return model->index(row, 1).data().toString();
            return QStringLiteral("<no row>");
        }
        auto &page = dynamic_cast<TFormRegDatNuevo &>(form);
        for (int field = 0; field < page.FieldCount(); ++field)
            if (page.Session().RowVariable(field) == variable)
                return page.EditBox(field)->text();
        return QStringLiteral("<no field>");
    }
    static QString CurrentName(const TEntryFormBase &form)
    {
        const TVariable *variable = CurrentStudy()->VariableAt(form.Session().CurrentVariable());
        return variable ? variable->GetName() : QString();
    }
    // The text of the editor that has the keyboard.
    static QString EditorText()
    {
        QWidget *focus = QApplication::focusWidget();
        if (auto *combo = qobject_cast<QComboBox *>(focus))
            return combo->currentText();
        if (auto *edit = qobject_cast<QLineEdit *>(focus))
            return edit->text();
        return QStringLiteral("<no editor>");
    }

    QTemporaryDir m_files;
    int m_studies = 0;
    MessageBoxRecorder boxes;
    SoundRecorder sounds;
    ModalDialogAnswerer answerer;
};

} // namespace vexaldrin::test
