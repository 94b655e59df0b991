// Times the steps of record entry that run on a keystroke or a record button, on a large study,
// against the budget of one keystroke: loading a record into the rows, accepting a value through
// a chain with a control and a jump, storing a changed record, appending a new one, and moving
// to the next and previous record and the next record a search finds.
//
// Usage: entry_bench [--records N] (default 1,000,000 records x 100 variables)

#include "app/entry/EntrySession.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableReal.h"
#include "platform/MessageBoxes.h"
#include "platform/RegionalSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;
// One keystroke's budget. Report marks a step "ok" when its best time is below this, and "OVER"
// otherwise.
constexpr double BudgetMs = 5.0;

// The fastest of a few runs, in milliseconds: each run is short and the machine is shared.
double BestMs(const std::function<void()> &prepare, const std::function<void()> &work, int runs = 7)
{
    // Starting this high means the first run always sets best. With runs at zero, 1e300 comes
    // back.
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        // Each run's setup happens before the clock starts, so only work() is timed.
        prepare();
        const Clock::time_point start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

void Report(const char *what, double ms)
{
    std::printf("  %-52s %8.3f ms   %s (goal < %.0f ms)\n", what, ms, ms < BudgetMs ? "ok" : "OVER",
                BudgetMs);
}

// Prints each box's text and answers with the default button, so a control that shows a message
// never waits for a click.
class SilentBoxes final : public vexaldrin::MessageBoxService
{
public:
    int NativeBox(const QString &text, const QString &, unsigned flags) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return vexaldrin::DecodeNativeBoxButtons(flags).defaultId;
    }
    int Dialog(const QString &text, const QString &, vexaldrin::DialogKind kind) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return vexaldrin::DialogDefaultId(kind);
    }
};

