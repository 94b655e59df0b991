/*
 * Times PSPP, when a pspp executable is on the PATH, on the same data the program handles, so its
 * figures print beside the program's own. RunPsppComparison exports a study to comma-separated
 * text, has PSPP turn it into its .sav format, then runs scripts that read and copy that file,
 * taking off the median of an empty script's runs as start-up. TPsppTextReader instead writes its
 * scripts for a given tab-separated file once, at construction, and measures start-up there; its
 * later calls reuse both and its destructor deletes what it made. Every PSPP run goes through
 * RunPspp, which times one process and rejects any unexpected output.
 */
#include "PsppComparison.h"

#include "BenchStudies.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableAlfanumerica.h"
#include "model/kinds/VariableBooleana.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableReal.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs of each PSPP script whose median is reported.
constexpr int Runs = 5;

// How one variable goes into the text file and how PSPP is told to read it.
struct ExportedVariable
{
    const TVariable *variable = nullptr;
    int index = 0; // in the study
    // Text is the default; ExportedVariables sets the numeric forms, and any other variable with
    // stored values stays Text.
    enum Form { Real, Whole, Logical, Text } form = Text;
    // Bytes of the longest UTF-8 text seen, at least 1; ExportText raises it as it writes.
    int textWidth = 1;
};

void AppendNumber(std::string &line, double value)
{
    // std::to_chars writes the shortest text that reads back as the same double and uses no
    // locale, so the decimal mark is always a dot.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    line.append(digits, result.ptr);
}

void AppendQuoted(std::string &line, const QString &text)
{
    line += '"';
    // Goes over the UTF-8 bytes and doubles each quote, so He said "hi" becomes "He said ""hi""".
    for (const char c : text.toStdString()) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// The study's stored values as comma-separated UTF-8 text with a header line; missing answers
// are left empty (PSPP's system-missing). Fills in the text widths.
bool ExportText(const TEstudi &study, int records, std::vector<ExportedVariable> &variables,
                const QString &path)
{
    std::FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return false;
    std::string line;
    for (std::size_t v = 0; v < variables.size(); ++v) {
        // The header line: the names, commas between them.
        line += v ? "," : "";
        line += variables[v].variable->GetName().toStdString();
    }
    line += '\n';
    bool ok = true;
    for (int r = 0; r < records && ok; ++r) {
        for (std::size_t v = 0; v < variables.size(); ++v) {
            if (v)
                line += ',';
            ExportedVariable &exported = variables[v];
            const TVariable *variable = exported.variable;
            switch (exported.form) {
            case ExportedVariable::Real: {
                const double value = dynamic_cast<const TVariableReal *>(variable)
                                         ? static_cast<const TVariableReal *>(variable)->GetValue(r)
                                         : static_cast<const TVariableDouble *>(variable)->GetValue(r);
                // A value at or below RealSpecialLimit writes nothing, leaving the field empty.
                if (value > RealSpecialLimit)
                    AppendNumber(line, value);
                break;
            }
            case ExportedVariable::Whole: {
                const std::int32_t value = static_cast<const TVariableEntera *>(variable)->GetValue(r);
                // A value from IntFilteredValue up to IntEmptyValue writes nothing.
                if (value > IntEmptyValue || value < IntFilteredValue)
                    AppendNumber(line, value);
                break;
            }
            case ExportedVariable::Logical:
                line += static_cast<const TVariableBooleana *>(variable)->GetValue(r) ? '1' : '0';
                break;
            case ExportedVariable::Text: {
                // Text cells take the study's shown text, and the widest one in bytes sets the
                // width the syntax declares.
                const QString text = study.GetCellText(r, exported.index);
                exported.textWidth = std::max<int>(exported.textWidth, int(text.toUtf8().size()));
                AppendQuoted(line, text);
                break;
            }
            }
        }
        line += '\n';
        // Past 1 MiB of pending text the buffer goes to the file and is cleared; a failed write
        // ends the record loop.
        if (line.size() > (1u << 20)) {
            ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
            line.clear();
        }
    }
    // The rest goes out after the last record; the file is closed even when a write failed.
    ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size();
    return std::fclose(out) == 0 && ok;
}

std::vector<ExportedVariable> ExportedVariables(const TEstudi &study)
{
    std::vector<ExportedVariable> variables;
    for (int v = 0; v < study.VariableCount(); ++v) {
        const TVariable *variable = study.VariableAt(v);
        ExportedVariable exported;
        exported.variable = variable;
        exported.index = v;
        // Checked in order: real or double first, then whole, then logical; a variable without
        // stored values is left out, so the kept indexes can skip.
        if (dynamic_cast<const TVariableReal *>(variable) ||
            dynamic_cast<const TVariableDouble *>(variable))
            exported.form = ExportedVariable::Real;
        else if (dynamic_cast<const TVariableEntera *>(variable))
            exported.form = ExportedVariable::Whole;
        else if (dynamic_cast<const TVariableBooleana *>(variable))
            exported.form = ExportedVariable::Logical;
        else if (!variable->HasStoredValues())
            continue;
        variables.push_back(exported);
    }
    return variables;
}

bool WriteText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text) == text.size() && file.flush();
}

