#pragma once

#include "model/ColumnStorage.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace vexaldrin {
class ByteWriter;
}

// The column of the text kinds: one line per record. A record past the end reads as an empty
// line; storing there first adds the empty lines before it.
//
// The lines share one character buffer, each record keeping where its line starts and how
// long it is: a column of a million records is a few allocations, not a million. The lines'
// places are kept in blocks, so that inserting or deleting a record costs the same in a column
// of any length. A line that
// grows is written again at the end of the buffer; the buffer is compacted once more than half
// of it is left unused.
class TTextColumn
{
public:
    int Count() const { return static_cast<int>(m_Lines.size()); }

    // The record's line; the empty text outside the column.
    QString Get(int record) const { return View(record).toString(); }
    // The record's line without a copy: valid until the column next changes.
    QStringView View(int record) const
    {
        if (record < 0 || record >= Count())
            return {};
        const TLine &line = m_Lines[static_cast<std::size_t>(record)];
        return QStringView(m_Text.data() + line.Start, line.Length);
    }
    // Every line, copied.
    QStringList Lines() const;

    // Adds empty lines up to the record and replaces its line; nothing for a negative record.
    void Set(int record, QStringView text);
    // Adds empty lines up to n; false when there were n already.
    bool EnsureCount(int n);
    // The new number of lines.
    int Append(QStringView text);
    // Adds empty lines up to index, then puts the text there; nothing for a negative index.
    void Insert(int index, QStringView text);
    // Nothing outside the column.
    void Delete(int index);
    // Lines a..b, b cut to the last line; nothing for a negative a or an empty range.
    void Delete(int a, int b);
    // Adds empty lines until both records exist, then swaps them; nothing for a negative one.
    void Exchange(int a, int b);
    // Cuts the column to n lines; a shorter column (or a negative n) leaves it as it is.
    void Truncate(int n);
    void Clear();
    void Assign(const QStringList &lines);

    // The file form of the lines: each one in Windows-1252 followed by CR LF, with every
    // occurrence of `from` inside a line written as `to` (nothing replaced for an empty
    // `from`).
    QByteArray ToStored(const QString &from = QString(), const QString &to = QString()) const;
    // The size of that form, in bytes.
    qsizetype StoredSize() const;
    // Writes the int32 size of that form, then the form a batch of lines at a time, without
    // building it whole. Throws std::length_error for a form of more than 2 GiB, which the size
    // cannot tell.
    void WriteStored(vexaldrin::ByteWriter &stream, const QString &from = QString(),
                     const QString &to = QString()) const;
    // Reads that form in place of the column: lines end at CR LF, the last one also without
    // it; `from` inside a line becomes `to`.
    void FromStored(const QByteArray &bytes, const QString &from = QString(),
                    const QString &to = QString());

private:
    struct TLine
    {
        qsizetype Start = 0;
        qsizetype Length = 0;
    };

    // Writes the text as the line's own, in place when it fits.
    void Store(TLine &line, QStringView text);
    void Forget(const TLine &line) { m_Unused += line.Length; }
    void CompactIfWasteful();
    // Writes the stored form of the lines first..last-1 from out on.
    void EncodeStored(int first, int last, char *out, const QString &from,
                      const QString &to) const;
    // True when replacing `from` with `to` changes the lengths: the lines are then replaced in a
    // copy before they are stored.
    static bool ReplacesInCopy(const QString &from, const QString &to);
    // Replaces `from` with `to` in every line, in place when both are one character.
    void ReplaceInLines(const QString &from, const QString &to);

    std::vector<char16_t> m_Text;
    TBlockVector<TLine> m_Lines;
    qsizetype m_Unused = 0; // characters of the buffer no line uses
};

// The four texts that also count as the special answers of a text column, next to the signs
// themselves ("-", "+", "&" and the empty line).
struct TSpecialTexts
{
    QString Ns = QStringLiteral("+");
    QString Nc = QStringLiteral("&");
    QString Filtered = QStringLiteral("-");
    QString Blank;

    bool IsFiltered(QStringView line) const;
    bool IsNs(QStringView line) const;
    bool IsNc(QStringView line) const;
    bool IsBlank(QStringView line) const;
};
