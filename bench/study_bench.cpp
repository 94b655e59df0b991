// Times saving, opening and filtering large studies, each in turn with the limit of this
// machine (one write + fdatasync or one read of the same file's bytes, a hand-written loop over
// the columns), and prints the median of five runs of each, the ratio and its goal; the peak
// memory of a save and of an open, each in a fresh process; and, where PSPP is installed, PSPP
// reading and saving the same data.
//
// Usage: study_bench [a|b|e|v|s|all] [--scale F] [--folder DIR]
//   a    1,000 numeric and categorical variables x 100,000 records
//   b    100 variables, every stored kind in turn, x 1,000,000 records
//   e    the expressions of b (record filter, computed variable) on its first three variables
//        alone, without files
//   v    conditions run one record at a time (record filter, conditional statistic, a control
//        on each record) on 1,000 variables in turn with the same on 100, x 50,000 records
//   s    saving 30 variables x 1,000,000 records, a third of them texts, and the same study with
//        numeric and categorical variables only, each against writing its bytes to a new file,
//        fdatasync and renaming it over the old one
// "all" runs a, b and v.
// Each scenario also reads one screen of cell texts from the middle of the study and times the
// change notices a listening view adds to a filter and to a computed column.
//   --scale multiplies the record counts (for a quick run); --folder holds the study files
//   (default: a temporary folder, removed at the end).
// Internal: study_bench --open-only FILE opens the file, and study_bench --save-only FILE TARGET
// opens it and saves it as TARGET, each in a fresh process printing its time and memory, so that
// the peak memory of an open or a save is measured on its own.

#include "BenchStudies.h"
#include "PsppComparison.h"
#include "expr/CompExpAri.h"
#include "expr/EjeCodComp.h"
#include "expr/Evaluador.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/rules/Salto.h"
#include "model/study/StudyObserver.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableAlfanumerica.h"
#include "model/kinds/VariableBooleana.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableMultiple.h"
#include "model/kinds/VariableReal.h"
#include "platform/ByteStream.h"
#include "platform/MessageBoxes.h"
#include "platform/RegionalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- the limits: plain file input and output --------------------------------------------------

// ---- the figures ------------------------------------------------------------------------------

constexpr int Runs = 5;

// The goals: time within a ratio of the limit's, memory within a multiple of the file.
constexpr double SaveGoal = 1.5;
constexpr double OpenGoal = 1.5;
constexpr double PeakGoal = 1.2;
constexpr double FilterGoal = 2.5;
constexpr double ComputedGoal = 6.0;
// The computed column's ratio with the machine loaded, against its ratio without.
constexpr double LoadedComputedGoal = 1.5;
// A condition run record by record on a 1,000-variable study, against the same on 100 variables.
constexpr double VariableCountGoal = 1.2;

// The medians of both and the median of the runs' own ratios beside the goal (none for a goal
// of 0: a figure shown for information).
void PrintPaired(const char *what, const Paired &paired, const char *limitName, double goal)
{
    if (!paired.ok) {
        std::printf("  %-34s failed\n", what);
        return;
    }
    const double ratio = MedianRatio(paired);
    std::printf("  %-34s %9.4f s | %-24s %9.4f s | ratio %6.2f", what, Median(paired.program),
                limitName, Median(paired.limit), ratio);
    if (goal > 0)
        std::printf(" | goal <= %4.1f  %s", goal, Verdict(ratio, goal));
    std::printf("\n");
}

void PrintPeak(const char *what, double bytes, long long fileSize)
{
    const double ratio = fileSize > 0 ? bytes / double(fileSize) : 0;
    std::printf("  %-34s %9.1f MB = %4.2f x the file              | goal <= %4.1f  %s\n", what,
                bytes / 1e6, ratio, PeakGoal, Verdict(ratio, PeakGoal));
}

int OpenOnly(const QString &path)
{
    const QuietEnvironment environment;
    TEstudi study;
    const long baseline = CurrentRssKb();
    bool ok = false;
    const double seconds = Time([&] { ok = study.Open(path, true, false); });
    PrintChildFigures(ok, seconds, baseline, CurrentRssKb(), PeakRssKb(), false);
    return ok ? 0 : 1;
}

