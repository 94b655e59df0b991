// The code kinds: compiling their value texts, testing values against them, their file records,
// and the code list of a variable.

#include "model/rules/Codigo.h"

#include "expr/Evaluador.h"
#include "model/rules/CodigoVir.h"
#include "model/rules/Compilador.h"
#include "model/support/Globals.h"
#include "model/support/Info.h"
#include "model/support/Lists.h"
#include "model/support/Misc.h"
#include "model/rules/Salto.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <cmath>
#include <limits>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Values this close to -1e300 or 1e300 stand for an open bound of a numeric range. GetBoundText
// shows such a bound as an empty text.
constexpr double OpenLowNumber = -1e300;
constexpr double OpenHighNumber = 1e300;
// The double a TCodigoNat carries when it has no class mark. GetClassMarkText compares against it
// with FloatEquals, not ==.
constexpr double NoClassMark = -1.69e308;
// Character 160 is appended to the label in a study file when the label flag is off. SetLabel
// strips it, so no kept label ends in it.
const QChar LabelMarker = QChar(0xA0);
// One range item is a range tag byte and two 9-byte elements (tag byte plus double): 1 + 9 + 9 =
// 19.
constexpr std::int64_t RangeItemSize = 19;

// A date bound equal to this (by FloatEquals) is taken as an open low bound and shown as nothing.
double OpenLowDate()
{
    return vexaldrin::EncodeDate(1, 1, 1);
}

// A date bound equal to this (by FloatEquals) is taken as an open high bound and shown as nothing.
double OpenHighDate()
{
    return vexaldrin::EncodeDate(3000, 1, 1);
}

// The one-character separator from TInfo that joins ranges in a code's text, and the date and time
// of a date-time bound.
QString ListSeparator()
{
    return QString(TInfo::ListSeparator());
}

QString NumberText(double value)
{
    return vexaldrin::FormatFloat(QStringLiteral("0.######"), value);
}

bool IsOpenLowNumber(double value)
{
    return std::fabs(value - OpenLowNumber) < 1e299;
}

bool IsOpenHighNumber(double value)
{
    return std::fabs(value - OpenHighNumber) < 1e299;
}

// The same form that GetText writes for a date-time bound: date text, list separator, time text.
QString DateTimeText(double value)
{
    return DateToText(value) + ListSeparator() + TimeToText(value);
}

// Reads one element of a compiled list at offset: its tag must be one of the allowed ones.
// Number-like elements are 9 bytes, texts and names 5 + length. Gives the offset after it.
bool SkipElement(const TCodigoCompilado &code, std::int64_t &offset, bool doubles)
{
    // The tag is read first. Reading past the end fails here, so an offset at Size() is rejected.
    std::uint8_t tag = 0;
    if (!code.ReadUInt8At(offset, tag))
        return false;
    if (doubles) {
        if (tag != TCodigoCompilado::TagNumber && tag != TCodigoCompilado::TagDate &&
            tag != TCodigoCompilado::TagTime && tag != TCodigoCompilado::TagDateTime)
            return false;
        // A number-like element is its tag plus an 8-byte double. Checking the new offset against
        // Size() ensures the double lies inside the bytes.
        offset += 9;
        return offset <= code.Size();
    }
    if (tag != TCodigoCompilado::TagText)
        return false;
    std::int32_t length = 0;
    // The length follows the tag at offset + 1. A negative length is rejected before it can move
    // the offset backwards.
    if (!code.ReadInt32At(offset + 1, length) || length < 0)
        return false;
    // The sum is done in 64 bits, so a length near the int32 maximum cannot wrap the offset.
    offset += 5 + std::int64_t(length);
    return offset <= code.Size();
}

// A whole list of range items whose elements are all doubles or all texts, and nothing after.
bool IsWellFormedList(const QByteArray &bytes, bool doubles)
{
    // An empty value list is accepted: it is a code with no values, and RangeCount gives 0 for it.
    if (bytes.isEmpty())
        return true;
    const TCodigoCompilado code(bytes);
    std::uint8_t tag = 0;
    std::int32_t count = 0;
    // The list head is a tag byte and an int32 count at byte 1, so the first item starts at byte
    // 5.
    if (!code.ReadUInt8At(0, tag) || tag != TCodigoCompilado::TagList ||
        !code.ReadInt32At(1, count) || count < 0)
        return false;
    std::int64_t offset = 5;
    for (std::int32_t i = 0; i < count; ++i) {
        // Each item is a range tag followed by a low element and a high element of the same
        // family.
        if (!code.ReadUInt8At(offset, tag) || tag != TCodigoCompilado::TagRange)
            return false;
        ++offset;
        if (!SkipElement(code, offset, doubles) || !SkipElement(code, offset, doubles))
            return false;
    }
    // Trailing bytes after the last item make the list damaged; it must end exactly.
    return offset == code.Size();
}

