/*
 * Keeps a text column as one shared UTF-16 buffer plus a block vector of (start, length) places,
 * one per record. Store writes a line in place when it fits and at the buffer's end otherwise.
 * Every freed character is added to m_Unused, and CompactIfWasteful repacks the live lines once
 * that count is large. The stored form is Windows-1252 with CR LF after each line: ToStored builds
 * it whole, WriteStored streams it in batches, and FromStored decodes it straight into the buffer.
 * Single-character replacements are made while encoding, and longer ones in a copy of the column
 * first.
 */
#include "model/TextColumn.h"

#include "model/ColumnStorage.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");
// There is no terminating zero, so sizeof LineEnd is 2: the bytes each line adds to the stored
// form.
constexpr char LineEnd[] = {'\r', '\n'};
// Below this many unused characters the buffer is never compacted.
constexpr qsizetype CompactionFloor = 1 << 16;

// Where the next CR LF starts, from a position on; the size when none follows. A CR or LF on
// its own belongs to the line.
qsizetype LineEndAt(const char *data, qsizetype from, qsizetype size)
{
    for (qsizetype at = from; at + 1 < size; ++at) {
        // Only a CR with room for its LF after it.
        const void *cr = std::memchr(data + at, '\r', static_cast<std::size_t>(size - 1 - at));
        if (cr == nullptr)
            break;
        at = static_cast<const char *>(cr) - data;
        // After a lone CR, the loop's ++at resumes just past it; a CR in the last byte is never
        // searched, so it stays in the last line.
        if (data[at + 1] == '\n')
            return at;
    }
    return size;
}

} // namespace

QStringList TTextColumn::Lines() const
{
    QStringList lines;
    lines.reserve(Count());
    for (int record = 0; record < Count(); ++record)
        lines.append(Get(record));
    return lines;
}

void TTextColumn::Store(TLine &line, QStringView text)
{
    // Shrinking in place: a 10-character line given 4 characters keeps its start and adds 6 to
    // m_Unused.
    if (text.size() <= line.Length) {
        // The text may be a view of this very buffer, overlapping the line.
        std::char_traits<char16_t>::move(m_Text.data() + line.Start, text.utf16(),
                                         static_cast<std::size_t>(text.size()));
        m_Unused += line.Length - text.size();
        line.Length = text.size();
        return;
    }
    Forget(line);
    line.Start = static_cast<qsizetype>(m_Text.size());
    line.Length = text.size();
    const char16_t *source = text.utf16();
    const std::less<const char16_t *> before;
    // std::less gives a total order even for pointers into different arrays, where a plain < would
    // not. The copy is needed because insert may reallocate and leave `source` dangling.
    if (!before(source, m_Text.data()) && before(source, m_Text.data() + m_Text.size())) {
        // A view of this buffer, which is about to grow: copy it out first.
        const std::u16string copy(source, static_cast<std::size_t>(text.size()));
        m_Text.insert(m_Text.end(), copy.begin(), copy.end());
    } else {
        m_Text.insert(m_Text.end(), source, source + text.size());
    }
    CompactIfWasteful();
}

void TTextColumn::CompactIfWasteful()
{
    // Compaction needs at least 65536 unused characters and at least half the buffer: in a buffer
    // of 200000 characters, 100000 unused compacts and 60000 does not.
    if (m_Unused < CompactionFloor || m_Unused * 2 < static_cast<qsizetype>(m_Text.size()))
        return;
    std::vector<char16_t> packed;
    packed.reserve(WithGrowthHeadroom(m_Text.size() - static_cast<std::size_t>(m_Unused)));
    // Lines are packed in record order, each getting its new start, and the characters no line
    // uses are dropped.
    m_Lines.ForEachMutableRun(0, m_Lines.size(), [&](TLine *lines, std::size_t n) {
        for (TLine &line : std::span(lines, n)) {
            const auto from = m_Text.begin() + line.Start;
            line.Start = static_cast<qsizetype>(packed.size());
            packed.insert(packed.end(), from, from + line.Length);
        }
    });
    m_Text = std::move(packed);
    m_Unused = 0;
}

