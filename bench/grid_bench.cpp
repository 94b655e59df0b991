// Times the data grid over a study of 1,000,000 records x 100 variables (every stored kind),
// offscreen: a rebuild, the width job, painting one screen of cells at the top, at record
// 500,000 and at the end, and toggling code names; and the memory the grid adds. Each figure is
// printed beside its goal.
//
// Usage: grid_bench [--scale F]   (F multiplies the record count, for a quick run)

#include "BenchStudies.h"
#include "app/FRRejilla.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Paints what the grid shows of one screen (cells and headers), as a repaint would.
void PaintScreen(TformRejilla &grid, QImage &canvas)
{
    QPainter painter(&canvas);
    grid.View()->render(&painter);
}

void PrintFigure(const char *what, double seconds, const char *goal, double goalSeconds)
{
    std::printf("  %-40s %9.2f ms   goal %-10s %6.1f ms   %s\n", what, seconds * 1000, goal,
                goalSeconds * 1000, seconds <= goalSeconds ? "met" : "MISSED");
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

    const int records = std::max(1, int(1000000 * scale));
    CreateCurrentStudy();
    const double built = Time([&] { BuildB(*CurrentStudy(), records); });
    std::printf("study: %d records x %d variables, built in %.1f s\n", StudyRecordCount(),
                StudyVariableCount(), built);

    const long beforeKb = CurrentRssKb();
    TformRejilla grid;
    grid.resize(1280, 800);
    grid.show();
    grid.RebuildGrid(true);
    QApplication::processEvents();
    const long afterKb = CurrentRssKb();

    const double rebuild = BestTime([&] { grid.RebuildGrid(true); });
    const double widths = BestTime([&] { grid.AdjustColumnWidths(); });
    QApplication::processEvents();

    QImage canvas(grid.View()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto paintAt = [&](int record) {
        grid.View()->scrollTo(grid.Model()->index(record, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        return BestTime([&] { PaintScreen(grid, canvas); });
    };
    const double top = paintAt(0);
    const double middle = paintAt(records / 2);
    const double end = paintAt(records - 1);
    const double toggle = BestTime([&] {
        grid.ToggleCodeNames();
        grid.AdjustColumnWidths();
        PaintScreen(grid, canvas);
    });
    grid.ToggleCodeNames();
    const double codeNamesScreen = [&] {
        grid.ToggleCodeNames();
        const double seconds = paintAt(records / 2);
        grid.ToggleCodeNames();
        return seconds;
    }();

    std::printf("grid (screen %dx%d):\n", canvas.width(), canvas.height());
    PrintFigure("rebuild (all columns)", rebuild, "< 50 ms", 0.050);
    PrintFigure("width job (100 columns)", widths, "< 50 ms", 0.050);
    PrintFigure("paint one screen at the top", top, "< 16 ms", 0.016);
    PrintFigure("paint one screen at record 500,000", middle, "< 16 ms", 0.016);
    PrintFigure("paint one screen at the end", end, "< 16 ms", 0.016);
    PrintFigure("paint one screen of code names", codeNamesScreen, "< 16 ms", 0.016);
    PrintFigure("toggle code names (widths + paint)", toggle, "< 50 ms", 0.050);
    std::printf("  %-40s %9.1f MB   goal: no memory per record (%.1f bytes per record)\n",
                "memory the grid adds", (afterKb - beforeKb) / 1024.0,
                double(afterKb - beforeKb) * 1024.0 / records);
    return 0;
}
