// TTextColumn: lines held as bytes or UTF-16, reading a file's column in one scan, inserting and
// deleting records, compacting the buffer.

#include "model/kinds/TextColumn.h"

#include "model/kinds/ColumnStorage.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sign texts of the built-in special answers, compared with held lines in TSpecialTexts.
const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");
// Every stored line is followed by these two bytes; sizeof LineEnd (2) counts them in sizes.
constexpr char LineEnd[] = {'\r', '\n'};
// Below this many unused characters the buffer is never compacted.
constexpr qsizetype CompactionFloor = 1 << 16;

// Where the next CR LF starts, from a position on; the size when none follows. A CR or LF on
// its own belongs to the line.
qsizetype LineEndAt(const char *data, qsizetype from, qsizetype size)
{
    // The search covers size-1-at bytes, so a CR in the last byte never counts; e.g. "ab\rc\r\nd"
    // skips the CR at 2 (followed by c) and returns 4.
    for (qsizetype at = from; at + 1 < size; ++at) {
        // Only a CR with room for its LF after it.
        const void *cr = std::memchr(data + at, '\r', static_cast<std::size_t>(size - 1 - at));
        if (cr == nullptr)
            break;
        at = static_cast<const char *>(cr) - data;
        if (data[at + 1] == '\n')
            return at;
    }
    return size;
}

} // namespace

// ---- a line as held -------------------------------------------------------------------------

QString TTextView::toString() const
{
    // Lines held in bytes decode from Windows-1252; wide lines are UTF-16 code units copied as
    // they are.
    if (!m_wide)
        return vexaldrin::FromCp1252(m_data, m_size);
    QString text(m_size, Qt::Uninitialized);
    // memcpy because a wide line can start at any byte offset, with no char16_t alignment.
    std::memcpy(text.data(), m_data, static_cast<std::size_t>(m_size) * sizeof(char16_t));
    return text;
}

bool TTextView::operator==(QStringView text) const
{
    // Both sides count characters, since a byte-held line has one byte per character.
    if (text.size() != m_size)
        return false;
    if (m_wide)
        return std::memcmp(m_data, text.utf16(), static_cast<std::size_t>(m_size) * sizeof(char16_t)) == 0;
    // A byte-held line is compared one decoded byte at a time, without building a QString.
    for (qsizetype i = 0; i < m_size; ++i)
        if (vexaldrin::CharFromCp1252(static_cast<unsigned char>(m_data[i])) != text[i])
            return false;
    return true;
}

// ---- the column -----------------------------------------------------------------------------

TTextColumn::TTextColumn(const TTextColumn &other)
    : m_text(std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(other.m_size))),
      m_size(other.m_size), m_capacity(other.m_size), m_lines(other.m_lines), m_unused(other.m_unused)
{
    // The copy keeps the unused bytes too, so every line's start stays valid in the new buffer;
    // only the spare capacity is dropped.
    if (m_size > 0)
        std::memcpy(m_text.get(), other.m_text.get(), static_cast<std::size_t>(m_size));
}

TTextColumn &TTextColumn::operator=(const TTextColumn &other)
{
    // A full copy of other is built first and then replaces this column.
    if (this != &other)
        *this = TTextColumn(other);
    return *this;
}

TTextColumn::TLine TTextColumn::MakeLine(qsizetype start, qsizetype length, bool wide)
{
    // A start beyond the start bits cannot be held, so growth past that point throws length_error.
    if (std::uint64_t(start) > StartMask)
        throw std::length_error("text column too large");
    // The length field saturates: a line of LengthField characters or more is marked long, and its
    // true length sits in a prefix before its text.
    const std::uint64_t field = std::min(std::uint64_t(length), LengthField);
    return TLine{std::uint64_t(start) | (field << StartBits) | (wide ? WideBit : 0)};
}

qsizetype TTextColumn::FootprintOf(TLine line) const
{
    // Bytes the line takes in the buffer: 10 characters take 10 in bytes, 20 when wide, plus
    // LongPrefix for a long line.
    return (IsLong(line) ? LongPrefix : 0) + LengthOf(line) * (IsWide(line) ? 2 : 1);
}

TTextView TTextColumn::ViewOf(TLine line) const
{
    const qsizetype length = LengthOf(line);
    // An empty line has no bytes, so its start is never read.
    if (length == 0)
        return {};
    return TTextView(m_text.get() + StartOf(line) + (IsLong(line) ? LongPrefix : 0), length,
                     IsWide(line));
}

