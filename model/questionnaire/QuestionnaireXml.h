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

// Reads the questionnaire part of the file: the document holds the document element and its
// first "cuestionario" child, nothing else. The file is read as a stream, never whole, and
// checked whole before anything is built; a file that declares windows-1252 is decoded by the
// program's code page. interviewCount, when given, receives the number of interviews (children
// of the document element's first "entrevistas" child), -1 when there is no such child. False
// with a message for a file too large, too deep, unreadable or not well-formed.
bool ReadXmlDocument(const QString &fileName, QDomDocument &document, QString &error,
                     int *interviewCount = nullptr);

// Takes the interviews of an XML file as they are read.
class TXmlInterviewSink
{
public:
    virtual ~TXmlInterviewSink() = default;
    // An interview starts; false stops the reading.
    virtual bool BeginInterview() = 0;
    // One answer of the interview: its element's name and its text as ElementText gives it.
    virtual void Answer(const QString &elementName, const QString &text) = 0;
    virtual void EndInterview() = 0;
};

// Reads the interviews of a file that ReadXmlDocument accepted, one at a time, in order; the
// file is never held whole. False with a message when it can no longer be read as it was.
bool ReadXmlInterviews(const QString &fileName, TXmlInterviewSink &sink, QString &error);

// The element's text as the file spells it: its text pieces joined, each character-data
// section with its "<![CDATA[" and "]]>" markers, mapped into the Windows-1252 repertoire.
QString ElementText(const QDomElement &element);
