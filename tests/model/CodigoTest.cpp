/*
 * Tests TCodigoList, the list of labelled codes a variable holds, together with the compiled
 * object lists it builds on. For each variable kind the list makes one code class. That class
 * takes only texts it compiles, gives them back in a normal form, and answers searches by value or
 * by text within a small float tolerance. Codes carry labels with an optional flag stored as a
 * marker byte, plus group numbers and class marks. Lists save to a main record plus an extension
 * area of one sized block per element; the tests pin those bytes, the round trips, and
 * EVariableReadError on truncated or altered input. Condition codes of kind 14 compile against a
 * study holding a variable EDAD.
 */
#include "model/rules/Codigo.h"
#include "expr/Keywords.h"
#include "model/rules/CodigoVir.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Lists.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableEntera.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "support/StudyFileSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;
using vexaldrin::test::NumberRanges;

namespace {

// Builds the QString from a null-terminated UTF-16 literal, so accented test texts keep their
// exact characters.
QString U(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Copies the code indices a search returns, in order, so one EXPECT_EQ checks the whole result.
// The list must not be null.
std::vector<int> Items(const std::unique_ptr<TIntegerList> &list)
{
    return std::vector<int>(list->begin(), list->end());
}

// A date as the double EncodeDate gives. Date-times below are D plus T, as in D(2000, 1, 1) +
// T(11, 0).
double D(int year, int month, int day)
{
    return vexaldrin::EncodeDate(year, month, day);
}

// A time of day with zero seconds and milliseconds, in the same units as D, so the two can be
// added.
double T(int hour, int minute)
{
    return vexaldrin::EncodeTime(hour, minute, 0, 0);
}

// A list of the kind holding the codes, in order; every code must be accepted.
std::unique_ptr<TCodigoList> ListOf(std::uint8_t kind,
                                    std::initializer_list<const char16_t *> texts)
{
    auto list = std::make_unique<TCodigoList>(kind);
    int n = 0;
    for (const char16_t *text : texts) {
        // Labels run C1, C2 and so on, so each code is told apart. A refused text fails the test
        // and prints the text.
        const QString label = QStringLiteral("C%1").arg(++n);
        EXPECT_TRUE(list->AddCode(label, U(text))) << U(text).toStdString();
    }
    return list;
}

QByteArray Saved(TCodigoList &list)
{
    // Writes the list into a fresh writer and returns the bytes. Saving also clears the list's
    // Modified flag, as the golden-bytes test checks.
    ByteWriter writer;
    list.SaveToStream(writer);
    return writer.data();
}

} // namespace

TEST(CodeList, EachVariableKindMakesItsCodeClass)
{
    // Each entry pairs a variable kind with one text its code class accepts and the code kind
    // GetKind reports. Kinds 1 and 2 make code kind 0. Kinds 3, 4, 9, 10 and 13 make kind 1, and
    // kind 5 makes kind 2. Kinds 6 and 11 make kind 3, kinds 7 and 15 make kind 4, and kind 8
    // makes kind 5.
    const std::pair<std::uint8_t, std::pair<const char16_t *, int>> cases[] = {
        {1, {u"1", 0}},
        {2, {u"1", 0}},
        {3, {u"1,5", 1}},
        {4, {u"1", 1}},
        {9, {u"1", 1}},
        {10, {u"1", 1}},
        {13, {u"1", 1}},
        {5, {u"\"a\"", 2}},
        {6, {u"1/1/2000", 3}},
        {11, {u"1/1/2000", 3}},
        {7, {u"8:00", 4}},
        {15, {u"8:00", 4}},
        {8, {u"1/1/2000;8:00", 5}},
    };
    for (const auto &[kind, c] : cases) {
        SCOPED_TRACE(int(kind));
        TCodigoList list(kind);
        ASSERT_TRUE(list.AddCode(QStringLiteral("L"), U(c.first)));
        EXPECT_EQ(list.GetItem(0)->GetKind(), c.second);
        EXPECT_EQ(list.GetLabel(0), QStringLiteral("L"));
    }
    // Kinds 0, 12 and 16 make no code class, so AddCode refuses even a plain 1 and the list stays
    // empty.
    for (const std::uint8_t kind : {0, 12, 16}) {
        TCodigoList list(kind);
        EXPECT_FALSE(list.AddCode(QStringLiteral("L"), QStringLiteral("1"))) << int(kind);
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(CodeList, AddCodeTakesOnlyValuesItsCodeClassCompiles)
{
    // Besides the commented cases, the refused texts are an empty element between two separators,
    // a range from 5 down to 3, and an empty text. The rest are a decimal point where kind 3 wants
    // a comma, an empty or unquoted text for kind 5, an April 31st, a time range running back past
    // midnight, and a date without its time for kind 8.
    const std::pair<std::uint8_t, const char16_t *> refused[] = {
        {1, u"-1"}, // an integer list, but a categorical code holds naturals
        {1, u"1;;2"},        {1, u"5_3"},       {1, u""},  {3, u"1.5"}, {5, u"\"\""},
        {5, u"abc"},         {6, u"31/4/2001"}, {7, u"8"}, // a time needs its minutes
        {7, u"23:00_01:00"}, {8, u"1/1/2000"},
    };
    for (const auto &[kind, text] : refused) {
        TCodigoList list(kind);
        // Modified is cleared first, so the check below proves a refused code leaves the list
        // unmodified.
        list.Modified = false;
        EXPECT_FALSE(list.AddCode(QStringLiteral("L"), U(text)))
            << int(kind) << " " << U(text).toStdString();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_FALSE(list.Modified);
    }
}

TEST(CodeList, FindByValueAndByTextPerKind)
{
    // A search returns the index of every code holding the value, in code order. "_0" has an open
    // start and so holds -3.
    auto categorical = ListOf(1, {u"1_3;5", u"3", u"_0"});
    EXPECT_EQ(Items(categorical->FindByValue(3)), (std::vector<int>{0, 1}));
    EXPECT_EQ(Items(categorical->FindByValue(5)), (std::vector<int>{0}));
    EXPECT_EQ(Items(categorical->FindByValue(4)), (std::vector<int>{}));
    EXPECT_EQ(Items(categorical->FindByValue(-3)), (std::vector<int>{2}));
    EXPECT_EQ(Items(categorical->FindByText(QStringLiteral("3"))), (std::vector<int>{0, 1}));

    auto multiple = ListOf(2, {u"1", u"1_2"});
    // Each ;-separated value in the text is looked up on its own and the matches are appended. So
    // "1;1" gives 0 and 1 for each 1.
    EXPECT_EQ(Items(multiple->FindByText(QStringLiteral("1;1"))), (std::vector<int>{0, 1, 0, 1}));
    // The x ends the lookup without throwing. The 2 gives code 1, and the 1 after x adds nothing,
    // though on its own it would match codes 0 and 1.
    EXPECT_EQ(Items(multiple->FindByText(QStringLiteral("2;x;1"))), (std::vector<int>{1}));
    EXPECT_EQ(Items(multiple->FindByValue(2)), (std::vector<int>{1}));

    auto real = ListOf(3, {u"1,5_2,5", u"_0"});
    EXPECT_EQ(Items(real->FindByValue(2.5)), (std::vector<int>{0}));
    EXPECT_EQ(Items(real->FindByValue(-7)), (std::vector<int>{1}));
    // The text is converted to a number first, so "2" lands in 1,5_2,5. A text that does not
    // convert throws for a real list.
    EXPECT_EQ(Items(real->FindByText(QStringLiteral("2"))), (std::vector<int>{0}));
    EXPECT_THROW(real->FindByText(QStringLiteral("dos")), vexaldrin::EConvertError);
    // Nothing to test: the text is not converted.
    EXPECT_EQ(Items(TCodigoList(3).FindByText(QStringLiteral("dos"))), (std::vector<int>{}));

    auto text = ListOf(5, {u"\"A\"_\"C\"", u"\"B\""});
    // B lies between A and C and equals B. BZ lies between A and C but is not B, so only code 0
    // holds it. Lower-case a matches nothing, so case counts. A value search on text codes finds
    // nothing.
    EXPECT_EQ(Items(text->FindByText(QStringLiteral("B"))), (std::vector<int>{0, 1}));
    EXPECT_EQ(Items(text->FindByText(QStringLiteral("BZ"))), (std::vector<int>{0}));
    EXPECT_EQ(Items(text->FindByText(QStringLiteral("a"))), (std::vector<int>{}));
    EXPECT_EQ(Items(text->FindByValue(1)), (std::vector<int>{}));

    auto date = ListOf(6, {u"_1/1/2000", u"1/1/2001_"});
    EXPECT_EQ(Items(date->FindByValue(D(1999, 5, 5))), (std::vector<int>{0}));
    // Mid-2000 falls between the range ending on 1/1/2000 and the one starting on 1/1/2001, so no
    // code holds it.
    EXPECT_EQ(Items(date->FindByValue(D(2000, 6, 1))), (std::vector<int>{}));
    EXPECT_EQ(Items(date->FindByText(QStringLiteral("5/5/2005"))), (std::vector<int>{1}));
    EXPECT_THROW(date->FindByText(QStringLiteral("ayer")), vexaldrin::EConvertError);

    auto time = ListOf(7, {u"8:00_12:00", u"11:00"});
    EXPECT_EQ(Items(time->FindByValue(T(11, 0))), (std::vector<int>{0, 1}));
    EXPECT_EQ(Items(time->FindByText(QStringLiteral("13:00"))), (std::vector<int>{}));

    // In a code the date and the time are joined by ;, but in a search text by a space. 11:00 and
    // 10:00 on that day lie at or after the open start of 10:00; 9:00 lies before it.
    auto dateTime = ListOf(8, {u"1/1/2000;10:00_"});
    EXPECT_EQ(Items(dateTime->FindByValue(D(2000, 1, 1) + T(11, 0))), (std::vector<int>{0}));
    EXPECT_EQ(Items(dateTime->FindByText(QStringLiteral("01/01/2000 9:00"))), (std::vector<int>{}));
    EXPECT_EQ(Items(dateTime->FindByText(QStringLiteral("01/01/2000 10:00"))),
              (std::vector<int>{0}));

    // A kind-14 list with no codes added still answers searches. 3 and 2.6 both give index 2. Text
    // is converted first, so x throws, and -1.67e308 gives nothing.
    TCodigoList virtualList(14);
    EXPECT_EQ(Items(virtualList.FindByValue(3)), (std::vector<int>{2}));
    EXPECT_EQ(Items(virtualList.FindByValue(2.6)), (std::vector<int>{2}));
    EXPECT_EQ(Items(virtualList.FindByText(QStringLiteral("3"))), (std::vector<int>{2}));
    EXPECT_THROW(virtualList.FindByText(QStringLiteral("x")), vexaldrin::EConvertError);
    EXPECT_EQ(Items(virtualList.FindByValue(-1.67e308)), (std::vector<int>{}));

    // Kinds with no code class find nothing and never throw, even for text that is not a number.
    for (const std::uint8_t kind : {0, 12, 16}) {
        TCodigoList none(kind);
        EXPECT_EQ(Items(none.FindByValue(1)), (std::vector<int>{}));
        EXPECT_EQ(Items(none.FindByText(QStringLiteral("x"))), (std::vector<int>{}));
    }
}

TEST(CodeList, TextsOfCodesReadBackAsTyped)
{
    // Each case gives a kind, the typed text, the text GetText returns and the range count, where
    // "1_3;5" counts two. Leading zeros drop, and 0,1234567 shortens to 0,123457. Dates become
    // dd/mm/yyyy, with 07 read as 2007. Times gain seconds. An open time start shows as 00:00:00
    // and an open time end as 23:59:59. An open text end shows closed by U+00FF.
    const std::tuple<std::uint8_t, const char16_t *, const char16_t *, int> cases[] = {
        {1, u"1_3;5", u"1_3;5", 2},
        {1, u"_5", u"_5", 1},
        {1, u"5_", u"5_", 1},
        {1, u"007", u"7", 1},
        {3, u"1,5_2,25;-3", u"1,5_2,25;-3", 2},
        {3, u"0,1234567", u"0,123457", 1},
        {5, u"\"A\"_\"C\";\"B\"", u"\"A\"_\"C\";\"B\"", 2},
        {5, u"_\"B\"", u"\"\"_\"B\"", 1},
        {5, u"\"B\"_", u"\"B\"_\"\u00ff\"", 1},
        {6, u"_1/1/2000;1/1/2001_", u"_01/01/2000;01/01/2001_", 2},
        {6, u"5/6/07", u"05/06/2007", 1},
        {7, u"8:00_12:30", u"08:00:00_12:30:00", 1},
        {7, u"_8:00", u"00:00:00_08:00:00", 1},
        {7, u"22:00_", u"22:00:00_23:59:59", 1},
        {8, u"1/1/2000;10:00_", u"01/01/2000;10:00:00_", 1},
        {8, u"1/1/2000;10:00", u"01/01/2000;10:00:00", 1},
        {8, u"_2/1/2000;9:30", u"_02/01/2000;09:30:00", 1},
    };
    for (const auto &[kind, typed, shown, ranges] : cases) {
        SCOPED_TRACE(U(typed).toStdString());
        TCodigoList list(kind);
        ASSERT_TRUE(list.AddCode(QStringLiteral("L"), U(typed)));
        const TCodigo *code = list.GetItem(0);
        EXPECT_EQ(code->GetText(), U(shown));
        EXPECT_EQ(code->RangeCount(), ranges);
        // The returned text compiles again, so it can be stored and retyped.
        EXPECT_TRUE(code->IsValidText(code->GetText()));
    }
}

TEST(CodeList, BoundsOfNumericDateAndTimeCodes)
{
    auto numeric = ListOf(4, {u"_2;4_6;9"});
    // Bounds come as a low and a high for each range. The open start gives -1e300, and the single
    // value 9 gives 9 twice, so three ranges make six bounds.
    auto bounds = numeric->GetBounds(0);
    ASSERT_EQ(bounds->Count(), 6);
    const double expected[] = {-1e300, 2, 4, 6, 9, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bounds->Get(i), expected[i]);
    // An index with no code, or a text code, gives an empty bound list.
    EXPECT_EQ(numeric->GetBounds(1)->Count(), 0);
    EXPECT_EQ(numeric->GetBounds(-1)->Count(), 0);
    EXPECT_EQ(ListOf(5, {u"\"a\""})->GetBounds(0)->Count(), 0);
    EXPECT_EQ(ListOf(7, {u"8:00_9:00"})->GetBounds(0)->Get(1), T(9, 0));

    const auto *code = dynamic_cast<const TCodigoNum *>(numeric->GetItem(0));
    ASSERT_NE(code, nullptr);
    // With true, GetBoundText gives a range's low bound; with false, its high bound. An open start
    // shows as empty text. A range that does not exist gives empty text and a bound of 0.
    EXPECT_EQ(code->GetBoundText(0, true), QString());
    EXPECT_EQ(code->GetBoundText(0, false), QStringLiteral("2"));
    EXPECT_EQ(code->GetBoundText(1, true), QStringLiteral("4"));
    EXPECT_EQ(code->GetBoundText(3, true), QString());
    EXPECT_EQ(code->GetBound(3, true), 0);
}

TEST(CodeList, SetTextReplacesValuesOnlyWhenTheyCompile)
{
    auto list = ListOf(1, {u"1"});
    TCodigo *code = list->GetItem(0);
    code->Modified = false;
    // A text that does not compile leaves both the old values and Modified as they were.
    EXPECT_FALSE(code->SetText(QStringLiteral("x")));
    EXPECT_EQ(code->GetText(), QStringLiteral("1"));
    EXPECT_FALSE(code->Modified);
    EXPECT_TRUE(code->SetText(QStringLiteral("2_4")));
    EXPECT_EQ(code->GetText(), QStringLiteral("2_4"));
    EXPECT_TRUE(code->Modified);
}

TEST(Code, LabelsHaveOneTo255CharactersAndNoTrailingMarker)
{
    // A code made with an empty label keeps it and is not marked changed.
    TCodigoNat code{QString()};
    EXPECT_EQ(code.GetLabel(), QString());
    EXPECT_FALSE(code.LabelChanged);
    code.SetLabel(QStringLiteral("S\u00ed"));
    EXPECT_EQ(code.GetLabel(), U(u"S\u00ed"));
    EXPECT_TRUE(code.LabelChanged);
    code.LabelChanged = false;
    // An empty label, one of 256 characters, and one of only two U+00A0 are all refused. The label
    // and LabelChanged stay as they were.
    code.SetLabel(QString());
    code.SetLabel(QString(256, QLatin1Char('x')));
    code.SetLabel(U(u"\u00a0\u00a0"));
    EXPECT_EQ(code.GetLabel(), U(u"S\u00ed"));
    EXPECT_FALSE(code.LabelChanged);
    // 255 characters is the longest label taken.
    code.SetLabel(QString(255, QLatin1Char('x')));
    EXPECT_EQ(code.GetLabel().size(), 255);
    // A trailing U+00A0, the marker character, is stripped from the label.
    code.SetLabel(U(u"No\u00a0"));
    EXPECT_EQ(code.GetLabel(), QStringLiteral("No"));
}

TEST(Code, LabelFlagIsAMarkerAfterTheLabelInTheFile)
{
    TCodigoList list(1);
    ASSERT_TRUE(list.AddCode(QStringLiteral("No"), QStringLiteral("2")));
    // Clearing the flag is what puts the marker after the label, and the label length in the file
    // counts it.
    list.GetItem(0)->SetLabelFlag(false);
    const QByteArray first = Saved(list);
    const QByteArray second = Saved(list);
    // Saving twice gives the same bytes, so a save does not add a second marker.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.contains(QByteArray::fromHex("030000004e6fa0")));
    // In memory the label stays "No", and clearing the flag does not set LabelChanged.
    EXPECT_EQ(list.GetLabel(0), QStringLiteral("No"));
    EXPECT_FALSE(list.GetItem(0)->LabelChanged);

    // Three markers are read as one flag.
    QByteArray bytes = first;
    // The label record is stretched to carry three markers, with its length raised by two to
    // match.
    bytes.replace(QByteArray::fromHex("030000004e6fa0"), QByteArray::fromHex("050000004e6fa0a0a0"));
    TCodigoList loaded(1);
    ByteReader reader(bytes);
    loaded.LoadFromStream(reader);
    EXPECT_EQ(loaded.GetLabel(0), QStringLiteral("No"));
    EXPECT_FALSE(loaded.GetItem(0)->GetLabelFlag());
    // The loaded list writes back the single-marker form, so the bytes equal first.
    EXPECT_EQ(Saved(loaded), first);
}

TEST(CodeList, GroupsOfCodes)
{
    auto list = ListOf(1, {u"1", u"2", u"3"});
    // AddGroup returns the new group's index.
    EXPECT_EQ(list->AddGroup(QStringLiteral("Bajos"), 10), 0);
    EXPECT_EQ(list->AddGroup(QStringLiteral("Altos"), 20), 1);
    EXPECT_EQ(list->GroupCount(), 2);
    EXPECT_EQ(list->GetGroupName(1), QStringLiteral("Altos"));
    // Indices outside the groups give an empty name and a value of -2.
    EXPECT_EQ(list->GetGroupName(2), QString());
    EXPECT_EQ(list->GetGroupValue(0), 10);
    EXPECT_EQ(list->GetGroupValue(2), -2);
    EXPECT_EQ(list->GetGroupValue(-1), -2);

    // SetCodeGroup ignores a group index at or above GroupCount and a code index at or above
    // Count, but stores negative groups as given. A code never assigned reports -1.
    list->SetCodeGroup(0, 1);
    list->SetCodeGroup(1, 2);  // no such group
    list->SetCodeGroup(3, 0);  // no such code
    list->SetCodeGroup(2, -7); // a negative group is taken
    EXPECT_EQ(list->GetCodeGroup(0), 1);
    EXPECT_EQ(list->GetCodeGroup(1), -1);
    EXPECT_EQ(list->GetCodeGroup(2), -7);
    EXPECT_EQ(list->GetCodeGroup(3), -1);

    list->Modified = false;
    // Clear drops codes and groups alike and marks the list modified.
    list->Clear();
    EXPECT_TRUE(list->Modified);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->GroupCount(), 0);
    EXPECT_EQ(list->GetGroupValue(0), -2);
}

TEST(CodeList, GoldenBytesOfACodeListAndItsExtensionArea)
{
    // Code 0 gets a label with a cleared flag and no group. Code 1 gets a plain label and group 0,
    // the only group, whose value is 7.
    auto list = ListOf(1, {u"1", u"2_3"});
    TCodigo *yes = list->GetItem(0);
    yes->SetLabel(U(u"S\u00ed"));
    yes->SetLabelFlag(false);
    list->GetItem(1)->SetLabel(QStringLiteral("No"));
    list->AddGroup(QStringLiteral("G"), 7);
    list->SetCodeGroup(1, 0);

    // The two code records differ in their labels, where only code 0 carries the marker, in their
    // values, and in their group field. The tail holds the group names, then their values.
    const QByteArray expected =
        QByteArray::fromHex("02000000"
                            // code 0: kind, label with its marker, values, group, class mark
                            "00"
                            "0300000053eda0"
                            "18000000"
                            "0101000000"
                            "02"
                            "00000000000000f03f"
                            "00000000000000f03f"
                            "ffffffff"
                            "56f4e2643f15eeff"
                            // code 1
                            "00"
                            "020000004e6f"
                            "18000000"
                            "0101000000"
                            "02"
                            "000000000000000040"
                            "000000000000000840"
                            "00000000"
                            "56f4e2643f15eeff"
                            // group names and values
                            "01000000"
                            "0100000047"
                            "01000000"
                            "07000000");
    // Both sides are compared as hex, so a mismatch prints readable bytes.
    EXPECT_EQ(Saved(*list).toHex(), expected.toHex());
    // Saving clears Modified.
    EXPECT_FALSE(list->Modified);

    ByteWriter extension;
    list->SaveExtensions(extension);
    // Neither code has extension data, so the area holds one zero size per code: two four-byte
    // zeros.
    EXPECT_EQ(extension.data().toHex(), QByteArray("0000000000000000"));

    TCodigoList loaded(1);
    ByteReader reader(expected);
    loaded.LoadFromStream(reader);
    // The reader ends exactly at the last byte, so the record leaves nothing unread.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(loaded.Modified);
    ByteReader extensionReader(extension.data());
    loaded.LoadExtensions(extensionReader);
    EXPECT_TRUE(extensionReader.atEnd());
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetLabel(0), U(u"S\u00ed"));
    EXPECT_FALSE(loaded.GetItem(0)->GetLabelFlag());
    EXPECT_TRUE(loaded.GetItem(1)->GetLabelFlag());
    EXPECT_EQ(loaded.GetItem(1)->GetText(), QStringLiteral("2_3"));
    EXPECT_EQ(loaded.GetCodeGroup(1), 0);
    EXPECT_EQ(loaded.GetGroupName(0), QStringLiteral("G"));
    EXPECT_EQ(loaded.GetGroupValue(0), 7);
    // Loading and saving again reproduces the golden bytes, flag marker and group included.
    EXPECT_EQ(Saved(loaded), expected);
}

TEST(CodeList, EveryCodeClassReadsBackItsRecord)
{
    // One code per class. Each must read back with the same kind, text and extra value, and save
    // to the same bytes.
    const std::pair<std::uint8_t, const char16_t *> cases[] = {
        {1, u"1_3;5"},     {3, u"-1,5_2"},    {5, u"\"A\"_\"C\";\"\u00d1\""},
        {6, u"_1/1/2000"}, {7, u"8:00_9:00"}, {8, u"1/1/2000;10:00_"},
    };
    for (const auto &[kind, text] : cases) {
        SCOPED_TRACE(int(kind));
        auto list = ListOf(kind, {text});
        const QByteArray bytes = Saved(*list);
        TCodigoList loaded(kind);
        ByteReader reader(bytes);
        loaded.LoadFromStream(reader);
        EXPECT_TRUE(reader.atEnd());
        ASSERT_EQ(loaded.Count(), 1);
        EXPECT_EQ(loaded.GetItem(0)->GetKind(), list->GetItem(0)->GetKind());
        EXPECT_EQ(loaded.GetItem(0)->GetText(), list->GetItem(0)->GetText());
        EXPECT_EQ(loaded.GetItem(0)->ExtraValue(), list->GetItem(0)->ExtraValue());
        EXPECT_EQ(Saved(loaded), bytes);
    }
}

TEST(CodeList, DecimalBoundsOfEarlierFilesAreReadAsStoredAndMeetTheValuesTypedWithTheirDigits)
{
    // 1,14 as StrToFloat reads it.
    const double typed = vexaldrin::StrToFloat(QStringLiteral("1,14"));
    // Integer part plus 14 / 100, as earlier versions compiled and stored "1,14".
    const double stored = 1 + 14 / 100.0;
    // The two doubles are one unit in the last place apart, so an exact comparison would keep the
    // typed value out of codes 0 and 2.
    ASSERT_EQ(stored, std::nextafter(typed, 2.0));
    // One more unit above stored; this is the high end of code 1's second range.
    const double twoUnitsAbove = std::nextafter(stored, 2.0);
    const double tenth = vexaldrin::StrToFloat(QStringLiteral("0,1"));

    auto list = ListOf(3, {u"1", u"2", u"3"});
    // ListOf(3, ...) makes real codes, and SetBytes then replaces their bounds with the stored
    // forms.
    ASSERT_EQ(list->GetItem(0)->GetKind(), 1);
    list->GetItem(0)->SetBytes(NumberRanges({{stored, stored}}));
    // Code 1's first range ends at -stored, and its second runs from 0,1 to twoUnitsAbove.
    list->GetItem(1)->SetBytes(NumberRanges({{-1e300, -stored}, {tenth, twoUnitsAbove}}));
    list->GetItem(2)->SetBytes(NumberRanges({{stored, 1e300}}));
    const QByteArray written = Saved(*list);
    TCodigoList loaded(3);
    ByteReader reader(written);
    loaded.LoadFromStream(reader);
    ASSERT_EQ(loaded.Count(), 3);

    const auto bounds = [&loaded](int code) {
        std::vector<double> values;
        const auto list = loaded.GetBounds(code);
        for (int i = 0; i < list->Count(); ++i)
            values.push_back(list->Get(i));
        return values;
    };
    // Every bound stays as the file holds it, and so does the list written again.
    EXPECT_EQ(bounds(0), (std::vector<double>{stored, stored}));
    EXPECT_EQ(bounds(1), (std::vector<double>{-1e300, -stored, tenth, twoUnitsAbove}));
    EXPECT_EQ(bounds(2), (std::vector<double>{stored, 1e300}));
    EXPECT_EQ(Saved(loaded).toHex(), written.toHex());
    // The typed value lies within the float tolerance of the stored bound.
    EXPECT_EQ(Items(loaded.FindByValue(typed)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Items(loaded.FindByText(QStringLiteral("1,14"))), (std::vector<int>{0, 1, 2}));
    // -typed is one unit above -stored, the high end of code 1's first range, so code 1 alone
    // holds it.
    EXPECT_EQ(Items(loaded.FindByValue(-typed)), (std::vector<int>{1}));
    // The stored double still shows as 1,14.
    EXPECT_EQ(loaded.GetItem(0)->GetText(), QStringLiteral("1,14"));

    // A code compiled now holds the typed double and reads back unchanged.
    auto compiled = ListOf(4, {u"1,14;-1,14_99,99"});
    // A code compiled now holds typed itself, with no tolerance needed.
    EXPECT_EQ(Items(compiled->FindByValue(typed)), (std::vector<int>{0}));
    const QByteArray bytes = Saved(*compiled);
    TCodigoList again(4);
    ByteReader compiledReader(bytes);
    again.LoadFromStream(compiledReader);
    EXPECT_EQ(Saved(again), bytes);
}

TEST(CodeList, ABoundHoldsEveryValueWithinTheFloatTolerance)
{
    const double sum = 0.1 + 0.2; // 0.30000000000000004, shown as 0,3
    const double day = D(2000, 1, 1);
    const double ten = T(10, 0);
    struct Case
    {
        std::uint8_t kind;
        const char16_t *code;
        double value;
        bool holds;
    };
    // For 0,3, a value 9e-7 off is held and one 1.1e-6 above is not. For 1,14 and for 3, values
    // 1e-7 off are held and values 1e-5 off are not. Dates and times behave alike. Open ranges
    // keep the tolerance at their closed side.
    const Case cases[] = {
        {3, u"0,3", sum, true},
        {3, u"0,3", 0.3 - 9e-7, true},
        {3, u"0,3", 0.3 + 1.1e-6, false},
        {3, u"1,14", 1.1400001, true},
        {3, u"1,14", 1.1399999, true},
        {3, u"1,14", 1.14001, false},
        {3, u"_0,3", sum, true},
        {3, u"_0,3", 0.30001, false},
        {3, u"0,3_", 0.2999999, true},
        {3, u"0,3_", 0.29999, false},
        {3, u"0,1_0,3", sum, true},
        {3, u"0,1_0,3", 0.1 - 5e-7, true},
        {4, u"-1,14", -1.1400001, true},
        {13, u"0,3", sum, true},
        {1, u"3", 3.0000001, true},
        {1, u"3", 2.9999999, true},
        {1, u"3", 3.00001, false},
        {6, u"1/1/2000", day + 1e-7, true},
        {6, u"1/1/2000", day - 1e-7, true},
        {6, u"1/1/2000", day + 0.5, false},
        {6, u"_1/1/2000", day + 1e-7, true},
        {6, u"1/1/2000_", day - 1e-7, true},
        {7, u"10:00", ten + 1e-7, true},
        {7, u"8:00_10:00", ten + 1e-7, true},
        {7, u"8:00_10:00", ten + 1e-4, false},
        {8, u"1/1/2000;10:00", day + ten - 1e-7, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1, code %2, value %3")
                         .arg(c.kind)
                         .arg(U(c.code))
                         .arg(c.value, 0, 'g', 17)
                         .toStdString());
        const auto list = ListOf(c.kind, {c.code});
        const std::vector<int> expected = c.holds ? std::vector<int>{0} : std::vector<int>{};
        EXPECT_EQ(Items(list->FindByValue(c.value)), expected);
        // Every class listed is a TCodigoDoubles, and Contains must agree with FindByValue.
        const auto *code = dynamic_cast<const TCodigoDoubles *>(list->GetItem(0));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->Contains(c.value), c.holds);
    }
    // The same value written as text.
    const auto real = ListOf(3, {u"1,14", u"0,3_0,5"});
    // Text searches convert first and apply the same tolerance: 1,1400001 and 0,5000009 are held,
    // while 0,50001 is not.
    EXPECT_EQ(Items(real->FindByText(QStringLiteral("1,1400001"))), (std::vector<int>{0}));
    EXPECT_EQ(Items(real->FindByText(QStringLiteral("0,5000009"))), (std::vector<int>{1}));
    EXPECT_EQ(Items(real->FindByText(QStringLiteral("0,50001"))), (std::vector<int>{}));
}

TEST(CodeList, ClassMarksComeFromTheFile)
{
    auto list = ListOf(1, {u"1", u"2"});
    // Both codes save with no class mark; these are the bytes named none below.
    QByteArray bytes = Saved(*list);
    const QByteArray none = QByteArray::fromHex("56f4e2643f15eeff");
    // 2.5 as the first code's class mark.
    bytes.replace(bytes.indexOf(none), 8, QByteArray::fromHex("0000000000000440"));
    TCodigoList loaded(1);
    ByteReader reader(bytes);
    loaded.LoadFromStream(reader);
    // The mark shows with a decimal comma. Code 1 keeps none and shows empty text, as does index
    // 2, which has no code.
    EXPECT_EQ(loaded.GetClassMarkText(0), QStringLiteral("2,5"));
    EXPECT_EQ(loaded.GetClassMarkText(1), QString());
    EXPECT_EQ(loaded.GetClassMarkText(2), QString());
    // Only a categorical variable's list shows class marks.
    loaded.SetKind(2);
    EXPECT_EQ(loaded.GetClassMarkText(0), QString());
    // A newly compiled real code has an extra value of -1e300.
    EXPECT_EQ(ListOf(3, {u"1"})->GetItem(0)->ExtraValue(), -1e300);
}

TEST(CodeList, GroupValuesOfAFileOverwriteInOrder)
{
    // One code-less list with two groups and one value.
    const QByteArray bytes = QByteArray::fromHex("00000000"
                                                 "02000000"
                                                 "0100000041"
                                                 "0100000042"
                                                 "01000000"
                                                 "05000000");
    TCodigoList list(1);
    // This code is gone after loading, since loading replaces the whole list.
    list.AddCode(QStringLiteral("x"), QStringLiteral("1"));
    ByteReader reader(bytes);
    list.LoadFromStream(reader);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GroupCount(), 2);
    // The one stored value goes to group 0, and group 1 keeps -1.
    EXPECT_EQ(list.GetGroupValue(0), 5);
    EXPECT_EQ(list.GetGroupValue(1), -1);
}

