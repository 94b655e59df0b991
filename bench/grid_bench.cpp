// Times the data grid over a study of 1,000,000 records x 100 variables (every stored kind),
// offscreen: a rebuild, the width job, painting one screen of cells at the top, at record
// 500,000 and at the end, with the values and with their code names, and toggling code names;
// and the memory the grid adds. Each paint is taken in turn with its limit, the same cell texts
// read from the study and drawn with plain QPainter::drawText calls, and printed beside its goal.
//
// First, Ctrl+A and Delete over a study of 120,000 records x 40 variables, as the keys reach
// the grid, each run on a study built again.
//
// Usage: grid_bench [--scale F]   (F multiplies the record counts, for a quick run)

#include "BenchStudies.h"
#include "app/FRRejilla.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr double PaintGoal = 0.008;
constexpr double MemoryGoalMb = 1.0;

// Paints what the grid shows of one screen (cells and headers), as a repaint would.
void PaintScreen(TformRejilla &grid, QImage &canvas)
{
    QPainter painter(&canvas);
    grid.View()->render(&painter);
}

// The limit: the texts of the same cells, read from the study and drawn one by one where the
// grid draws them, without a view.
void PaintTextsAlone(TformRejilla &grid, QImage &canvas)
{
    TRejillaView *view = grid.View();
    TRejillaModel *model = grid.Model();
    QPainter painter(&canvas);
    painter.setFont(view->font());
    const int ascent = painter.fontMetrics().ascent();
    const int first = view->FirstVisibleRow();
    const int rows = view->viewport()->height() / view->RowHeight() + 1;
    const int records = StudyRecordCount();
    for (int row = first; row < first + rows && row < records; ++row) {
        const int y = view->RowViewportPosition(row);
        painter.drawText(QPoint(2, y + ascent), QString::number(row + 1));
        for (int column = 0; column < model->VariableColumnCount(); ++column) {
            const int x = view->ColumnViewportPosition(column);
            if (x > view->viewport()->width())
                break;
            const int variable = model->ColumnVariable(column);
            const QString text = model->ShowCodeNames()
                                     ? model->ColumnVariableObject(column)->GetCodeLabels(row)
                                     : StudyCellRawText(row, variable);
            painter.drawText(QPoint(x + 66, y + 18 + ascent), text);
        }
    }
}

void PrintPaint(const char *what, const std::vector<double> &grid,
                const std::vector<double> &alone)
{
    std::vector<double> ratios;
    for (std::size_t run = 0; run < grid.size(); ++run)
        ratios.push_back(alone[run] > 0 ? grid[run] / alone[run] : 0);
    const double median = Median(grid);
    std::printf("  %-34s %7.2f ms | texts alone %7.2f ms | ratio %5.2f | goal <= %4.1f ms  %s\n",
                what, median * 1e3, Median(alone) * 1e3, Median(ratios), PaintGoal * 1e3,
                median <= PaintGoal ? "met" : "MISSED");
}

void PrintFigure(const char *what, double seconds, const char *goal, double goalSeconds)
{
    std::printf("  %-34s %7.2f ms   goal %-10s %6.1f ms   %s\n", what, seconds * 1000, goal,
                goalSeconds * 1000, seconds <= goalSeconds ? "met" : "MISSED");
}

