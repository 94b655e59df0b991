// A small fixed workload over the value columns, for counting instructions under callgrind
// (scripts/callgrind-columns.sh builds it at two commits and compares the counts): reading
// every cell of every stored kind, a record filter, a computed variable over every record, and
// writing and reading every variable's column through a byte stream. Each phase is counted on
// its own (a callgrind dump per phase); run outside callgrind it prints wall times and page
// faults instead.
//
// Usage: column_runs_bench [RECORDS]   (default 100000)
//
// The program sticks to calls that have not changed for a long time, so that it builds at older
// commits too.

#include "BenchStudies.h"
#include "expr/Evaluador.h"
#include "model/study/Estudi.h"
#include "model/kinds/VariableAlfanumerica.h"
#include "model/kinds/VariableBooleana.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableReal.h"
#include "platform/ByteStream.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VEXALDRIN_CALLGRIND 1
#endif

namespace {

// Counts what work() executes as a callgrind dump named after the phase; outside callgrind,
// prints the wall time.
template <class F> void Phase(const char *name, F &&work)
{
#ifdef VEXALDRIN_CALLGRIND
    if (RUNNING_ON_VALGRIND) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        work();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name);
        return;
    }
#endif
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const double seconds = Time(work);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("  %-24s %8.3f ms %8ld page faults\n", name, seconds * 1e3,
                after.ru_minflt - before.ru_minflt);
}

// Keeps the compiler from dropping reads whose results are unused.
volatile double Sink = 0;

void ReadNumbers(TEstudi &study, int variables, int records)
{
    double sum = 0;
    for (int v = 0; v < variables; ++v) {
        TVariable *variable = study.VariableAt(v);
        if (auto *real = dynamic_cast<TVariableReal *>(variable)) {
            for (int r = 0; r < records; ++r)
                sum += real->GetValue(r);
        } else if (auto *time = dynamic_cast<TVariableDouble *>(variable)) {
            for (int r = 0; r < records; ++r)
                sum += time->GetValue(r);
        } else if (auto *whole = dynamic_cast<TVariableEntera *>(variable)) {
            for (int r = 0; r < records; ++r)
                sum += whole->GetValue(r);
        } else if (auto *logical = dynamic_cast<TVariableBooleana *>(variable)) {
            for (int r = 0; r < records; ++r)
                sum += logical->GetValue(r) ? 1 : 0;
        } else if (auto *text = dynamic_cast<TVariableAlfanumerica *>(variable)) {
            for (int r = 0; r < records; ++r)
                sum += double(text->GetValue(r).size());
        }
    }
    Sink = sum;
}

// A grid's reads: the cell text of every variable on a stretch of records.
void ReadCellTexts(TEstudi &study, int variables, int records)
{
    long characters = 0;
    const int last = std::min(records, 2000);
    for (int r = 0; r < last; ++r)
        for (int v = 0; v < variables; ++v)
            characters += study.GetCellText(r, v).size();
    Sink = double(characters);
}

void RunFilter(TEstudi &study)
{
    study.SetSelection(QStringLiteral("EDAD>30 Y SEXO=1"), QStringLiteral("bench"));
    Sink = study.SelectedCount();
    study.SetSelection(QString(), QString());
}

void RunComputed(TVariableExpAri &computed, int records)
{
    computed.SetValueCache(true, records);
    Sink = computed.GetValue(records / 2);
    computed.SetValueCache(false, 0);
}

// Every stored variable written to a byte stream with its column and read back into a scratch
// study: the runs over whole columns that saving and opening make.
void StreamColumns(TEstudi &study, int variables)
{
    TEstudi scratch;
    long long bytes = 0;
    for (int v = 0; v < variables; ++v) {
        TVariable *variable = study.VariableAt(v);
        vexaldrin::ByteWriter writer;
        variable->SaveToStream(writer, true);
        bytes += writer.size();
        const int index = scratch.CreateVariable(variable->GetName(), variable->GetKind(), false);
        vexaldrin::ByteReader reader(writer.data());
        scratch.VariableAt(index)->LoadFromStream(reader, true);
        scratch.DeleteVariable(index);
    }
    Sink = double(bytes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    TScopedRecordConditionFactory recordFilter(&NewRecordFilterCondition);
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (records < 2) {
        std::fprintf(stderr, "usage: column_runs_bench [RECORDS]\n");
        return 2;
    }
    const QuietEnvironment environment;
    TEstudi study;
    // EDAD, SEXO, V2 (numeric) and then every stored kind once.
    BuildB(study, records, 16);
    const int stored = study.VariableCount();
    const int index = study.AddVariable(QStringLiteral("CALC"), VarKind::ExpAri);
    auto *computed = dynamic_cast<TVariableExpAri *>(study.VariableAt(index));
    if (!computed)
        return 1;
    computed->SetDefaultValue(QStringLiteral("EDAD * 2 + V2"));
    if (!computed->Compiled()) {
        std::fprintf(stderr, "the computed variable did not compile\n");
        return 1;
    }
    std::printf("%d records x %d stored variables\n", records, stored);
    Phase("read-numbers", [&] { ReadNumbers(study, stored, records); });
    Phase("read-cell-texts", [&] { ReadCellTexts(study, stored, records); });
    Phase("filter", [&] { RunFilter(study); });
    Phase("computed", [&] { RunComputed(*computed, records); });
    Phase("stream-columns", [&] { StreamColumns(study, stored); });
    return 0;
}