TEST(CodeList, DamagedListsFailCleanly)
{
    auto list = ListOf(5, {u"\"A\"_\"C\"", u"\"B\""});
    list->AddGroup(QStringLiteral("G"), 1);
    const QByteArray bytes = Saved(*list);
    // Every strict prefix of a valid record, from empty up to one byte short, must throw
    // EVariableReadError rather than crash or yield part of a list.
    for (int length = 0; length < bytes.size(); ++length) {
        TCodigoList loaded(5);
        ByteReader reader(bytes.left(length));
        EXPECT_THROW(loaded.LoadFromStream(reader), EVariableReadError) << length;
    }

    const QByteArray damaged[] = {
        // A count far beyond the bytes is refused before anything is made.
        QByteArray::fromHex("ffffff7f00"),
        QByteArray::fromHex("ffffffff"),
        // A stored condition code.
        QByteArray::fromHex("01000000"
                            "06"
                            "0100000041"
                            "00000000"
                            "ffffffff"
                            "00000000"
                            "00000000"),
        // Values whose count says 2 but that hold one range.
        QByteArray::fromHex("01000000"
                            "00"
                            "0100000041"
                            "18000000"
                            "0102000000"
                            "02"
                            "00000000000000f03f"
                            "00000000000000f03f"
                            "ffffffff"
                            "56f4e2643f15eeff"
                            "00000000"
                            "00000000"),
        // A text element in a numeric code.
        QByteArray::fromHex("01000000"
                            "00"
                            "0100000041"
                            "10000000"
                            "0101000000"
                            "02"
                            "060100000041"
                            "060100000041"
                            "ffffffff"
                            "56f4e2643f15eeff"
                            "00000000"
                            "00000000"),
        // More group values than groups.
        QByteArray::fromHex("00000000"
                            "00000000"
                            "01000000"
                            "07000000"),
        // A group name count beyond the bytes.
        QByteArray::fromHex("00000000"
                            "ffffff0f"),
    };
    // Each damaged record is loaded into a kind-1 list and must throw EVariableReadError.
    for (const QByteArray &data : damaged) {
        TCodigoList loaded(1);
        ByteReader reader(data);
        EXPECT_THROW(loaded.LoadFromStream(reader), EVariableReadError) << data.toHex().data();
    }
}

