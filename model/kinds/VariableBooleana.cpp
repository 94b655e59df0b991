// TVariableBooleana, the logical variable: values, counting and finding true records, and reading
// logical texts.

#include "model/kinds/VariableBooleana.h"

#include "model/kinds/ExpressionNumbers.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"

#include <algorithm>
#include <cstring>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

TVariableBooleana::TVariableBooleana(const QString &name) : TVariableFisica(name, VarKind::Booleana)
{
}

// The single write path for one record. SetValue and SetValueFromText pass through it, and it sets
// Modified on each accepted write.
void TVariableBooleana::StoreByte(int record, std::uint8_t value)
{
    // A negative record is ignored and Modified stays as it was.
    if (record < 0)
        return;
    // Records skipped on the way hold no answer, not False.
    if (static_cast<std::size_t>(record) >= m_column.size())
        m_column.resize(static_cast<std::size_t>(record) + 1, BoolEmptyByte);
    m_column[static_cast<std::size_t>(record)] = value;
    Modified = true;
}

void TVariableBooleana::SetValue(int record, bool value)
{
    StoreByte(record, value ? BoolTrueByte : BoolFalseByte);
}

// Makes the column exactly n records long, each holding value. With 5 records and n = 8, the 5
// kept bytes are overwritten and 3 new ones arrive already holding value. With n = 3, the column
// is cut to 3 and all 3 are overwritten.
void TVariableBooleana::Fill(int n, bool value)
{
    // In the column's own memory: a filter over a large study fills it each time.
    const std::uint8_t byte = value ? BoolTrueByte : BoolFalseByte;
    // A negative n counts as 0. Only bytes that existed before the resize need overwriting.
    const std::size_t kept = std::min(m_column.size(), static_cast<std::size_t>(std::max(n, 0)));
    m_column.resize(static_cast<std::size_t>(std::max(n, 0)), byte);
    m_column.ForEachMutableRun(0, kept, [byte](std::uint8_t *bytes, std::size_t count) {
        std::memset(bytes, byte, count);
    });
    Modified = true;
}

// Writes into records the indexes of true records from from up to end, stopping at max of them,
// and returns how many it found. from is advanced so the next call can go on.
int TVariableBooleana::FindTrue(int &from, int end, std::int32_t *records, int max) const
{
    // end is clipped to the column, so records past it are never read.
    const int last = std::min(end, RecordCount());
    int found = 0;
    int record = std::max(from, 0);
    // No pass looks at more records than there is room left for.
    while (record < last && found < max) {
        // Each pass covers at most max - found records. That way the unconditional writes at
        // records[found] below stay under max.
        const int stop = std::min(last, record + (max - found));
        m_column.ForEachRun(static_cast<std::size_t>(record), static_cast<std::size_t>(stop),
                            [&](const std::uint8_t *bytes, std::size_t n) {
                                // A run of true values only (a study without a filter) is
                                // listed at once; other runs eight values at a time where
                                // all eight are true.
                                constexpr std::uint64_t EightTrue = 0x0101010101010101ull;
                                static_assert(BoolTrueByte == 1);
                                std::size_t k = 0;
                                // Checks whole groups of eight bytes against all-true. If the loop
                                // ran to the last full group and the remaining bytes are true as
                                // well, the run is all true. For example, 20 true bytes stop at k
                                // = 16, the tail 16..19 is true, and all 20 are listed.
                                while (k + 8 <= n) {
                                    std::uint64_t eight = 0;
                                    std::memcpy(&eight, bytes + k, 8);
                                    if (eight != EightTrue)
                                        break;
                                    k += 8;
                                }
                                if (k + 8 > n && std::all_of(bytes + k, bytes + n, [](std::uint8_t b) {
                                        return b == BoolTrueByte;
                                    })) {
                                    for (std::size_t j = 0; j < n; ++j)
                                        records[found + static_cast<int>(j)] =
                                            record + static_cast<int>(j);
                                    found += static_cast<int>(n);
                                    record += static_cast<int>(n);
                                    return;
                                }
                                // Not all true: restart from the run's start and look group by
                                // group.
                                k = 0;
                                for (; k + 8 <= n; k += 8) {
                                    std::uint64_t eight = 0;
                                    std::memcpy(&eight, bytes + k, 8);
                                    const int first = record + static_cast<int>(k);
                                    if (eight == EightTrue) {
                                        for (int j = 0; j < 8; ++j)
                                            records[found + j] = first + j;
                                        found += 8;
                                        continue;
                                    }
                                    // Branchless: the index is always written at records[found],
                                    // but found only moves on for a true byte. A false record's
                                    // index is overwritten by the next one.
                                    for (int j = 0; j < 8; ++j) {
                                        records[found] = first + j;
                                        found += bytes[k + std::size_t(j)] == BoolTrueByte;
                                    }
                                }
                                for (; k < n; ++k) {
                                    records[found] = record + static_cast<int>(k);
                                    found += bytes[k] == BoolTrueByte;
                                }
                                record += static_cast<int>(n);
                            });
    }
    // If room was left, the whole range was scanned, and from moves to at least end. With end =
    // 100 and 60 records, from becomes 100. If records filled up, from is the first record not yet
    // looked at.
    from = found < max ? std::max(record, end) : record;
    return found;
}

