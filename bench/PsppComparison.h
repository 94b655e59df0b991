#pragma once

// PSPP, the statistics program, on the same data as a timing run: the study's values exported as
// comma-separated text, then PSPP reading that text and saving it as its own .sav file, reading
// the .sav back, and reading and saving it again, printed beside our own open and save. Skipped
// with a note when pspp is not installed.

class QString;
class TEstudi;

void RunPsppComparison(TEstudi &study, int records, const QString &folder, double ourOpenSeconds,
                       double ourSaveSeconds);
