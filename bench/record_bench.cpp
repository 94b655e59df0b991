// Times the record actions a user waits for on a large study that was just opened: the first
// append, the first longer text, deleting the first and a middle record, and record 0 once more
// after those. Each figure is the median of five runs, every run on a study opened afresh (an
// action right after an open is the case that used to copy whole columns), with the page faults
// it took. The goal of each is one frame, 16 ms.
//
// Usage: record_bench [RECORDS[:VARIABLES] ...] [--folder DIR]
//   default: 100000 1000000 4000000:25 (the largest with 25 variables of study (b), to keep
//   the memory of the run under 4 GiB)

#include "BenchStudies.h"
#include "model/study/Estudi.h"
#include "model/kinds/VariableAlfanumerica.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <vector>

namespace {

constexpr double GoalMs = 16.0;
constexpr int Runs = 5;

// One action's runs: its seconds and the page faults it took (on a virtual machine a fault can
// cost tens of microseconds, so they tell where an action's time went).
struct ActionFigures
{
    std::vector<double> seconds;
    std::vector<double> faults;

    template <class F> void Take(F &&action)
    {
        const long before = MinorPageFaults();
        seconds.push_back(Time(action));
        faults.push_back(double(MinorPageFaults() - before));
    }
};

struct RunFigures
{
    ActionFigures append, longerText, deleteFirst, deleteMiddle, deleteFirstAgain;
    std::vector<double> open;
};

void PrintAction(const char *what, const ActionFigures &figures)
{
    const double ms = Median(figures.seconds) * 1e3;
    std::printf("  %-40s %9.2f ms   goal < %4.1f ms   %-6s (%.0f page faults)\n", what, ms,
                GoalMs, ms < GoalMs ? "met" : "MISSED", Median(figures.faults));
}

void RunSize(int records, int variables, const QString &folder)
{
    std::printf("\n%d records x %d variables%s\n", records, variables,
                variables < 100 ? " (fewer than 100 variables, to keep the run's memory under 4 GiB)"
                                : "");
    std::fflush(stdout);
    const QString path = folder + QStringLiteral("/records-%1.kvt").arg(records);
    {
        TEstudi study;
        BuildB(study, records, variables);
        if (!study.SaveToFile(path, true)) {
            std::printf("  save failed\n");
            return;
        }
    }
    std::printf("  file %.1f MB\n", QFileInfo(path).size() / 1e6);
    RunFigures figures;
    int text = -1;
    for (int run = 0; run < Runs; ++run) {
        TEstudi study;
        bool opened = false;
        figures.open.push_back(Time([&] { opened = study.Open(path, true, false); }));
        if (!opened) {
            std::printf("  open failed\n");
            return;
        }
        for (int v = 0; v < study.VariableCount() && text < 0; ++v)
            if (dynamic_cast<TVariableAlfanumerica *>(study.VariableAt(v)))
                text = v;
        auto *words = text >= 0 ? dynamic_cast<TVariableAlfanumerica *>(study.VariableAt(text))
                                : nullptr;
        figures.append.Take([&] { study.AppendRecord(true); });
        if (words) {
            const QString longer = words->GetValue(1) + QStringLiteral(" y algo m\u00e1s largo");
            figures.longerText.Take([&] { words->SetValue(1, longer); });
        }
        figures.deleteFirst.Take([&] { study.DeleteRecord(0); });
        const int middle = study.RecordCount() / 2;
        figures.deleteMiddle.Take([&] { study.DeleteRecord(middle); });
        figures.deleteFirstAgain.Take([&] { study.DeleteRecord(0); });
    }
    std::printf("  open (for reference)                 %9.2f ms\n", Median(figures.open) * 1e3);
    PrintAction("first append after opening", figures.append);
    if (!figures.longerText.seconds.empty())
        PrintAction("first longer text after opening", figures.longerText);
    PrintAction("delete record 0", figures.deleteFirst);
    PrintAction("delete the middle record", figures.deleteMiddle);
    PrintAction("delete record 0 again (not the first)", figures.deleteFirstAgain);
    std::printf("  peak memory of this benchmark process so far %ld MB\n", PeakRssKb() / 1024);
    std::fflush(stdout);
    QFile::remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QString folder;
    std::vector<std::pair<int, int>> sizes;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--folder") && i + 1 < arguments.size()) {
            folder = arguments.at(++i);
            continue;
        }
        const QStringList parts = argument.split(QLatin1Char(':'));
        bool ok = parts.size() <= 2;
        const int records = ok ? parts.at(0).toInt(&ok) : 0;
        bool variablesOk = true;
        const int variables = parts.size() == 2 ? parts.at(1).toInt(&variablesOk) : 100;
        if (!ok || !variablesOk || records < 2 || variables < 5 || variables > 100) {
            std::fprintf(stderr, "usage: record_bench [RECORDS[:VARIABLES] ...] [--folder DIR]\n");
            return 2;
        }
        sizes.emplace_back(records, variables);
    }
    if (sizes.empty())
        sizes = {{100000, 100}, {1000000, 100}, {4000000, 25}};
    const QuietEnvironment environment;
    QTemporaryDir temporary(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/record_bench")
                                             : folder + QStringLiteral("/record_bench"));
    if (!temporary.isValid()) {
        std::fprintf(stderr, "no folder for the study files: %s\n",
                     qPrintable(temporary.errorString()));
        return 1;
    }
    std::printf("record actions right after an open; medians of %d runs, each on a fresh open\n",
                Runs);
    for (const auto &[records, variables] : sizes)
        RunSize(records, variables, temporary.path());
    return 0;
}