TEST(CodeList, DamagedExtensionAreasFailCleanly)
{
    auto list = ListOf(1, {u"1", u"2"});
    // Sizes below 1 skip their code.
    {
        ByteReader reader(QByteArray::fromHex("00000000"
                                              "f6ffffff"));
        // There are two sizes for two codes, one zero and one negative. They use up the whole
        // area, and nothing is read into either code.
        list->LoadExtensions(reader);
        EXPECT_TRUE(reader.atEnd());
    }
    // A block running past the area.
    {
        ByteReader reader(QByteArray::fromHex("00000000"
                                              "10000000"
                                              "00"));
        // The size names sixteen bytes, but only one follows.
        EXPECT_THROW(list->LoadExtensions(reader), EVariableReadError);
    }
    {
        // Three bytes cannot hold a four-byte size.
        ByteReader reader(QByteArray::fromHex("000000"));
        EXPECT_THROW(list->LoadExtensions(reader), EVariableReadError);
    }
}

TEST(CodeList, CategoricalVariableKeepsItsCodesThroughItsDefinitionRecord)
{
    TVariableCatNom v(QStringLiteral("SEXO"));
    ASSERT_TRUE(v.AddCode(QStringLiteral("Hombre"), QStringLiteral("1")));
    ASSERT_TRUE(v.AddCode(QStringLiteral("Mujer"), QStringLiteral("2")));
    ASSERT_TRUE(v.AddCode(QStringLiteral("Otros"), QStringLiteral("3_9")));
    // A second code with the same label and text is refused and adds nothing.
    EXPECT_FALSE(v.AddCode(QStringLiteral("Mujer"), QStringLiteral("2")));
    v.Codes()->AddGroup(QStringLiteral("Resto"), 3);
    v.Codes()->SetCodeGroup(2, 0);
    // Case 0 has value 2. Case 1 has value 5, which lies in code 2's range 3_9.
    v.SetValue(0, 2);
    v.SetValue(1, 5);

    ByteWriter writer;
    // The definition record and the extension area are written separately and read back in the
    // same order.
    v.SaveToStream(writer, true);
    ByteWriter extension;
    v.SaveExtension(extension);

    TVariableCatNom loaded(QStringLiteral("X"));
    ByteReader reader(writer.data());
    loaded.LoadFromStream(reader, true);
    EXPECT_TRUE(reader.atEnd());
    ByteReader extensionReader(extension.data());
    loaded.LoadExtension(extensionReader);

    ASSERT_EQ(loaded.CodeCount(), 3);
    EXPECT_EQ(loaded.GetCodeLabel(1), QStringLiteral("Mujer"));
    EXPECT_EQ(loaded.GetCodeText(2), QStringLiteral("3_9"));
    EXPECT_EQ(loaded.Codes()->GetCodeGroup(2), 0);
    EXPECT_EQ(loaded.Codes()->GetGroupName(0), QStringLiteral("Resto"));
    EXPECT_EQ(loaded.Codes()->GetGroupValue(0), 3);
    // The case values set before saving are found again after loading, along with labels and
    // groups.
    EXPECT_EQ(Items(loaded.FindCodes(0)), (std::vector<int>{1}));
    EXPECT_EQ(Items(loaded.FindCodes(1)), (std::vector<int>{2}));
    EXPECT_EQ(loaded.GetCodeLabels(1), QStringLiteral("Otros"));

    ByteWriter again;
    loaded.SaveToStream(again, true);
    // The reloaded variable writes the same record.
    EXPECT_EQ(again.data(), writer.data());
}

