#pragma once

// The line reader of the questionnaire keyword text format. Each line is read either as a
// keyword or as a "KEY=value" property, decided by where the reader stands. Every read past the
// end of the file throws EQuestionnaireError, so that no loop waiting for a closing line can run
// on without end.

#include "model/format/TextLineReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace QuestionnaireToken {
enum : int {
    None = 0,
    End = 1,
    Define = 2,
    Questions = 3,
    Open = 4,
    Close = 5,
    OpenParen = 6,
    CloseParen = 7,
    Text = 8,
    Button = 9,
    Image = 10,
    Var = 11,
    Page = 12,
    Quest = 13,
    Studi = 14,
    Code = 15,
    Jump = 16,
    Filter = 17,
    Control = 18,
    ValDef = 19,
    RefTab = 20,
    OpeCond = 21,
    VisComp = 22,
    ListPreg = 23,
    Table = 24,
    Cuota = 25,
    Batery = 26,
    Sound = 27,
    Video = 28,
    ListCad = 29,
};
}

class TQuestionnaireReader
{
public:
    explicit TQuestionnaireReader(const QString &fileName);

    bool AtEnd() { return m_lines.AtEnd(); }
    QString ReadLine();
    // Skips one structural line ("{" or "}") without looking at it.
    void SkipLine() { ReadLine(); }
    // Reads one line, never throwing at the end of the file.
    void SkipLineIfAny();
    // The line's keyword code, 0 for anything else.
    int ReadToken();
    // Splits the line at its first "=". A key or value that is exactly "#" is empty.
    void ReadProperty(QString &key, QString &value);

    // The value conversions of the format; each throws EQuestionnaireError on a bad value.
    static std::int32_t ToInt(const QString &value);
    static double ToReal(const QString &value);
    static bool ToFlag(const QString &value) { return value == QLatin1String("True"); }
    static bool ToUpperFlag(const QString &value) { return value == QLatin1String("TRUE"); }
    // Appends one line's hexadecimal digits to the data gathered for a key, within the limit.
    static void GatherHex(QString &gathered, const QString &value);
    // Pairs of upper-case hexadecimal digits to bytes; an odd last digit is ignored.
    static QByteArray HexToBytes(const QString &digits);

private:
    TTextLineReader m_lines;
};

// Applies a FONTSTYLE value to the style bits: "NORMAL" clears them, "BOLD", "ITALIC", "SUBRA"
// and "RAYA" add their bit.
std::uint8_t ApplyFontStyle(std::uint8_t style, const QString &value);
