// The variable table as the user sees it after the program opened a study: every text whole in
// its cell.

#include "app/FRInfEst.h"

#include "OperatorKeys.h"
#include "model/kinds/Variable.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "support/MainWindowFixture.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <gtest/gtest.h>

using namespace vexaldrin::test;

namespace {

class VariableTableWindow : public EmptyStudyWindowFixture
{
protected:
    QTemporaryDir m_files;
};

} // namespace

TEST_F(VariableTableWindow, EveryNameKindAndExtraTextShowsWholeInItsCell)
{
    const QString file = m_files.filePath(QStringLiteral("estudio.kvt"));
    {
        TEstudi study;
        TCurrentStudyScope current(&study);
        study.AddVariable(QStringLiteral("NUMREG"), VarKind::Orden);
        const int long_ = study.AddVariable(QStringLiteral("SATISFACCION_CON_EL_SERVICIO_TOTAL"),
                                            VarKind::CatNom);
        study.VariableAt(long_)->SetLabel(
            QStringLiteral("¿Cuál es su grado de satisfacción con el servicio recibido en "
                           "conjunto, teniendo en cuenta la atención y la rapidez?"));
        study.AddVariable(QStringLiteral("CUANDO"), VarKind::FechaHora);
        ASSERT_TRUE(study.SaveToFile(file, true));
    }
    TFormPrinc &window = Start({file});
    Settle();
    QTableView *grid = window.VariableTable()->VariableGrid();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(),
              QStringLiteral("Orden de los registros"));

    // The view draws a cell's text in the cell less its grid line and the style's margin either
    // side, eliding what does not fit.
    const QFontMetrics metrics(grid->font());
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QString text = grid->model()->index(row, column).data().toString();
            const int room = grid->columnWidth(column) - 1 - 2 * margin;
            EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, room), text) << row << "," << column;
        }
    }
}