template <class Code> const Code *As(const TCodigo *code)
{
    // Gives nullptr when the code is not of that class. The callers below skip such codes rather
    // than fail.
    return dynamic_cast<const Code *>(code);
}

} // namespace

// ---- TCodigo --------------------------------------------------------------------------------

TCodigo::TCodigo(const QString &label)
{
    // A rejected label leaves m_label empty and LabelChanged false.
    SetLabel(label);
}

void TCodigo::SetLabel(const QString &text)
{
    // For example, "Yes" followed by two characters 160 is kept as "Yes". A text made only of such
    // characters becomes empty and is rejected, leaving the old label and LabelChanged untouched.
    QString label = text;
    while (label.endsWith(LabelMarker))
        label.chop(1);
    if (label.isEmpty() || label.size() > 255)
        return;
    m_label = label;
    LabelChanged = true;
}

std::unique_ptr<TCompilaElem> TCodigo::MakeCompiler(const QString &) const
{
    return nullptr;
}

bool TCodigo::Compile(const QString &text, QByteArray &bytes) const
{
    // A class without a compiler makes Compile, and so IsValidText and SetText, fail.
    const std::unique_ptr<TCompilaElem> compiler = MakeCompiler(text);
    if (!compiler)
        return false;
    int count = 0;
    // The compiler must take the whole text: a valid list followed by leftover text fails. In that
    // case bytes is left as it was.
    if (!compiler->CompileList(count) || !compiler->AtEnd())
        return false;
    bytes = compiler->Bytes();
    return true;
}

bool TCodigo::IsValidText(const QString &text) const
{
    QByteArray bytes;
    return Compile(text, bytes);
}

bool TCodigo::SetText(const QString &text)
{
    QByteArray bytes;
    // m_bytes is replaced only after a successful compile, so an invalid text changes nothing.
    if (!Compile(text, bytes))
        return false;
    m_bytes = bytes;
    Modified = true;
    return true;
}

int TCodigo::RangeCount() const
{
    // The count sits at byte 1 of the list. For empty bytes the read fails and the code has 0
    // ranges.
    std::int32_t count = 0;
    if (!ReadInt32At(1, count) || count < 0)
        return 0;
    return count;
}

void TCodigo::SaveHead(ByteWriter &stream)
{
    // The kind byte comes first because TCodigoList::LoadFromStream reads it to choose the class
    // before LoadHead runs.
    stream.writeUInt8(GetKind());
    // The marker records the label flag; LoadHead turns it back into m_labelFlag.
    stream.writeString(m_labelFlag ? m_label : m_label + LabelMarker);
    stream.writeInt32(static_cast<std::int32_t>(m_bytes.size()));
    stream.writeBytes(m_bytes);
    stream.writeInt32(m_codeGroup);
    LabelChanged = false;
}

void TCodigo::LoadHead(ByteReader &stream)
{
    QString label;
    if (!stream.readString(label))
        throw EVariableReadError("code: label");
    // Every trailing marker is dropped and the flag turned off. When there is none, m_labelFlag
    // keeps the value it had.
    while (!label.isEmpty() && label.endsWith(LabelMarker)) {
        m_labelFlag = false;
        label.chop(1);
    }
    m_label = label;
    std::int32_t size = 0;
    if (!stream.readInt32(size))
        throw EVariableReadError("code: values");
    QByteArray bytes;
    // A size of 0 reads nothing and leaves an empty value list.
    if (size > 0 && !stream.readBytes(size, bytes))
        throw EVariableReadError("code: values");
    // The shape is checked before m_bytes is replaced. A damaged record throws, and later readers
    // such as GetBound and Ranges can rely on the fixed offsets.
    if (!IsWellFormed(bytes))
        throw EVariableReadError("code: damaged values");
    m_bytes = bytes;
    LabelChanged = false;
    std::int32_t group = 0;
    if (!stream.readInt32(group))
        throw EVariableReadError("code: group");
    m_codeGroup = group;
}