// Opens the file and saves the study under another name; the peak is the save's alone where
// the kernel lets the peak start again after the open.
int SaveOnly(const QString &path, const QString &target)
{
    const QuietEnvironment environment;
    TEstudi study;
    const long baseline = CurrentRssKb();
    if (!study.Open(path, true, false)) {
        PrintChildFigures(false, 0, baseline, 0, 0, false);
        return 1;
    }
    const long withStudy = CurrentRssKb();
    const bool alone = ResetPeakRss();
    bool ok = false;
    const double seconds = Time([&] { ok = study.SaveToFile(target, true); });
    PrintChildFigures(ok, seconds, baseline, withStudy, PeakRssKb(), alone);
    return ok ? 0 : 1;
}

// Save and open time of each kind's variables on their own (their definition record with the
// value column), to tell where the time goes.
void PrintKindBreakdown(TEstudi &study)
{
    std::map<int, std::pair<double, double>> byKind;
    std::map<int, long long> bytesByKind;
    TEstudi scratch;
    for (int v = 0; v < study.VariableCount(); ++v) {
        TVariable *variable = study.VariableAt(v);
        vexaldrin::ByteWriter writer;
        const double save = Time([&] { variable->SaveToStream(writer, true); });
        const int index = scratch.CreateVariable(variable->GetName(), variable->GetKind(), false);
        vexaldrin::ByteReader reader(writer.data());
        const double open = Time([&] { scratch.VariableAt(index)->LoadFromStream(reader, true); });
        scratch.DeleteVariable(index);
        byKind[variable->GetKind()].first += save;
        byKind[variable->GetKind()].second += open;
        bytesByKind[variable->GetKind()] += writer.size();
    }
    double totalSave = 0;
    double totalOpen = 0;
    double textSave = 0;
    double textOpen = 0;
    for (const auto &[kind, times] : byKind) {
        totalSave += times.first;
        totalOpen += times.second;
        if (kind == VarKind::Alfanumerica || kind == VarKind::Multiple) {
            textSave += times.first;
            textOpen += times.second;
        }
    }
    std::printf("  variable records by kind (definition + column, outside the file frame):\n");
    for (const auto &[kind, times] : byKind) {
        QString name;
        VariableKindName(std::uint8_t(kind), name);
        std::printf("    kind %2d %-22s %8.1f MB  save %7.3f s  open %7.3f s\n", kind,
                    qPrintable(name), bytesByKind[kind] / 1e6, times.first, times.second);
    }
    std::printf("  share of text columns (kinds 2 and 5): save %.0f%%, open %.0f%%\n",
                totalSave > 0 ? 100 * textSave / totalSave : 0.0,
                totalOpen > 0 ? 100 * textOpen / totalOpen : 0.0);
}

// The condition through the study's record filter and through the executor record by record,
// each in turn with a hand-written loop over the two columns.
void RunFilter(TEstudi &study, int records)
{
    const QString condition = QStringLiteral("EDAD>30 Y SEXO=1");

    // The limit: the same test written in C++ over copies of the columns.
    auto *age = dynamic_cast<TVariableReal *>(study.VariableAt(0));
    auto *sex = dynamic_cast<TVariableEntera *>(study.VariableAt(1));
    std::vector<double> ages(static_cast<std::size_t>(records));
    std::vector<std::int32_t> sexes(static_cast<std::size_t>(records));
    for (int r = 0; r < records; ++r) {
        ages[std::size_t(r)] = age->GetValue(r);
        sexes[std::size_t(r)] = sex->GetValue(r);
    }
    std::vector<std::uint8_t> selected(static_cast<std::size_t>(records));
    int loopCount = 0;
    const auto loop = [&] {
        return Time([&] {
            loopCount = 0;
            for (std::size_t r = 0; r < std::size_t(records); ++r) {
                const bool holds = ages[r] > 30 && ages[r] > RealSpecialLimit && sexes[r] == 1;
                selected[r] = holds;
                loopCount += holds;
            }
        });
    };

    int studyCount = -1;
    const Paired filter = InTurn(
        [&] {
            // Every run filters the study unfiltered, as a user's first filter does.
            study.SetSelection(QString(), QString());
            const double seconds =
                Time([&] { study.SetSelection(condition, QStringLiteral("bench")); });
            studyCount = study.SelectedCount();
            return study.FilterText() == condition ? seconds : -1.0;
        },
        loop);

    TCompExpAri compiler(&study, QString());
    compiler.SetShowProgress(false);
    int executorCount = 0;
    const Paired executor = InTurn(
        [&] {
            bool compiled = false;
            const double seconds = Time([&] {
                executorCount = 0;
                compiler.SetExpression(QStringLiteral("RESULT:=") + condition + QLatin1Char(';'));
                compiler.Compile();
                compiled = !compiler.Failed() && compiler.ResultType() == ExprType::Logical;
                if (!compiled)
                    return;
                for (int r = 0; r < records; ++r) {
                    if (compiler.Code().Run(r, TEjeCodComp::rmGivenRecord) &&
                        compiler.GetResult() == 1)
                        ++executorCount;
                }
            });
            return compiled ? seconds : -1.0;
        },
        loop);

    PrintPaired("record filter \"EDAD>30 Y SEXO=1\"", filter, "hand-written loop", FilterGoal);
    PrintPaired("  the executor, record by record", executor, "hand-written loop", 0);
    std::printf("  selected records: loop %d, study %d, executor %d\n", loopCount, studyCount,
                executorCount);
    study.SetSelection(QString(), QString());
}

