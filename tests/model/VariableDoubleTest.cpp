/*
 * Checks the date and time variable kinds, built by kind number through Make. The five kinds are
 * date, time, date and time, and two recording kinds whose value comes from a scoped clock rather
 * than from what is stored. The tests cover per-kind defaults, reading the study's entered text by
 * each kind's conversion, parsing typed texts and special codes that may be remapped to real
 * dates. They also cover padding and record editing, definition-record streaming and code labels.
 * Values are day numbers as doubles with the time as a fraction of a day, so special values are
 * compared by bit pattern and real ones within a tolerance.
 */
#include "model/kinds/VariableDouble.h"
#include "model/support/Lists.h"
#include "model/support/StrUtils.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"

#include "support/VariableTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;
using vexaldrin::EncodeDate;
using vexaldrin::EncodeTime;
using vexaldrin::test::ExpectSpecialAnswers;
using vexaldrin::test::TailOf;

namespace {

class DateVariable : public ::testing::Test
{
protected:
};

// Compares the raw bits, so special values match exactly; == would fail for a NaN and would equate
// +0 and -0.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Any kind number other than 6, 7, 8 or 11 yields a recording-time variable; the tests pass 15 for
// it.
std::unique_ptr<TVariableTiempo> Make(std::uint8_t kind)
{
    switch (kind) {
    case 6: return std::make_unique<TVariableFecha>(QStringLiteral("F"));
    case 7: return std::make_unique<TVariableHora>(QStringLiteral("H"));
    case 8: return std::make_unique<TVariableFechaHora>(QStringLiteral("FH"));
    case 11: return std::make_unique<TVariableFecGrab>(QStringLiteral("FG"));
    default: return std::make_unique<TVariableHorGrab>(QStringLiteral("HG"));
    }
}

// Day number of the date in the comment; later day numbers in the tests are counted from it.
const double May12 = 38119; // 12/05/2004
// 14.5 hours as a fraction of a day.
const double HalfPastTwo = 14.5 / 24;

} // namespace

TEST_F(DateVariable, NewVariablesOfEachKindHaveTheirDefaults)
{
    struct Case
    {
        std::uint8_t kind;
        std::uint8_t valueKind;
        std::uint8_t exprClass;
        bool entered;
        int width; // 7 pixels for each character of today's date or the time
    };
    // The recording kinds 11 and 15 share the value kinds of date and time but are not entered by
    // the user; 70 fits the ten characters of dd/mm/yyyy and 56 the eight of hh:mm:ss.
    const Case cases[] = {
        {6, 6, 6, true, 70},   {7, 7, 7, true, 56},   {8, 8, 10, true, 70},
        {11, 6, 6, false, 70}, {15, 7, 6, false, 56},
    };
    for (const Case &c : cases) {
        const auto v = Make(c.kind);
        EXPECT_EQ(v->GetKind(), c.kind);
        EXPECT_EQ(v->GetValueKind(), c.valueKind) << int(c.kind);
        EXPECT_EQ(v->GetExprClass(), c.exprClass) << int(c.kind);
        EXPECT_EQ(v->IsEnteredByUser(), c.entered) << int(c.kind);
        EXPECT_EQ(v->IsInputKind(), c.entered) << int(c.kind);
        EXPECT_TRUE(v->HasStoredValues());
        EXPECT_EQ(v->Width, c.width) << int(c.kind);
        EXPECT_EQ(v->Length1, 8);
        EXPECT_EQ(v->GetDecimals(), 2);
        EXPECT_TRUE(v->StandardCodes());
        // The entered value starts as the no-answer value and is shown as its sign.
        EXPECT_TRUE(SameBits(v->EnterValue(), RealNcValue));
        EXPECT_EQ(v->GetEnterValue(), QStringLiteral("&"));
        EXPECT_EQ(v->GetFilteredCode(), QStringLiteral("-"));
        EXPECT_EQ(v->GetBlankCode(), QString());
        EXPECT_EQ(v->GetNsCode(), QStringLiteral("+"));
        EXPECT_EQ(v->GetNcCode(), QStringLiteral("&"));
        EXPECT_EQ(v->RecordCount(), 0);
        // -1 here, where a new text variable reports 0.
        EXPECT_EQ(v->GetStoredCount(), -1);
    }
}

