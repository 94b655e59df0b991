// Times opening files of hostile or large shapes (many variables of one name, many controls or
// codes on one variable, many variables, millions of empty XML interviews), each at two sizes
// and each open in a fresh process, in turn with this machine's limit (reading the same file
// into one buffer). Beside each figure its goal: every open grows in step with the file's size
// (the growth below is the time's growth over the size's growth between the two sizes: 1 is
// linear, 2 quadratic for a doubling), the many variables and codes open in well under a second,
// and the XML import's peak memory stays within three times the file. The goals of time are
// judged on the processor time of the open, which a machine busy with other work does not
// stretch as it stretches the time on the wall (shown beside it).
//
// Usage: hostile_files_bench [--scale F] [--runs N] [--folder DIR] [SHAPE ...]
//   SHAPE: names, controls, variables, variables4, codes, codes4, xml (default: all)
//   --scale multiplies the sizes (for a quick run or a slow machine); --runs sets the runs taken
//   in turn with the limit (default 5); --folder holds the files (default: a temporary folder).
// Internal: hostile_files_bench --open-only FILE and --import-only FILE open a study file or
// import an XML file in a fresh process and print its time and memory.
// hostile_files_bench --write SHAPE SIZE FILE writes one file (to profile or count the
// instructions of its open with --open-only, e.g. under valgrind --tool=callgrind).

#include "BenchStudies.h"
#include "HostileFiles.h"

#include "model/study/Estudi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double GrowthGoal = 1.5;      // time's growth over the size's growth
constexpr double UnderASecondGoal = 0.5; // seconds, at the full size
constexpr double XmlPeakGoal = 3.0;      // peak memory over the file's size

struct Shape
{
    const char *key;
    const char *what;
    int size;             // at --scale 1, as the reports measured it
    bool underASecond;    // the full size opens in well under a second
    bool xml;             // imported, with the peak memory goal
    std::function<bool(const QString &, int)> write;
};

const std::vector<Shape> &Shapes()
{
    static const std::vector<Shape> shapes = {
        {"names", "variables all named A, KVT1.0", 3000, false, false, WriteEqualNamesFile},
        {"controls", "controls on one variable, KVT1.5", 20000, false, false,
         WriteManyControlsFile},
        {"variables", "distinct variables, KVT1.5", 30000, true, false,
         [](const QString &path, int n) { return WriteDistinctVariablesFile(path, n, false); }},
        {"variables4", "distinct variables, KVT4.0", 30000, true, false,
         [](const QString &path, int n) { return WriteDistinctVariablesFile(path, n, true); }},
        {"codes", "codes on one variable, KVT1.5", 20000, true, false,
         [](const QString &path, int n) { return WriteManyCodesFile(path, n, false); }},
        {"codes4", "codes on one variable, KVT4.0", 20000, true, false,
         [](const QString &path, int n) { return WriteManyCodesFile(path, n, true); }},
        {"xml", "empty XML interviews", 8000000, false, true, WriteEmptyInterviewsXml},
    };
    return shapes;
}

int OpenOnly(const QString &path, bool xml)
{
    const QuietEnvironment environment;
    TEstudi study;
    const long baseline = CurrentRssKb();
    bool ok = false;
    const double cpuBefore = ProcessCpuSeconds();
    const double seconds =
        Time([&] { ok = xml ? study.ImportXML(path) : study.Open(path, true, false); });
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    PrintChildFigures(ok, seconds, baseline, CurrentRssKb(), PeakRssKb(), false, cpu);
    return ok ? 0 : 1;
}

struct SizeFigures
{
    int size = 0;
    long long bytes = 0;
    Paired open;
    std::vector<double> cpu;   // processor seconds of each open
    std::vector<double> peaks; // bytes above the baseline
};

SizeFigures MeasureSize(const Shape &shape, const QString &folder, int size, int runs)
{
    SizeFigures figures;
    figures.size = size;
    const QString path = folder + QStringLiteral("/%1-%2.%3")
                                      .arg(QLatin1String(shape.key))
                                      .arg(size)
                                      .arg(shape.xml ? QStringLiteral("xml") : QStringLiteral("kvt"));
    if (!shape.write(path, size)) {
        figures.open.ok = false;
        return figures;
    }
    figures.bytes = QFileInfo(path).size();
    const std::string file = path.toStdString();
    const QString mode = shape.xml ? QStringLiteral("--import-only") : QStringLiteral("--open-only");
    figures.open = InTurn(
        [&] {
            const ChildFigures child = RunMeasuredChild({mode, path});
            if (!child.ok)
                return -1.0;
            figures.peaks.push_back((child.peakKb - child.baselineKb) * 1024.0);
            figures.cpu.push_back(child.cpuSeconds);
            return child.seconds;
        },
        [&] {
            std::vector<char> buffer;
            const double seconds = Time([&] { buffer = ReadBytes(file); });
            return buffer.size() == std::size_t(figures.bytes) ? seconds : -1.0;
        },
        runs);
    QFile::remove(path);
    return figures;
}

