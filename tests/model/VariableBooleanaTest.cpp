/*
 * Checks the logical variable kind, which keeps one byte per record, as the table in
 * TextsBecomeBytesAndDisplayTexts lists. True and false store 1 and 0, and the empty text and the
 * three signs each store a byte of their own. The tests cover parsing typed texts, padding past
 * the end, record editing, the definition-record tail, damaged input and counting true records
 * over a range. They also check the bulk search and bulk store against record-by-record reads.
 * Bytes and Hex are local helpers for comparing raw stored bytes.
 */
#include "model/kinds/VariableBooleana.h"
#include "model/support/Lists.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Reads the raw byte of every record so a whole column can be compared in one expectation.
std::vector<int> Bytes(const TVariableBooleana &v)
{
    std::vector<int> bytes;
    for (int i = 0; i < v.RecordCount(); ++i)
        bytes.push_back(v.GetByte(i));
    return bytes;
}

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

TEST(LogicalVariable, NewLogicalVariableHasItsKindsDefaults)
{
    TVariableBooleana v(QStringLiteral("Casado"));
    EXPECT_EQ(v.GetName(), QStringLiteral("CASADO"));
    EXPECT_EQ(v.GetKind(), 16);
    EXPECT_EQ(v.GetValueKind(), 16);
    EXPECT_EQ(v.GetExprClass(), 14);
    EXPECT_TRUE(v.IsEnteredByUser());
    EXPECT_TRUE(v.IsInputKind());
    EXPECT_TRUE(v.HasStoredValues());
    EXPECT_EQ(v.GetDecimals(), 0);
    EXPECT_EQ(v.RecordCount(), 0);
    EXPECT_TRUE(v.HasCodeList());
    // The special-code slots answer the plain signs and ignore settings.
    v.SetNsCode(QStringLiteral("9"));
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("+"));
    EXPECT_EQ(v.GetNcCode(), QStringLiteral("&"));
    EXPECT_EQ(v.GetFilteredCode(), QStringLiteral("-"));
    EXPECT_EQ(v.GetBlankCode(), QString());
    EXPECT_EQ(v.GetEnterValue(), QString());
}