void TCodigo::SaveToStream(ByteWriter &stream)
{
    SaveHead(stream);
    // The class's double follows the head; LoadFromStream reads the two in the same order.
    stream.writeDouble(m_extra);
}

void TCodigo::LoadFromStream(ByteReader &stream)
{
    LoadHead(stream);
    if (!stream.readDouble(m_extra))
        throw EVariableReadError("code: carried value");
}

// ---- codes of doubles -----------------------------------------------------------------------

double TCodigoDoubles::GetBound(int i, bool low) const
{
    double value = 0;
    if (i < 0 || i >= RangeCount())
        return 0;
    // Range i starts at 5 + 19 * i. Its low double is at + 2 (after the range tag and the element
    // tag) and its high double at + 11. For i = 1 they are at bytes 26 and 35. A failed read
    // leaves 0.
    ReadDoubleAt(5 + RangeItemSize * i + (low ? 2 : 11), value);
    return value;
}

bool TCodigoDoubles::Contains(double x) const
{
    const int count = RangeCount();
    for (int i = 0; i < count; ++i) {
        double low = 0;
        double high = 0;
        const std::int64_t item = 5 + RangeItemSize * i;
        // A list that cannot be read at an item ends the search with false.
        if (!ReadDoubleAt(item + 2, low) || !ReadDoubleAt(item + 11, high))
            return false;
        // A value the column's dictionary took for one within 1e-6 of a bound is in the code too.
        if (WithinBounds(OrderOf(low), OrderOf(x), OrderOf(high)))
            return true;
    }
    return false;
}

bool TCodigoDoubles::IsWellFormed(const QByteArray &bytes) const
{
    return IsWellFormedList(bytes, true);
}

// A range whose bounds are equal shows as one number; otherwise it shows as low_high with an open
// bound empty. For example, 1 to 5 gives "1_5", 3 to 3 gives "3", and open to 10 gives "_10".
QString TCodigoNum::GetText() const
{
    QStringList ranges;
    for (int i = 0; i < RangeCount(); ++i) {
        const double low = GetBound(i, true);
        const double high = GetBound(i, false);
        if (low == high)
            ranges.append(NumberText(low));
        else
            ranges.append(GetBoundText(i, true) + QLatin1Char('_') + GetBoundText(i, false));
    }
    return ranges.join(ListSeparator());
}

QString TCodigoNum::GetBoundText(int i, bool low) const
{
    if (i < 0 || i >= RangeCount())
        return QString();
    const double value = GetBound(i, low);
    if (low ? IsOpenLowNumber(value) : IsOpenHighNumber(value))
        return QString();
    return NumberText(value);
}

TCodigoNat::TCodigoNat(const QString &label) : TCodigoNum(label)
{
    // A new natural code has no class mark until one is read with the record.
    m_extra = NoClassMark;
}

QString TCodigoNat::GetClassMarkText() const
{
    if (FloatEquals(m_extra, NoClassMark))
        return QString();
    return vexaldrin::FormatFloat(QStringLiteral("#0.##"), m_extra);
}

std::unique_ptr<TCompilaElem> TCodigoNat::MakeCompiler(const QString &text) const
{
    return std::make_unique<TCompilaNatural>(text, 1);
}

std::unique_ptr<TCompilaElem> TCodigoReal::MakeCompiler(const QString &text) const
{
    return std::make_unique<TCompilaReal>(text, 1);
}

// ---- text codes -----------------------------------------------------------------------------

std::vector<std::pair<QString, QString>> TCodigoAlf::Ranges() const
{
    // The items are walked one after another because text elements vary in length. The offset
    // starts after the 5-byte list head.
    std::vector<std::pair<QString, QString>> ranges;
    const int count = RangeCount();
    std::int64_t offset = 5;
    auto readText = [this, &offset](QString &text) {
        std::int32_t length = 0;
        // The length and the text are both checked against m_bytes before decoding, so a short
        // list stops the walk.
        if (!ReadInt32At(offset + 1, length) || length < 0 ||
            offset + 5 + std::int64_t(length) > m_bytes.size())
            return false;
        text = vexaldrin::FromCp1252(m_bytes.constData() + offset + 5, length);
        // Each element is its tag, an int32 length and the Windows-1252 bytes.
        offset += 5 + std::int64_t(length);
        return true;
    };
    for (int i = 0; i < count; ++i) {
        QString low;
        QString high;
        ++offset; // range tag
        // On a failed read the loop stops, and the ranges read so far are given.
        if (!readText(low) || !readText(high))
            break;
        ranges.emplace_back(low, high);
    }
    return ranges;
}