QByteArray ReadTextSyntax(const std::vector<ExportedVariable> &variables)
{
    // A decimal dot to match AppendNumber; FIRSTCASE=2 skips the header line and the double-quote
    // qualifier matches AppendQuoted.
    QByteArray syntax = "SET DECIMAL=DOT.\n"
                        "GET DATA /TYPE=TXT /FILE='data.csv' /ENCODING='UTF-8'\n"
                        "  /ARRANGEMENT=DELIMITED /DELCASE=LINE /FIRSTCASE=2\n"
                        "  /DELIMITERS=\",\" /QUALIFIER='\"'\n"
                        "  /VARIABLES=\n";
    for (const ExportedVariable &exported : variables) {
        syntax += "  " + exported.variable->GetName().toUtf8() + ' ';
        switch (exported.form) {
        case ExportedVariable::Real: syntax += "F16.6\n"; break;
        case ExportedVariable::Whole: syntax += "F11.0\n"; break;
        case ExportedVariable::Logical: syntax += "F1.0\n"; break;
        case ExportedVariable::Text:
            // Strings are declared as wide as the widest export, capped at 32767.
            syntax += 'A' + QByteArray::number(std::min(exported.textWidth, 32767)) + '\n';
            break;
        }
    }
    // A lone dot ends the variable list before the save.
    syntax += ".\nSAVE OUTFILE='data.sav'.\n";
    return syntax;
}

// Seconds of one pspp run of the syntax file in the folder; negative when it failed or said
// anything but the allowed text.
double RunPspp(const QString &pspp, const QString &folder, const QString &syntax,
               const QByteArray &allowed = QByteArray())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Both output channels merged, so any warning is part of what gets compared.
    process.setProcessChannelMode(QProcess::MergedChannels);
    bool finished = false;
    // The timed span covers start and wait, so PSPP's own start-up is inside it; callers take it
    // off separately.
    const double seconds = Time([&] {
        process.start(pspp, {QStringLiteral("-o"), QStringLiteral("/dev/null"),
                             QStringLiteral("-O"), QStringLiteral("format=txt"), syntax});
        finished = process.waitForFinished(-1);
    });
    const QByteArray said = process.readAll();
    // Whitespace is simplified on both sides, so only the words count; an empty allowed text makes
    // any output a failure.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        said.simplified() != allowed.simplified()) {
        // Prints the exit code and the first 2000 bytes of what PSPP said.
        std::printf("    pspp %s: exit %d\n%s\n", qPrintable(syntax), process.exitCode(),
                    said.left(2000).constData());
        return -1;
    }
    return seconds;
}

} // namespace

