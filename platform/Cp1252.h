#pragma once

// Windows-1252 bytes to and from text, at the edge of every legacy file.

#include <QByteArray>
#include <QString>

namespace vexaldrin {

// Study files and other legacy files hold Windows-1252 bytes; in memory every text is a
// QString limited to that repertoire. These are the only conversions between the two.

// Bytes to text. The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 control of the same value, as Windows itself does, so that every byte
// survives a round trip.
QString FromCp1252(const QByteArray &bytes);
QString FromCp1252(const char *data, qsizetype size);

// Text to bytes; a character outside the code page becomes '?'.
QByteArray ToCp1252(const QString &text);
QByteArray ToCp1252(QStringView text);

// The same conversions into buffers the caller sized (size characters or bytes).
void DecodeCp1252(const char *data, qsizetype size, char16_t *out);
void EncodeCp1252(QStringView text, char *out);

// True when every character of the text has a byte in the code page.
bool FitsCp1252(QStringView text);

// One character's byte value, '?' (63) for a character outside the code page.
unsigned char Cp1252Byte(QChar c);
QChar CharFromCp1252(unsigned char byte);

// Maps a text from outside (keyboard, XML) into the repertoire: characters outside it become '?'.
QString ToCp1252Repertoire(const QString &text);

// Compares two texts by their Windows-1252 byte values: <0, 0 or >0.
int CompareCp1252(const QString &a, const QString &b);

// Upper-cases the letters a-z only; every other character stays as it is.
QString UpperAsciiLetters(const QString &text);
QChar UpperAsciiLetter(QChar c);

} // namespace vexaldrin
