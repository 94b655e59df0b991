/*
 * Tests the value-list compilers (natural, integer, real, quoted text, date, time, date-time) and
 * the variable-name compiler against expected bytes built from their parts. Each element is a tag
 * byte followed by either a little-endian double or an Int32 length and Windows-1252 bytes. A list
 * is tag 1, an Int32 count and its items; each item is tag 2 with a low and a high bound. The
 * second constructor argument is the 1-based position where reading starts, and Cursor() gives the
 * position reached.
 */
#include "model/rules/Compilador.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Expected elements, built from their parts.
QByteArray Double(std::uint8_t tag, double value)
{
    // memcpy takes the double's bit pattern, which is then written lowest byte first. For 1.0 the
    // bits are 0x3FF0000000000000, giving 000000000000f03f after the tag.
    QByteArray bytes(1, static_cast<char>(tag));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        bytes.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
    return bytes;
}

QByteArray Int32(std::int32_t value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF));
    return bytes;
}

QByteArray Num(double value)
{
    return Double(0, value);
}

QByteArray Date(int year, int month, int day)
{
    return Double(3, vexaldrin::EncodeDate(year, month, day));
}

QByteArray Time(int hour, int minute, int second, int msec = 0)
{
    return Double(4, vexaldrin::EncodeTime(hour, minute, second, msec));
}

QByteArray DateTime(int year, int month, int day, int hour, int minute)
{
    // The date and time encodings are added into one double under tag 5.
    return Double(5, vexaldrin::EncodeDate(year, month, day) +
                         vexaldrin::EncodeTime(hour, minute, 0, 0));
}

QByteArray Text(const QByteArray &cp1252)
{
    // Takes raw Windows-1252 bytes, so rows can give bounds such as "\xc1" or "\xff" directly.
    return QByteArray(1, '\x06') + Int32(static_cast<std::int32_t>(cp1252.size())) + cp1252;
}

QByteArray Item(const QByteArray &low, const QByteArray &high)
{
    return QByteArray(1, '\x02') + low + high;
}

QByteArray Single(const QByteArray &value)
{
    // A single value is an item whose low and high bounds are equal.
    return Item(value, value);
}

QByteArray List(std::initializer_list<QByteArray> items)
{
    QByteArray bytes(1, '\x01');
    bytes += Int32(static_cast<std::int32_t>(items.size()));
    for (const QByteArray &item : items)
        bytes += item;
    return bytes;
}

using Factory = std::function<std::unique_ptr<TCompilaElem>(const QString &)>;

template <class Compiler> Factory Make()
{
    return [](const QString &text) { return std::make_unique<Compiler>(text, 1); };
}

struct ListCase
{
    const char16_t *text;
    QByteArray bytes; // empty: the text is refused
};

// A list is taken only when it compiles and nothing of the text is left over.
void RunListCases(const Factory &make, std::initializer_list<ListCase> cases)
{
    for (const ListCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        std::unique_ptr<TCompilaElem> compiler = make(text);
        // count starts at -1, so a list that compiles without setting the count fails the check.
        int count = -1;
        const bool compiled = compiler->CompileList(count);
        // CompileList can succeed on a prefix, so AtEnd decides whether the whole text was taken.
        const bool accepted = compiled && compiler->AtEnd();
        EXPECT_EQ(accepted, !c.bytes.isEmpty());
        if (accepted) {
            EXPECT_EQ(compiler->Bytes().toHex(), c.bytes.toHex());
            // Byte 1 of the expected list is the low byte of its Int32 count, which holds the
            // whole count for these short lists.
            EXPECT_EQ(count, static_cast<int>(TCodigoCompilado(c.bytes).Bytes().at(1)));
        }
    }
}

const QByteArray Refused;

} // namespace

TEST(ValueCompiler, NumberListIsTagCountAndNineteenByteRangeItems)
{
    // "1_3;5" gives two items: 1 to 3, and 5 alone. The size is 1 tag + 4 count + 2 items × 19
    // bytes (a tag and two nine-byte doubles) = 43.
    TCompilaNatural compiler(QStringLiteral("1_3;5"), 1);
    int count = 0;
    ASSERT_TRUE(compiler.CompileList(count));
    EXPECT_TRUE(compiler.AtEnd());
    EXPECT_EQ(count, 2);
    EXPECT_EQ(compiler.Size(), 43);
    EXPECT_EQ(compiler.Bytes().toHex(), QByteArray("0102000000"
                                                   "02"
                                                   "00000000000000f03f"
                                                   "000000000000000840"
                                                   "02"
                                                   "000000000000001440"
                                                   "000000000000001440"));
}