void TTextColumn::Set(int record, QStringView text)
{
    if (record < 0)
        return;
    EnsureCount(record + 1);
    Store(m_Lines[static_cast<std::size_t>(record)], text);
}

bool TTextColumn::EnsureCount(int n)
{
    if (Count() >= n)
        return false;
    m_Lines.resize(static_cast<std::size_t>(n), TLine{});
    return true;
}

int TTextColumn::Append(QStringView text)
{
    // Stored in its place, so that a compaction on the way moves it with the others.
    m_Lines.push_back(TLine{});
    Store(m_Lines[m_Lines.size() - 1], text);
    return Count();
}

void TTextColumn::Insert(int index, QStringView text)
{
    if (index < 0)
        return;
    // Padding goes only up to index, so an index equal to Count() appends: with 3 lines, Insert(5,
    // t) leaves 6 lines, with t the last.
    EnsureCount(index);
    m_Lines.insert(static_cast<std::size_t>(index), TLine{});
    Store(m_Lines[static_cast<std::size_t>(index)], text);
}

void TTextColumn::Delete(int index)
{
    Delete(index, index);
}

void TTextColumn::Delete(int a, int b)
{
    b = std::min(b, Count() - 1);
    if (a < 0 || b < a)
        return;
    const auto first = static_cast<std::size_t>(a);
    const auto last = static_cast<std::size_t>(b) + 1;
    // Every removed line's characters become unused before the places go, so the compaction check
    // sees them.
    m_Lines.ForEachRun(first, last, [this](const TLine *lines, std::size_t n) {
        for (const TLine &line : std::span(lines, n))
            Forget(line);
    });
    m_Lines.erase(first, last);
    CompactIfWasteful();
}

void TTextColumn::Exchange(int a, int b)
{
    if (a < 0 || b < 0)
        return;
    EnsureCount(std::max(a, b) + 1);
    std::swap(m_Lines[static_cast<std::size_t>(a)], m_Lines[static_cast<std::size_t>(b)]);
}

void TTextColumn::Truncate(int n)
{
    if (n >= 0 && n < Count())
        Delete(n, Count() - 1);
}

void TTextColumn::Clear()
{
    m_Text.clear();
    m_Lines.clear();
    m_Unused = 0;
}

void TTextColumn::Assign(const QStringList &lines)
{
    Clear();
    for (const QString &line : lines)
        Append(line);
}

void TTextColumn::ReplaceInLines(const QString &from, const QString &to)
{
    if (from.isEmpty() || from == to)
        return;
    // The lengths stay the same here, so the characters are changed in the buffer, inside each
    // line's range only.
    if (from.size() == 1 && to.size() == 1) {
        const char16_t a = from.front().unicode();
        const char16_t b = to.front().unicode();
        m_Lines.ForEachRun(0, m_Lines.size(), [&](const TLine *lines, std::size_t n) {
            for (const TLine &line : std::span(lines, n)) {
                const auto begin = m_Text.begin() + line.Start;
                std::replace(begin, begin + line.Length, a, b);
            }
        });
        return;
    }
    // Otherwise each line that holds `from` is written again through Set, in place when the result
    // is no longer.
    for (int record = 0; record < Count(); ++record)
        if (View(record).contains(from))
            Set(record, Get(record).replace(from, to));
}

qsizetype TTextColumn::StoredSize() const
{
    // One byte per character in Windows-1252.
    qsizetype total = 0;
    m_Lines.ForEachRun(0, m_Lines.size(), [&total](const TLine *lines, std::size_t n) {
        for (const TLine &line : std::span(lines, n))
            total += line.Length + qsizetype(sizeof LineEnd);
    });
    return total;
}

void TTextColumn::EncodeStored(int first, int last, char *out, const QString &from,
                               const QString &to) const
{
    const bool replacing = !from.isEmpty() && from != to;
    for (int record = first; record < last; ++record) {
        const QStringView line = View(record);
        // EncodeCp1252 fills line.size() bytes, one per character, so the line end goes right
        // after them.
        vexaldrin::EncodeCp1252(line, out);
        if (replacing) {
            // Reached only when `from` and `to` are both one character, since the callers send the
            // other cases through a copy. The replacement is patched over the encoded bytes by
            // comparing the original characters.
            const char replacement = static_cast<char>(vexaldrin::Cp1252Byte(to.front()));
            for (qsizetype i = 0; i < line.size(); ++i)
                if (line[i] == from.front())
                    out[i] = replacement;
        }
        out = std::copy(std::begin(LineEnd), std::end(LineEnd), out + line.size());
    }
}