namespace {

// A compiled object with extension data of its own, as rules will have.
class TNote : public TCodigoCompiladoConMod
{
public:
    // Extra is the note's extension data; Value is its main record, written as one int32.
    QByteArray Extra;
    std::int32_t Value = 0;

    void SaveToStream(ByteWriter &stream) override { stream.writeInt32(Value); }
    void LoadFromStream(ByteReader &stream) override
    {
        // A short read throws, as the list loaders in this file do.
        if (!stream.readInt32(Value))
            throw EVariableReadError("note");
    }
    void SaveExtension(ByteWriter &stream) override { stream.writeBytes(Extra); }
    // Takes every byte left in the stream it gets. The Extras expected in the test below show that
    // each element's stream holds only its own block.
    void LoadExtension(ByteReader &stream) override { stream.readBytes(stream.remaining(), Extra); }
};

// Gives the base list a loader that makes TNote elements. Saving and the extension area come from
// the base list.
class TNoteList : public TCodigoCompiladoConModList
{
public:
    // Returns null when the element is not a TNote.
    TNote *Note(int i) const { return dynamic_cast<TNote *>(GetItem(i)); }
    void LoadFromStream(ByteReader &stream) override
    {
        // The list is cleared first, so loading replaces any earlier contents.
        Clear();
        std::int32_t count = 0;
        // Each note takes four bytes, so CanHold rejects a count the remaining bytes cannot cover
        // before any note is made.
        if (!stream.readInt32(count) || !stream.CanHold(count, 4))
            throw EVariableReadError("notes");
        for (std::int32_t i = 0; i < count; ++i) {
            auto note = std::make_unique<TNote>();
            note->LoadFromStream(stream);
            Add(std::move(note));
        }
        // A freshly loaded list counts as unmodified.
        Modified = false;
    }
};

} // namespace

