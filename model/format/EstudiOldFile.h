#pragma once

// The older study files, "KVT1.0" and "KVT1.5": their reader and writer, and the pieces of them
// that work on single texts, so that they can be checked one by one.

#include "model/format/StudyFileReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <memory>

class TEstudi;

// Reads a "KVT1.0" or "KVT1.5" file: the variables' definitions, their rules and codes as texts
// in the old expression notation, the calculation bases as texts and the records as texts.
// Conditions that do not compile here are kept as read and never run.
class TOldFileReader final : public TStudyFileReader
{
public:
    // Whether the first bytes name one of the older formats: the length byte 6 and "KVT1.0" or
    // "KVT1.5".
    static bool CanRead(QByteArrayView firstBytes);

    // The older files hold every record; withData is not asked.
    std::unique_ptr<TEstudi> Read(const QString &fileName, bool withData,
                                  bool showProgress) override;
    // Appends the variables, bases and records of the file to the study, which starts from the
    // settings an older study starts from (TEstudi::LoadRegistryDefaults). False, with the error
    // raised, when the file cannot be read whole; the study then holds what was read so far. On
    // success every record is selected and the study is unmodified.
    bool ReadInto(TEstudi &study, const QString &fileName, bool showProgress);
};

// Writes a study in the "KVT1.5" or else the "KVT1.0" format (".kvt" added to a name without
// extension), atomically. A text or record too long for the format refuses the save with a
// message before anything is written; failures are shown in an error box. After a save the
// study is unmodified and its format code names the generation written.
class TOldFileWriter
{
public:
    explicit TOldFileWriter(bool version15) : m_version15(version15) {}
    // False when nothing was written.
    bool Write(TEstudi &study, const QString &fileName);

private:
    bool m_version15;
};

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