bool TTextColumn::ReplacesInCopy(const QString &from, const QString &to)
{
    // "ab" to "x" needs a copy; "a" to "b" does not, and neither does an empty `from` or a `from`
    // equal to `to`.
    return !from.isEmpty() && from != to && (from.size() != 1 || to.size() != 1);
}

QByteArray TTextColumn::ToStored(const QString &from, const QString &to) const
{
    if (ReplacesInCopy(from, to)) {
        TTextColumn replaced = *this;
        replaced.ReplaceInLines(from, to);
        return replaced.ToStored();
    }
    // Sized once and filled in place: a column may hold millions of lines.
    QByteArray bytes(StoredSize(), Qt::Uninitialized);
    EncodeStored(0, Count(), bytes.data(), from, to);
    return bytes;
}

void TTextColumn::WriteStored(vexaldrin::ByteWriter &stream, const QString &from,
                              const QString &to) const
{
    if (ReplacesInCopy(from, to)) {
        TTextColumn replaced = *this;
        replaced.ReplaceInLines(from, to);
        replaced.WriteStored(stream);
        return;
    }
    const qsizetype size = StoredSize();
    // Checked before anything is written, so a column that is too large leaves the stream
    // untouched by this call.
    if (size > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("text column too large");
    stream.writeInt32(static_cast<std::int32_t>(size));
    // Batches of about this many bytes; a longer line makes a batch of its own.
    constexpr qsizetype BatchBytes = 1 << 16;
    int first = 0;
    while (first < Count()) {
        qsizetype bytes = 0;
        int last = first;
        // A batch always takes its first line and stops once it reaches 64 KiB: lines of 40000
        // characters go two to a batch of 80004 bytes.
        while (last < Count() && (last == first || bytes < BatchBytes)) {
            bytes += m_Lines[static_cast<std::size_t>(last)].Length + qsizetype(sizeof LineEnd);
            ++last;
        }
        EncodeStored(first, last, stream.extend(bytes), from, to);
        first = last;
    }
}

void TTextColumn::FromStored(const QByteArray &bytes, const QString &from, const QString &to)
{
    Clear();
    m_Text.reserve(WithGrowthHeadroom(static_cast<std::size_t>(bytes.size())));
    m_Text.resize(static_cast<std::size_t>(bytes.size()));
    // Decoded one character per byte, CR LF included, so a line's start in the buffer equals its
    // byte offset in the bytes.
    vexaldrin::DecodeCp1252(bytes.constData(), bytes.size(), m_Text.data());
    // The line ends stay in the buffer as unused characters.
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    // A final CR LF sets start to size and ends the loop. So "a\r\n\r\nb" gives "a", "" and "b",
    // while "a\r\n" gives just "a"; empty bytes give no line.
    while (start < size) {
        const qsizetype end = LineEndAt(data, start, size);
        m_Lines.push_back({start, end - start});
        start = end + qsizetype(sizeof LineEnd);
    }
    m_Unused = size;
    m_Lines.ForEachRun(0, m_Lines.size(), [this](const TLine *lines, std::size_t n) {
        for (const TLine &line : std::span(lines, n))
            m_Unused -= line.Length;
    });
    ReplaceInLines(from, to);
}

bool TSpecialTexts::IsFiltered(QStringView line) const
{
    // Both the sign and the configured text count; with the default text, both are "-".
    return line == SignFiltered || line == Filtered;
}

bool TSpecialTexts::IsNs(QStringView line) const
{
    return line == SignNs || line == Ns;
}

bool TSpecialTexts::IsNc(QStringView line) const
{
    return line == SignNc || line == Nc;
}

bool TSpecialTexts::IsBlank(QStringView line) const
{
    return line.isEmpty() || line == Blank;
}