TEST_F(DateVariable, EnterValueOfTheStudyIsReadByTheKindsConversion)
{
    struct Case
    {
        const char *intGra;
        std::uint8_t kind;
        double expected;
    };
    const Case cases[] = {
        {"12/05/2004", 6, May12},  {"12/05/2004", 7, RealNcValue}, {"12/05/2004", 8, May12},
        {"12/05/2004", 11, May12}, {"14:30", 6, RealNcValue},      {"14:30", 7, HalfPastTwo},
        {"14:30", 8, HalfPastTwo}, {"14:30", 11, HalfPastTwo},     {"14:30", 15, HalfPastTwo},
        {"x", 8, RealNcValue},
    };
    for (const Case &c : cases) {
        // Each case installs its own defaults source before Make, since the entered value is read
        // when the variable is built.
        const TScopedVariableDefaultsSource defaults([&c] {
            TNewVariableDefaults d = EmptySettingsVariableDefaults();
            d.IntGra = QString::fromUtf8(c.intGra);
            return d;
        });
        const auto v = Make(c.kind);
        EXPECT_NEAR(v->EnterValue(), c.expected, 1e-9) << c.intGra << " " << int(c.kind);
    }
}

TEST_F(DateVariable, TypedTextsBecomeValuesAndAreShownBack)
{
    struct Case
    {
        std::uint8_t kind;
        const char *text;
        bool accepted;
        double stored;
        const char *shown;
    };
    const Case cases[] = {
        {6, "12/05/2004", true, May12, "12/05/2004"},
        {6, "12/5/04", true, May12, "12/05/2004"},
        {6, "+", true, RealNsValue, "+"},
        {6, "&", true, RealNcValue, "&"},
        {6, "-", true, RealFilteredValue, "-"},
        {6, "", true, RealEmptyValue, ""},
        {6, " ", true, RealEmptyValue, ""},
        {6, ",", false, 0, ""},
        {6, ".", false, 0, ""},
        {6, "120504", false, 0, ""},
        {6, "31/02/2004", false, 0, ""},
        {6, "14:30", false, 0, ""},
        {7, "14:30", true, HalfPastTwo, "14:30:00"},
        {7, "14:30:15", true, HalfPastTwo + 15.0 / 86400, "14:30:15"},
        {7, "25:00", false, 0, ""},
        {7, "12/05/2004", false, 0, ""},
        {7, "+", true, RealNsValue, "+"},
        {8, "12/05/2004 14:30", true, May12 + HalfPastTwo, "12/05/2004"},
        {8, "12/05/2004", true, May12, "12/05/2004"},
        {8, "-", true, RealFilteredValue, "-"},
        {8, "abc", false, 0, ""},
    };
    for (const Case &c : cases) {
        const auto v = Make(c.kind);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(v->IsValidText(text), c.accepted) << c.text << " " << int(c.kind);
        v->SetValueFromText(0, text);
        if (!c.accepted) {
            EXPECT_EQ(v->RecordCount(), 0) << c.text;
            continue;
        }
        ASSERT_EQ(v->RecordCount(), 1) << c.text;
        // Special values lie at or below RealSpecialLimit and need an exact bit match; real dates
        // allow a tolerance for the time fraction.
        if (c.stored <= RealSpecialLimit)
            EXPECT_TRUE(SameBits(v->GetValue(0), c.stored)) << c.text;
        else
            EXPECT_NEAR(v->GetValue(0), c.stored, 1e-9) << c.text;
        EXPECT_EQ(v->GetValueText(0), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(v->GetStoredText(0), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST_F(DateVariable, CompactDatesAndTimesAreStoredOnceCompleted)
{
    TVariableFecha date(QStringLiteral("F"));
    // Compact "120504" is refused as typed, so it must pass through ExpandCompactDate first.
    date.SetValueFromText(0, ExpandCompactDate(QStringLiteral("120504")));
    EXPECT_EQ(date.GetValue(0), May12);
    TVariableHora time(QStringLiteral("H"));
    time.SetValueFromText(0, ExpandCompactTime(QStringLiteral("1430")));
    EXPECT_EQ(time.GetValueText(0), QStringLiteral("14:30:00"));
}

TEST_F(DateVariable, StoringFromTextPadsWithEmptyValuesWithoutWidening)
{
    TVariableFecha v(QStringLiteral("F"));
    v.SetValueFromText(0, QStringLiteral("01/01/2000"));
    v.SetValueFromText(1, QStringLiteral("02/01/2000"));
    v.Modified = false;
    const int width = v.Width;
    // Padding from text fills records 2 and 3 with the empty value without changing Width or
    // setting Modified, while SetValue below does set Modified.
    v.SetValueFromText(4, QStringLiteral("12/05/2004"));
    ASSERT_EQ(v.RecordCount(), 5);
    EXPECT_TRUE(SameBits(v.GetValue(2), RealEmptyValue));
    EXPECT_TRUE(SameBits(v.GetValue(3), RealEmptyValue));
    EXPECT_EQ(v.GetValue(4), May12);
    EXPECT_EQ(v.Width, width);
    EXPECT_FALSE(v.Modified);

    v.SetValue(6, 1);
    EXPECT_TRUE(SameBits(v.GetValue(5), RealEmptyValue));
    EXPECT_TRUE(v.Modified);
    // Unlike the text kind, growing the count pads with empty values, and ResizeTo400 fills up to
    // 400 records.
    v.SetRecordCount(9);
    EXPECT_TRUE(SameBits(v.GetValue(8), RealEmptyValue));
    v.ResizeTo400();
    EXPECT_EQ(v.RecordCount(), 400);
    v.SetRecordCount(3);
    EXPECT_EQ(v.RecordCount(), 3);
    // Negative records are ignored by both setters.
    v.SetValueFromText(-1, QStringLiteral("+"));
    v.SetValue(-1, 5);
    EXPECT_EQ(v.RecordCount(), 3);
}

TEST_F(DateVariable, SpecialAnswersAreRecognisedByTheirTests)
{
    TVariableFecha v(QStringLiteral("F"));
    for (const char *text : {"", "+", "&", "-", "12/05/2004"})
        v.AppendFromText(QString::fromUtf8(text));
    // Same pattern as the text kind: empty is blank, each sign answers its slot, and a real date
    // is not special.
    ExpectSpecialAnswers(v, {
                                {false, false, false, true, true},
                                {false, true, false, false, true},
                                {false, false, true, false, true},
                                {true, false, false, false, true},
                                {false, false, false, false, false},
                            });
}

TEST_F(DateVariable, RemappedCodeShowsItsSignAndReadsAsTheKindsText)
{
    TVariableFecha date(QStringLiteral("F"));
    // A non-sign code makes StandardCodes false. A record holding that date is shown as "+" while
    // GetStoredText gives the date, and it counts as special.
    date.SetNsCode(QStringLiteral("12/05/2004"));
    EXPECT_FALSE(date.StandardCodes());
    EXPECT_EQ(date.GetNsCode(), QStringLiteral("12/05/2004"));
    date.AppendFromText(QStringLiteral("12/05/2004"));
    date.AppendFromText(QStringLiteral("13/05/2004"));
    EXPECT_EQ(date.GetValueText(0), QStringLiteral("+"));
    EXPECT_EQ(date.GetStoredText(0), QStringLiteral("12/05/2004"));
    EXPECT_EQ(date.GetValueText(1), QStringLiteral("13/05/2004"));
    EXPECT_TRUE(date.IsNs(0));
    EXPECT_TRUE(date.IsSpecial(0));

    TVariableHora time(QStringLiteral("H"));
    // A code given without seconds is kept in the kind's full form, so the getter shows 14:30:00.
    time.SetFilteredCode(QStringLiteral("14:30"));
    EXPECT_EQ(time.GetFilteredCode(), QStringLiteral("14:30:00"));
    time.AppendFromText(QStringLiteral("14:30"));
    EXPECT_EQ(time.GetValueText(0), QStringLiteral("-"));

    TVariableFechaHora both(QStringLiteral("FH"));
    both.SetBlankCode(QStringLiteral("12/05/2004 14:30"));
    EXPECT_EQ(both.GetBlankCode(), QStringLiteral("12/05/2004 14:30:00"));
    // A date-only no-answer code stays date-only, while the blank code above keeps its time with
    // seconds.
    both.SetNcCode(QStringLiteral("12/05/2004"));
    EXPECT_EQ(both.GetNcCode(), QStringLiteral("12/05/2004"));
}

TEST_F(DateVariable, SpecialCodeSettersKeepTheCodeAndReportTextsThatAreNoDate)
{
    TVariableFecha v(QStringLiteral("F"));
    v.SetFilteredCode(QStringLiteral("01/01/2001"));
    v.SetBlankCode(QStringLiteral("02/01/2001"));
    v.SetNcCode(QStringLiteral("03/01/2001"));
    v.SetNsCode(QStringLiteral("04/01/2001"));
    // The filtered, blank and no-answer setters throw EConvertError for unreadable text, another
    // slot's sign and an impossible date, and the earlier codes stay in place.
    for (const char *text : {"abc", "+", "31/02/2001"}) {
        EXPECT_THROW(v.SetFilteredCode(QString::fromUtf8(text)), vexaldrin::EConvertError);
        EXPECT_THROW(v.SetBlankCode(QString::fromUtf8(text)), vexaldrin::EConvertError);
        EXPECT_THROW(v.SetNcCode(QString::fromUtf8(text)), vexaldrin::EConvertError);
    }
    try {
        v.SetNcCode(QStringLiteral("abc"));
    } catch (const vexaldrin::EConvertError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("'abc' is not a valid date and time"));
    }
    EXPECT_EQ(v.GetFilteredCode(), QStringLiteral("01/01/2001"));
    EXPECT_EQ(v.GetBlankCode(), QStringLiteral("02/01/2001"));
    EXPECT_EQ(v.GetNcCode(), QStringLiteral("03/01/2001"));
    // A don't-know code that cannot be read returns to the standard one.
    EXPECT_NO_THROW(v.SetNsCode(QStringLiteral("abc")));
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("+"));

    // Putting each slot's own sign back, with a lone space for blank, restores StandardCodes, and
    // so does clearing the blank code after setting a date.
    v.SetFilteredCode(QStringLiteral("-"));
    v.SetBlankCode(QStringLiteral(" "));
    v.SetNcCode(QStringLiteral("&"));
    EXPECT_TRUE(v.StandardCodes());
    v.SetBlankCode(QStringLiteral("02/01/2001"));
    v.SetBlankCode(QString());
    EXPECT_TRUE(v.StandardCodes());
}

TEST_F(DateVariable, EnterValueReadsAndShowsTheKindsText)
{
    struct Case
    {
        std::uint8_t kind;
        const char *typed;
        const char *shown;
    };
    // Unlike GetValueText, the entered value of the date-and-time kind is shown with its time.
    const Case cases[] = {
        {6, "12/05/2004", "12/05/2004"},
        {6, "abc", "12/05/2004"},
        {6, "+", "+"},
        {6, " ", ""},
        {7, "08:15", "08:15:00"},
        {7, "12/05/2004", "08:15:00"},
        {8, "12/05/2004 08:15", "12/05/2004 08:15:00"},
        {8, "-", "-"},
        {11, "12/05/2004", "12/05/2004"},
        {15, "08:15", "08:15:00"},
    };
    std::unique_ptr<TVariableTiempo> v;
    std::uint8_t kind = 0;
    // The variable is rebuilt only when the kind changes, so a refused text keeps the previous
    // case's value: "abc" still shows 12/05/2004, and a date typed into the time kind still shows
    // 08:15:00.
    for (const Case &c : cases) {
        if (c.kind != kind) {
            kind = c.kind;
            v = Make(kind);
        }
        v->SetEnterValue(QString::fromUtf8(c.typed));
        EXPECT_EQ(v->GetEnterValue(), QString::fromUtf8(c.shown)) << c.typed;
    }
}

TEST_F(DateVariable, CodeLabelsWithoutCodesGiveThePlainNumber)
{
    TVariableFecha v(QStringLiteral("F"));
    v.AppendFromText(QStringLiteral("12/05/2004"));
    v.AppendFromText(QStringLiteral("+"));
    v.SetValue(2, May12 + 0.5);
    // Without codes the label is the day number, with a comma as decimal separator for the half
    // day; a sign is labelled by itself.
    EXPECT_EQ(v.GetCodeLabels(0), QStringLiteral("38119"));
    EXPECT_EQ(v.GetCodeLabels(1), QStringLiteral("+"));
    EXPECT_EQ(v.GetCodeLabels(2), QStringLiteral("38119,5"));
    EXPECT_EQ(v.FindCodes(0)->Count(), 0);
    // Once 12/05/2004 is the no-answer code, record 0 is labelled by that sign.
    v.SetNcCode(QStringLiteral("12/05/2004"));
    EXPECT_EQ(v.GetCodeLabels(0), QStringLiteral("&"));
}

TEST_F(DateVariable, ValuesThatAreNoDateShowNothing)
{
    TVariableFecha v(QStringLiteral("F"));
    // A value too large for a date, NaN and infinity all show as empty text, as do records outside
    // the column.
    v.SetValue(0, 1e10);
    v.SetValue(1, std::numeric_limits<double>::quiet_NaN());
    v.SetValue(2, std::numeric_limits<double>::infinity());
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(v.GetValueText(r), QString()) << r;
        EXPECT_EQ(v.GetStoredText(r), QString()) << r;
    }
    EXPECT_EQ(v.GetValueText(-1), QString());
    EXPECT_EQ(v.GetValueText(3), QString());
}

TEST_F(DateVariable, RecordOperationsMoveValuesAndKeepRefusedInsertsEmpty)
{
    TVariableFecha v(QStringLiteral("F"));
    EXPECT_EQ(v.AppendFromText(QStringLiteral("01/01/2000")), 1);
    EXPECT_EQ(v.AppendFromText(QStringLiteral("02/01/2000")), 2);
    // A refused append returns -1 and adds nothing, but a refused insert below still opens a blank
    // record.
    EXPECT_EQ(v.AppendFromText(QStringLiteral("bad")), -1);
    EXPECT_EQ(v.AppendFromText(QStringLiteral("03/01/2000")), 3);
    v.InsertFromText(1, QStringLiteral("bad"));
    ASSERT_EQ(v.RecordCount(), 4);
    EXPECT_TRUE(v.IsBlank(1));
    EXPECT_EQ(v.GetValueText(1), QString());
    v.InsertFromText(0, QStringLiteral("12/05/2004"));
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("12/05/2004"));
    EXPECT_EQ(v.GetValueText(1), QStringLiteral("01/01/2000"));
    // With five records, inserting at 7 pads records 5 and 6 with empty values.
    v.InsertFromText(7, QStringLiteral("+"));
    EXPECT_EQ(v.RecordCount(), 8);
    EXPECT_TRUE(v.IsBlank(5));
    v.ExchangeRecords(0, 7);
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("+"));
    EXPECT_EQ(v.GetValueText(7), QStringLiteral("12/05/2004"));
    // Record 8 is past the last of eight records, so this exchange is ignored.
    v.ExchangeRecords(0, 8);
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("+"));
    v.DeleteRecord(0);
    // After the delete at 0 leaves seven records, the inclusive range 4 to 20 is clamped and
    // removes records 4 to 6.
    v.DeleteRecords(4, 20);
    EXPECT_EQ(v.RecordCount(), 4);
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("01/01/2000"));
    // A reversed range and a negative record delete nothing.
    v.DeleteRecords(3, 2);
    v.DeleteRecord(-1);
    EXPECT_EQ(v.RecordCount(), 4);
    v.ClearValues();
    EXPECT_EQ(v.RecordCount(), 0);
}