QStringList TTextColumn::Lines() const
{
    QStringList lines;
    lines.reserve(Count());
    for (int record = 0; record < Count(); ++record)
        lines.append(Get(record));
    return lines;
}

qsizetype TTextColumn::Extend(qsizetype n)
{
    const qsizetype at = m_size;
    // Growth by at least half plus 256 keeps repeated appends from copying the buffer each time;
    // e.g. capacity 1000, size 990, n 50 gives max(1040, 1756) = 1756.
    if (n > m_capacity - m_size) {
        const qsizetype capacity = std::max(m_size + n, m_capacity + m_capacity / 2 + 256);
        auto grown = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity));
        if (m_size > 0)
            std::memcpy(grown.get(), m_text.get(), static_cast<std::size_t>(m_size));
        m_text = std::move(grown);
        m_capacity = capacity;
    }
    m_size += n;
    // Returns the old end, where the n new bytes begin; pointers into the old buffer are stale
    // after a growth.
    return at;
}

void TTextColumn::Store(TLine &line, QStringView text)
{
    // A single character outside the code page makes the whole line wide.
    const bool wide = !vexaldrin::FitsCp1252(text);
    const bool isLong = std::uint64_t(text.size()) >= LengthField;
    const qsizetype footprint = (isLong ? LongPrefix : 0) + text.size() * (wide ? 2 : 1);
    const qsizetype old = FootprintOf(line);
    qsizetype start = StartOf(line);
    // A text that fits the old footprint is rewritten in place with the leftover counted as unused
    // (10 old bytes, 6 new: 4 unused); otherwise all old bytes become unused and the text goes to
    // the end.
    if (footprint <= old) {
        m_unused += old - footprint;
    } else {
        m_unused += old;
        start = Extend(footprint);
    }
    // Taken after Extend, which may have reallocated the buffer.
    char *out = m_text.get() + start;
    if (isLong) {
        const std::int64_t length = text.size();
        // The length prefix is written by memcpy because its place has no alignment.
        std::memcpy(out, &length, sizeof length);
        out += LongPrefix;
    }
    if (wide)
        std::memcpy(out, text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    else if (!text.isEmpty())
        vexaldrin::EncodeCp1252(text, out);
    // The line is updated before compaction, because CompactIfWasteful moves bytes by the starts
    // it reads from m_lines; that is why line must refer to the slot in m_lines.
    line = MakeLine(start, text.size(), wide);
    CompactIfWasteful();
}

void TTextColumn::CompactIfWasteful()
{
    // Compacts only with at least 64 KiB unused that is also at least half the size: size 200000
    // with 100000 unused compacts, with 99999 it does not.
    if (m_unused < CompactionFloor || m_unused * 2 < m_size)
        return;
    const qsizetype used = m_size - m_unused;
    const auto capacity = static_cast<qsizetype>(WithGrowthHeadroom(static_cast<std::size_t>(used)));
    auto packed = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity));
    qsizetype size = 0;
    // Lines are packed in record order; only each start is rewritten, and the length and wide bits
    // are kept.
    m_lines.ForEachMutableRun(0, m_lines.size(), [&](TLine *lines, std::size_t n) {
        for (TLine &line : std::span(lines, n)) {
            const qsizetype footprint = FootprintOf(line);
            // Empty lines copy nothing but still take the current size as their start.
            if (footprint > 0)
                std::memcpy(packed.get() + size, m_text.get() + StartOf(line),
                            static_cast<std::size_t>(footprint));
            line.Bits = (line.Bits & ~StartMask) | std::uint64_t(size);
            size += footprint;
        }
    });
    m_text = std::move(packed);
    m_size = size;
    m_capacity = capacity;
    m_unused = 0;
}

void TTextColumn::Set(int record, QStringView text)
{
    // Negative records are ignored; a record past the end first grows the column with empty lines.
    if (record < 0)
        return;
    EnsureCount(record + 1);
    Store(m_lines[static_cast<std::size_t>(record)], text);
}

bool TTextColumn::EnsureCount(int n)
{
    // Reports whether it grew; the new lines are empty and take no bytes.
    if (Count() >= n)
        return false;
    m_lines.resize(static_cast<std::size_t>(n), TLine{});
    return true;
}

int TTextColumn::Append(QStringView text)
{
    // Stored in its place, so that a compaction on the way moves it with the others.
    m_lines.push_back(TLine{});
    Store(m_lines[m_lines.size() - 1], text);
    return Count();
}