TEST(CompiledObjectList, ExtensionAreaHasOneSizedBlockPerElement)
{
    TNoteList list;
    for (const char *extra : {"ab", "", "xyz"}) {
        auto note = std::make_unique<TNote>();
        // The notes get Values 1, 2 and 3.
        note->Value = list.Count() + 1;
        note->Extra = extra;
        EXPECT_TRUE(list.Add(std::move(note)));
    }
    // A null element is refused and not counted.
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_EQ(list.Count(), 3);

    ByteWriter head;
    list.SaveToStream(head);
    EXPECT_FALSE(list.Modified);
    // The count 3, then each note's Value as a four-byte integer.
    EXPECT_EQ(head.data().toHex(), QByteArray("03000000010000000200000003000000"));
    ByteWriter area;
    list.SaveExtensions(area);
    // One block per element, its size then its bytes. The empty Extra gives a zero size with
    // nothing after it.
    EXPECT_EQ(area.data().toHex(), QByteArray("020000006162"
                                              "00000000"
                                              "0300000078797a"));

    TNoteList loaded;
    ByteReader headReader(head.data());
    loaded.LoadFromStream(headReader);
    ByteReader areaReader(area.data());
    loaded.LoadExtensions(areaReader);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Note(0)->Extra, QByteArray("ab"));
    EXPECT_EQ(loaded.Note(1)->Extra, QByteArray());
    EXPECT_EQ(loaded.Note(2)->Extra, QByteArray("xyz"));
    EXPECT_EQ(loaded.Note(2)->Value, 3);

    // Delete marks the list modified, and an index past the end throws EListError.
    loaded.Delete(1);
    EXPECT_TRUE(loaded.Modified);
    EXPECT_THROW(loaded.Delete(5), EListError);
}

