#pragma once

// TTextColumn: the lines of the text kinds in one Windows-1252 byte buffer, and TTextView, a line
// read without a copy.

#include "model/kinds/ColumnStorage.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <memory>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// One line of a text column as it is held, for reading and comparing it without a copy: valid
// until the column next changes.
class TTextView
{
public:
    TTextView() = default;
    // size characters: bytes of Windows-1252, or (wide) UTF-16 code units in native order,
    // not necessarily aligned.
    TTextView(const char *data, qsizetype size, bool wide) : m_data(data), m_size(size), m_wide(wide)
    {
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QString toString() const;
    bool operator==(QStringView text) const;

private:
    const char *m_data = nullptr;
    qsizetype m_size = 0;
    bool m_wide = false;
};

// The column of the text kinds: one line per record. A record past the end reads as an empty
// line; storing there first adds the empty lines before it.
//
// The lines share one byte buffer, each record keeping where its line starts and how long it
// is in eight bytes: a column of a million records is a few allocations, not a million. A line
// is held in Windows-1252, one byte a character, as the file holds it: a column read from a
// file is its bytes, read once and scanned once. A typed line with a character outside the code
// page is held in UTF-16 instead, so that it reads back as it was typed until it is saved (the
// file takes '?' for such a character). The lines' places are kept in blocks, so that inserting
// or deleting a record costs the same in a column of any length. A line that grows is written
// again at the end of the buffer; the buffer is compacted once more than half of it is left
// unused.
class TTextColumn
{
public:
    TTextColumn() = default;
    TTextColumn(const TTextColumn &other);
    TTextColumn &operator=(const TTextColumn &other);
    TTextColumn(TTextColumn &&) noexcept = default;
    TTextColumn &operator=(TTextColumn &&) noexcept = default;

    int Count() const { return static_cast<int>(m_lines.size()); }

    // The record's line; the empty text outside the column.
    QString Get(int record) const { return View(record).toString(); }
    // The record's line without a copy: valid until the column next changes; empty outside the
    // column.
    TTextView View(int record) const
    {
        if (record < 0 || record >= Count())
            return {};
        return ViewOf(m_lines[static_cast<std::size_t>(record)]);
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
    // The same, reading the size bytes of the form from the stream straight into the column.
    // False, with the column as it was, when the stream does not hold them.
    bool ReadStored(vexaldrin::ByteReader &stream, qsizetype size, const QString &from = QString(),
                    const QString &to = QString());

private:
    // A line's place in eight bytes: where its text starts in the buffer, its length in
    // characters and whether those are wide. A line too long for the length field keeps its
    // length in the eight bytes at its start, before its text.
    // No default member value: blocks of places are allocated without being filled, and
    // TLine{} is the empty line.
    struct TLine
    {
        std::uint64_t Bits;
    };
    static constexpr int StartBits = 40;
    static constexpr int LengthBits = 23;
    static constexpr std::uint64_t StartMask = (std::uint64_t(1) << StartBits) - 1;
    static constexpr std::uint64_t LengthField = (std::uint64_t(1) << LengthBits) - 1;
    static constexpr std::uint64_t WideBit = std::uint64_t(1) << 63;
    // Bytes before a long line's text, holding its length.
    static constexpr qsizetype LongPrefix = 8;

    static qsizetype StartOf(TLine line) { return qsizetype(line.Bits & StartMask); }
    static bool IsWide(TLine line) { return (line.Bits & WideBit) != 0; }
    static bool IsLong(TLine line) { return ((line.Bits >> StartBits) & LengthField) == LengthField; }
    static TLine MakeLine(qsizetype start, qsizetype length, bool wide);
    qsizetype LengthOf(TLine line) const
    {
        if (!IsLong(line))
            return qsizetype((line.Bits >> StartBits) & LengthField);
        std::int64_t length = 0;
        std::memcpy(&length, m_text.get() + StartOf(line), sizeof length);
        return qsizetype(length);
    }
    // The bytes the line takes in the buffer.
    qsizetype FootprintOf(TLine line) const;
    TTextView ViewOf(TLine line) const;

    // Writes the text as the line's own, in place when it fits.
    void Store(TLine &line, QStringView text);
    void Forget(TLine line) { m_unused += FootprintOf(line); }
    // Room for n more bytes at the end of the buffer; where they start.
    qsizetype Extend(qsizetype n);
    void CompactIfWasteful();
    // Finds the lines of a buffer holding the file form of a column, replacing `from` with `to`
    // in them when both are one character of the code page.
    void TakeStored(std::unique_ptr<char[]> buffer, qsizetype size, qsizetype capacity,
                    const QString &from, const QString &to);
    // Writes the stored form of the count lines from out on; where it ends.
    char *EncodeStored(const TLine *lines, std::size_t count, char *out, const QString &from,
                       const QString &to) const;
    // True when replacing `from` with `to` changes the lengths: the lines are then replaced in a
    // copy before they are stored.
    static bool ReplacesInCopy(const QString &from, const QString &to);
    // Replaces `from` with `to` in every line, in place when both are one character.
    void ReplaceInLines(const QString &from, const QString &to);

    std::unique_ptr<char[]> m_text;
    qsizetype m_size = 0;     // bytes of the buffer in use, lines or not
    qsizetype m_capacity = 0; // bytes allocated
    TBlockVector<TLine> m_lines;
    qsizetype m_unused = 0; // bytes of the buffer no line uses
};

// The four texts that also count as the special answers of a text column, next to the signs
// themselves ("-", "+", "&" and the empty line).
struct TSpecialTexts
{
    QString Ns = QStringLiteral("+");
    QString Nc = QStringLiteral("&");
    QString Filtered = QStringLiteral("-");
    QString Blank;

    bool IsFiltered(const TTextView &line) const;
    bool IsNs(const TTextView &line) const;
    bool IsNc(const TTextView &line) const;
    bool IsBlank(const TTextView &line) const;
};