// 100 variables: categorical (codes 1 to 5) and numeric in turn, the last one the record order.
void Build(TEstudi &study, int records)
{
    // A fixed xorshift seed, so every run builds the same values. below(n) takes the upper bits
    // modulo n, giving 0 to n-1.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    auto below = [&state](int n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return int((state >> 11) % std::uint64_t(n));
    };
    // Variables 0 to 98, plus ORDEN, make 100. Even indices (V0, V2, …) are categorical and odd
    // ones (V1, V3, …) are numeric.
    for (int v = 0; v < 99; ++v) {
        const bool categorical = v % 2 == 0;
        const int index = study.AddVariable(QStringLiteral("V%1").arg(v),
                                            categorical ? VarKind::CatNom : VarKind::NumMet);
        TVariable *variable = study.VariableAt(index);
        if (categorical) {
            for (int code = 1; code <= 5; ++code)
                variable->AddCode(QStringLiteral("C%1").arg(code), QString::number(code));
            auto *column = dynamic_cast<TVariableEntera *>(variable);
            for (int r = 0; r < records; ++r)
                column->SetValue(r, 1 + below(5));
        } else {
            auto *column = dynamic_cast<TVariableReal *>(variable);
            for (int r = 0; r < records; ++r)
                column->SetValue(r, below(10000) / 100.0);
        }
    }
    study.AddVariable(QStringLiteral("ORDEN"), VarKind::Orden);
    study.SetSelection(QString(), QString());
    // Variable 0's control tests V0 and V1 together. Its message goes to SilentBoxes whenever a
    // timed acceptance trips it.
    study.AddControl(0, QStringLiteral("V0 = 5 AND V1 > 99"), QStringLiteral("Fuera"), false, true);
    // The jump's condition V0 = 2 is met by the "2" that the timed acceptances type, so each Enter
    // runs the jump as well.
    study.AddJump(0, QStringLiteral("V10"), true, QString(), QStringLiteral("V0 = 2"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int records = 1000000;
    const QStringList arguments = application.arguments();
    // A non-numeric count reads as 0 and becomes 10 records. A trailing "--records" with no value
    // is ignored.
    for (int i = 1; i < arguments.size(); ++i)
        if (arguments.at(i) == QLatin1String("--records") && i + 1 < arguments.size())
            records = std::max(10, arguments.at(++i).toInt());

    QTemporaryDir settings;
    // The same setup as QuietEnvironment: the variable must be set before ReloadFormatSettings
    // reads the folder.
    qputenv("VEXALDRIN_CONFIG_DIR", settings.path().toUtf8());
    QFile ini(settings.path() + QStringLiteral("/win.ini"));
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ini.write("[Intl]\r\nsDate=/\r\nsTime=:\r\nsDecimal=,\r\nsThousand=.\r\nsList=;\r\n"
                  "sShortDate=dd/MM/yyyy\r\nsTimeFormat=HH:mm:ss\r\n");
    ini.close();
    vexaldrin::ReloadFormatSettings();
    SilentBoxes boxes;
    vexaldrin::ScopedMessageBoxService silent(&boxes);

    TEstudi study;
    TCurrentStudyScope current(&study);
    const Clock::time_point built = Clock::now();
    Build(study, records);
    std::printf("entry on %d records x %d variables (built in %.1f s); best of 7 runs:\n", records,
                study.VariableCount(),
                std::chrono::duration<double>(Clock::now() - built).count());

    TNoEntryServices services;
    TEntrySession session(TEntryPolicy::GridForm(), services);
    // Requests left by Open are run here, so none of them spill into the first timed step.
    session.Open(records / 2);
    session.RunPendingRequests();
    const int middle = records / 2;

    Report("loading a record into the rows", BestMs([] {}, [&] { session.LoadRecord(middle); }));
    Report("accepting a value (control and jump)",
           BestMs(
               [&] {
                   session.LoadRecord(middle);
                   session.RunPendingRequests();
                   session.EditorTextTyped(QStringLiteral("2"));
               },
               [&] {
                   session.KeyPressed(TEntryKey::Enter);
                   session.RunPendingRequests();
               }));
    Report("storing a changed record",
           BestMs(
               [&] {
                   session.LoadRecord(middle);
                   session.RunPendingRequests();
                   session.EditorTextTyped(QStringLiteral("2"));
                   session.KeyPressed(TEntryKey::Enter);
                   session.RunPendingRequests();
               },
               [&] { session.StoreRecord(); }));
    Report("appending a new record",
           BestMs(
               [&] {
                   // Loading at RecordCount(), one past the last record, starts a new record. Each
                   // run appends one, so the count printed below grows by the number of runs.
                   session.LoadRecord(study.RecordCount());
                   session.RunPendingRequests();
                   session.EditorTextTyped(QStringLiteral("3"));
                   session.KeyPressed(TEntryKey::Enter);
                   session.RunPendingRequests();
               },
               [&] { session.StoreRecord(); }));
    // Returning to the middle record before each run makes every step move from the same place.
    Report("next record (store unchanged, load)",
           BestMs([&] { session.LoadRecord(middle); }, [&] { session.NextRecord(); }));
    Report("previous record (store unchanged, load)",
           BestMs([&] { session.LoadRecord(middle); }, [&] { session.PreviousRecord(); }));
    // Each timed run must have done its work, not stopped early.
    std::printf("  (acceptances completed %d, records stored %d, records now %d)\n",
                session.CompletedAcceptances(), session.StoreCount(), study.RecordCount());
    TSearchRequest search;
    search.Condition = QStringLiteral("V0 > 0");
    search.Forward = true;
    // Hands back the prepared request in place of asking, so SearchRecords needs no dialog.
    class Searching final : public TNoEntryServices
    {
    public:
        TSearchRequest request;
        bool AskSearch(TSearchRequest &asked) override
        {
            asked = request;
            return true;
        }
    } searching;
    searching.request = search;
    searching.request.Start = 1;
    TEntrySession searchSession(TEntryPolicy::GridForm(), searching);
    // The first session is closed before the search session opens on the same study.
    session.Close();
    searchSession.Open(middle);
    // V0 holds codes 1 to 5, so "V0 > 0" selects every record, and the next or previous match is
    // always the adjacent record.
    searchSession.SearchRecords();
    Report("next selected record by a search",
           BestMs([&] { searchSession.LoadRecord(middle); }, [&] { searchSession.SearchNext(); }));
    Report("previous selected record by a search",
           BestMs([&] { searchSession.LoadRecord(middle); }, [&] { searchSession.SearchPrevious(); }));
    return 0;
}