TEST(CompiledObjectList, CodeListRefusesToHandOutAnElementThatIsNotACode)
{
    TCodigoList list(1);
    // The base list's Add takes any compiled object. GetItem, though, throws EListError for one
    // that is not a code, as it does for an index past the end.
    list.Add(std::make_unique<TNote>());
    EXPECT_THROW(list.GetItem(0), EListError);
    EXPECT_THROW(list.GetItem(1), EListError);
}

TEST(CodeList, EveryAlteredByteOfAStoredListReadsOrFailsCleanly)
{
    std::vector<std::unique_ptr<TCodigoList>> lists;
    // A date-time list and a text list, each given a group so every part of the record is
    // exercised.
    lists.push_back(ListOf(8, {u"1/1/2000;10:00_", u"_2/2/2002;8:00"}));
    lists.push_back(ListOf(5, {u"\"A\"_\"C\"", u"_\"B\";\"x\""}));
    for (const auto &list : lists) {
        const std::uint8_t kind = list->Kind();
        list->AddGroup(QStringLiteral("G"), 4);
        list->SetCodeGroup(0, 0);
        const QByteArray bytes = Saved(*list);
        for (int i = 0; i < bytes.size(); ++i) {
            // Each byte in turn is replaced by 00, 7f and ff.
            for (const char replacement : {'\x00', '\x7f', '\xff'}) {
                QByteArray altered = bytes;
                altered[i] = replacement;
                TCodigoList loaded(kind);
                ByteReader reader(altered);
                try {
                    // A load must either throw EVariableReadError, which skips the case, or yield
                    // a list. Any other exception escapes and fails the test.
                    loaded.LoadFromStream(reader);
                } catch (const EVariableReadError &) {
                    continue;
                }
                // Whatever was read can be shown and searched.
                for (int c = 0; c < loaded.Count(); ++c) {
                    loaded.GetItem(c)->GetText();
                    loaded.GetItem(c)->GetBoundText(0, false);
                    loaded.GetBounds(c);
                }
                loaded.FindByValue(vexaldrin::EncodeDate(2000, 1, 1));
                // The search text fits the list's kind, so a conversion error is not expected.
                loaded.FindByText(kind == 5 ? QStringLiteral("B")
                                            : QStringLiteral("01/01/2000 10:00"));
            }
        }
    }
}