void TTextColumn::Insert(int index, QStringView text)
{
    if (index < 0)
        return;
    // An index past the end is first reached with empty lines: Count 3 and Insert(5) leaves 3 and
    // 4 empty and puts the text at 5.
    EnsureCount(index);
    m_lines.insert(static_cast<std::size_t>(index), TLine{});
    Store(m_lines[static_cast<std::size_t>(index)], text);
}

void TTextColumn::Delete(int index)
{
    Delete(index, index);
}

void TTextColumn::Delete(int a, int b)
{
    // b is clipped to the last record; a negative a, or a past the end (b < a), removes nothing.
    b = std::min(b, Count() - 1);
    if (a < 0 || b < a)
        return;
    const auto first = static_cast<std::size_t>(a);
    const auto last = static_cast<std::size_t>(b) + 1;
    // Each line leaving the column goes through Forget before its slot is erased.
    m_lines.ForEachRun(first, last, [this](const TLine *lines, std::size_t n) {
        for (const TLine &line : std::span(lines, n))
            Forget(line);
    });
    m_lines.erase(first, last);
    CompactIfWasteful();
}

void TTextColumn::Exchange(int a, int b)
{
    if (a < 0 || b < 0)
        return;
    // Grows the column to reach the larger index; only the line descriptors swap, and the text
    // bytes stay where they are.
    EnsureCount(std::max(a, b) + 1);
    std::swap(m_lines[static_cast<std::size_t>(a)], m_lines[static_cast<std::size_t>(b)]);
}

void TTextColumn::Truncate(int n)
{
    // Keeps the first n records; n at or past Count changes nothing.
    if (n >= 0 && n < Count())
        Delete(n, Count() - 1);
}

void TTextColumn::Clear()
{
    m_text.reset();
    m_size = 0;
    m_capacity = 0;
    m_lines.clear();
    m_unused = 0;
}

void TTextColumn::Assign(const QStringList &lines)
{
    Clear();
    for (const QString &line : lines)
        Append(line);
}

void TTextColumn::ReplaceInLines(const QString &from, const QString &to)
{
    // An empty or identical search text changes nothing.
    if (from.isEmpty() || from == to)
        return;
    // One code-page character for another keeps every line's length and footprint, so lines are
    // patched in place with no re-store and no compaction.
    if (from.size() == 1 && to.size() == 1 && vexaldrin::FitsCp1252(from) &&
        vexaldrin::FitsCp1252(to)) {
        const char16_t a = from.front().unicode();
        const char16_t b = to.front().unicode();
        const char byteA = static_cast<char>(vexaldrin::Cp1252Byte(from.front()));
        const char byteB = static_cast<char>(vexaldrin::Cp1252Byte(to.front()));
        m_lines.ForEachRun(0, m_lines.size(), [&](const TLine *lines, std::size_t n) {
            for (const TLine &line : std::span(lines, n)) {
                const TTextView view = ViewOf(line);
                // For a long line the characters start after the length prefix.
                char *text = m_text.get() + StartOf(line) + (IsLong(line) ? LongPrefix : 0);
                if (!IsWide(line)) {
                    std::replace(text, text + view.size(), byteA, byteB);
                    continue;
                }
                for (qsizetype i = 0; i < view.size(); ++i) {
                    char16_t unit;
                    // Code units are read and written by memcpy because a wide line may sit at an
                    // odd offset.
                    std::memcpy(&unit, text + 2 * i, sizeof unit);
                    if (unit == a)
                        std::memcpy(text + 2 * i, &b, sizeof b);
                }
            }
        });
        return;
    }
    // Any other replacement re-stores each changed line through Set, which may move it to the end
    // and compact the buffer.
    for (int record = 0; record < Count(); ++record) {
        const QString line = Get(record);
        if (line.contains(from))
            Set(record, QString(line).replace(from, to));
    }
}

qsizetype TTextColumn::StoredSize() const
{
    // One byte per character in Windows-1252.
    qsizetype total = 0;
    // Each character counts as one byte plus 2 for CR LF: "ab", "" and "xyz" give 4 + 2 + 5 = 11.
    m_lines.ForEachRun(0, m_lines.size(), [&total, this](const TLine *lines, std::size_t n) {
        for (const TLine &line : std::span(lines, n))
            total += LengthOf(line) + qsizetype(sizeof LineEnd);
    });
    return total;
}