void PrintSize(const SizeFigures &figures, bool xml)
{
    if (!figures.open.ok) {
        std::printf("  %9d: the file could not be written or opened\n", figures.size);
        return;
    }
    std::printf("  %9d: %8.2f MB | open %9.4f s processor, %9.4f s wall | read into one buffer "
                "%7.4f s | ratio %9.1f",
                figures.size, figures.bytes / 1e6, Median(figures.cpu), Median(figures.open.program),
                Median(figures.open.limit), MedianRatio(figures.open));
    const double peak = Median(figures.peaks);
    const double peakRatio = figures.bytes > 0 ? peak / double(figures.bytes) : 0;
    std::printf(" | peak %8.1f MB = %6.2f x the file", peak / 1e6, peakRatio);
    if (xml)
        std::printf(" (goal <= %.0f x: %s)", XmlPeakGoal, Verdict(peakRatio, XmlPeakGoal));
    std::printf("\n");
}

void RunShape(const Shape &shape, const QString &folder, double scale, int runs)
{
    const int full = std::max(2, int(shape.size * scale));
    std::printf("\n%s (%d and %d)\n", shape.what, full / 2, full);
    std::fflush(stdout);
    const SizeFigures half = MeasureSize(shape, folder, full / 2, runs);
    PrintSize(half, shape.xml);
    std::fflush(stdout);
    const SizeFigures whole = MeasureSize(shape, folder, full, runs);
    PrintSize(whole, shape.xml);
    if (!half.open.ok || !whole.open.ok)
        return;
    const double timeGrowth = Median(whole.cpu) / std::max(Median(half.cpu), 1e-6);
    const double sizeGrowth = double(whole.bytes) / double(half.bytes);
    const double growth = timeGrowth / sizeGrowth;
    std::printf("  processor time x %.2f for a file x %.2f: growth %.2f (goal <= %.1f, linear in "
                "the file's size: %s)\n",
                timeGrowth, sizeGrowth, growth, GrowthGoal, Verdict(growth, GrowthGoal));
    if (shape.underASecond)
        std::printf("  open of %d: %.3f s processor (goal <= %.1f s, well under a second: %s)\n",
                    full, Median(whole.cpu), UnderASecondGoal,
                    Verdict(Median(whole.cpu), UnderASecondGoal));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--open-only"))
        return OpenOnly(arguments.at(2), false);
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--import-only"))
        return OpenOnly(arguments.at(2), true);
    if (arguments.size() == 5 && arguments.at(1) == QLatin1String("--write")) {
        const QuietEnvironment environment;
        for (const Shape &shape : Shapes())
            if (arguments.at(2) == QLatin1String(shape.key))
                return shape.write(arguments.at(4), arguments.at(3).toInt()) ? 0 : 1;
        return 2;
    }

    double scale = 1.0;
    int runs = 5;
    QString folder;
    QStringList chosen;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--scale") && i + 1 < arguments.size())
            scale = arguments.at(++i).toDouble();
        else if (argument == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments.at(++i).toInt());
        else if (argument == QLatin1String("--folder") && i + 1 < arguments.size())
            folder = arguments.at(++i);
        else if (!argument.startsWith(QLatin1Char('-')) &&
                 std::any_of(Shapes().begin(), Shapes().end(),
                             [&](const Shape &shape) { return argument == QLatin1String(shape.key); }))
            chosen.append(argument);
        else {
            std::fprintf(stderr, "usage: hostile_files_bench [--scale F] [--runs N] [--folder DIR] "
                                 "[names|controls|variables|variables4|codes|codes4|xml ...]\n");
            return 2;
        }
    }
    const QuietEnvironment environment;
    QTemporaryDir temporary(folder.isEmpty()
                                ? QDir::tempPath() + QStringLiteral("/hostile_files_bench")
                                : folder + QStringLiteral("/hostile_files_bench"));
    if (!temporary.isValid()) {
        std::fprintf(stderr, "no folder for the files: %s\n", qPrintable(temporary.errorString()));
        return 1;
    }
    std::printf("files in %s; each open in a fresh process; medians of %d runs taken in turn with "
                "the limit's\n",
                qPrintable(temporary.path()), runs);
    for (const Shape &shape : Shapes())
        if (chosen.isEmpty() || chosen.contains(QLatin1String(shape.key)))
            RunShape(shape, temporary.path(), scale, runs);
    return 0;
}
