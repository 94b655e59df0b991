// TRang and TRangsList: named ranges, their lookup by name and their stream form.

#include "model/rules/Rang.h"

#include "expr/Evaluador.h"
#include "model/support/Globals.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// These two sentinels are the open bounds of a TRang; AsText writes either one as an empty side,
// so low -1e300 with high 5 gives "_5".
constexpr double OpenLow = -1e300;
constexpr double OpenHigh = 1e300;

// A value "a", a range "a_b" with a <= b, "_b" (open below) or "a_" (open above), making up the
// whole text.
bool ScanWholeRealRange(const QString &text, double &low, double &high)
{
    // Positions are 1-based and ScanRealRange moves pos past what it read; only pos == size + 1
    // means the whole text was used, so "1_3" ends at 4 and passes, while "1_3x" stops short of 5
    // and fails.
    int pos = 1;
    return !text.isEmpty() && TEvaluador::ScanRealRange(text, pos, low, high) &&
           pos == text.size() + 1;
}

} // namespace

bool TRang::SetRange(const QString &name, double a, double b)
{
    m_name = name;
    // Equal bounds take the else branch, which gives the same result; SetRange("R", 5, 2) stores
    // low 2, high 5.
    if (a < b) {
        m_low = a;
        m_high = b;
    } else {
        m_low = b;
        m_high = a;
    }
    m_flag = false;
    return true;
}

QString TRang::AsText() const
{
    try {
        // Any std::exception from either conversion makes the whole text empty instead of
        // propagating.
        const QString low = FloatEquals(m_low, OpenLow) ? QString() : vexaldrin::FloatToStr(m_low);
        const QString high =
            FloatEquals(m_high, OpenHigh) ? QString() : vexaldrin::FloatToStr(m_high);
        return low + QLatin1Char('_') + high;
    } catch (const std::exception &) {
        return QString();
    }
}

// Name, low, high: the order LoadFromStream reads back. The flag is not written.
void TRang::SaveToStream(ByteWriter &stream) const
{
    stream.writeString(m_name);
    stream.writeDouble(m_low);
    stream.writeDouble(m_high);
}

int TRangsList::IndexOf(const QString &name) const
{
    // Both sides go through the same UpperAsciiLetters fold; the scan is linear and the first
    // match wins.
    const QString wanted = vexaldrin::UpperAsciiLetters(name);
    for (int i = 0; i < Count(); ++i) {
        if (vexaldrin::UpperAsciiLetters(m_ranges[static_cast<std::size_t>(i)]->Name()) == wanted)
            return i;
    }
    return -1;
}

TRang *TRangsList::GetItem(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return m_ranges[static_cast<std::size_t>(i)].get();
}

bool TRangsList::Add(std::unique_ptr<TRang> range)
{
    // A null or duplicate range is refused, and the unique_ptr then frees it. Unlike AddRange,
    // this does not set Modified.
    if (!range || IndexOf(range->Name()) >= 0)
        return false;
    m_ranges.push_back(std::move(range));
    return true;
}

bool TRangsList::AddRange(const QString &name, const QString &rangeText)
{
    if (IndexOf(name) >= 0)
        return false;
    double low = 0;
    double high = 0;
    if (!ScanWholeRealRange(rangeText, low, high))
        return false;
    auto range = std::make_unique<TRang>();
    range->SetRange(name, low, high);
    m_ranges.push_back(std::move(range));
    // Of the methods shown, only AddRange sets Modified.
    Modified = true;
    return true;
}

void TRangsList::SaveToStream(ByteWriter &stream) const
{
    stream.writeInt32(Count());
    for (const auto &range : m_ranges)
        range->SaveToStream(stream);
}

void TRangsList::LoadFromStream(ByteReader &stream)
{
    // 20 bytes is the int32 name length plus two 8-byte doubles. A count the remaining bytes
    // cannot hold is refused before any range is built.
    std::int32_t count = 0;
    // A range takes at least its name length and two doubles.
    if (!stream.readInt32(count) || !stream.CanHold(count, 20))
        throw EVariableReadError("ranges: count");
    for (std::int32_t i = 0; i < count; ++i) {
        QString name;
        double low = 0;
        double high = 0;
        if (!stream.readString(name) || !stream.readDouble(low) || !stream.readDouble(high))
            throw EVariableReadError("ranges: truncated");
        auto range = std::make_unique<TRang>();
        // SetRange orders the bounds again. When Add refuses a duplicate name, the record has
        // already been read, so the stream stays aligned for the next one.
        range->SetRange(name, low, high);
        Add(std::move(range));
    }
}
