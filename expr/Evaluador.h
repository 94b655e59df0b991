#pragma once

#include <QChar>
#include <QString>

#include <memory>
#include <vector>

class TIntegerList;

// One range of numbers, dates or times; the open bounds are the scanner's extreme values.
struct TValueRange
{
    double Low = 0;
    double High = 0;
};

// One range of texts; the open bounds are the empty text and the text of character 255.
struct TStringRange
{
    QString Low;
    QString High;
};

// Evaluates expressions for the rest of the program and reads the value lists and ranges that
// users type. The scanners take a 1-based position in the text and advance it only on success;
// they never raise for bad input.
class TEvaluador
{
public:
    // The character ch at pos.
    static bool MatchChar(const QString &text, int &pos, QChar ch);
    // One decimal digit.
    static bool ScanDigit(const QString &text, int &pos, int &digit);
    // One or more digits; false also when the run is too long for a double.
    static bool ScanNatural(const QString &text, int &pos, double &value);
    // An optional "-" and a natural.
    static bool ScanInteger(const QString &text, int &pos, double &value);
    // An optional "-", an integer, then optionally the decimal separator and one or more digits.
    // False when the integer part has too many digits to carry a decimal part.
    static bool ScanReal(const QString &text, int &pos, double &value);
    // Three naturals joined by the date separator, placed by the date order; two-digit years
    // are taken to 1950-2049. Gives the day count of a valid date.
    static bool ScanDate(const QString &text, int &pos, double &date);
    // Hours, optionally ":" minutes, then optionally ":" seconds; gives the fraction of a day.
    static bool ScanTime(const QString &text, int &pos, double &time);
    // One character other than the double quote.
    static bool ScanChar(const QString &text, int &pos, QChar &ch);
    // One or more characters other than the double quote.
    static bool ScanChars(const QString &text, int &pos, QString &chars);
    // A double quote, one or more other characters and a double quote; gives the inner text.
    static bool ScanQuotedString(const QString &text, int &pos, QString &value);

    // Ranges: "a", "a_b", "_b" (open below) or "a_" (open above). Integers, reals, dates and
    // texts need a <= b; times may run past midnight, so any order is taken.
    static bool ScanIntegerRange(const QString &text, int &pos, double &low, double &high);
    static bool ScanRealRange(const QString &text, int &pos, double &low, double &high);
    static bool ScanDateRange(const QString &text, int &pos, double &low, double &high);
    static bool ScanTimeRange(const QString &text, int &pos, double &low, double &high);
    static bool ScanStringRange(const QString &text, int &pos, QString &low, QString &high);

    // Lists joined by the list separator. count gives the most items to read and comes back as
    // the number read; the scan stops at an item that cannot be read or a missing separator,
    // and a final separator is taken with the list. False (nothing changed) when no item could
    // be read.
    static bool ScanIntegerList(const QString &text, int &pos, int &count,
                                std::vector<double> &values);
    static bool ScanIntegerRangeList(const QString &text, int &pos, int &count,
                                     std::vector<TValueRange> &ranges);
    static bool ScanRealRangeList(const QString &text, int &pos, int &count,
                                  std::vector<TValueRange> &ranges);
    static bool ScanDateRangeList(const QString &text, int &pos, int &count,
                                  std::vector<TValueRange> &ranges);
    static bool ScanTimeRangeList(const QString &text, int &pos, int &count,
                                  std::vector<TValueRange> &ranges);
    static bool ScanStringRangeList(const QString &text, int &pos, int &count,
                                    std::vector<TStringRange> &ranges);

    // The codes of a multiple-response value: items joined by the list separator, "+" -3,
    // "&" -4, "-" -5, any other an integer; each code once. A new list is always made; false
    // at the first item that is not a code (an empty one included), keeping the codes before it.
    static bool ParseCodeList(const QString &text, std::unique_ptr<TIntegerList> &list);
};

// Whole-text checks of typed value lists: blanks and control characters around the text are
// ignored, and the list must take up all the rest.
bool IsIntegerRangeList(const QString &text); // up to 1024 ranges
bool IsRealRangeList(const QString &text);    // up to 1024 ranges
bool IsDateRangeList(const QString &text);    // up to 1024 ranges
bool IsTimeRangeList(const QString &text);    // up to 1024 ranges
bool IsStringRangeList(const QString &text);  // up to 512 ranges

// The integers of a ";" list into list (emptied first). A final ";" is allowed; false at the
// first part that is not an integer, keeping the integers before it. An empty text is an empty
// list.
bool ParseIntegerList(const QString &text, TIntegerList &list);