char *TTextColumn::EncodeStored(const TLine *lines, std::size_t count, char *out,
                                const QString &from, const QString &to) const
{
    const char *text = m_text.get();
    // No replacement: lines are only encoded and ended.
    if (from.isEmpty() || from == to) {
        // Most lines are held in bytes and short: copied as they are, without a call per line.
        for (const TLine &line : std::span(lines, count)) {
            if (!IsWide(line) && !IsLong(line)) {
                // A short byte-held line has no prefix, so its length comes straight from the bits
                // and its text starts at its start.
                const auto length = std::size_t((line.Bits >> StartBits) & LengthField);
                if (length > 0)
                    std::memcpy(out, text + StartOf(line), length);
                out += length;
            } else {
                const TTextView view = ViewOf(line);
                if (IsWide(line))
                    vexaldrin::EncodeCp1252(view.toString(), out);
                else if (view.size() > 0)
                    std::memcpy(out, text + StartOf(line) + LongPrefix,
                                static_cast<std::size_t>(view.size()));
                out += view.size();
            }
            *out++ = LineEnd[0];
            *out++ = LineEnd[1];
        }
        return out;
    }
    // Reached only with one character on each side, since longer replacements go through a
    // replaced copy first.
    const char replacement = static_cast<char>(vexaldrin::Cp1252Byte(to.front()));
    // Only a character of the code page can be in a line held in bytes.
    const bool replacingBytes = vexaldrin::FitsCp1252(QStringView(from).first(1));
    const char byte = replacingBytes ? static_cast<char>(vexaldrin::Cp1252Byte(from.front())) : 0;
    for (const TLine &line : std::span(lines, count)) {
        const TTextView view = ViewOf(line);
        const char *held = text + StartOf(line) + (IsLong(line) ? LongPrefix : 0);
        if (!IsWide(line)) {
            if (replacingBytes)
                std::replace_copy(held, held + view.size(), out, byte, replacement);
            else if (view.size() > 0)
                std::memcpy(out, held, static_cast<std::size_t>(view.size()));
        } else {
            const QString wide = view.toString();
            vexaldrin::EncodeCp1252(wide, out);
            // The encoded bytes line up one per character, so each position holding from in the
            // wide text is overwritten with the replacement byte.
            for (qsizetype i = 0; i < wide.size(); ++i)
                if (wide[i] == from.front())
                    out[i] = replacement;
        }
        // out moves past the line's characters, then the CR LF is added.
        out = std::copy(std::begin(LineEnd), std::end(LineEnd), out + view.size());
    }
    return out;
}

bool TTextColumn::ReplacesInCopy(const QString &from, const QString &to)
{
    // True for any change that is not one character for one; those need the whole-line replacement
    // on a copy.
    return !from.isEmpty() && from != to && (from.size() != 1 || to.size() != 1);
}

QByteArray TTextColumn::ToStored(const QString &from, const QString &to) const
{
    if (ReplacesInCopy(from, to)) {
        // The copy carries the replacements and is then written with none.
        TTextColumn replaced = *this;
        replaced.ReplaceInLines(from, to);
        return replaced.ToStored();
    }
    // Sized once and filled in place: a column may hold millions of lines.
    QByteArray bytes(StoredSize(), Qt::Uninitialized);
    char *out = bytes.data();
    // out is carried across runs, filling the buffer sized by StoredSize exactly.
    m_lines.ForEachRun(0, m_lines.size(), [&](const TLine *lines, std::size_t n) {
        out = EncodeStored(lines, n, out, from, to);
    });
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
    // The size is written as int32, so a larger column throws rather than writing a wrong size.
    if (size > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("text column too large");
    stream.writeInt32(static_cast<std::int32_t>(size));
    // Batches of about this many bytes; a longer line makes a batch of its own.
    constexpr qsizetype BatchBytes = 1 << 16;
    m_lines.ForEachRun(0, m_lines.size(), [&](const TLine *lines, std::size_t n) {
        std::size_t first = 0;
        while (first < n) {
            qsizetype bytes = 0;
            std::size_t last = first;
            // A batch takes at least one line and closes once it reaches BatchBytes: lines of
            // 30002 bytes each make a batch of three, 90006 bytes.
            while (last < n && (last == first || bytes < BatchBytes)) {
                bytes += LengthOf(lines[last]) + qsizetype(sizeof LineEnd);
                ++last;
            }
            // The stream gives space for exactly the counted bytes, and EncodeStored fills it in
            // place.
            EncodeStored(lines + first, last - first, stream.extend(bytes), from, to);
            first = last;
        }
    });
}

void TTextColumn::FromStored(const QByteArray &bytes, const QString &from, const QString &to)
{
    const qsizetype size = bytes.size();
    // Headroom lets later stores append without reallocating at once.
    const auto capacity = static_cast<qsizetype>(WithGrowthHeadroom(static_cast<std::size_t>(size)));
    auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity));
    if (size > 0)
        std::memcpy(buffer.get(), bytes.constData(), static_cast<std::size_t>(size));
    TakeStored(std::move(buffer), size, capacity, from, to);
}