// Sets each listed record to true where truths holds 1 and to false otherwise. Returns the change
// in the number of true records: a true record set to false gives -1.
int TVariableBooleana::SetValues(const std::int32_t *records, const std::uint8_t *truths,
                                 int count)
{
    int gained = 0;
    const auto store = [&gained](std::uint8_t &stored, std::uint8_t truth) {
        const std::uint8_t value = truth == 1 ? BoolTrueByte : BoolFalseByte;
        gained += int(value == BoolTrueByte) - int(stored == BoolTrueByte);
        stored = value;
    };
    // When m_column.HoldsRun accepts the list, records are taken as records[0] to
    // records[0]+count-1. They are then written run by run, consuming truths in order.
    if (m_column.HoldsRun(records, count)) {
        const auto first = static_cast<std::size_t>(records[0]);
        m_column.ForEachMutableRun(first, first + static_cast<std::size_t>(count),
                                   [&](std::uint8_t *bytes, std::size_t n) {
                                       for (std::size_t k = 0; k < n; ++k)
                                           store(bytes[k], *truths++);
                                   });
    } else {
        for (int i = 0; i < count; ++i)
            store(m_column[static_cast<std::size_t>(records[i])], truths[i]);
    }
    // Modified is set only when at least one record was given.
    if (count > 0)
        Modified = true;
    return gained;
}

// Counts true records in the inclusive range first..last, clipped to the column.
int TVariableBooleana::CountTrue(int first, int last) const
{
    const long long from = std::max(first, 0);
    // Worked in long long, so an empty column gives to = -1 and from > to returns 0 instead of
    // wrapping.
    const long long to = std::min<long long>(last, static_cast<long long>(m_column.size()) - 1);
    if (from > to)
        return 0;
    long long count = 0;
    m_column.ForEachRun(std::size_t(from), std::size_t(to) + 1,
                        [&count](const std::uint8_t *bytes, std::size_t n) {
                            // Counted in bytes a stretch at a time, which the compiler can take
                            // many at once.
                            for (std::size_t k = 0; k < n;) {
                                // A stretch of at most 255 bytes keeps the 8-bit counter from
                                // overflowing, even when every byte is true.
                                const std::size_t stretch = std::min<std::size_t>(n - k, 255);
                                std::uint8_t inStretch = 0;
                                for (std::size_t j = 0; j < stretch; ++j)
                                    inStretch += bytes[k + j] == BoolTrueByte;
                                count += inStretch;
                                k += stretch;
                            }
                        });
    return static_cast<int>(count);
}

namespace {

// The text in upper case (letters a-z only) is the upper-case word.
bool IsWordInAnyCase(const QString &text, QLatin1String upperWord)
{
    if (text.size() != upperWord.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (vexaldrin::UpperAsciiLetter(text.at(i)) != QLatin1Char(upperWord.at(i)))
            return false;
    return true;
}

} // namespace

// Accepted texts are the empty text, the signs "+", "&" and "-", "1", "0", and TRUE or FALSE in
// any mix of case, such as "tRuE".
bool TVariableBooleana::IsValidText(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String("+") || text == QLatin1String("&") ||
        text == QLatin1String("-") || text == QLatin1String("1") || text == QLatin1String("0"))
        return true;
    return IsWordInAnyCase(text, QLatin1String("TRUE")) ||
           IsWordInAnyCase(text, QLatin1String("FALSE"));
}

void TVariableBooleana::SetValueFromText(int record, const QString &text)
{
    // A refused text leaves the record, the column length and Modified untouched.
    if (!IsValidText(text))
        return;
    // False is the default, which covers "0" and FALSE in any case.
    std::uint8_t value = BoolFalseByte;
    if (text == QLatin1String("+"))
        value = BoolNsByte;
    else if (text == QLatin1String("&"))
        value = BoolNcByte;
    else if (text == QLatin1String("-"))
        value = BoolFilteredByte;
    else if (text.isEmpty())
        value = BoolEmptyByte;
    else if (text == QLatin1String("1") || IsWordInAnyCase(text, QLatin1String("TRUE")))
        value = BoolTrueByte;
    StoreByte(record, value);
}

