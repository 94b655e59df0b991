#pragma once

#include <QString>
#include <QStringList>

// The column of the text kinds: one line per record. A record past the end reads as an empty
// line; storing there first adds the empty lines before it.
class TTextColumn
{
public:
    const QStringList &Lines() const { return m_Lines; }
    int Count() const { return static_cast<int>(m_Lines.size()); }

    // The record's line; the empty text outside the column.
    QString Get(int record) const;
    // Adds empty lines up to the record and replaces its line; nothing for a negative record.
    void Set(int record, const QString &text);
    // Adds empty lines up to n; false when there were n already.
    bool EnsureCount(int n);
    // The new number of lines.
    int Append(const QString &text);
    // Adds empty lines up to index, then puts the text there; nothing for a negative index.
    void Insert(int index, const QString &text);
    // Nothing outside the column.
    void Delete(int index);
    // Lines a..b, b cut to the last line; nothing for a negative a or an empty range.
    void Delete(int a, int b);
    // Adds empty lines until both records exist, then swaps them; nothing for a negative one.
    void Exchange(int a, int b);
    // Cuts the column to n lines; a shorter column (or a negative n) leaves it as it is.
    void Truncate(int n);
    void Clear() { m_Lines.clear(); }
    void Assign(QStringList lines) { m_Lines = std::move(lines); }

private:
    QStringList m_Lines;
};

// The four texts that also count as the special answers of a text column, next to the signs
// themselves ("-", "+", "&" and the empty line).
struct TSpecialTexts
{
    QString Ns = QStringLiteral("+");
    QString Nc = QStringLiteral("&");
    QString Filtered = QStringLiteral("-");
    QString Blank;

    bool IsFiltered(const QString &line) const;
    bool IsNs(const QString &line) const;
    bool IsNc(const QString &line) const;
    bool IsBlank(const QString &line) const;
};