bool TTextColumn::ReadStored(vexaldrin::ByteReader &stream, qsizetype size, const QString &from,
                             const QString &to)
{
    // The size is checked against what the stream holds before any buffer is allocated; a bad size
    // marks the stream failed.
    if (size < 0 || !stream.CanHold(size, 1)) {
        stream.fail();
        return false;
    }
    // Read into memory never zero-filled: the file's bytes are the lines as they are held.
    const auto capacity = static_cast<qsizetype>(WithGrowthHeadroom(static_cast<std::size_t>(size)));
    auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity));
    // A failed read returns before TakeStored, leaving the column as it was.
    if (size > 0 && !stream.readBytes(size, buffer.get()))
        return false;
    TakeStored(std::move(buffer), size, capacity, from, to);
    return true;
}

void TTextColumn::TakeStored(std::unique_ptr<char[]> buffer, qsizetype size, qsizetype capacity,
                             const QString &from, const QString &to)
{
    Clear();
    m_text = std::move(buffer);
    m_size = size;
    m_capacity = capacity;
    // One pass: each line is found, and its separators replaced while it is at hand.
    const bool bytewise = from.size() == 1 && to.size() == 1 && from != to &&
                          vexaldrin::FitsCp1252(from) && vexaldrin::FitsCp1252(to);
    const char byteFrom = bytewise ? static_cast<char>(vexaldrin::Cp1252Byte(from.front())) : 0;
    const char byteTo = bytewise ? static_cast<char>(vexaldrin::Cp1252Byte(to.front())) : 0;
    char *data = m_text.get();
    qsizetype used = 0;
    std::vector<std::pair<std::size_t, qsizetype>> longLines; // index and length
    qsizetype start = 0;
    // The last line may lack CR LF and then ends at size; a buffer ending in CR LF makes no extra
    // empty line, e.g. "a\r\nb" gives "a" at 0 and "b" at 3, with 2 unused bytes.
    while (start < size) {
        const qsizetype end = LineEndAt(data, start, size);
        if (bytewise)
            std::replace(data + start, data + end, byteFrom, byteTo);
        // Long lines are only noted here and moved after the scan, since moving them needs Extend,
        // which may reallocate the buffer being scanned.
        if (std::uint64_t(end - start) >= LengthField)
            longLines.emplace_back(m_lines.size(), end - start);
        m_lines.push_back(MakeLine(start, end - start, false));
        used += end - start;
        start = end + qsizetype(sizeof LineEnd);
    }
    // The line ends stay in the buffer as unused bytes.
    m_unused = size - used;
    for (const auto &[index, length] : longLines) {
        // Too long for its length field: copied to the end with its length before it.
        TLine &line = m_lines[index];
        const qsizetype at = StartOf(line);
        // The text is copied out before Extend may reallocate the buffer it lies in.
        const std::string text(m_text.get() + at, static_cast<std::size_t>(length));
        const qsizetype moved = Extend(LongPrefix + length);
        const std::int64_t stored = length;
        std::memcpy(m_text.get() + moved, &stored, sizeof stored);
        std::memcpy(m_text.get() + moved + LongPrefix, text.data(), text.size());
        // The line's old place now counts as unused.
        m_unused += length;
        line = MakeLine(moved, length, false);
    }
    // Replacements that are not byte for byte run over the placed lines once the scan is done.
    if (!bytewise)
        ReplaceInLines(from, to);
}

bool TSpecialTexts::IsFiltered(const TTextView &line) const
{
    // A line counts as special when it equals the built-in sign or the variable's own text for
    // that answer.
    return line == SignFiltered || line == Filtered;
}

bool TSpecialTexts::IsNs(const TTextView &line) const
{
    return line == SignNs || line == Ns;
}

bool TSpecialTexts::IsNc(const TTextView &line) const
{
    return line == SignNc || line == Nc;
}

bool TSpecialTexts::IsBlank(const TTextView &line) const
{
    // The empty line is always blank, whatever the own blank text is.
    return line.isEmpty() || line == Blank;
}
