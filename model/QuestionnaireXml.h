#pragma once

// Reading XML questionnaire files: the document is parsed by Qt's reader, which fetches no
// external entity or DTD, after checks on size and nesting.

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace XmlLimits {
inline constexpr qint64 MaxFileBytes = 128 * 1024 * 1024;
inline constexpr int MaxDepth = 256;
} // namespace XmlLimits

// Parses the file. A file that declares windows-1252 is decoded by the program's code page
// first. False with a message for a file too large, too deep, unreadable or not well-formed.
bool ReadXmlDocument(const QString &fileName, QDomDocument &document, QString &error);

// The element's text as the file spells it: its text pieces joined, each character-data
// section with its "<![CDATA[" and "]]>" markers, mapped into the Windows-1252 repertoire.
QString ElementText(const QDomElement &element);