TEST(ValueCompiler, NaturalListsTable)
{
    // Open bounds become -1e300 or 1e300. Leading zeros and whitespace around the list are taken.
    // A space inside the list, a sign, a reversed range or an empty item is refused.
    RunListCases(
        Make<TCompilaNatural>(),
        {
            {u"7", List({Single(Num(7))})},
            {u"007", List({Single(Num(7))})},
            {u"  7\t", List({Single(Num(7))})},
            {u"_5", List({Item(Num(-1e300), Num(5))})},
            {u"5_", List({Item(Num(5), Num(1e300))})},
            {u"1_1", List({Item(Num(1), Num(1))})},
            {u"1;2_4;9_", List({Single(Num(1)), Item(Num(2), Num(4)), Item(Num(9), Num(1e300))})},
            {u"_", Refused},
            {u"5_1", Refused},
            {u"1;", Refused},
            {u";1", Refused},
            {u"", Refused},
            {u"1; 2", Refused},
            {u"1 _2", Refused},
            {u"-1", Refused},
            {u"1x", Refused},
            {u"1_2_3", Refused},
        });
}

TEST(ValueCompiler, IntegerAndRealListsTable)
{
    // Integers take a minus sign but refuse a doubled one and a decimal comma. Reals use the comma
    // as decimal mark and refuse a point; a doubled minus reads as positive, so "--5" gives 5.
    RunListCases(Make<TCompilaEntero>(), {
                                             {u"-3_-1", List({Item(Num(-3), Num(-1))})},
                                             {u"-1_-3", Refused},
                                             {u"_-2", List({Item(Num(-1e300), Num(-2))})},
                                             {u"--1", Refused},
                                             {u"-", Refused},
                                             {u"1,5", Refused},
                                         });
    RunListCases(Make<TCompilaReal>(), {
                                           {u"-1,25", List({Single(Num(-1.25))})},
                                           {u"0,1", List({Single(Num(0.1))})},
                                           // The double of the digits, as a typed value.
                                           {u"1,14", List({Single(Num(1.14))})},
                                           {u"-1,36_1,39", List({Item(Num(-1.36), Num(1.39))})},
                                           {u"1,57", List({Single(Num(1.57))})},
                                           {u"99,99", List({Single(Num(99.99))})},
                                           {u"2,5_3", List({Item(Num(2.5), Num(3))})},
                                           {u"_2,5", List({Item(Num(-1e300), Num(2.5))})},
                                           {u"--5", List({Single(Num(5))})},
                                           {u"--1,25", List({Single(Num(1.25))})},
                                           {u"-0,5_0", List({Item(Num(-0.5), Num(0))})},
                                           {u"1.5", Refused},
                                           {u"1,", Refused},
                                           {u",5", Refused},
                                           {u"1,-5", Refused},
                                           {u"1,5_1,25", Refused},
                                       });
}

TEST(ValueCompiler, RealStopsBeforeAPointSoTheEndTestRefusesIt)
{
    // On "1.5" the list compiles as 1 and stops at position 2 on the point; only the end check
    // refuses it.
    TCompilaReal compiler(QStringLiteral("1.5"), 1);
    int count = 0;
    EXPECT_TRUE(compiler.CompileList(count));
    EXPECT_EQ(compiler.Cursor(), 2);
    EXPECT_FALSE(compiler.AtEnd());
}

TEST(ValueCompiler, TextRangesCompareByWindows1252Bytes)
{
    // Bounds are ordered by byte value: Z (0x5A) < a (0x61) < Á (0xC1), while é (0xE9) lies above
    // z (0x7A), so that range is reversed. An open low bound is the empty text and an open high
    // bound is the byte 0xFF.
    RunListCases(Make<TCompilaCadCar>(),
                 {
                     {u"\"A\"_\"C\"", List({Item(Text("A"), Text("C"))})},
                     {u"\"C\"_\"A\"", Refused},
                     {u"\"\"", List({Single(Text(""))})},
                     {u"\"abc", Refused},
                     {u"abc", Refused},
                     {u"_\"B\"", List({Item(Text(""), Text("B"))})},
                     {u"\"B\"_", List({Item(Text("B"), Text("\xff"))})},
                     // Upper case sorts before lower case, and accented letters after both.
                     {u"\"Z\"_\"a\"", List({Item(Text("Z"), Text("a"))})},
                     {u"\"a\"_\"\u00c1\"", List({Item(Text("a"), Text("\xc1"))})},
                     {u"\"\u00e9\"_\"z\"", Refused},
                     {u"\"x y\";\"z\"", List({Single(Text("x y")), Single(Text("z"))})},
                     {u"\"x\"; \"z\"", Refused},
                 });
}

