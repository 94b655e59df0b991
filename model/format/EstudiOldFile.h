#pragma once

// The older study files, "KVT1.0" and "KVT1.5": the pieces of their reader and writer that work
// on single texts, so that they can be checked one by one.

#include <QByteArray>
#include <QChar>
#include <QString>

class TEstudi;

// How an older file writes decimals and multiple answers: the file says nothing about it, so
// the reader learns it from the first values that show it.
struct TOldFileSeparators
{
    bool DecimalDetection = true;
    bool DecimalConversion = false;
    bool MultipleDetection = true;
    bool MultipleConversion = false;
    // The file's decimal character once the detection found it; NUL before.
    QChar FileDecimal;
    // The file's separator of multiple answers once the detection found it; NUL before.
    QChar FileMultipleSeparator;

    // A numeric value or code value: the first one holding '.' or ',' tells the file's decimal
    // character; values are converted from then on when it is not the study's.
    void DetectDecimal(const QString &value, QChar studyDecimal);
    // A multiple answer while the detection is on: one holding the list separator ends it;
    // otherwise the first character that is no digit of a text of 2 or more characters is the
    // file's separator, converted from then on when it is not the list separator.
    void DetectMultipleSeparator(const QString &text, QChar listSeparator);
    // Every occurrence of the file's separator in a text of 2 or more characters becomes the
    // list separator; true when any was replaced.
    bool ReplaceMultipleSeparator(QString &text, QChar listSeparator) const;
    // A condition or expression of the file written with the study's decimal character and the
    // list separator, in one pass over its tokens: the decimal point of a number becomes the
    // study's decimal character, the file's separator of lists becomes the list separator (while
    // the conversion is on), and quoted texts and names (a keyword such as RAIZ.C too) stay as
    // they are. A decimal that one rewrite produced is never taken by the other.
    QString RewriteCondition(const QString &text, QChar studyDecimal, QChar listSeparator) const;
};

// The bytes of one record of an older file for record r: for each variable in list order, a
// length byte and the cell's text for a variable that stores values or a synonym of a plain
// kind, a single 0 byte for any other. False, with the offending variable's name, when a value
// does not fit its length byte.
bool BuildOldFormatRecord(const TEstudi &study, int record, QByteArray &bytes,
                          QString &tooLongVariable);

// The text a cell is written with in an older file: the date-and-time values as date, list
// separator, time (the form the reader reads back), the rest as shown.
QString OldFormatCellText(const TEstudi &study, int record, int variable);