QString TCodigoAlf::GetText() const
{
    const QString quote = QStringLiteral("\"");
    QStringList texts;
    for (const auto &[low, high] : Ranges()) {
        if (low == high)
            texts.append(quote + low + quote);
        else
            texts.append(quote + low + quote + QLatin1Char('_') + quote + high + quote);
    }
    return texts.join(ListSeparator());
}

QString TCodigoAlf::GetBoundText(int i, bool low) const
{
    const auto ranges = Ranges();
    if (i < 0 || i >= static_cast<int>(ranges.size()))
        return QString();
    const QString &text = low ? ranges[i].first : ranges[i].second;
    // An open low bound is the empty text; an open high bound is the Windows-1252 character 255.
    const bool open = low ? text.isEmpty() : text == QString(vexaldrin::CharFromCp1252(255));
    return open ? QString() : text;
}

bool TCodigoAlf::Contains(const QString &text) const
{
    for (const auto &[low, high] : Ranges()) {
        // Both ends are inclusive, and the comparison is by Windows-1252 bytes, not by locale.
        if (vexaldrin::CompareCp1252(low, text) <= 0 && vexaldrin::CompareCp1252(text, high) <= 0)
            return true;
    }
    return false;
}

std::unique_ptr<TCompilaElem> TCodigoAlf::MakeCompiler(const QString &text) const
{
    return std::make_unique<TCompilaCadCar>(text, 1);
}

bool TCodigoAlf::IsWellFormed(const QByteArray &bytes) const
{
    return IsWellFormedList(bytes, false);
}

// ---- date and time codes --------------------------------------------------------------------

double TCodigoTie::OrderOf(double value) const
{
    return vexaldrin::MomentOf(value);
}

QString TCodigoFecha::GetText() const
{
    QStringList ranges;
    for (int i = 0; i < RangeCount(); ++i) {
        const double low = GetBound(i, true);
        const double high = GetBound(i, false);
        if (low == high)
            ranges.append(DateToText(low));
        else
            ranges.append(GetBoundText(i, true) + QLatin1Char('_') + GetBoundText(i, false));
    }
    return ranges.join(ListSeparator());
}

QString TCodigoFecha::GetBoundText(int i, bool low) const
{
    if (i < 0 || i >= RangeCount())
        return QString();
    const double value = GetBound(i, low);
    if (FloatEquals(value, low ? OpenLowDate() : OpenHighDate()))
        return QString();
    return DateToText(value);
}

std::unique_ptr<TCompilaElem> TCodigoFecha::MakeCompiler(const QString &text) const
{
    return std::make_unique<TCompilaFecha>(text, 1);
}

QString TCodigoHora::GetText() const
{
    QStringList ranges;
    for (int i = 0; i < RangeCount(); ++i) {
        const double low = GetBound(i, true);
        const double high = GetBound(i, false);
        // Time codes have no open-bound test: every bound is written as a time.
        if (low == high)
            ranges.append(TimeToText(low));
        else
            ranges.append(TimeToText(low) + QLatin1Char('_') + TimeToText(high));
    }
    return ranges.join(ListSeparator());
}

QString TCodigoHora::GetBoundText(int i, bool low) const
{
    if (i < 0 || i >= RangeCount())
        return QString();
    return TimeToText(GetBound(i, low));
}

std::unique_ptr<TCompilaElem> TCodigoHora::MakeCompiler(const QString &text) const
{
    return std::make_unique<TCompilaHora>(text, 1);
}

QString TCodigoFechaHora::GetText() const
{
    QStringList ranges;
    for (int i = 0; i < RangeCount(); ++i) {
        const double low = GetBound(i, true);
        const double high = GetBound(i, false);
        if (low == high)
            ranges.append(DateTimeText(low));
        else
            ranges.append(GetBoundText(i, true) + QLatin1Char('_') + GetBoundText(i, false));
    }
    return ranges.join(ListSeparator());
}

QString TCodigoFechaHora::GetBoundText(int i, bool low) const
{
    if (i < 0 || i >= RangeCount())
        return QString();
    const double value = GetBound(i, low);
    // A bound equal to either open date is shown as nothing, whichever side it is on.
    if (FloatEquals(value, OpenLowDate()) || FloatEquals(value, OpenHighDate()))
        return QString();
    return DateTimeText(value);
}