// Busy processes on half the processors, each mapping, writing and unmapping memory over and
// over, as the compilers of a shared machine do: what a run's own page faults and memory
// traffic cost then shows, while the run still has a processor of its own. Processes, not
// threads: threads of this process would also contend for its own memory map, which compilers
// running beside it do not. Stops them when destroyed.
class BackgroundLoad
{
public:
    BackgroundLoad()
    {
        std::fflush(stdout);
        for (unsigned p = 0; p < Processes(); ++p) {
            const pid_t child = ::fork();
            if (child == 0)
                Churn();
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~BackgroundLoad()
    {
        for (const pid_t child : m_children)
            ::kill(child, SIGKILL);
        for (const pid_t child : m_children)
            ::waitpid(child, nullptr, 0);
    }
    BackgroundLoad(const BackgroundLoad &) = delete;
    BackgroundLoad &operator=(const BackgroundLoad &) = delete;

    static unsigned Processes() { return std::max(1u, std::thread::hardware_concurrency() / 2); }

private:
    [[noreturn]] static void Churn()
    {
        constexpr std::size_t Bytes = std::size_t(32) << 20;
        for (unsigned round = 0;; ++round) {
            void *memory =
                ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED)
                ::_exit(0);
            std::memset(memory, int(round & 0xff), Bytes);
            ::munmap(memory, Bytes);
        }
    }
    std::vector<pid_t> m_children;
};

// An arithmetic-expression variable computed for every record, in turn with the same sum in C++.
void RunRecomputation(TEstudi &study, int records)
{
    const int index = study.AddVariable(QStringLiteral("CALC"), VarKind::ExpAri);
    auto *computed = dynamic_cast<TVariableExpAri *>(study.VariableAt(index));
    if (!computed) {
        std::printf("  computed variable: none could be made\n");
        return;
    }
    computed->SetDefaultValue(QStringLiteral("EDAD * 2 + V2"));
    if (!computed->Compiled()) {
        std::printf("  computed variable: the expression did not compile\n");
        study.DeleteVariable(index);
        return;
    }
    auto *age = dynamic_cast<TVariableReal *>(study.VariableAt(0));
    auto *other = dynamic_cast<TVariableReal *>(study.VariableAt(2));
    std::vector<double> ages(static_cast<std::size_t>(records));
    std::vector<double> others(static_cast<std::size_t>(records));
    for (int r = 0; r < records; ++r) {
        ages[std::size_t(r)] = age->GetValue(r);
        others[std::size_t(r)] = other->GetValue(r);
    }
    std::vector<double> values(static_cast<std::size_t>(records));
    std::vector<double> faults;
    const auto program = [&] {
        const long before = MinorPageFaults();
        const double seconds = Time([&] { computed->SetValueCache(true, records); });
        faults.push_back(double(MinorPageFaults() - before));
        computed->SetValueCache(false, 0);
        return seconds;
    };
    const auto limit = [&] {
        return Time([&] {
            for (std::size_t r = 0; r < std::size_t(records); ++r)
                values[r] = ages[r] <= RealSpecialLimit || others[r] <= RealSpecialLimit
                                ? -1e300
                                : ages[r] * 2 + others[r];
        });
    };
    const Paired recompute = InTurn(program, limit);
    Paired loaded;
    {
        const BackgroundLoad load;
        loaded = InTurn(program, limit);
    }
    computed->SetValueCache(true, records);
    int differences = 0;
    for (int r = 0; r < records; ++r) {
        const double v = computed->GetValue(r);
        if (values[std::size_t(r)] > -1e300 && std::abs(v - values[std::size_t(r)]) > 1e-9)
            ++differences;
    }
    computed->SetValueCache(false, 0);
    PrintPaired("computed variable \"EDAD * 2 + V2\"", recompute, "hand-written loop",
                ComputedGoal);
    std::printf("  page faults of a computation: %.0f (median)\n", Median(faults));
    PrintPaired("  the same under load", loaded, "hand-written loop", 0);
    if (recompute.ok && loaded.ok) {
        const double growth = MedianRatio(loaded) / std::max(MedianRatio(recompute), 1e-9);
        std::printf("  ratio under load / ratio without: %.2f (%u processes writing fresh memory) "
                    "| goal <= %4.1f  %s\n",
                    growth, BackgroundLoad::Processes(),
                    LoadedComputedGoal, Verdict(growth, LoadedComputedGoal));
    }
    std::printf("  computed values differing from the loop: %d\n", differences);
    study.DeleteVariable(index);
}

// The paths that run a condition one record at a time, on a study of 1,000 variables in turn
// with the same records on its first 100 variables: the cost per record must not grow with
// the variables the condition does not name.
void RunConditionsByVariableCount(int records)
{
    std::printf("\n(v) %d records: conditions one record at a time, 1,000 variables in turn with "
                "100\n",
                records);
    std::fflush(stdout);
    TEstudi wide;
    BuildA(wide, records, 1000);
    TEstudi narrow;
    BuildA(narrow, records, 100);
    const QString condition = QStringLiteral("EDAD>30 Y SEXO=1");

    // The conditional statistics' condition, compiled on a compiler of its own and asked one
    // record at a time, the way the record filter's default SelectRecords, the conditional
    // statistics and the searches ask it; the record filter is made to take it.
    const TRecordConditionFactory recordByRecord = SetStatisticsConditionFactory({});
    SetStatisticsConditionFactory(recordByRecord);
    const auto filterOn = [&](TEstudi &study) {
        const TScopedRecordConditionFactory factory(recordByRecord);
        study.SetSelection(QString(), QString());
        const double seconds =
            Time([&] { study.SetSelection(condition, QStringLiteral("bench")); });
        const bool filtered = study.FilterText() == condition;
        study.SetSelection(QString(), QString());
        return filtered ? seconds : -1.0;
    };
    PrintPaired("record filter, record by record", InTurn([&] { return filterOn(wide); },
                                                          [&] { return filterOn(narrow); }),
                "the same on 100 variables", VariableCountGoal);
    std::fflush(stdout);

    const QString statistic =
        QStringLiteral("RESULT:=COND.MEDIA(V2; \"") + condition + QStringLiteral("\");");
    const auto statisticOn = [&](TEstudi &study) {
        TEvaluador evaluator(study);
        double mean = MissingResult;
        bool evaluated = false;
        const double seconds = Time([&] {
            evaluated = evaluator.Evaluate(statistic, mean, TEjeCodComp::rmCurrentRecord);
        });
        return evaluated && mean > MissingResult ? seconds : -1.0;
    };
    PrintPaired("COND.MEDIA under the condition", InTurn([&] { return statisticOn(wide); },
                                                         [&] { return statisticOn(narrow); }),
                "the same on 100 variables", VariableCountGoal);
    std::fflush(stdout);

    // A control rule's stored condition checked on every record in turn, as the verification
    // form checks the stored record.
    const auto checksOn = [&](TEstudi &study) {
        const TCurrentStudyScope current(&study);
        if (study.ControlCount(2) == 0 &&
            !study.AddControl(2, condition, QStringLiteral("bench"), false, true))
            return -1.0;
        const QByteArray code = study.GetControl(2, 0)->Bytes();
        bool checked = true;
        const double seconds = Time([&] {
            for (int record = 0; record < records && checked; ++record) {
                study.SetCurrentRecord(record);
                bool holds = false;
                checked = CheckStoredCondition(code, holds);
            }
        });
        return checked ? seconds : -1.0;
    };
    PrintPaired("a control checked on each record", InTurn([&] { return checksOn(wide); },
                                                           [&] { return checksOn(narrow); }),
                "the same on 100 variables", VariableCountGoal);
    std::fflush(stdout);
}

// Counts the notices it hears, as a data grid's model would forward them.
class CountingObserver final : public TStudyObserver
{
public:
    long Notices = 0;
    void CellsAboutToChange(int, int, int) override { ++Notices; }
    void CellsChanged(int, int, int) override { ++Notices; }
    void SelectionAboutToChange(int, int) override { ++Notices; }
    void SelectionChanged(int, int) override { ++Notices; }
};

// What a data grid reads for one screen: the texts of 40 rows x 20 variables from the middle of
// the study, with the code labels of the variables that have codes; and what listening to the
// study costs a filter and a computed column over every record.
void RunScreenAndNotices(TEstudi &study, int records)
{
    const int rows = std::min(40, records);
    const int columns = std::min(20, study.VariableCount());
    const int top = std::max(0, std::min(records / 2, records - rows));
    for (int v = 0; v < columns; ++v)
        if (study.VariableAt(v)->HasCodeList() && study.CodeCount(v) == 0)
            for (int code = 1; code <= 12; ++code)
                study.AddCode(v, QStringLiteral("Etiqueta %1").arg(code), QString::number(code));
    long characters = 0;
    const double screen = BestTime([&] {
        characters = 0;
        for (int r = top; r < top + rows; ++r)
            for (int v = 0; v < columns; ++v) {
                characters += study.GetCellText(r, v).size();
                if (study.CodeCount(v) > 0)
                    characters += study.VariableAt(v)->GetCodeLabels(r).size();
            }
    });
    std::printf("  one screen of cell texts (%d x %d at record %d): %.3f ms (goal 2 ms), %ld "
                "characters\n",
                rows, columns, top, screen * 1e3, characters);

    // Both filters start from the same state, in turn: a filter run on a filtered study first
    // sets the previous selection aside, which an unfiltered one does not need to.
    const QString condition = QStringLiteral("EDAD>30 Y SEXO=1");
    CountingObserver observer;
    const auto filterFrom = [&](bool filtered, bool listened) {
        study.SetSelection(filtered ? condition : QString(), QString());
        if (listened)
            study.AddObserver(&observer);
        const double seconds = Time([&] { study.SetSelection(condition, QStringLiteral("f")); });
        study.RemoveObserver(&observer);
        return seconds;
    };
    for (const bool filtered : {false, true}) {
        const Paired paired = InTurn([&] { return filterFrom(filtered, true); },
                                     [&] { return filterFrom(filtered, false); });
        const double heard = Median(paired.program);
        const double quiet = Median(paired.limit);
        const double ratio = MedianRatio(paired);
        std::printf("  record filter with an observer, %-11s %.4f s, without %.4f s, %+.1f %% "
                    "(goal 5 %%)  %s\n",
                    filtered ? "filtered:" : "unfiltered:", heard, quiet, (ratio - 1) * 100,
                    Verdict(ratio, 1.05));
    }
    study.SetSelection(QString(), QString());

    const int index = study.AddVariable(QStringLiteral("CALCN"), VarKind::ExpAri);
    TVariable *computed = study.VariableAt(index);
    auto *expression = dynamic_cast<TVariableExpAri *>(computed);
    if (!expression)
        return;
    const auto compute = [&](const QString &text) {
        computed->SetDefaultValue(text);
        expression->SetValueCache(true, records);
        expression->SetValueCache(false, 0);
    };
    const double quietColumn = BestTime([&] { compute(QStringLiteral("EDAD * 2 + V2")); });
    study.AddObserver(&observer);
    const double heardColumn = BestTime([&] { compute(QStringLiteral("EDAD * 3 + V2")); });
    study.RemoveObserver(&observer);
    std::printf("  computed column with an observer: %.3f s, without %.3f s, %+.1f %%; %ld "
                "notices heard\n",
                heardColumn, quietColumn,
                quietColumn > 0 ? (heardColumn / quietColumn - 1) * 100 : 0.0, observer.Notices);
    study.DeleteVariable(index);
}

// Saving alone, over a file that is there already, against the same bytes written to a new file,
// put on the disk and renamed over the old one; with the processor time the save took.
void RunSaveScenario(const char *name, bool withText, int records, const QString &folder)
{
    std::printf("\n(s) %s: 30 variables x %d records\n", name, records);
    std::fflush(stdout);
    TEstudi study;
    BuildTextHeavy(study, records, withText);
    const QString path = folder + QStringLiteral("/bench-s-%1.kvt").arg(QLatin1String(name));
    if (!study.SaveToFile(path, true)) {
        std::printf("  save failed\n");
        return;
    }
    const std::string file = path.toStdString();
    const std::string copy = file + ".raw";
    std::vector<char> bytes = ReadBytes(file);
    WriteBytes(copy, bytes);
    std::printf("  file %.1f MB\n", bytes.size() / 1e6);
    std::vector<double> user;
    std::vector<double> system;
    const auto processorTimes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
        return std::pair(seconds(usage.ru_utime), seconds(usage.ru_stime));
    };
    const Paired save = InTurn(
        [&] {
            bool saved = false;
            const auto before = processorTimes();
            const double seconds = Time([&] { saved = study.SaveToFile(path, true); });
            const auto after = processorTimes();
            user.push_back(after.first - before.first);
            system.push_back(after.second - before.second);
            return saved ? seconds : -1.0;
        },
        [&] { return Time([&] { ReplaceWithBytes(copy, bytes); }); });
    PrintPaired("save", save, "new file+fdatasync+rename", SaveGoal);
    std::printf("  processor time of the save (medians): user %.4f s, system %.4f s\n",
                Median(user), Median(system));
    std::remove(copy.c_str());
    std::remove(file.c_str());
    std::fflush(stdout);
}

