// Times writing a large study's records as tab-separated text (ExportText) and appending them
// from that text (ImportText), each in turn with its limit, and prints the medians, the time per
// cell and the ratios beside their goals:
//   export   <= 0.3 us per cell; in turn with one write + fdatasync of the same bytes
//   import   <= 0.5 us per cell and ahead of PSPP's GET DATA on the same file (when pspp is
//            installed; otherwise in turn with one read of the file); linear: the time per cell
//            at the full size within 1.2 x that at a quarter of it; peak memory <= 1.5 x the
//            study it gives
// Each import runs in a fresh process, so that its peak memory is its own.
//
// Usage: interchange_bench [--records N] [--variables V] [--folder DIR]
//   default 1,000,000 records x 100 variables, every stored kind in turn (the study bench's b)
// Internal: interchange_bench --import-only FILE VARIABLES builds the structure, imports the
// file and prints its time and memory; --export-only FILE RECORDS VARIABLES builds the study and
// exports it once (a workload for callgrind, with --toggle-collect=TEstudi::ExportText*).

#include "BenchStudies.h"
#include "PsppComparison.h"
#include "model/study/Estudi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr double ExportGoalMicroseconds = 0.3;
constexpr double ImportGoalMicroseconds = 0.5;
constexpr double PsppGoal = 1.0;
constexpr double LinearGoal = 1.2;
constexpr double PeakGoal = 1.5;

struct ImportFigures
{
    bool ok = false;
    double seconds = 0;
    long baselineKb = 0; // the structure alone
    long studyKb = 0;    // with the records imported
    long peakKb = 0;
    int records = 0;
};

ImportFigures RunImportChild(const QString &file, int variables)
{
    ImportFigures figures;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--import-only"), file, QString::number(variables)});
    if (!child.waitForFinished(-1))
        return figures;
    const QByteArray out = child.readAllStandardOutput();
    int ok = 0;
    if (std::sscanf(out.constData(), "FIGURES %d %lf %ld %ld %ld %d", &ok, &figures.seconds,
                    &figures.baselineKb, &figures.studyKb, &figures.peakKb, &figures.records) == 6)
        figures.ok = ok != 0;
    return figures;
}

int ImportOnly(const QString &file, int variables)
{
    const QuietEnvironment environment;
    TEstudi study;
    BuildB(study, 0, variables);
    const long baseline = CurrentRssKb();
    bool ok = false;
    const double seconds = Time([&] { ok = study.ImportText(file, 15); });
    std::printf("FIGURES %d %.6f %ld %ld %ld %d\n", ok ? 1 : 0, seconds, baseline, CurrentRssKb(),
                PeakRssKb(), study.RecordCount());
    return ok ? 0 : 1;
}

int ExportOnly(const QString &file, int records, int variables)
{
    const QuietEnvironment environment;
    TEstudi study;
    BuildB(study, records, variables);
    bool ok = false;
    const double seconds = Time([&] { ok = study.ExportText(15, file); });
    std::printf("exported %d records in %.3f s\n", study.RecordCount(), seconds);
    return ok ? 0 : 1;
}

double MicrosecondsPerCell(double seconds, long long cells)
{
    return cells > 0 ? seconds * 1e6 / double(cells) : 0;
}

void PrintLine(const char *what, double mine, const char *limitName, double limit, double ratio,
               const char *ratioGoal, double goal)
{
    std::printf("  %-30s %9.3f s | %-24s %9.3f s | ratio %6.2f | goal %s %4.2f  %s\n", what, mine,
                limitName, limit, ratio, ratioGoal, goal, Verdict(ratio, goal));
}

struct ImportRuns
{
    std::vector<double> seconds;
    std::vector<double> peakRatios;
    bool ok = true;
    int records = 0;
};

