// The Windows-1252 code page: decoding every byte and encoding text, '?' outside the repertoire.

#include "platform/Cp1252.h"

#include <array>

namespace vexaldrin {

namespace {

// Unicode code points of the bytes 0x80..0x9F; the undefined bytes keep their C1 value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Finds the byte for a code point: ASCII and 0xA0..0xFF map to the byte of the same value, and
// anything else is searched for in the table, where index i stands for byte 0x80 + i. On false
// `byte` is left untouched, which lets callers preset '?'.
bool ByteOf(char16_t unicode, unsigned char &byte)
{
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF)) {
        byte = static_cast<unsigned char>(unicode);
        return true;
    }
    // A linear search over the 32 entries, with the first match giving the byte; a code point
    // absent from the table has no byte.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unicode) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

QChar CharFromCp1252(unsigned char byte)
{
    // Bytes 0x80..0x9F are looked up by offset, e.g. 0x85 reads kHighControls[5]; every other byte
    // decodes to the code point of the same value.
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kHighControls[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

unsigned char Cp1252Byte(QChar c)
{
    // Stays '?' when ByteOf finds no byte, because ByteOf writes only on success.
    unsigned char byte = '?';
    ByteOf(c.unicode(), byte);
    return byte;
}

// `out` must hold `size` units: each byte gives exactly one UTF-16 unit, by the same rule as
// CharFromCp1252.
void DecodeCp1252(const char *data, qsizetype size, char16_t *out)
{
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out[i] = byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t(byte);
    }
}

// `out` must hold text.size() bytes: each UTF-16 unit gives one byte, so a surrogate pair becomes
// two '?'.
void EncodeCp1252(QStringView text, char *out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unicode = text[i].unicode();
        // Most characters are plain ASCII or Latin-1: no table search for them.
        unsigned char byte = '?';
        if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF))
            byte = static_cast<unsigned char>(unicode);
        else
            ByteOf(unicode, byte);
        out[i] = static_cast<char>(byte);
    }
}

bool FitsCp1252(QStringView text)
{
    unsigned char byte;
    for (const QChar c : text) {
        const char16_t unicode = c.unicode();
        if (unicode >= 0x80 && (unicode < 0xA0 || unicode > 0xFF) && !ByteOf(unicode, byte))
            return false;
    }
    return true;
}

QString FromCp1252(const char *data, qsizetype size)
{
    // One unit per byte, so the string is sized to the byte count and filled in place.
    QString text(size, Qt::Uninitialized);
    DecodeCp1252(data, size, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

QString FromCp1252(const QByteArray &bytes)
{
    return FromCp1252(bytes.constData(), bytes.size());
}

QByteArray ToCp1252(QStringView text)
{
    // One byte per UTF-16 unit, so the array is sized to the text and filled in place.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    EncodeCp1252(text, bytes.data());
    return bytes;
}

QByteArray ToCp1252(const QString &text)
{
    return ToCp1252(QStringView(text));
}

// Keeps the text as a QString, so ToCp1252 of the result loses nothing further.
QString ToCp1252Repertoire(const QString &text)
{
    QString mapped = text;
    for (QChar &c : mapped) {
        unsigned char byte;
        if (!ByteOf(c.unicode(), byte))
            c = QLatin1Char('?');
    }
    return mapped;
}

int CompareCp1252(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // A character outside the code page compares as '?' (63), so texts that differ only in
        // such characters are equal here.
        const int d = int(Cp1252Byte(a[i])) - int(Cp1252Byte(b[i]));
        if (d != 0)
            return d;
    }
    if (a.size() == b.size())
        return 0;
    // On a common prefix the shorter text sorts first: "ab" against "abc" gives -1.
    return a.size() < b.size() ? -1 : 1;
}

QChar UpperAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    // Only a..z move, by 32: 'q' (0x71) becomes 'Q' (0x51); accented letters stay.
    return (u >= 'a' && u <= 'z') ? QChar(char16_t(u - 32)) : c;
}

QString UpperAsciiLetters(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper)
        c = UpperAsciiLetter(c);
    return upper;
}

} // namespace vexaldrin