TEST_F(DateVariable, RecordingDateIsTheDayWhateverTheHour)
{
    const double day = EncodeDate(2024, 3, 7);
    const TScopedRecordingClock morning([day] { return day + 9.0 / 24; });
    // The second argument sets how many records are filled from the clock at construction, two
    // here, so the count reaches 5 below.
    TVariableFecGrab v(QStringLiteral("FG"), 2);
    const TScopedRecordingClock evening([day] { return day + 18.0 / 24; });
    // The stored text and number are ignored, and every record takes the clock's day with the hour
    // dropped.
    v.SetValueFromText(2, QStringLiteral("anything"));
    v.SetValue(3, 5);
    v.AppendFromText(QString());
    ASSERT_EQ(v.RecordCount(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(v.GetValue(r), day) << r;
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("07/03/2024"));
}

TEST_F(DateVariable, RecordingTimeIsTheTimeOfDay)
{
    const double moment = EncodeDate(2024, 3, 7) + EncodeTime(9, 15, 30, 250);
    const TScopedRecordingClock clock([moment] { return moment; });
    // The record made at construction keeps the clock's milliseconds.
    TVariableHorGrab v(QStringLiteral("HG"), 1);
    EXPECT_NEAR(v.GetValue(0), EncodeTime(9, 15, 30, 250), 1e-9);
    // Stored from text, the time comes through its text: whole seconds.
    v.SetValueFromText(1, QStringLiteral("ignored"));
    EXPECT_NEAR(v.GetValue(1), EncodeTime(9, 15, 30, 0), 1e-9);
    // The given 0.9 is ignored and the clock's full time is stored with its milliseconds, while
    // the text shows whole seconds.
    v.SetValue(2, 0.9);
    EXPECT_NEAR(v.GetValue(2), EncodeTime(9, 15, 30, 250), 1e-9);
    EXPECT_EQ(v.GetValueText(2), QStringLiteral("09:15:30"));
}

TEST_F(DateVariable, DefinitionRecordTailWithAndWithoutData)
{
    TVariableFecha v(QStringLiteral("F"));
    v.AppendFromText(QStringLiteral("12/05/2004"));
    v.AppendFromText(QStringLiteral("+"));
    // Five 8-byte values in the labelled order, then the record count, then one 8-byte value per
    // record.
    const QByteArray codes = "56f4e2643f15eeff"  // enter value: "&"
                             "1566bacd1bbaedff"  // blank
                             "36ad4e99ade7edff"  // don't know
                             "56f4e2643f15eeff"  // no answer
                             "763b7730d142eeff"; // filtered
    EXPECT_EQ(TailOf(v, false).toHex(), codes + "00000000");
    // The second record stored "+", so its bytes equal the don't-know code's.
    EXPECT_EQ(TailOf(v, true).toHex(),
              codes + "02000000" + "00000000e09ce240" + "36ad4e99ade7edff");
}

TEST_F(DateVariable, DefinitionRecordReadsBackWithAndWithoutData)
{
    TVariableHora v(QStringLiteral("H"));
    // The no-answer code is remapped, so the stored 23:59 record reads back as "&" and
    // StandardCodes is false after loading.
    v.SetNcCode(QStringLiteral("23:59"));
    v.SetEnterValue(QStringLiteral("08:00"));
    v.AppendFromText(QStringLiteral("14:30"));
    v.AppendFromText(QStringLiteral("23:59"));
    v.AppendFromText(QStringLiteral("-"));
    ByteWriter out;
    v.SaveToStream(out, true);

    TVariableHora back(QStringLiteral("X"));
    ByteReader in(out.data());
    back.LoadFromStream(in, true);
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(back.StandardCodes());
    EXPECT_EQ(back.GetEnterValue(), QStringLiteral("08:00:00"));
    ASSERT_EQ(back.RecordCount(), 3);
    EXPECT_EQ(back.GetValueText(0), QStringLiteral("14:30:00"));
    EXPECT_EQ(back.GetValueText(1), QStringLiteral("&"));
    EXPECT_EQ(back.GetValueText(2), QStringLiteral("-"));

    TVariableHora other(QStringLiteral("Y"));
    other.AppendFromText(QStringLiteral("10:00"));
    ByteReader again(out.data());
    // Loading without data keeps this variable's own record but still takes the codes and consumes
    // the stored values.
    other.LoadFromStream(again, false);
    EXPECT_TRUE(again.atEnd());
    ASSERT_EQ(other.RecordCount(), 1);
    EXPECT_EQ(other.GetValueText(0), QStringLiteral("10:00:00"));
    EXPECT_EQ(other.GetNcCode(), QStringLiteral("23:59:00"));

    // Cutting three bytes leaves the last value short, which must raise EVariableReadError.
    ByteReader cut(out.data().chopped(3));
    TVariableHora damaged(QStringLiteral("Z"));
    EXPECT_THROW(damaged.LoadFromStream(cut, true), EVariableReadError);
}

TEST_F(DateVariable, CodeLabelsNameTheCodesHoldingTheDate)
{
    TVariableFecha v(QStringLiteral("F"));
    // The condition covers a range of days. 12/06/2004 falls outside it, so its label is its day
    // number 38150, 31 days after May12.
    ASSERT_TRUE(v.AddCode(QStringLiteral("Mayo"), QStringLiteral("01/05/2004_31/05/2004")));
    v.AppendFromText(QStringLiteral("12/05/2004"));
    v.AppendFromText(QStringLiteral("12/06/2004"));
    EXPECT_EQ(v.GetCodeLabels(0), QStringLiteral("Mayo"));
    EXPECT_EQ(v.GetCodeLabels(1), QStringLiteral("38150"));
}