namespace {

class VirtualCodeList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // EDAD, of kind 3, is the variable the condition codes name.
        study.AddVariable(QStringLiteral("EDAD"), 3);
    }

    // Members are built in declaration order and destroyed in reverse. So m_current, built last
    // from &study, goes before study does.
    TScopedLanguageTables m_language{QStringLiteral("es")};
    TEstudi study;
    TCurrentStudyScope m_current{&study};
};

} // namespace

TEST_F(VirtualCodeList, AddCodeTakesConditionsOnly)
{
    TCodigoList list(14);
    // A comparison compiles; an arithmetic expression and an incomplete one are refused.
    EXPECT_TRUE(list.AddCode(QStringLiteral("Mayores"), QStringLiteral("EDAD>=18")));
    EXPECT_FALSE(list.AddCode(QStringLiteral("Suma"), QStringLiteral("EDAD+1")));
    EXPECT_FALSE(list.AddCode(QStringLiteral("Roto"), QStringLiteral("EDAD>")));
    ASSERT_EQ(list.Count(), 1);
    // A condition code reports kind 6, has no ranges and is a TCodigoVir.
    EXPECT_EQ(list.GetItem(0)->GetKind(), 6);
    EXPECT_EQ(list.GetItem(0)->GetText(), QStringLiteral("EDAD>=18"));
    EXPECT_EQ(list.GetItem(0)->RangeCount(), 0);
    EXPECT_NE(dynamic_cast<TCodigoVir *>(list.GetItem(0)), nullptr);
}

TEST_F(VirtualCodeList, StoredConditionCodesReadBackAsConditionCodes)
{
    TCodigoList list(14);
    ASSERT_TRUE(list.AddCode(QStringLiteral("Mayores"), QStringLiteral("EDAD>=18")));
    ASSERT_TRUE(list.AddCode(QStringLiteral("Menores"), QStringLiteral("EDAD<18")));
    // A negative group is stored on a condition code too.
    list.SetCodeGroup(1, -1);
    const QByteArray bytes = Saved(list);

    TCodigoList loaded(14);
    ByteReader reader(bytes);
    loaded.LoadFromStream(reader);
    EXPECT_TRUE(reader.atEnd());
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetLabel(1), QStringLiteral("Menores"));
    EXPECT_EQ(loaded.GetItem(1)->GetText(), QStringLiteral("EDAD<18"));
    EXPECT_EQ(loaded.GetItem(1)->GetKind(), 6);
    // Labels, texts and kinds survive, and the loaded list saves to the same bytes.
    EXPECT_EQ(Saved(loaded), bytes);
}