std::unique_ptr<TCompilaElem> TCodigoFechaHora::MakeCompiler(const QString &text) const
{
    return std::make_unique<TCompilaFechaHora>(text, 1);
}

// ---- TCodigoList ----------------------------------------------------------------------------

namespace {

// How FindByValue and FindByText test the codes of a variable kind.
enum class Lookup
{
    None,
    Numeric,
    Text,
    DateTime,
    Virtual
};

// Takes the variable kind from KindNumber (top bit cleared), not a code's stored kind byte.
Lookup LookupOfKind(int kind)
{
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
    case 13: return Lookup::Numeric;
    case 5: return Lookup::Text;
    case 6:
    case 7:
    case 8:
    case 11:
    case 15: return Lookup::DateTime;
    case 14: return Lookup::Virtual;
    default: return Lookup::None;
    }
}

// The code class a list of the variable kind makes; nullptr for kinds without value codes.
std::unique_ptr<TCodigo> MakeCodeOfVariableKind(int kind, const QString &label)
{
    // Naturals for kinds 1 and 2 and reals for the other numeric kinds; each class decides which
    // compiler SetText uses.
    switch (kind) {
    case 1:
    case 2: return std::make_unique<TCodigoNat>(label);
    case 3:
    case 4:
    case 9:
    case 10:
    case 13: return std::make_unique<TCodigoReal>(label);
    case 5: return std::make_unique<TCodigoAlf>(label);
    case 6:
    case 11: return std::make_unique<TCodigoFecha>(label);
    case 7:
    case 15: return std::make_unique<TCodigoHora>(label);
    case 8: return std::make_unique<TCodigoFechaHora>(label);
    case 14: return std::make_unique<TCodigoVir>(label);
    default: return nullptr;
    }
}

// The code class of a stored code's kind byte; any byte but 0-5 is a condition code.
std::unique_ptr<TCodigo> MakeCodeOfCodeKind(std::uint8_t kind)
{
    // A stored kind byte other than 0 to 5 gives a condition code, so LoadHead of that class reads
    // the record.
    switch (kind) {
    case 0: return std::make_unique<TCodigoNat>(QString());
    case 1: return std::make_unique<TCodigoReal>(QString());
    case 2: return std::make_unique<TCodigoAlf>(QString());
    case 3: return std::make_unique<TCodigoFecha>(QString());
    case 4: return std::make_unique<TCodigoHora>(QString());
    case 5: return std::make_unique<TCodigoFechaHora>(QString());
    default: return std::make_unique<TCodigoVir>(QString());
    }
}

// The typed text passes the value-list check of the variable kind.
bool PassesScannerCheck(int kind, const QString &text)
{
    // The scanner check runs before compiling. Kind 8 has none and relies on SetText alone.
    switch (kind) {
    case 1:
    case 2: return IsIntegerRangeList(text);
    case 5: return IsStringRangeList(text);
    case 6:
    case 11: return IsDateRangeList(text);
    case 7:
    case 15: return IsTimeRangeList(text);
    case 3:
    case 4:
    case 9:
    case 10:
    case 13: return IsRealRangeList(text);
    case 8: return true;
    case 14: {
        // The text must be a condition: it compiles to a logical value.
        QByteArray code;
        return TCondicionCompilada::CompileText(text, true, false, code);
    }
    default: return false;
    }
}

} // namespace

TCodigoList::~TCodigoList() = default;

TCodigo *TCodigoList::GetItem(int i) const
{
    // An element that is not a TCodigo throws like an index out of range, so callers always get a
    // code.
    auto *code = dynamic_cast<TCodigo *>(TCodigoCompiladoConModList::GetItem(i));
    if (!code)
        throw EListError(i);
    return code;
}

QString TCodigoList::GetLabel(int i) const
{
    return GetItem(i)->GetLabel();
}

bool TCodigoList::AddCode(const QString &label, const QString &rangeText)
{
    const int kind = KindNumber();
    // The order is scanner check, class, then compile. Until Add takes it, the code is owned here
    // and freed on any failure.
    if (!PassesScannerCheck(kind, rangeText))
        return false;
    std::unique_ptr<TCodigo> code = MakeCodeOfVariableKind(kind, label);
    if (!code || !code->SetText(rangeText))
        return false;
    return Add(std::move(code));
}

