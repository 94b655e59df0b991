#pragma once

// PSPP, the statistics program, on the same data as a timing run: the study's values exported as
// comma-separated text, then PSPP reading that text and saving it as its own .sav file, reading
// the .sav back, and reading and saving it again, printed beside our own open and save. Skipped
// with a note when pspp is not installed.

#include <QString>

class TEstudi;

void RunPsppComparison(TEstudi &study, int records, const QString &folder, double ourOpenSeconds,
                       double ourSaveSeconds);

// PSPP reading the study's tab-separated text as ExportText writes it (Windows-1252, decimal
// commas, dates day first) with GET DATA, each variable in the format its kind's values read
// as, and PSPP writing the same data as tab-separated text. The syntax files live in the folder
// and are removed with the object. Nothing runs when pspp is not installed.
class TPsppTextReader
{
public:
    TPsppTextReader(const TEstudi &study, const QString &folder, const QString &textFile);
    ~TPsppTextReader();
    TPsppTextReader(const TPsppTextReader &) = delete;
    TPsppTextReader &operator=(const TPsppTextReader &) = delete;

    bool Available() const { return m_available; }
    // Seconds of one GET DATA + EXECUTE over the whole file, PSPP's start-up taken off;
    // negative when it failed.
    double ReadSeconds();
    // PSPP's SAVE TRANSLATE of the same data to tab-separated text (reading its own .sav
    // included), medians of runs, printed beside our export's seconds.
    void PrintExportComparison(double ourExportSeconds);

private:
    QString m_pspp;
    QString m_folder;
    bool m_available = false;
    double m_startup = 0;
};