// One import in a fresh process; false when it failed or brought a different record count.
bool ImportOnce(const QString &file, int variables, int records, ImportRuns &runs)
{
    const ImportFigures figures = RunImportChild(file, variables);
    if (!figures.ok || figures.records != records) {
        std::printf("  import failed (%d records of %d)\n", figures.records, records);
        runs.ok = false;
        return false;
    }
    runs.seconds.push_back(figures.seconds);
    const double study = double(figures.studyKb - figures.baselineKb);
    runs.peakRatios.push_back(study > 0 ? double(figures.peakKb - figures.baselineKb) / study : 0);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--import-only"))
        return ImportOnly(arguments.at(2), arguments.at(3).toInt());
    if (arguments.size() == 5 && arguments.at(1) == QLatin1String("--export-only"))
        return ExportOnly(arguments.at(2), arguments.at(3).toInt(), arguments.at(4).toInt());

    int records = 1000000;
    int variables = 100;
    QString folder;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--records") && i + 1 < arguments.size())
            records = std::max(4, arguments.at(++i).toInt());
        else if (argument == QLatin1String("--variables") && i + 1 < arguments.size())
            variables = std::max(2, arguments.at(++i).toInt());
        else if (argument == QLatin1String("--folder") && i + 1 < arguments.size())
            folder = arguments.at(++i);
        else {
            std::fprintf(stderr, "usage: interchange_bench [--records N] [--variables V] "
                                 "[--folder DIR]\n");
            return 2;
        }
    }
    const QuietEnvironment environment;
    QTemporaryDir temporary(folder.isEmpty()
                                ? QDir::tempPath() + QStringLiteral("/interchange_bench")
                                : folder + QStringLiteral("/interchange_bench"));
    if (!temporary.isValid()) {
        std::fprintf(stderr, "no folder for the files: %s\n", qPrintable(temporary.errorString()));
        return 1;
    }
    const QString files = temporary.path();

    auto study = std::make_unique<TEstudi>();
    const double built = Time([&] { BuildB(*study, records, variables); });
    const long long cells = (long long)records * study->VariableCount();
    std::printf("tab-separated text of %d records x %d variables (%lld cells), built in %.1f s; "
                "medians of %d runs taken in turn with the limit's\n",
                records, study->VariableCount(), cells, built, Runs);
    std::fflush(stdout);

    // ---- export ----
    const QString text = files + QStringLiteral("/records.txt");
    const std::string textPath = text.toStdString();
    const std::string copyPath = textPath + ".copy";
    if (!study->ExportText(15, text)) {
        std::printf("  the export failed\n");
        return 1;
    }
    const long long textSize = QFileInfo(text).size();
    std::vector<char> bytes = ReadBytes(textPath);
    std::vector<double> exports, writes, exportRatios;
    for (int run = 0; run < Runs; ++run) {
        bool exported = false;
        exports.push_back(Time([&] { exported = study->ExportText(15, text); }));
        writes.push_back(Time([&] { WriteBytes(copyPath, bytes); }));
        if (!exported || QFileInfo(text).size() != textSize) {
            std::printf("  the export failed\n");
            return 1;
        }
        exportRatios.push_back(exports.back() / writes.back());
    }
    bytes = {};
    bytes.shrink_to_fit();
    std::remove(copyPath.c_str());
    const double exportSeconds = Median(exports);
    std::printf("  text file %.1f MB\n", textSize / 1e6);
    std::printf("  %-30s %9.3f s | %-24s %9.3f s | ratio %6.2f\n", "export (ExportText)",
                exportSeconds, "one write + fdatasync", Median(writes), Median(exportRatios));
    const double exportPerCell = MicrosecondsPerCell(exportSeconds, cells);
    std::printf("  %-30s %9.3f us per cell                                   | goal <= %4.2f  "
                "%s\n",
                "export", exportPerCell, ExportGoalMicroseconds,
                Verdict(exportPerCell, ExportGoalMicroseconds));
    std::fflush(stdout);

    TPsppTextReader pspp(*study, files, text);
    const bool withPspp = pspp.Available();
    study.reset();

    // ---- import, in turn with PSPP reading the same file or with a plain read ----
    ImportRuns imports;
    std::vector<double> limits, importRatios;
    for (int run = 0; run < Runs && imports.ok; ++run) {
        if (!ImportOnce(text, variables, records, imports))
            break;
        double limit = -1;
        if (withPspp) {
            limit = pspp.ReadSeconds();
        } else {
            std::vector<char> buffer;
            limit = Time([&] { buffer = ReadBytes(textPath); });
        }
        if (limit <= 0) {
            imports.ok = false;
            break;
        }
        limits.push_back(limit);
        importRatios.push_back(imports.seconds.back() / limit);
    }
    if (imports.ok) {
        const double importSeconds = Median(imports.seconds);
        if (withPspp)
            PrintLine("import (ImportText)", importSeconds, "PSPP GET DATA + EXECUTE",
                      Median(limits), Median(importRatios), "<=", PsppGoal);
        else
            std::printf("  %-30s %9.3f s | %-24s %9.3f s | ratio %6.2f | (PSPP not installed: "
                        "no pspp on the PATH)\n",
                        "import (ImportText)", importSeconds, "read into one buffer",
                        Median(limits), Median(importRatios));
        const double importPerCell = MicrosecondsPerCell(importSeconds, cells);
        std::printf("  %-30s %9.3f us per cell                                   | goal <= "
                    "%4.2f  %s\n",
                    "import", importPerCell, ImportGoalMicroseconds,
                    Verdict(importPerCell, ImportGoalMicroseconds));
        const double peak = Median(imports.peakRatios);
        std::printf("  %-30s %9.2f x the study it gives                          | goal <= "
                    "%4.2f  %s\n",
                    "peak memory of the import", peak, PeakGoal, Verdict(peak, PeakGoal));
        std::fflush(stdout);

        // Linear: the first quarter of the file, imported in turn with the whole of it.
        const QString quarter = files + QStringLiteral("/quarter.txt");
        {
            QFile whole(text);
            QFile part(quarter);
            if (whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly)) {
                part.write(whole.readLine());
                for (int r = 0; r < records / 4; ++r)
                    part.write(whole.readLine());
            }
        }
        ImportRuns small, large;
        std::vector<double> growth;
        for (int run = 0; run < Runs; ++run) {
            if (!ImportOnce(quarter, variables, records / 4, small) ||
                !ImportOnce(text, variables, records, large))
                break;
            growth.push_back((large.seconds.back() / records) /
                             (small.seconds.back() / (records / 4)));
        }
        QFile::remove(quarter);
        if (small.ok && large.ok)
            std::printf("  %-30s %9.3f us per cell at %d records, %.3f at %d | growth %5.2f | "
                        "goal <= %4.2f  %s\n",
                        "import, linear", MicrosecondsPerCell(Median(small.seconds), cells / 4),
                        records / 4, MicrosecondsPerCell(Median(large.seconds), cells), records,
                        Median(growth), LinearGoal, Verdict(Median(growth), LinearGoal));
    }
    if (withPspp)
        pspp.PrintExportComparison(exportSeconds);
    QFile::remove(text);
    return imports.ok ? 0 : 1;
}