std::unique_ptr<TIntegerList> TCodigoList::FindByValue(double x) const
{
    auto found = std::make_unique<TIntegerList>();
    switch (LookupOfKind(KindNumber())) {
    case Lookup::Numeric:
        for (int i = 0; i < Count(); ++i) {
            const auto *code = As<TCodigoNum>(GetItem(i));
            if (code && code->Contains(x))
                found->Add(i);
        }
        break;
    case Lookup::DateTime:
        for (int i = 0; i < Count(); ++i) {
            const auto *code = As<TCodigoTie>(GetItem(i));
            if (code && code->Contains(x))
                found->Add(i);
        }
        break;
    // Virtual codes are found by position: a value is the 1-based code number. For example, x = 3
    // rounds to index 2. A result outside int32 gives an empty list, and the index is not checked
    // against Count().
    case Lookup::Virtual: {
        const std::int64_t index = vexaldrin::Round(x - 1);
        if (index >= std::numeric_limits<std::int32_t>::min() &&
            index <= std::numeric_limits<std::int32_t>::max())
            found->Add(static_cast<std::int32_t>(index));
        break;
    }
    case Lookup::Text:
    // Numeric values are not looked up in text codes, so the list stays empty.
    case Lookup::None: break;
    }
    return found;
}

std::unique_ptr<TIntegerList> TCodigoList::FindByText(const QString &text) const
{
    auto found = std::make_unique<TIntegerList>();
    const int kind = KindNumber();
    // For kind 2 the text is read as a list of integers. Each number is tested against every code,
    // and indexes are added number by number.
    if (kind == 2) {
        TIntegerList numbers;
        ParseIntegerList(text, numbers);
        for (const std::int32_t number : numbers) {
            for (int i = 0; i < Count(); ++i) {
                const auto *code = As<TCodigoNum>(GetItem(i));
                if (code && code->Contains(number))
                    found->Add(i);
            }
        }
        return found;
    }
    switch (LookupOfKind(kind)) {
    case Lookup::Text:
        for (int i = 0; i < Count(); ++i) {
            const auto *code = As<TCodigoAlf>(GetItem(i));
            if (code && code->Contains(text))
                found->Add(i);
        }
        break;
    case Lookup::DateTime:
        // The text is converted only when there are codes. So a bad text throws only then, while
        // an empty list gives an empty result.
        if (Count() > 0) {
            const double value = TextToDateTime(text);
            for (int i = 0; i < Count(); ++i) {
                const auto *code = As<TCodigoTie>(GetItem(i));
                if (code && code->Contains(value))
                    found->Add(i);
            }
        }
        break;
    case Lookup::Virtual:
        // The 64-bit subtraction keeps an input of the int32 minimum from wrapping before the
        // cast.
        found->Add(static_cast<std::int32_t>(std::int64_t(vexaldrin::StrToInt(text)) - 1));
        break;
    case Lookup::Numeric:
        if (Count() > 0) {
            const double value = vexaldrin::StrToFloat(text);
            for (int i = 0; i < Count(); ++i) {
                const auto *code = As<TCodigoNum>(GetItem(i));
                if (code && code->Contains(value))
                    found->Add(i);
            }
        }
        break;
    case Lookup::None: break;
    }
    return found;
}

std::unique_ptr<TDoubleList> TCodigoList::GetBounds(int i) const
{
    auto bounds = std::make_unique<TDoubleList>();
    const Lookup lookup = LookupOfKind(KindNumber());
    // Text, virtual and unknown kinds give an empty list, as does a bad i.
    if (i < 0 || i >= Count() || (lookup != Lookup::Numeric && lookup != Lookup::DateTime))
        return bounds;
    if (const auto *code = As<TCodigoDoubles>(GetItem(i))) {
        // Gives low and high pairs in range order. For example, ranges 1_3 and 7 give 1, 3, 7, 7.
        for (int r = 0; r < code->RangeCount(); ++r) {
            bounds->Add(code->GetBound(r, true));
            bounds->Add(code->GetBound(r, false));
        }
    }
    return bounds;
}

QString TCodigoList::GetClassMarkText(int i) const
{
    // Only kind number 1 carries class marks.
    if (KindNumber() != 1 || i < 0 || i >= Count())
        return QString();
    const auto *code = As<TCodigoNat>(GetItem(i));
    return code ? code->GetClassMarkText() : QString();
}