TEST(ValueCompiler, DatesFollowTheDateOrderAndTheTwoDigitYearRule)
{
    // Two-digit years 00 to 49 land in the 2000s and 50 up in the 1900s. Impossible days, such as
    // 31 April or 29 February 1900, and five-digit years are refused. Open bounds are 1/1/1 and
    // 1/1/3000.
    RunListCases(
        Make<TCompilaFecha>(),
        {
            {u"29/2/00", List({Single(Date(2000, 2, 29))})},
            {u"1/1/49", List({Single(Date(2049, 1, 1))})},
            {u"1/1/50", List({Single(Date(1950, 1, 1))})},
            {u"5/6/1890", List({Single(Date(1890, 6, 5))})},
            {u"31/4/2001", Refused},
            {u"29/2/1900", Refused},
            {u"1/1", Refused},
            {u"1/1/", Refused},
            {u"1/13/2000", Refused},
            {u"1/1/10000", Refused},
            {u"_1/1/2000", List({Item(Date(1, 1, 1), Date(2000, 1, 1))})},
            {u"1/1/2000_", List({Item(Date(2000, 1, 1), Date(3000, 1, 1))})},
            {u"2/1/2000_1/1/2000", Refused},
            {u"1/1/2000;2/1/2000", List({Single(Date(2000, 1, 1)), Single(Date(2000, 1, 2))})},
        });
}

