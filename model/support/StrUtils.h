#pragma once

// Text routines of the forms and the study model: trimming, replacing, counting, positions from 1.

#include <QChar>
#include <QString>

// Text routines of the forms and the study model. Positions count from 1.

// Every a becomes b.
void ReplaceChar(QString &text, QChar a, QChar b);
// Removes leading / trailing characters whose code is below 33 (blanks and controls).
void TrimLeftInPlace(QString &text);
void TrimRightInPlace(QString &text);
// The text without those characters at either end.
QString TrimBlanks(const QString &text);
// Replaces every occurrence of search, left to right, going on after each inserted replacement
// (a replacement holding the search text is not replaced again). An empty search changes nothing.
void ReplaceText(QString &text, const QString &search, const QString &replacement);
int CountChar(const QString &text, QChar c);
// Position of the first occurrence of search at or after start, 0 when none (or search empty).
// A start below 1 counts as 1.
int PosFrom(const QString &text, const QString &search, int start);
// Field number field (from 0) of the text cut at each separator; "" when there is no such field.
// Field 0 of a text without separator is the whole text.
QString ExtractField(const QString &text, QChar separator, int field);
// The text n times; "" for n <= 0.
QString RepeatText(const QString &text, int n);
// The value in fixed-point notation with the given decimals (0 to 255; rounded half away from
// zero) and the locale's decimal separator; "" for a value that is not finite. Without keepDecimals
// the separator and the decimals become as many blanks, so the text keeps its width.
QString FormatReal(int decimals, bool keepDecimals, double value);
// The real number at the start of the text, 0 when there is none.
double TextToNumber(const QString &text);

// Completes a date typed without separators: more than 6 characters are day, month (2) and year
// (4); 5 or 6 are day, month (2) and a two-digit year (vexaldrin::FullYear). A text holding
// a "/", a shorter one, or a two-digit year that is not two digits comes back unchanged.
QString ExpandCompactDate(const QString &text);
// Completes a time typed without separators: more than 4 characters are hours, minutes (2) and
// seconds (2); 3 or 4 are hours and minutes (2), with ":00" added. Else unchanged.
QString ExpandCompactTime(const QString &text);
