/*
 * Shared pieces of the timing programs: clock and memory readers built on the Linux /proc files
 * and getrusage, file writers that push their bytes to the disk, a parent-child measuring
 * protocol, and builders of large studies. A parent calls RunMeasuredChild, which starts this same
 * executable with arguments; the child does its work and reports with PrintChildFigures, one
 * FIGURES line on standard output that the parent parses back. QuietEnvironment is meant to exist
 * before a study is built or opened, since it points the settings folder at a temporary one and
 * installs silent boxes. Each builder draws from its own Random, so every build gives identical
 * values.
 */
#include "BenchStudies.h"

#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableAlfanumerica.h"
#include "model/kinds/VariableBooleana.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableMultiple.h"
#include "model/kinds/VariableReal.h"
#include "platform/RegionalSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <algorithm>

double Median(std::vector<double> figures)
{
    // An empty list gives 0; otherwise nth_element puts at index size/2 the element a full sort
    // would put there, without sorting the rest. For {3, 1, 4, 2} the index is 2 and the result is
    // 3, the upper of the two middle values.
    if (figures.empty())
        return 0;
    const auto middle = figures.begin() + std::ptrdiff_t(figures.size() / 2);
    std::nth_element(figures.begin(), middle, figures.end());
    return *middle;
}

std::vector<char> ReadBytes(const std::string &path)
{
    // Opened at the end so that tellg gives the file's size, then rewound to read everything into
    // a buffer of exactly that size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

void WriteBytes(const std::string &path, const std::vector<char> &bytes)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // A separate descriptor is opened because the ofstream exposes none; a failed open skips the
    // sync rather than failing the write.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

void ReplaceWithBytes(const std::string &path, const std::vector<char> &bytes)
{
    // The fresh file is synced before the rename, so the path holds either its old content or the
    // complete new bytes.
    const std::string fresh = path + ".new";
    WriteBytes(fresh, bytes);
    std::rename(fresh.c_str(), path.c_str());
}

double MedianRatio(const Paired &paired)
{
    std::vector<double> ratios;
    // One ratio per run, taken pairwise so each compares runs made close together; a limit of 0 or
    // less gives 0 for that run. Program {2, 3} against limit {1, 1} gives ratios {2, 3} and a
    // median of 3.
    for (std::size_t run = 0; run < paired.program.size(); ++run)
        ratios.push_back(paired.limit[run] > 0 ? paired.program[run] / paired.limit[run] : 0);
    return Median(ratios);
}

const char *Verdict(double figure, double goal)
{
    // A figure equal to the goal counts as met.
    return figure <= goal ? "met" : "MISSED";
}

ChildFigures RunMeasuredChild(const QStringList &arguments)
{
    ChildFigures figures;
    QProcess child;
    // The child's standard error goes straight to ours, so only its standard output is captured
    // and searched for the FIGURES line.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // Waits with no time-out; a child that fails to start or to finish leaves the figures at their
    // defaults, so ok stays false.
    if (!child.waitForFinished(-1))
        return figures;
    const QByteArray out = child.readAllStandardOutput();
    int ok = 0;
    int alone = 0;
    // Six fields are enough: a child that prints no processor time leaves cpuSeconds at -1. Fewer
    // matches leave ok false.
    if (std::sscanf(out.constData(), "FIGURES %d %lf %ld %ld %ld %d %lf", &ok, &figures.seconds,
                    &figures.baselineKb, &figures.studyKb, &figures.peakKb, &alone,
                    &figures.cpuSeconds) >= 6) {
        figures.ok = ok != 0;
        figures.peakOfSaveAlone = alone != 0;
    }
    return figures;
}

void PrintChildFigures(bool ok, double seconds, long baseline, long study, long peak, bool alone,
                       double cpuSeconds)
{
    // The format matches the sscanf in RunMeasuredChild field for field; the flags go out as 1 or
    // 0 because the parser reads them as integers.
    std::printf("FIGURES %d %.6f %ld %ld %ld %d %.6f\n", ok ? 1 : 0, seconds, baseline, study,
                peak, alone ? 1 : 0, cpuSeconds);
    // Flushed at once, since standard output is a pipe to the parent and would otherwise wait in a
    // buffer.
    std::fflush(stdout);
}

double ProcessCpuSeconds()
{
    timespec now{};
    // A failing clock reads as 0 seconds rather than as an error.
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool ResetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // True only when the file opens and its single byte is fully written.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakRssKb()
{
    long peak = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        // Line by line until the VmHWM line, whose value is already in kilobytes.
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1)
                break;
        }
        std::fclose(status);
    }
    // No /proc file or no VmHWM line leaves 0, so the figure falls back to getrusage's ru_maxrss,
    // which Linux gives in kilobytes.
    if (peak == 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        peak = usage.ru_maxrss;
    }
    return peak;
}

long MinorPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Cumulative over the whole life of the process.
    return usage.ru_minflt;
}

long CurrentRssKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        // statm gives sizes in pages, the second field being the resident set; a short read counts
        // as nothing resident.
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    // Pages are turned into kilobytes: with 4096-byte pages each page is 4 kB, so 1000 resident
    // pages give 4000.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QuietEnvironment::QuietEnvironment()
{
    // The variable is set before ReloadFormatSettings runs, so the reload reads the win.ini of the
    // temporary folder, which lives as long as this object.
    qputenv("VEXALDRIN_CONFIG_DIR", m_folder.path().toUtf8());
    QFile ini(m_folder.path() + QStringLiteral("/win.ini"));
    // CRLF line ends and an [Intl] section: slash between date parts, comma for decimals, dot for
    // thousands, semicolon for lists, day-month-year dates.
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ini.write("[Intl]\r\nsDate=/\r\nsTime=:\r\nsDecimal=,\r\nsThousand=.\r\nsList=;\r\n"
                  "sShortDate=dd/MM/yyyy\r\nsTimeFormat=HH:mm:ss\r\n");
    ini.close();
    vexaldrin::ReloadFormatSettings();
    // m_boxes is a member, so the installed pointer stays valid while this object lives.
    vexaldrin::SetMessageBoxService(&m_boxes);
}

// Prints the text and answers with the button the flags mark as default, so a run never waits for
// a user.
int QuietEnvironment::Boxes::NativeBox(const QString &text, const QString &, unsigned flags)
{
    std::fprintf(stderr, "box: %s\n", qPrintable(text));
    return vexaldrin::DecodeNativeBoxButtons(flags).defaultId;
}

// The same for dialogs, whose default answer follows from their kind.
int QuietEnvironment::Boxes::Dialog(const QString &text, const QString &,
                                    vexaldrin::DialogKind kind)
{
    std::fprintf(stderr, "box: %s\n", qPrintable(text));
    return vexaldrin::DialogDefaultId(kind);
}

// ---- building the studies ---------------------------------------------------------------------

void FillNumeric(TVariable *variable, int records, Random &random, int spread)
{
    // A variable that is not a real column is left unfilled.
    auto *column = dynamic_cast<TVariableReal *>(variable);
    if (!column)
        return;
    for (int r = 0; r < records; ++r) {
        // A draw below 20 of 1000, about 2 percent of records, gets RealNcValue; the rest get
        // hundredths below spread. With spread 90, Below(9000) / 100.0 gives 0.00 to 89.99.
        const int draw = random.Below(1000);
        const double value = draw < 20 ? RealNcValue : random.Below(spread * 100) / 100.0;
        column->SetValue(r, value);
    }
}

void FillCategorical(TVariable *variable, int records, Random &random, int codes)
{
    auto *column = dynamic_cast<TVariableEntera *>(variable);
    if (!column)
        return;
    // About 2 percent of records get -4 and the rest a code from 1 to codes, so SEXO with codes 2
    // gets 1 or 2.
    for (int r = 0; r < records; ++r)
        column->SetValue(r, random.Below(1000) < 20 ? -4 : 1 + random.Below(codes));
}

void BuildA(TEstudi &study, int records, int variables)
{
    // A fresh generator per build starts from the same state, so each call fills identical values.
    Random random;
    study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
    for (int v = 2; v < variables; ++v)
        study.AddVariable(QStringLiteral("V%1").arg(v),
                          v % 2 == 0 ? VarKind::NumMet : VarKind::CatNom);
    FillNumeric(study.VariableAt(0), records, random, 90);
    FillCategorical(study.VariableAt(1), records, random, 2);
    // Each variable is filled for all records before the next one, so the draws for a variable
    // never depend on how many variables follow it.
    for (int v = 2; v < variables; ++v) {
        if (v % 2 == 0)
            FillNumeric(study.VariableAt(v), records, random, 1000);
        else
            FillCategorical(study.VariableAt(v), records, random, 9);
    }
}

// Thirteen kinds, taken in turn by BuildB from V2 on.
static const std::uint8_t StoredKinds[] = {
    VarKind::CatNom,  VarKind::Multiple, VarKind::NumMet,    VarKind::NumOrd, VarKind::Alfanumerica,
    VarKind::Fecha,   VarKind::Hora,     VarKind::FechaHora, VarKind::Orden,  VarKind::Aleatoria,
    VarKind::FecGrab, VarKind::HorGrab,  VarKind::Booleana};