TEST(ValueCompiler, DatesReadMonthFirstWithAMonthDayYearFormat)
{
    // The win.ini in the test config directory sets '-' as separator and a month-first short date,
    // so day-first order and slashes are then refused.
    QFile ini(vexaldrin::test::TestConfigDir() + QStringLiteral("/win.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Intl]\r\nsDate=-\r\nsShortDate=MM-dd-yyyy\r\n");
    ini.close();
    RunListCases(Make<TCompilaFecha>(), {
                                            {u"2-29-2000", List({Single(Date(2000, 2, 29))})},
                                            {u"29-2-2000", Refused},
                                            {u"2/29/2000", Refused},
                                        });
}

TEST(ValueCompiler, TimesNeedMinutesAndTakeOptionalSeconds)
{
    // Hours run 0 to 23, and minutes and seconds 0 to 59. An open high bound is 23:59:59.999.
    RunListCases(Make<TCompilaHora>(),
                 {
                     {u"10:30", List({Single(Time(10, 30, 0))})},
                     {u"10:30:15", List({Single(Time(10, 30, 15))})},
                     {u"0:0", List({Single(Time(0, 0, 0))})},
                     {u"10:30:", Refused},
                     {u"10", Refused},
                     {u"24:00", Refused},
                     {u"10:60", Refused},
                     {u"10:00:60", Refused},
                     {u"_8:00", List({Item(Time(0, 0, 0), Time(8, 0, 0))})},
                     {u"22:00_", List({Item(Time(22, 0, 0), Time(23, 59, 59, 999))})},
                     {u"23:00_01:00", Refused},
                 });
}

TEST(ValueCompiler, DateAndTimeValuesAlternateWithTheListSeparator)
{
    // The date and time of one value are joined by the same ';' that separates items, so a date
    // needs its time after it.
    RunListCases(
        Make<TCompilaFechaHora>(),
        {
            {u"1/1/2000;10:00", List({Single(DateTime(2000, 1, 1, 10, 0))})},
            // The open bound is a date element.
            {u"1/1/2000;10:00_", List({Item(DateTime(2000, 1, 1, 10, 0), Date(3000, 1, 1))})},
            {u"_1/1/2000;10:00", List({Item(Date(1, 1, 1), DateTime(2000, 1, 1, 10, 0))})},
            {u"1/1/2000;10:00;2/1/2000;11:30",
             List({Single(DateTime(2000, 1, 1, 10, 0)), Single(DateTime(2000, 1, 2, 11, 30))})},
            {u"1/1/2000", Refused},
            {u"1/1/2000;", Refused},
            {u"1/1/2000;25:00", Refused},
        });
}

TEST(ValueCompiler, DateAndTimeBeforeTheDayCountOriginKeepsItsTimeOfDay)
{
    // 12:00 on 29/12/1899 gives -1.5: the half day is taken in the direction of the negative day
    // count rather than added to it.
    TCompilaFechaHora compiler(QStringLiteral("29/12/1899;12:00"), 1);
    QByteArray element;
    ASSERT_TRUE(compiler.CompileValue(element));
    EXPECT_EQ(TCodigoCompilado::ElementDouble(element), -1.5);
}

TEST(ValueCompiler, FailedValueLeavesTheCursorWhereItWas)
{
    // Reading starts at 2, past the x, and the date ends at 10 on the underscore. After Match, the
    // incomplete 3/3 fails and the cursor stays at 11.
    TCompilaFecha date(QStringLiteral("x1/1/2000_3/3"), 2);
    QByteArray element;
    ASSERT_TRUE(date.CompileValue(element));
    EXPECT_EQ(date.Cursor(), 10);
    EXPECT_TRUE(date.Match(QLatin1Char('_')));
    EXPECT_FALSE(date.CompileValue(element));
    EXPECT_EQ(date.Cursor(), 11);

    // A list failing on its third value puts the cursor back where the list began.
    TCompilaNatural list(QStringLiteral("1;2;x"), 1);
    int count = 0;
    EXPECT_FALSE(list.CompileList(count));
    EXPECT_EQ(list.Cursor(), 1);
}

TEST(ValueCompiler, SingleValueCompileGivesTheElement)
{
    // Compile reads one bare element with no list wrapper and stops at position 5, on the
    // underscore.
    TCompilaReal compiler(QStringLiteral("-2,5_"), 1);
    ASSERT_TRUE(compiler.Compile());
    EXPECT_EQ(compiler.Bytes().toHex(), Num(-2.5).toHex());
    EXPECT_EQ(compiler.Cursor(), 5);
}

TEST(ValueCompiler, DigitRunBeyondTheDoubleRangeIsRefused)
{
    // 400 nines exceed the largest double.
    TCompilaNatural compiler(QString(400, QLatin1Char('9')), 1);
    int count = 0;
    EXPECT_FALSE(compiler.CompileList(count));
    TCompilaReal real(QString(400, QLatin1Char('9')) + QStringLiteral(",5"), 1);
    EXPECT_FALSE(real.CompileList(count));
}

TEST(VariableNameCompiler, NamesTable)
{
    struct NameCase
    {
        const char16_t *text;
        const char16_t *name; // nullptr: refused
        int errorKind;
        int cursor;
    };
    // A name starts with an upper-case letter or $, then takes upper-case letters (Ñ and Ç
    // included), digits and underscores. It stops at any other character, with the cursor just
    // after the name. Refused texts leave the cursor at 1; MAX and Y give error kind 1, while
    // MAXIMO is a plain name.
    const NameCase cases[] = {
        {u"$A_1", u"$A_1", -1, 5},
        {u"A\u00d1O", u"A\u00d1O", -1, 4},
        {u"FRAN\u00c7A", u"FRAN\u00c7A", -1, 7},
        {u"EDAD2 ", u"EDAD2", -1, 6},
        {u"EDAD+1", u"EDAD", -1, 5},
        {u"EDADx", u"EDAD", -1, 5},
        {u"MAXIMO", u"MAXIMO", -1, 7},
        {u"1A", nullptr, 0, 1},
        {u"edad", nullptr, 0, 1},
        {u"_A", nullptr, 0, 1},
        {u"\u00d1A", nullptr, 0, 1},
        {u"", nullptr, 0, 1},
        {u"MAX", nullptr, 1, 1},
        {u"Y", nullptr, 1, 1},
    };
    for (const NameCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        TCompilaNomVar compiler(text, 1);
        const bool compiled = compiler.Compile();
        EXPECT_EQ(compiled, c.name != nullptr);
        EXPECT_EQ(compiler.Cursor(), c.cursor);
        if (compiled) {
            const QString name = QString::fromUtf16(c.name);
            EXPECT_EQ(compiler.GetName(), name);
            // Tag 8, the Int32 character count, then the Windows-1252 bytes.
            EXPECT_EQ(compiler.Bytes(), QByteArray(1, '\x08') +
                                            Int32(static_cast<std::int32_t>(name.size())) +
                                            vexaldrin::ToCp1252(name));
        } else {
            EXPECT_EQ(compiler.ErrorKind(), c.errorKind);
            EXPECT_EQ(compiler.GetName(), QString());
        }
    }
}

TEST(VariableNameCompiler, ReadNameNeedsAtLeastSixBytes)
{
    // A length of 1 with no character after it gives an empty name; the sixth byte supplies the A.
    EXPECT_EQ(TCompilaNomVar::ReadName(QByteArray::fromHex("0801000000")), QString());
    EXPECT_EQ(TCompilaNomVar::ReadName(QByteArray::fromHex("080100000041")), QStringLiteral("A"));
    // A length running past the element gives nothing rather than reading beyond it.
    EXPECT_EQ(TCompilaNomVar::ReadName(QByteArray::fromHex("08ff00000041")), QString());
}