QString TVariableBooleana::GetValueText(int record) const
{
    // The empty byte, and any byte not listed, reads as the empty text.
    switch (GetByte(record)) {
    case BoolFalseByte: return QStringLiteral("False");
    case BoolTrueByte: return QStringLiteral("True");
    case BoolNsByte: return QStringLiteral("+");
    case BoolNcByte: return QStringLiteral("&");
    case BoolFilteredByte: return QStringLiteral("-");
    default: return QString();
    }
}

void TVariableBooleana::ReadNumbers(const std::int32_t *records, int count, double *numbers) const
{
    // Only a true byte reads as 1.0. False, the signs and the empty byte all read as 0.0.
    m_column.ForListedRecords(records, count, BoolEmptyByte, [&](int i, std::uint8_t byte) {
        numbers[i] = byte == BoolTrueByte ? 1.0 : 0.0;
    });
}

TCellSign TVariableBooleana::GetCellSign(int record) const
{
    // NS and NC count as ordinary answers here. Only the filtered byte is Filtered.
    switch (GetByte(record)) {
    case BoolFalseByte:
    case BoolTrueByte:
    case BoolNsByte:
    case BoolNcByte: return TCellSign::Other;
    case BoolFilteredByte: return TCellSign::Filtered;
    default: return TCellSign::Empty;
    }
}

int TVariableBooleana::AppendFromText(const QString &text)
{
    // Returns the new record count, or -1 when the text is refused and nothing was added. With 10
    // records, "True" gives 11 and "maybe" gives -1.
    const int count = RecordCount();
    SetValueFromText(count, text);
    return RecordCount() == count ? -1 : count + 1;
}

void TVariableBooleana::InsertFromText(int index, const QString &text)
{
    if (index < 0)
        return;
    // Inside the column an empty byte is inserted first, shifting later records, and is then
    // overwritten. A refused text leaves that empty record in place. At or past the end, StoreByte
    // grows the column with empty bytes.
    if (index < RecordCount())
        m_column.insert(static_cast<std::size_t>(index), BoolEmptyByte);
    SetValueFromText(index, text);
}

void TVariableBooleana::DeleteRecord(int index)
{
    // An index outside the column is ignored.
    if (index < 0 || index >= RecordCount())
        return;
    m_column.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(index) + 1);
}

void TVariableBooleana::DeleteRecords(int a, int b)
{
    // b is clipped to the last record. A negative a, or an a past b, removes nothing.
    b = std::min(b, RecordCount() - 1);
    if (a < 0 || b < a)
        return;
    m_column.erase(static_cast<std::size_t>(a), static_cast<std::size_t>(b) + 1);
}

void TVariableBooleana::ExchangeRecords(int a, int b)
{
    const int count = RecordCount();
    // Both records must already exist; unlike the text variable, nothing is added here.
    if (a < 0 || b < 0 || a >= count || b >= count)
        return;
    std::swap(m_column[static_cast<std::size_t>(a)], m_column[static_cast<std::size_t>(b)]);
}

void TVariableBooleana::SetRecordCount(int n)
{
    // Growing fills with the empty byte; a negative n empties the column.
    m_column.resize(static_cast<std::size_t>(std::max(n, 0)), BoolEmptyByte);
}

void TVariableBooleana::SaveToStream(ByteWriter &stream, bool withData)
{
    TVariableFisica::SaveToStream(stream, withData);
    // The column is stored as a record count followed by one raw byte per record. It is copied run
    // by run into space reserved with stream.extend.
    const int count = withData ? RecordCount() : 0;
    stream.writeInt32(count);
    if (count > 0)
        m_column.ForEachRun(0, m_column.size(), [&stream](const std::uint8_t *bytes, std::size_t n) {
            std::memcpy(stream.extend(std::int64_t(n)), bytes, n);
        });
}

void TVariableBooleana::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariableFisica::LoadFromStream(stream, withData);
    std::int32_t count = 0;
    if (!stream.readInt32(count))
        throw EVariableReadError("logical variable: record count");
    if (!withData) {
        // Without data the bytes are skipped, so the stream stays positioned for what follows.
        if (count > 0 && !stream.skip(count))
            throw EVariableReadError("logical variable: column");
        return;
    }
    // Cleared first, so the loaded records replace the old ones instead of adding to them.
    m_column.clear();
    if (count <= 0)
        return;
    // Reads count bytes straight into the column's runs, failing if the stream runs short.
    const bool read = m_column.AppendRuns(std::size_t(count), [&stream](std::uint8_t *bytes,
                                                                         std::size_t n) {
        return stream.readBytes(std::int64_t(n), reinterpret_cast<char *>(bytes));
    });
    if (!read)
        throw EVariableReadError("logical variable: column");
}