// A key pressed on the grid's view.
void PressOnGrid(TformRejilla &grid, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(grid.View(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(grid.View(), &release);
}

// Ctrl+A then Delete on a grid over a study of `records` records x 40 variables: the best of
// three runs, each on the study built again, until the grid has painted once more.
void TimeSelectAllAndDelete(int records)
{
    constexpr double Goal = 0.25;
    double best = 0;
    long cleared = 0;
    for (int run = 0; run < 3; ++run) {
        StudyClear();
        BuildB(*CurrentStudy(), records, 40);
        TformRejilla grid;
        grid.resize(1280, 800);
        grid.show();
        grid.RebuildGrid(true);
        QApplication::processEvents();
        QImage canvas(grid.View()->size(), QImage::Format_ARGB32_Premultiplied);
        PaintScreen(grid, canvas);
        PressOnGrid(grid, Qt::Key_A, Qt::ControlModifier);
        const double seconds = Time([&] {
            PressOnGrid(grid, Qt::Key_Delete, Qt::NoModifier);
            QApplication::processEvents();
            PaintScreen(grid, canvas);
        });
        best = run == 0 ? seconds : std::min(best, seconds);
        cleared = 0;
        for (int v = 0; v < StudyVariableCount(); ++v)
            for (int r = 0; r < StudyRecordCount(); ++r)
                cleared += StudyCellRawText(r, v).isEmpty() ? 1 : 0;
    }
    std::printf("Ctrl+A, Delete over %d records x 40 variables (%ld cells left empty):\n",
                records, cleared);
    PrintFigure("select all and delete", best, "< 250 ms", Goal);
    StudyClear();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    double scale = 1.0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--scale") == 0)
            scale = std::atof(argv[i + 1]);
    QApplication app(argc, argv);
    const QuietEnvironment environment;
    CreateCurrentStudy();
    TimeSelectAllAndDelete(std::max(1, int(120000 * scale)));

    const int records = std::max(1, int(1000000 * scale));
    TEstudi big;
    const double built = Time([&] { BuildB(big, records); });
    // Twelve labelled codes on the categorical variables, so that code names have labels to show.
    for (int v = 0; v < big.VariableCount(); ++v) {
        TVariable *variable = big.VariableAt(v);
        if (variable->GetKind() == VarKind::CatNom && variable->CodeCount() == 0)
            for (int code = 1; code <= 12; ++code)
                big.AddCode(v, QStringLiteral("Etiqueta %1").arg(code), QString::number(code));
    }
    std::printf("study: %d records x %d variables, built in %.1f s\n", big.RecordCount(),
                big.VariableCount(), built);

    // The grid is made and painted over an empty study first; then the large study takes the
    // empty one's place (its contents move, they are not copied), so that what the grid adds for
    // the records is all that the memory grows by.
    CreateCurrentStudy();
    TformRejilla grid;
    grid.resize(1280, 800);
    grid.show();
    grid.RebuildGrid(true);
    QApplication::processEvents();
    {
        QImage warm(grid.View()->size(), QImage::Format_ARGB32_Premultiplied);
        PaintScreen(grid, warm);
    }
    const long beforeKb = CurrentRssKb();
    CurrentStudy()->ReplaceWith(big);
    grid.RebuildGrid(true);
    QApplication::processEvents();
    {
        QImage warm(grid.View()->size(), QImage::Format_ARGB32_Premultiplied);
        PaintScreen(grid, warm);
    }
    const long afterKb = CurrentRssKb();

    const double rebuild = BestTime([&] { grid.RebuildGrid(true); });
    const double widths = BestTime([&] { grid.AdjustColumnWidths(); });
    QApplication::processEvents();

    QImage canvas(grid.View()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto paintAt = [&](const char *what, int record) {
        grid.View()->scrollTo(grid.Model()->index(record, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        PaintScreen(grid, canvas); // the first paint of a place lays out its glyphs
        std::vector<double> painted, alone;
        for (int run = 0; run < Runs; ++run) {
            painted.push_back(Time([&] { PaintScreen(grid, canvas); }));
            alone.push_back(Time([&] { PaintTextsAlone(grid, canvas); }));
        }
        PrintPaint(what, painted, alone);
    };

    std::printf("grid (screen %dx%d), medians of %d paints taken in turn with their limit:\n",
                canvas.width(), canvas.height(), Runs);
    PrintFigure("rebuild (all columns)", rebuild, "< 50 ms", 0.050);
    PrintFigure("width job (100 columns)", widths, "< 50 ms", 0.050);
    paintAt("one screen at the top", 0);
    paintAt("one screen at the middle", records / 2);
    paintAt("one screen at the end", records - 1);
    grid.ToggleCodeNames();
    grid.AdjustColumnWidths();
    paintAt("code names at the top", 0);
    paintAt("code names at the middle", records / 2);
    paintAt("code names at the end", records - 1);
    grid.ToggleCodeNames();
    const double toggle = BestTime([&] {
        grid.ToggleCodeNames();
        grid.AdjustColumnWidths();
        PaintScreen(grid, canvas);
    });
    PrintFigure("toggle code names (widths + paint)", toggle, "< 50 ms", 0.050);
    const double addedMb = (afterKb - beforeKb) / 1024.0;
    std::printf("  %-34s %7.2f MB (%.2f bytes per record)                | goal <= %3.1f MB  "
                "%s\n",
                "memory the grid adds for the records", addedMb, double(afterKb - beforeKb) * 1024.0 / records,
                MemoryGoalMb, addedMb <= MemoryGoalMb ? "met" : "MISSED");
    return 0;
}
