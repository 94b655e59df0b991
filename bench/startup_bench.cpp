// Times the desktop program from its start to a large study shown in its window (offscreen),
// in turn with the core open of the same file, each in a fresh process, and prints the median
// of five runs of each, the median ratio beside its goal, the memory the study adds to the
// program beside the file's size, and when the backup copy (".cps") was in place.
//
// Usage: startup_bench [--scale F] [--folder DIR]
//   the study: 100 variables, every stored kind in turn, x 1,000,000 records (F multiplies the
//   record count, for a quick run); --folder keeps the study file there and takes it again in
//   later runs (default: a temporary folder, removed at the end).
// Internal: startup_bench --show FILE starts the main window as the program does with the file
// on its command line; startup_bench --open-only FILE opens the file with the core alone. Each
// prints its figures on one line.

#include "BenchStudies.h"
#include "app/FRBarPro.h"
#include "app/FRMemoInfo.h"
#include "app/FRPrinc.h"
#include "expr/Evaluador.h"
#include "model/study/Estudi.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr double ShownGoal = 1.2;  // the study shown, against the core open
constexpr double MemoryGoal = 1.2; // what the study adds to the program, against the file

QString BackupCopyOf(const QString &study)
{
    const QFileInfo info(study);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral(".cps");
}

// The program as its main block starts it, with the file on its command line; the clock runs
// from the start of this function to the window painted with the study in it.
int Show(int argc, char **argv, const QString &file)
{
    QElapsedTimer clock;
    clock.start();
    const QString startFolder = QDir::currentPath();
    QApplication app(argc, argv);
    auto environment = std::make_unique<QuietEnvironment>();
    TScopedRecordConditionFactory recordFilter(&NewRecordFilterCondition);
    QtProgressSink progress;
    vexaldrin::ScopedProgressSink progressInstalled(&progress);
    QtInformationMemoSink memo;
    vexaldrin::ScopedInformationMemoSink memoInstalled(&memo);

    TFormPrinc window({file}, startFolder);
    window.resize(1280, 800);
    window.show();
    const long baselineKb = CurrentRssKb();
    const long long fileSize = QFileInfo(file).size();
    const QString copy = BackupCopyOf(file);
    double shown = -1;
    double copied = -1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (shown < 0 && window.WindowFileName() == file) {
            window.repaint();
            shown = clock.nsecsElapsed() / 1e9;
        }
        if (shown >= 0 && copied < 0 && QFileInfo(copy).size() == fileSize)
            copied = clock.nsecsElapsed() / 1e9;
        if (copied >= 0 || clock.elapsed() > 600000) {
            poll.stop();
            app.quit();
        }
    });
    poll.start();
    app.exec();
    const long peakKb = PeakRssKb();
    std::printf("FIGURES %d %.6f %.6f %ld %ld\n", shown >= 0 && copied >= 0 ? 1 : 0, shown,
                copied, baselineKb, peakKb);
    std::fflush(stdout);
    // The window's end of life is not timed: the process ends here, its settings folder gone.
    QFile::remove(copy);
    environment.reset();
    std::_Exit(0);
}

int OpenOnly(const QString &file)
{
    auto environment = std::make_unique<QuietEnvironment>();
    auto study = std::make_unique<TEstudi>();
    bool ok = false;
    const double seconds = Time([&] { ok = study->Open(file, true, false); });
    std::printf("FIGURES %d %.6f\n", ok ? 1 : 0, seconds);
    std::fflush(stdout);
    environment.reset();
    std::_Exit(0);
}

QByteArray RunChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return child.readAllStandardOutput();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--show")
        return Show(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "--open-only") {
        QCoreApplication app(argc, argv);
        TScopedRecordConditionFactory recordFilter(&NewRecordFilterCondition);
        return OpenOnly(QString::fromLocal8Bit(argv[2]));
    }

    QCoreApplication app(argc, argv);
    TScopedRecordConditionFactory recordFilter(&NewRecordFilterCondition);
    double scale = 1.0;
    QString folder;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--scale") && i + 1 < arguments.size())
            scale = arguments.at(++i).toDouble();
        else if (arguments.at(i) == QLatin1String("--folder") && i + 1 < arguments.size())
            folder = arguments.at(++i);
        else {
            std::fprintf(stderr, "usage: startup_bench [--scale F] [--folder DIR]\n");
            return 2;
        }
    }
    const QuietEnvironment environment;
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/startup_bench"));
    if (folder.isEmpty() && !temporary.isValid()) {
        std::fprintf(stderr, "no folder for the study file\n");
        return 1;
    }
    const int records = std::max(1, int(1000000 * scale));
    const QString file = (folder.isEmpty() ? temporary.path() : folder) +
                         QStringLiteral("/startup_bench-%1.kvt").arg(records);
    if (folder.isEmpty() || !QFileInfo::exists(file)) {
        TEstudi study;
        BuildB(study, records);
        if (!study.SaveToFile(file, true)) {
            std::fprintf(stderr, "the study could not be saved\n");
            return 1;
        }
    }
    std::printf("study: %d records, file %.1f MB; medians of %d runs, the program's and the "
                "core open's in turn, each in a fresh process\n",
                records, QFileInfo(file).size() / 1e6, Runs);
    const long long fileSize = QFileInfo(file).size();

    std::vector<double> shown, copied, opened, ratios, memory;
    bool ok = true;
    for (int run = 0; run < Runs && ok; ++run) {
        // No copy left by the run before: its question would stop the open.
        QFile::remove(BackupCopyOf(file));
        int good = 0;
        double show = 0, copy = 0;
        long baselineKb = 0, peakKb = 0;
        ok = std::sscanf(RunChild({QStringLiteral("--show"), file}).constData(),
                         "FIGURES %d %lf %lf %ld %ld", &good, &show, &copy, &baselineKb,
                         &peakKb) == 5 &&
             good;
        double open = 0;
        int openGood = 0;
        ok = ok && std::sscanf(RunChild({QStringLiteral("--open-only"), file}).constData(),
                               "FIGURES %d %lf", &openGood, &open) == 2 &&
             openGood;
        if (!ok)
            break;
        shown.push_back(show);
        copied.push_back(copy);
        opened.push_back(open);
        ratios.push_back(open > 0 ? show / open : 0);
        memory.push_back((peakKb - baselineKb) * 1024.0 / double(fileSize));
        std::printf("  run %d: shown %.3f s, backup copy in place %.3f s, core open %.3f s, "
                    "ratio %.2f, added memory %.2f x the file\n",
                    run + 1, show, copy, open, ratios.back(), memory.back());
        std::fflush(stdout);
    }
    QFile::remove(BackupCopyOf(file));
    if (!ok) {
        std::printf("  a run failed\n");
        return 1;
    }
    const double ratio = Median(ratios);
    std::printf("  %-34s %9.4f s | %-24s %9.4f s | ratio %6.2f | goal <= %4.1f  %s\n",
                "study shown after start", Median(shown), "core open", Median(opened), ratio,
                ShownGoal, Verdict(ratio, ShownGoal));
    std::printf("  %-34s %9.4f s after start (not waited for by the window)\n",
                "backup copy in place", Median(copied));
    const double added = Median(memory);
    std::printf("  %-34s %9.1f MB = %4.2f x the file              | goal <= %4.1f  %s\n",
                "memory the study adds", added * double(fileSize) / 1e6, added, MemoryGoal,
                Verdict(added, MemoryGoal));
    return 0;
}