void BuildB(TEstudi &study, int records, int variables)
{
    Random random;
    study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
    // v % 13 picks the kind: V2 gets StoredKinds[2], NumMet, and V13 wraps round to CatNom.
    for (int v = 2; v < variables; ++v)
        study.AddVariable(QStringLiteral("V%1").arg(v), StoredKinds[v % std::size(StoredKinds)]);
    FillNumeric(study.VariableAt(0), records, random, 90);
    FillCategorical(study.VariableAt(1), records, random, 2);
    const QString words[] = {QStringLiteral("Respuesta abierta"), QStringLiteral("S\u00ed"),
                             QStringLiteral("No sabe"), QStringLiteral("Ma\u00f1ana por la tarde"),
                             QStringLiteral("Otro: bicicleta el\u00e9ctrica")};
    for (int v = 2; v < variables; ++v) {
        TVariable *variable = study.VariableAt(v);
        // Each kind gets values of its own shape; the kinds not listed, the date and time ones, go
        // to the default branch.
        switch (variable->GetKind()) {
        case VarKind::CatNom: FillCategorical(variable, records, random, 12); break;
        case VarKind::NumMet:
        case VarKind::NumOrd:
        case VarKind::Orden:
        case VarKind::Aleatoria: FillNumeric(variable, records, random, 500); break;
        case VarKind::Multiple: {
            auto *column = dynamic_cast<TVariableMultiple *>(variable);
            // Three codes from the ranges 1-4, 5-8 and 10-29, which never overlap, so no record
            // repeats a code.
            for (int r = 0; r < records; ++r)
                column->SetValueFromText(r, QStringLiteral("%1;%2;%3")
                                                .arg(1 + random.Below(4))
                                                .arg(5 + random.Below(4))
                                                .arg(10 + random.Below(20)));
            break;
        }
        case VarKind::Alfanumerica: {
            auto *column = dynamic_cast<TVariableAlfanumerica *>(variable);
            // One of the five phrases followed by a number from 0 to 99.
            for (int r = 0; r < records; ++r)
                column->SetValue(r, words[random.Below(5)] + QString::number(random.Below(100)));
            break;
        }
        case VarKind::Booleana: {
            auto *column = dynamic_cast<TVariableBooleana *>(variable);
            for (int r = 0; r < records; ++r)
                column->SetValue(r, random.Below(2) == 1);
            break;
        }
        default: {
            // Dates and times: days since 1899-12-30 and fractions of a day.
            auto *column = dynamic_cast<TVariableTiempo *>(variable);
            // 36000 to 44999 whole days plus a fraction of a day in steps of one second.
            for (int r = 0; r < records; ++r)
                column->SetValue(r, 36000 + random.Below(9000) + random.Below(86400) / 86400.0);
            break;
        }
        }
    }
}

void BuildTextHeavy(TEstudi &study, int records, bool withText, int variables)
{
    Random random;
    for (int v = 0; v < variables; ++v) {
        // v % 3 picks the kind: 0 numeric, 1 categorical, 2 text; without text the 2s become
        // categorical and take the last branch below.
        const bool text = withText && v % 3 == 2;
        study.AddVariable(QStringLiteral("V%1").arg(v),
                          text ? VarKind::Alfanumerica
                               : (v % 3 == 0 ? VarKind::NumMet : VarKind::CatNom));
    }
    // Answers of a few words, as open questions get them.
    const QString words[] = {
        QStringLiteral("No"),    QStringLiteral("Respuesta"), QStringLiteral("abierta"),
        QStringLiteral("por"),   QStringLiteral("la"),        QStringLiteral("ma\u00f1ana"),
        QStringLiteral("Otro:"), QStringLiteral("bicicleta"), QStringLiteral("el\u00e9ctrica"),
        QStringLiteral("sabe")};
    for (int v = 0; v < variables; ++v) {
        TVariable *variable = study.VariableAt(v);
        if (auto *column = dynamic_cast<TVariableAlfanumerica *>(variable)) {
            // One buffer reused for every record; clear keeps its capacity.
            QString answer;
            for (int r = 0; r < records; ++r) {
                // A target length of 3 to 40; words are joined by spaces until it is reached, then
                // cut to it. A target of 5 with the words No and Respuesta gives "No Respuesta",
                // cut to "No Re".
                const int length = 3 + random.Below(38);
                answer.clear();
                while (answer.size() < length) {
                    if (!answer.isEmpty())
                        answer += QLatin1Char(' ');
                    answer += words[random.Below(10)];
                }
                answer.truncate(length);
                column->SetValue(r, answer);
            }
        } else if (v % 3 == 0) {
            FillNumeric(variable, records, random, 1000);
        } else {
            FillCategorical(variable, records, random, 9);
        }
    }
}