int TCodigoList::AddGroup(const QString &name, int value)
{
    try {
        m_groupNames.append(name);
        // If push_back throws after the name was appended, the name is removed below. This keeps
        // both lists the same length, so indexes stay paired.
        m_groupValues.push_back(value);
    } catch (const std::bad_alloc &) {
        if (m_groupNames.size() > static_cast<qsizetype>(m_groupValues.size()))
            m_groupNames.removeLast();
        return -1;
    }
    Modified = true;
    return static_cast<int>(m_groupNames.size()) - 1;
}

QString TCodigoList::GetGroupName(int i) const
{
    if (i < 0 || i >= m_groupNames.size())
        return QString();
    return m_groupNames.at(i);
}

int TCodigoList::GetGroupValue(int i) const
{
    // -2 tells an out-of-range index apart from -1, which LoadFromStream gives to groups without a
    // stored value.
    if (i < 0 || i >= static_cast<int>(m_groupValues.size()))
        return -2;
    return m_groupValues[static_cast<std::size_t>(i)];
}

void TCodigoList::SetCodeGroup(int code, int group)
{
    // Only the upper bound of group is checked, so a negative group, such as -1, takes a code out
    // of its group.
    if (code < 0 || code >= Count() || group >= static_cast<int>(m_groupValues.size()))
        return;
    GetItem(code)->SetCodeGroup(group);
    Modified = true;
}

int TCodigoList::GetCodeGroup(int code) const
{
    if (code < 0 || code >= Count())
        return -1;
    return GetItem(code)->CodeGroup();
}

void TCodigoList::Clear()
{
    // The base frees the codes; the group lists are emptied here.
    TCodigoCompiladoConModList::Clear();
    m_groupNames.clear();
    m_groupValues.clear();
}

void TCodigoList::SaveToStream(ByteWriter &stream)
{
    TCodigoCompiladoConModList::SaveToStream(stream);
    // Names and values are written with separate counts. LoadFromStream accepts fewer values than
    // names.
    stream.writeInt32(static_cast<std::int32_t>(m_groupNames.size()));
    for (const QString &name : m_groupNames)
        stream.writeString(name);
    stream.writeInt32(static_cast<std::int32_t>(m_groupValues.size()));
    for (const std::int32_t value : m_groupValues)
        stream.writeInt32(value);
    Modified = false;
}

void TCodigoList::LoadFromStream(ByteReader &stream)
{
    // The list is emptied first, so a load replaces its contents rather than adding to them.
    Clear();
    // Smallest code record: kind byte, empty label, no values, group.
    constexpr std::int64_t MinCodeSize = 1 + 4 + 4 + 4;
    std::int32_t count = 0;
    // CanHold weighs the count against the bytes left at 13 bytes per code, so a huge count fails
    // before anything is allocated.
    if (!stream.readInt32(count) || !stream.CanHold(count, MinCodeSize))
        throw EVariableReadError("code list: count");
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        if (!stream.readUInt8(kind))
            throw EVariableReadError("code list: code kind");
        std::unique_ptr<TCodigo> code = MakeCodeOfCodeKind(kind);
        TCodigo *added = code.get();
        // The code joins the list before its record is read, so the list owns it even when
        // LoadFromStream throws. The raw pointer stays valid because only ownership moved.
        if (!Add(std::move(code)))
            throw EVariableReadError("code list: out of memory");
        added->LoadFromStream(stream);
    }
    std::int32_t names = 0;
    // Each name needs at least its 4-byte length.
    if (!stream.readInt32(names) || !stream.CanHold(names, 4))
        throw EVariableReadError("code list: group names");
    for (std::int32_t i = 0; i < names; ++i) {
        QString name;
        if (!stream.readString(name))
            throw EVariableReadError("code list: group names");
        m_groupNames.append(name);
        // Each group starts with value -1 until the values are read.
        m_groupValues.push_back(-1);
    }
    std::int32_t values = 0;
    if (!stream.readInt32(values) || !stream.CanHold(values, 4))
        throw EVariableReadError("code list: group values");
    // Values fill m_groupValues, which has one slot per name, so more values than names cannot be
    // stored.
    if (values > names)
        throw EVariableReadError("code list: more group values than groups");
    for (std::int32_t i = 0; i < values; ++i) {
        std::int32_t value = 0;
        if (!stream.readInt32(value))
            throw EVariableReadError("code list: group values");
        m_groupValues[static_cast<std::size_t>(i)] = value;
    }
    Modified = false;
}
