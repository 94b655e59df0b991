// The memory the column statistics take on a large study: VALOR.DESVTIP and VALOR.Z walk the
// column twice and COND.DESVTIP marks the records its condition took (one bit each), so none of
// them holds a copy of the column's values (8 bytes per value taken). For each statistic, on
// its first run (when it is computed over the whole selection): the bytes the program allocates
// meanwhile through operator new (counted by an operator new of this program's own: the
// growth of the bytes held at their peak, and all the bytes asked for), the growth of the peak
// resident memory, and the seconds, beside the size a copy of the values would take. The goal:
// less than one byte per record held at the peak.
//
// Usage: statistics_bench [RECORDS]   (default 4000000)

#include "BenchStudies.h"
#include "expr/CompExpAri.h"
#include "expr/EjeCodComp.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableReal.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"

#include <QCoreApplication>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// ---- counting operator new ------------------------------------------------------------------

namespace {

std::atomic<long long> HeldBytes{0};
std::atomic<long long> PeakHeldBytes{0};
std::atomic<long long> AskedBytes{0};

void *CountedAllocation(std::size_t size)
{
    void *block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    const auto usable = static_cast<long long>(malloc_usable_size(block));
    AskedBytes += static_cast<long long>(size);
    const long long held = HeldBytes += usable;
    long long peak = PeakHeldBytes.load();
    while (held > peak && !PeakHeldBytes.compare_exchange_weak(peak, held)) {
    }
    return block;
}

void CountedRelease(void *block) noexcept
{
    if (!block)
        return;
    HeldBytes -= static_cast<long long>(malloc_usable_size(block));
    std::free(block);
}

} // namespace

void *operator new(std::size_t size)
{
    return CountedAllocation(size);
}
void *operator new[](std::size_t size)
{
    return CountedAllocation(size);
}
void operator delete(void *block) noexcept
{
    CountedRelease(block);
}
void operator delete[](void *block) noexcept
{
    CountedRelease(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    CountedRelease(block);
}
void operator delete[](void *block, std::size_t) noexcept
{
    CountedRelease(block);
}

// ---- the statistics -------------------------------------------------------------------------

namespace {

struct Statistic
{
    const char *name;
    const char *statement;
    bool conditional; // the values taken are those of SEXO 1 only
};

void Measure(TEstudi &study, const Statistic &statistic, long long valuesTaken)
{
    TCompExpAri compiler(&study, QString::fromUtf8(statistic.statement));
    compiler.SetShowProgress(false);
    compiler.Compile();
    if (compiler.Failed()) {
        std::printf("  %-14s does not compile\n", statistic.name);
        return;
    }
    ResetPeakRss();
    const long residentBefore = CurrentRssKb();
    const long long heldBefore = HeldBytes.load();
    PeakHeldBytes = heldBefore;
    AskedBytes = 0;
    bool ran = false;
    const double seconds = Time([&] { ran = compiler.Code().Run(0, TEjeCodComp::rmGivenRecord); });
    const long long peakGrowth = PeakHeldBytes.load() - heldBefore;
    const long long asked = AskedBytes.load();
    const long residentGrowth = PeakRssKb() - residentBefore;
    const double copyMb = double(valuesTaken) * sizeof(double) / 1e6;
    const double perRecord = double(peakGrowth) / study.RecordCount();
    std::printf("  %-14s = %-22.10g %7.3f s\n", statistic.name, ran ? compiler.GetResult() : 0.0,
                seconds);
    std::printf("    held at the peak  %10.3f MB (%.3f bytes per record)   goal < 1 byte   %s\n",
                peakGrowth / 1e6, perRecord, perRecord < 1 ? "met" : "MISSED");
    std::printf("    asked for         %10.3f MB   peak resident memory +%.1f MB\n", asked / 1e6,
                residentGrowth / 1e3);
    std::printf("    a copy of the %lld values taken would be %.1f MB\n", valuesTaken, copyMb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QuietEnvironment environment;
    const int records = argc > 1 ? std::atoi(argv[1]) : 4000000;
    if (records <= 0) {
        std::fprintf(stderr, "usage: statistics_bench [RECORDS]\n");
        return 2;
    }

    TEstudi study;
    const TCurrentStudyScope current(&study);
    BuildA(study, records, 2); // EDAD numeric (2% no answer), SEXO categorical 1 or 2
    study.SetSelection(QString(), QString()); // every record
    study.SetCurrentRecord(0);

    const auto *edad = dynamic_cast<const TVariableReal *>(study.VariableAt(0));
    const auto *sexo = dynamic_cast<const TVariableEntera *>(study.VariableAt(1));
    long long usable = 0;
    long long usableOfSexo1 = 0;
    for (int record = 0; edad && sexo && record < records; ++record) {
        if (edad->IsSpecial(record))
            continue;
        ++usable;
        if (sexo->GetValue(record) == 1)
            ++usableOfSexo1;
    }

    std::printf("column statistics over %d records (EDAD numeric, SEXO categorical)\n", records);
    const Statistic statistics[] = {
        {"VALOR.DESVTIP", "RESULT:=VALOR.DESVTIP(EDAD);", false},
        {"VALOR.Z", "RESULT:=VALOR.Z(EDAD);", false},
        {"COND.DESVTIP", "RESULT:=COND.DESVTIP(EDAD;\"SEXO=1\");", true},
    };
    for (const Statistic &statistic : statistics)
        Measure(study, statistic, statistic.conditional ? usableOfSexo1 : usable);
    return 0;
}
