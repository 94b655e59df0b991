#pragma once

// What the timing programs share: clocks, memory figures, a quiet environment and the large
// studies they build.

#include "platform/MessageBoxes.h"

#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class TEstudi;
class TVariable;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start);

template <class F> double Time(F &&work)
{
    const Clock::time_point start = Clock::now();
    work();
    return SecondsSince(start);
}

// The fastest of a few runs: the short in-memory runs vary with what else the machine does.
template <class F> double BestTime(F &&work)
{
    double best = Time(work);
    for (int run = 1; run < 5; ++run)
        best = std::min(best, Time(work));
    return best;
}

// The peak resident memory of this process since it started its program. Read from VmHWM:
// getrusage's ru_maxrss would also count the image of the parent that forked us before exec.
long PeakRssKb();
long CurrentRssKb();
// The minor page faults of this process so far.
long MinorPageFaults();

// Spanish regional settings in a settings folder of our own, and silent message boxes.
class QuietEnvironment
{
public:
    QuietEnvironment();

private:
    class Boxes final : public vexaldrin::MessageBoxService
    {
    public:
        int NativeBox(const QString &text, const QString &, unsigned flags) override;
        int Dialog(const QString &text, const QString &, vexaldrin::DialogKind kind) override;
    };
    QTemporaryDir m_folder;
    Boxes m_boxes;
};

// A tiny deterministic generator, so that every run builds the same study.
struct Random
{
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    std::uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return std::uint32_t(state >> 11);
    }
    int Below(int n) { return int(Next() % std::uint32_t(n)); }
};

void FillNumeric(TVariable *variable, int records, Random &random, int spread);
void FillCategorical(TVariable *variable, int records, Random &random, int codes);

// (a): EDAD numeric and SEXO categorical first, then numeric and categorical in turn (V2 is
// numeric); 1,000 variables. Fewer variables give the same first variables with the same values.
void BuildA(TEstudi &study, int records, int variables = 1000);
// (b): EDAD and SEXO first, then every stored kind in turn up to 100 variables (or fewer, for
// the largest record counts).
void BuildB(TEstudi &study, int records, int variables = 100);

// (t): 30 variables, every third one a text of 3 to 40 characters, the others numeric and
// categorical in turn (numeric false: every variable numeric or categorical, the same files'
// shape without text).
void BuildTextHeavy(TEstudi &study, int records, bool withText = true, int variables = 30);

// The middle one of the figures (the upper middle of an even count); 0 for none.
double Median(std::vector<double> figures);

// The whole bytes of a file: the limit an open is measured against.
std::vector<char> ReadBytes(const std::string &path);
// Written and put on the disk (fdatasync), as a save or an export puts its file there.
void WriteBytes(const std::string &path, const std::vector<char> &bytes);
// Written to a new file beside the path, put on the disk (fdatasync) and renamed over the path:
// the least a save that never leaves a half-written file can do.
void ReplaceWithBytes(const std::string &path, const std::vector<char> &bytes);

// The program's runs and the limit's, taken in turn, so that both see the same machine.
struct Paired
{
    std::vector<double> program;
    std::vector<double> limit;
    bool ok = true;
};

// Runs program() and limit() in turn, each giving its seconds (a negative figure: it failed).
template <class Program, class Limit> Paired InTurn(Program program, Limit limit, int runs = 5)
{
    Paired paired;
    for (int run = 0; run < runs && paired.ok; ++run) {
        const double mine = program();
        const double theirs = limit();
        paired.ok = mine >= 0 && theirs >= 0;
        paired.program.push_back(mine);
        paired.limit.push_back(theirs);
    }
    return paired;
}

// The median of the runs' own ratios, program over limit.
double MedianRatio(const Paired &paired);

const char *Verdict(double figure, double goal);

// What a run of this program in a fresh process measured (see RunMeasuredChild).
struct ChildFigures
{
    bool ok = false;
    double seconds = 0;
    long baselineKb = 0; // before the study existed
    long studyKb = 0;    // with the study opened, before the save
    long peakKb = 0;     // the peak of the open, or of the save alone
    bool peakOfSaveAlone = false;
    double cpuSeconds = -1; // the processor time of the open or save; -1 when not measured
};

// Runs this program again with the arguments, so that the peak memory is the open's or the
// save's own, and reads the line the child printed with PrintChildFigures.
ChildFigures RunMeasuredChild(const QStringList &arguments);
void PrintChildFigures(bool ok, double seconds, long baseline, long study, long peak, bool alone,
                       double cpuSeconds = -1);

// The processor time this process has used: on a loaded machine it grows with the work done
// where the clock on the wall grows with the others' work too.
double ProcessCpuSeconds();

// Starts the peak memory figure again from what the process holds now; false where the kernel
// does not allow it.
bool ResetPeakRss();