void RunPsppComparison(TEstudi &study, int records, const QString &folder, double ourOpenSeconds,
                       double ourSaveSeconds)
{
    const QString pspp = QStandardPaths::findExecutable(QStringLiteral("pspp"));
    if (pspp.isEmpty()) {
        std::printf("  PSPP: not installed (no pspp on the PATH), comparison skipped\n");
        return;
    }
    std::vector<ExportedVariable> variables = ExportedVariables(study);
    const QString text = folder + QStringLiteral("/data.csv");
    // A failed export clears the list, which the next check takes as the signal to skip.
    const double exported = Time([&] {
        if (!ExportText(study, records, variables, text))
            variables.clear();
    });
    if (variables.empty()) {
        std::printf("  PSPP: the data could not be exported, comparison skipped\n");
        QFile::remove(text);
        return;
    }
    const bool written =
        WriteText(folder + QStringLiteral("/empty.sps"), "SET DECIMAL=DOT.\n") &&
        WriteText(folder + QStringLiteral("/text-to-sav.sps"), ReadTextSyntax(variables)) &&
        // EXECUTE makes one pass over the cases, so the whole file is read.
        WriteText(folder + QStringLiteral("/read-sav.sps"), "GET FILE='data.sav'.\nEXECUTE.\n") &&
        WriteText(folder + QStringLiteral("/sav-to-sav.sps"),
                  "GET FILE='data.sav'.\nSAVE OUTFILE='copy.sav'.\n");
    std::vector<double> startup, fromText, readSav, savToSav;
    bool ok = written;
    // The four scripts run in turn each round, so all see the same load on the machine; the first
    // failure ends the rounds.
    for (int run = 0; run < Runs && ok; ++run) {
        fromText.push_back(RunPspp(pspp, folder, QStringLiteral("text-to-sav.sps")));
        readSav.push_back(RunPspp(pspp, folder, QStringLiteral("read-sav.sps")));
        savToSav.push_back(RunPspp(pspp, folder, QStringLiteral("sav-to-sav.sps")));
        startup.push_back(RunPspp(pspp, folder, QStringLiteral("empty.sps")));
        ok = fromText.back() >= 0 && readSav.back() >= 0 && savToSav.back() >= 0 &&
             startup.back() >= 0;
    }
    // Sizes are read before the files are removed, and removal happens whether or not a run
    // failed.
    const long long textSize = QFileInfo(text).size();
    const long long savSize = QFileInfo(folder + QStringLiteral("/data.sav")).size();
    for (const char *name : {"data.csv", "data.sav", "copy.sav", "empty.sps", "text-to-sav.sps",
                             "read-sav.sps", "sav-to-sav.sps"})
        QFile::remove(folder + QLatin1Char('/') + QLatin1String(name));
    if (!ok) {
        std::printf("  PSPP: a run failed, comparison skipped\n");
        return;
    }
    // The median start-up comes off each median: a start-up of 0.2 s and a read-sav median of 1.0
    // s give 0.8 s, and an open of 0.4 s then shows a ratio of 0.5.
    const double start = Median(startup);
    const double read = Median(readSav) - start;
    const double readAndSave = Median(savToSav) - start;
    std::printf("  PSPP (%d variables exported as %.1f MB of text in %.1f s; its .sav %.1f MB), "
                "medians of %d runs in turn, its start-up (%.3f s) taken off:\n",
                int(variables.size()), textSize / 1e6, exported, savSize / 1e6, Runs, start);
    std::printf("    PSPP reads the text and saves .sav   %9.3f s\n", Median(fromText) - start);
    // A ratio of 0 is printed when PSPP's figure is not positive.
    std::printf("    PSPP reads its .sav (one pass)       %9.3f s | our open %9.3f s | ours / "
                "PSPP's %5.2f\n",
                read, ourOpenSeconds, read > 0 ? ourOpenSeconds / read : 0.0);
    // Our save writes from memory; PSPP's reads its cases as it writes them, so it is set beside
    // our open and save together.
    std::printf("    PSPP reads and saves its .sav        %9.3f s | our open + save %9.3f s | ours / "
                "PSPP's %5.2f\n",
                readAndSave, ourOpenSeconds + ourSaveSeconds,
                readAndSave > 0 ? (ourOpenSeconds + ourSaveSeconds) / readAndSave : 0.0);
}

// ---- the tab-separated text -------------------------------------------------------------------

namespace {

// The PSPP input format of a variable's shown values; strings as wide as the longest one.
QByteArray PsppTextFormat(const TEstudi &study, int v)
{
    // Numeric kinds read as plain numbers, categorical ones as whole numbers, dates and times in
    // PSPP's date, time and datetime formats; anything else as a string.
    switch (study.VariableAt(v)->GetKind()) {
    case VarKind::NumMet:
    case VarKind::NumOrd:
    case VarKind::Orden:
    case VarKind::Aleatoria: return "F16.6";
    case VarKind::CatNom: return "F11.0";
    case VarKind::Fecha:
    case VarKind::FecGrab: return "EDATE10";
    case VarKind::Hora:
    case VarKind::HorGrab: return "TIME8";
    case VarKind::FechaHora: return "DATETIME20";
    default: break;
    }
    qsizetype width = 1;
    // Width in characters of the longest shown text over all records, at least 1 and capped at
    // 32767.
    for (int r = 0; r < study.RecordCount(); ++r)
        width = std::max(width, study.GetCellText(r, v).size());
    return 'A' + QByteArray::number(std::min<qsizetype>(width, 32767));
}

// The exact notice PSPP prints once MXWARNS=0; runs that set it pass this as their allowed output.
const QByteArray NoWarnings = "warning: MXWARNS set to zero.  No further warnings will be given "
                              "even when potentially problematic situations are encountered.";

} // namespace