TEST(LogicalVariable, TextsBecomeBytesAndDisplayTexts)
{
    struct Case
    {
        const char *text;
        bool accepted;
        int byte;
        const char *shown;
        bool value;
    };
    // Only exact words or digits are accepted, case-insensitively; a lone space, "2" and a
    // trailing space are refused. Every stored value but a true one reads as false.
    const Case cases[] = {
        {"true", true, 1, "True", true},    {"True", true, 1, "True", true},
        {"TRUE", true, 1, "True", true},    {"1", true, 1, "True", true},
        {"false", true, 0, "False", false}, {"FaLsE", true, 0, "False", false},
        {"0", true, 0, "False", false},     {"", true, 252, "", false},
        {"+", true, 253, "+", false},       {"&", true, 254, "&", false},
        {"-", true, 255, "-", false},       {"yes", false, 0, "", false},
        {" ", false, 0, "", false},         {"2", false, 0, "", false},
        {"true ", false, 0, "", false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TVariableBooleana::IsValidText(text), c.accepted) << c.text;
        TVariableBooleana v(QStringLiteral("L"));
        // Clearing Modified first shows whether SetValueFromText changed anything; a refused text
        // must add no record and leave it false.
        v.Modified = false;
        v.SetValueFromText(0, text);
        if (!c.accepted) {
            EXPECT_EQ(v.RecordCount(), 0) << c.text;
            EXPECT_FALSE(v.Modified) << c.text;
            continue;
        }
        EXPECT_TRUE(v.Modified) << c.text;
        EXPECT_EQ(v.GetByte(0), c.byte) << c.text;
        EXPECT_EQ(v.GetValueText(0), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(v.GetValue(0), c.value) << c.text;
        // A logical column counts no answer as special.
        EXPECT_FALSE(v.IsFiltered(0) || v.IsNs(0) || v.IsNc(0) || v.IsBlank(0) || v.IsSpecial(0))
            << c.text;
    }
}

TEST(LogicalVariable, SkippedRecordsHoldTheEmptyByte)
{
    TVariableBooleana v(QStringLiteral("L"));
    // Records 0 to 3 are padded with 252, the byte the empty text also stores.
    v.SetValue(4, true);
    EXPECT_EQ(Bytes(v), (std::vector<int>{252, 252, 252, 252, 1}));
    EXPECT_FALSE(v.GetValue(0));
    EXPECT_EQ(v.GetValueText(0), QString());
    v.SetValueFromText(6, QStringLiteral("0"));
    EXPECT_EQ(Bytes(v), (std::vector<int>{252, 252, 252, 252, 1, 252, 0}));
    // Outside the column: false and the empty text; a negative record stores nothing.
    EXPECT_FALSE(v.GetValue(7));
    EXPECT_EQ(v.GetValueText(7), QString());
    // The negative record is ignored, so the count stays 7 and the stored count equals it.
    v.SetValue(-1, true);
    EXPECT_EQ(v.RecordCount(), 7);
    EXPECT_EQ(v.GetStoredCount(), 7);
}

TEST(LogicalVariable, RecordOperations)
{
    TVariableBooleana v(QStringLiteral("L"));
    EXPECT_EQ(v.AppendFromText(QStringLiteral("1")), 1);
    // A refused text returns -1 and adds nothing, so the next accepted append returns 2.
    EXPECT_EQ(v.AppendFromText(QStringLiteral("maybe")), -1);
    EXPECT_EQ(v.AppendFromText(QStringLiteral("0")), 2);
    EXPECT_EQ(v.AppendFromText(QStringLiteral("+")), 3);
    // A refused insert still opens a record, holding the empty byte 252.
    v.InsertFromText(1, QStringLiteral("maybe"));
    EXPECT_EQ(Bytes(v), (std::vector<int>{1, 252, 0, 253}));
    v.InsertFromText(0, QStringLiteral("-"));
    EXPECT_EQ(Bytes(v), (std::vector<int>{255, 1, 252, 0, 253}));
    // With five records, inserting at 6 pads record 5 with 252 first; the insert at -1 is ignored.
    v.InsertFromText(6, QStringLiteral("true"));
    EXPECT_EQ(Bytes(v), (std::vector<int>{255, 1, 252, 0, 253, 252, 1}));
    v.InsertFromText(-1, QStringLiteral("true"));
    EXPECT_EQ(v.RecordCount(), 7);

    v.ExchangeRecords(0, 1);
    // Record 7 is past the end, so this exchange is ignored, unlike the text kind, which extends
    // the column.
    v.ExchangeRecords(0, 7);
    EXPECT_EQ(Bytes(v), (std::vector<int>{1, 255, 252, 0, 253, 252, 1}));
    // DeleteRecord(7) is out of range, and DeleteRecord(1) removes the 255.
    v.DeleteRecord(7);
    v.DeleteRecord(1);
    EXPECT_EQ(Bytes(v), (std::vector<int>{1, 252, 0, 253, 252, 1}));
    // DeleteRecords takes an inclusive first and last record. A reversed range or a negative start
    // is ignored, and a last past the end is clamped, so (4, 99) removes records 4 and 5.
    v.DeleteRecords(4, 2);
    v.DeleteRecords(-2, 1);
    EXPECT_EQ(v.RecordCount(), 6);
    v.DeleteRecords(4, 99);
    EXPECT_EQ(Bytes(v), (std::vector<int>{1, 252, 0, 253}));
    // Growing the count pads the new records with 252.
    v.SetRecordCount(6);
    EXPECT_EQ(Bytes(v), (std::vector<int>{1, 252, 0, 253, 252, 252}));
    v.ClearValues();
    EXPECT_EQ(v.RecordCount(), 0);
}

TEST(LogicalVariable, DefinitionTailGoldenBytesAndRoundTrip)
{
    TVariableBooleana v(QStringLiteral("L"));
    for (const char *text : {"1", "0", "&"})
        v.AppendFromText(QString::fromUtf8(text));
    ByteWriter head;
    // The qualified call writes only the base-class part, whose length marks where this kind's
    // tail begins.
    v.TVariableFisica::SaveToStream(head, true);
    ByteWriter withData;
    v.SaveToStream(withData, true);
    // The tail is a four-byte little-endian record count, 3, followed by one byte per record.
    EXPECT_EQ(withData.data().mid(head.size()), Hex("03000000"
                                                    "0100fe"));
    ByteWriter withoutData;
    v.SaveToStream(withoutData, false);
    EXPECT_EQ(withoutData.data().mid(head.size()), Hex("00000000"));

    TVariableBooleana loaded(QStringLiteral("M"));
    // This gives the target six records, which the load must replace with the three stored ones.
    loaded.SetValue(5, true);
    ByteReader reader(withData.data());
    loaded.LoadFromStream(reader, true);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(Bytes(loaded), (std::vector<int>{1, 0, 254}));

    // Without data the stored bytes are passed over and the column stays.
    TVariableBooleana kept(QStringLiteral("K"));
    kept.SetValue(0, false);
    ByteReader skipping(withData.data());
    // atEnd shows the reader ends after the skipped bytes, so any later field would be read from
    // the right place.
    kept.LoadFromStream(skipping, false);
    EXPECT_TRUE(skipping.atEnd());
    EXPECT_EQ(Bytes(kept), (std::vector<int>{0}));
}

TEST(LogicalVariable, AnyOtherStoredByteShowsEmptyAndReadsFalse)
{
    TVariableBooleana v(QStringLiteral("L"));
    ByteWriter head;
    v.TVariableFisica::SaveToStream(head, true);
    // A hand-built tail holding two stored bytes that no accepted text produces.
    QByteArray bytes = head.data() + Hex("02000000"
                                         "07fb");
    ByteReader reader(bytes);
    v.LoadFromStream(reader, true);
    EXPECT_EQ(v.GetValueText(0), QString());
    EXPECT_FALSE(v.GetValue(0));
    EXPECT_EQ(v.GetValueText(1), QString());
}

TEST(LogicalVariable, DamagedDefinitionsFailCleanlyAtEveryLength)
{
    TVariableBooleana v(QStringLiteral("L"));
    v.SetValue(2, true);
    ByteWriter writer;
    v.SaveToStream(writer, true);
    const QByteArray bytes = writer.data();
    // Every prefix shorter than the full stream, starting from zero bytes, must raise
    // EVariableReadError.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        ByteReader reader(bytes.left(length));
        TVariableBooleana loaded(QStringLiteral("M"));
        EXPECT_THROW(loaded.LoadFromStream(reader, true), EVariableReadError) << length;
    }
}