// Filtering and recomputing only, on the variables those runs read.
void RunExpressionScenario(int records)
{
    std::printf("\n(e) %d records\n", records);
    TEstudi study;
    Random random;
    study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("V2"), VarKind::NumMet);
    FillNumeric(study.VariableAt(0), records, random, 90);
    FillCategorical(study.VariableAt(1), records, random, 2);
    FillNumeric(study.VariableAt(2), records, random, 500);
    RunFilter(study, records);
    RunRecomputation(study, records);
    RunScreenAndNotices(study, records);
}

void RunScenario(const char *name, const std::function<void(TEstudi &, int)> &build, int records,
                 const QString &folder)
{
    std::printf("\n(%s) %d records\n", name, records);
    std::fflush(stdout);
    auto study = std::make_unique<TEstudi>();
    const double built = Time([&] { build(*study, records); });
    std::printf("  built %d variables in %.1f s (RSS %ld MB)\n", study->VariableCount(), built,
                CurrentRssKb() / 1024);
    std::fflush(stdout);

    const QString path = folder + QStringLiteral("/bench-%1.kvt").arg(QLatin1String(name));
    if (!study->SaveToFile(path, true)) {
        std::printf("  save failed\n");
        return;
    }
    const long long size = QFileInfo(path).size();
    const std::string file = path.toStdString();
    const std::string copy = file + ".raw";
    std::printf("  file %.1f MB; medians of %d runs, the program's and the limit's in turn\n",
                size / 1e6, Runs);

    std::vector<char> bytes = ReadBytes(file);
    const Paired save = InTurn(
        [&] {
            bool saved = false;
            const double seconds = Time([&] { saved = study->SaveToFile(path, true); });
            return saved ? seconds : -1.0;
        },
        [&] { return Time([&] { WriteBytes(copy, bytes); }); });
    bytes = {};
    bytes.shrink_to_fit();
    std::remove(copy.c_str());
    PrintPaired("save", save, "one write + fdatasync", SaveGoal);
    std::fflush(stdout);

    std::vector<double> openPeaks;
    const Paired open = InTurn(
        [&] {
            const ChildFigures child = RunMeasuredChild({QStringLiteral("--open-only"), path});
            if (!child.ok)
                return -1.0;
            openPeaks.push_back((child.peakKb - child.baselineKb) * 1024.0);
            return child.seconds;
        },
        [&] {
            std::vector<char> buffer;
            const double seconds = Time([&] { buffer = ReadBytes(file); });
            return buffer.size() == std::size_t(size) ? seconds : -1.0;
        });
    PrintPaired("open", open, "read into one buffer", OpenGoal);

    const QString target = path + QStringLiteral(".saved.kvt");
    const ChildFigures saving = RunMeasuredChild({QStringLiteral("--save-only"), path, target});
    QFile::remove(target);
    if (saving.ok) {
        PrintPeak("peak memory of the save", (saving.peakKb - saving.baselineKb) * 1024.0, size);
        if (saving.peakOfSaveAlone)
            std::printf("    of which the study itself %.1f MB, the save's own addition %.1f MB\n",
                        (saving.studyKb - saving.baselineKb) * 1024.0 / 1e6,
                        (saving.peakKb - saving.studyKb) * 1024.0 / 1e6);
        else
            std::printf("    (the peak could not be started again after the open: this is the "
                        "larger of the open's and the save's)\n");
    } else {
        std::printf("  peak memory of the save: the save in a fresh process failed\n");
    }
    if (open.ok)
        PrintPeak("peak memory of the open", Median(openPeaks), size);
    std::fflush(stdout);

    RunFilter(*study, records);
    std::fflush(stdout);
    RunRecomputation(*study, records);
    std::fflush(stdout);
    RunScreenAndNotices(*study, records);
    std::fflush(stdout);
    if (open.ok && save.ok)
        RunPsppComparison(*study, records, folder, Median(open.program), Median(save.program));
    std::fflush(stdout);
    PrintKindBreakdown(*study);
    std::remove(file.c_str());
    std::printf("  peak memory of this benchmark process so far %ld MB\n", PeakRssKb() / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    TScopedRecordConditionFactory recordFilter(&NewRecordFilterCondition);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--open-only"))
        return OpenOnly(arguments.at(2));
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--save-only"))
        return SaveOnly(arguments.at(2), arguments.at(3));

    QString which = QStringLiteral("all");
    double scale = 1.0;
    QString folder;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--scale") && i + 1 < arguments.size())
            scale = arguments.at(++i).toDouble();
        else if (argument == QLatin1String("--folder") && i + 1 < arguments.size())
            folder = arguments.at(++i);
        else if (!argument.startsWith(QLatin1Char('-')))
            which = argument;
        else {
            std::fprintf(stderr, "usage: study_bench [a|b|e|v|s|all] [--scale F] [--folder DIR]\n");
            return 2;
        }
    }
    const QuietEnvironment environment;
    QTemporaryDir temporary(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/study_bench")
                                             : folder + QStringLiteral("/study_bench"));
    if (!temporary.isValid()) {
        std::fprintf(stderr, "no folder for the study files: %s\n",
                     qPrintable(temporary.errorString()));
        return 1;
    }
    const QString files = temporary.path();
    std::printf("study files in %s; times in seconds, medians of %d runs taken in turn with "
                "the limit's\n",
                qPrintable(files), Runs);

    if (which == QLatin1String("a") || which == QLatin1String("all"))
        RunScenario("a", [](TEstudi &study, int records) { BuildA(study, records); },
                    std::max(1, int(100000 * scale)), files);
    if (which == QLatin1String("b") || which == QLatin1String("all"))
        RunScenario("b", [](TEstudi &study, int records) { BuildB(study, records); },
                    std::max(1, int(1000000 * scale)), files);
    if (which == QLatin1String("v") || which == QLatin1String("all"))
        RunConditionsByVariableCount(std::max(1, int(50000 * scale)));
    if (which == QLatin1String("s")) {
        const int records = std::max(1, int(1000000 * scale));
        RunSaveScenario("texts", true, records, files);
        RunSaveScenario("numbers", false, records, files);
    }
    if (which == QLatin1String("e"))
        RunExpressionScenario(std::max(1, int(1000000 * scale)));
    return 0;
}