TPsppTextReader::TPsppTextReader(const TEstudi &study, const QString &folder,
                                 const QString &textFile)
    : m_pspp(QStandardPaths::findExecutable(QStringLiteral("pspp"))), m_folder(folder)
{
    // Without pspp nothing is written and no start-up is measured.
    if (m_pspp.isEmpty())
        return;
    // Special answers ("&", "-", "+") are no numbers to PSPP: they read as missing, unsaid.
    QByteArray read = "SET DECIMAL=COMMA MXWARNS=0.\n"
                      "GET DATA /TYPE=TXT /FILE='" +
                      QFile::encodeName(textFile) +
                      "' /ENCODING='windows-1252'\n"
                      "  /ARRANGEMENT=DELIMITED /DELCASE=LINE /FIRSTCASE=2 /DELIMITERS=\"\\t\"\n"
                      "  /VARIABLES=\n";
    // One line per variable, named as in the study, with its format from PsppTextFormat.
    for (int v = 0; v < study.VariableCount(); ++v)
        read += "  " + study.GetVariableName(v).toUtf8() + ' ' + PsppTextFormat(study, v) + '\n';
    read += ".\n";
    // Four scripts: an empty one for start-up, the read block with EXECUTE for one pass, the read
    // block saved to records.sav, and records.sav written back as tab-separated text.
    m_available = WriteText(folder + QStringLiteral("/empty.sps"), "SET DECIMAL=COMMA.\n") &&
                  WriteText(folder + QStringLiteral("/read-text.sps"), read + "EXECUTE.\n") &&
                  WriteText(folder + QStringLiteral("/text-to-sav.sps"),
                            read + "SAVE OUTFILE='records.sav'.\n") &&
                  WriteText(folder + QStringLiteral("/sav-to-text.sps"),
                            "SET DECIMAL=COMMA.\nGET FILE='records.sav'.\n"
                            "SAVE TRANSLATE /OUTFILE='pspp-records.txt' /TYPE=TAB /FIELDNAMES "
                            "/REPLACE.\n");
    std::vector<double> startup;
    // Three runs of the empty script; the first failure marks PSPP unavailable.
    for (int run = 0; run < 3 && m_available; ++run) {
        startup.push_back(RunPspp(m_pspp, m_folder, QStringLiteral("empty.sps")));
        m_available = startup.back() >= 0;
    }
    m_startup = Median(startup);
}

TPsppTextReader::~TPsppTextReader()
{
    // Removes every file this object may have made, whether or not it was ever written.
    for (const char *name : {"empty.sps", "read-text.sps", "text-to-sav.sps", "sav-to-text.sps",
                             "records.sav", "pspp-records.txt"})
        QFile::remove(m_folder + QLatin1Char('/') + QLatin1String(name));
}

double TPsppTextReader::ReadSeconds()
{
    if (!m_available)
        return -1;
    const double seconds = RunPspp(m_pspp, m_folder, QStringLiteral("read-text.sps"), NoWarnings);
    // Start-up taken off and floored at 1e-9, so a run of 0.15 s against a 0.2 s start-up gives
    // 1e-9 rather than a figure of zero or below.
    return seconds < 0 ? -1 : std::max(seconds - m_startup, 1e-9);
}

void TPsppTextReader::PrintExportComparison(double ourExportSeconds)
{
    // records.sav is made once, untimed, before the timed runs read it.
    if (!m_available ||
        RunPspp(m_pspp, m_folder, QStringLiteral("text-to-sav.sps"), NoWarnings) < 0) {
        std::printf("  PSPP's export: its .sav could not be made, skipped\n");
        return;
    }
    std::vector<double> runs;
    for (int run = 0; run < Runs; ++run) {
        const double seconds = RunPspp(m_pspp, m_folder, QStringLiteral("sav-to-text.sps"));
        if (seconds < 0) {
            std::printf("  PSPP's export failed, skipped\n");
            return;
        }
        // Each run has the start-up taken off before the median is taken.
        runs.push_back(seconds - m_startup);
    }
    const double pspp = Median(runs);
    std::printf("  %-30s %9.3f s | %-24s %9.3f s | ours / PSPP's %5.2f\n", "export (ExportText)",
                ourExportSeconds, "PSPP SAVE TRANSLATE", pspp,
                pspp > 0 ? ourExportSeconds / pspp : 0.0);
}