TEST(LogicalVariable, FillsAndCountsTrueRecordsWithinTheColumn)
{
    TVariableBooleana v(QStringLiteral("L"));
    // Fill(4, true) makes records 0 to 3 true. Record 1 then turns false, and record 2 holds the
    // "+" byte, which does not count as true.
    v.Fill(4, true);
    v.SetValue(1, false);
    v.SetValueFromText(2, QStringLiteral("+"));
    EXPECT_EQ(v.RecordCount(), 4);
    const struct
    {
        int first, last, count;
    } cases[] = {{0, 3, 2}, {-5, 10, 2}, {3, 3, 1}, {1, 2, 0}, {3, 1, 0}, {4, 9, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(v.CountTrue(c.first, c.last), c.count) << c.first << ".." << c.last;
    // A negative fill count leaves no records.
    v.Fill(-1, true);
    EXPECT_EQ(v.RecordCount(), 0);
    EXPECT_EQ(v.CountTrue(0, 3), 0);
}

// The bulk reads and writes of the selection column agree with the record-by-record ones, over
// three blocks of records, in passes of any size.
TEST(LogicalVariable, FindsAndStoresTrueRecordsInBulkAsOneByOne)
{
    // Three full blocks of 16384 plus 100 records, so searches cross block boundaries and end
    // inside a partial block.
    constexpr int Records = 3 * 16384 + 100;
    // A fixed seed makes the random pattern the same on every run.
    std::mt19937 random(20261215);
    TVariableBooleana v(QStringLiteral("L"));
    v.Fill(Records, true);
    // Record 5 holds the filtered sign, a non-true byte that the search must skip.
    v.SetValueFromText(5, QStringLiteral("-"));
    for (int record = 0; record < Records; ++record)
        if (random() % 3 == 0)
            v.SetValue(record, false);

    // Pass sizes of 1, 7 and 256 make FindTrue stop mid-block and resume from the position it left
    // in from.
    for (const int max : {1, 7, 256}) {
        std::vector<std::int32_t> found;
        std::vector<std::int32_t> pass(static_cast<std::size_t>(max));
        int from = 3;
        // FindTrue writes up to max record numbers and advances from, and the loop ends when a
        // pass finds none. The end record is excluded, as in the expected loop that stops before
        // Records - 2.
        for (int n; (n = v.FindTrue(from, Records - 2, pass.data(), max)) > 0;)
            found.insert(found.end(), pass.begin(), pass.begin() + n);
        std::vector<std::int32_t> expected;
        for (int record = 3; record < Records - 2; ++record)
            if (v.GetValue(record))
                expected.push_back(record);
        EXPECT_EQ(found, expected) << max;
        EXPECT_EQ(from, Records - 2);
    }
    // Records past the column hold no True; the search ends at the end asked for.
    std::vector<std::int32_t> last(256);
    int from = Records - 10;
    // Records past the column add nothing, so the result is the true count from Records - 10 to
    // the end, and from still moves to the end asked for.
    EXPECT_EQ(v.FindTrue(from, Records + 50, last.data(), 256), v.CountTrue(Records - 10, Records));
    EXPECT_EQ(from, Records + 50);

    // A run of consecutive records and a list with gaps.
    TVariableBooleana copy(QStringLiteral("C"));
    copy.Fill(Records, true);
    copy.SetValueFromText(5, QStringLiteral("-"));
    std::vector<std::int32_t> run;
    // The run 16000 to 16999 crosses the block boundary at 16384; the gaps list holds the first
    // and last records and the filtered record 5.
    for (int record = 16000; record < 17000; ++record)
        run.push_back(record);
    const std::vector<std::int32_t> gaps = {0, 5, 9, 40000, Records - 1};
    const std::vector<std::int32_t> *lists[] = {&run, &gaps};
    for (const std::vector<std::int32_t> *records : lists) {
        std::vector<std::uint8_t> truths;
        int gain = 0;
        for (const std::int32_t record : *records) {
            truths.push_back(random() % 2 ? 1 : 0);
            // gain is the expected change in the true count: each new true adds one, and each true
            // being overwritten subtracts one.
            gain += int(truths.back() == 1) - int(copy.GetValue(record));
        }
        const int before = copy.CountTrue(0, Records - 1);
        copy.Modified = false;
        // SetValues returns that net change, marks the variable modified and stores each 0 or 1 as
        // the record's byte.
        EXPECT_EQ(copy.SetValues(records->data(), truths.data(), int(records->size())), gain);
        EXPECT_TRUE(copy.Modified);
        EXPECT_EQ(copy.CountTrue(0, Records - 1), before + gain);
        for (std::size_t i = 0; i < records->size(); ++i)
            EXPECT_EQ(copy.GetByte((*records)[i]), truths[i]) << (*records)[i];
    }
}
