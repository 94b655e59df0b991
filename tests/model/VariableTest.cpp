/*
 * Tests the base TVariable behaviour shared by the variable kinds. New variables copy their fields
 * from the installed defaults source at construction, except the selection column REG_ACT. Names
 * and labels are validated, widths grow within limits, and formula texts are parsed into operands
 * and operators. The definition record, the table options block and the extension block are
 * checked both against expected bytes built with Bytes and by writing and reading back. The last
 * test compares each stored kind's GetCellSign with CellSignOfText applied to the same cell's
 * display text.
 */
#include "model/study/Estudi.h"
#include "model/support/Lists.h"
#include "model/rules/Rang.h"
#include "model/kinds/VariableBooleana.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableReal.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <utility>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Expected bytes, spelled out field by field.
class Bytes
{
public:
    // Each writer appends to m_data and returns *this, so the fields of a record can be chained in
    // order.
    Bytes &u8(int v)
    {
        m_data.append(char(v));
        return *this;
    }
    // Little-endian: the low byte goes first, so 32 becomes 20 00 00 00.
    Bytes &i32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_data.append(char((std::uint32_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    // A four-byte length in CP1252 bytes, then those bytes. "Año" gives a length of 3, since ñ is
    // one byte.
    Bytes &str(const char *utf8)
    {
        const QByteArray bytes = vexaldrin::ToCp1252(QString::fromUtf8(utf8));
        i32(std::int32_t(bytes.size()));
        m_data.append(bytes);
        return *this;
    }
    Bytes &raw(const QByteArray &bytes)
    {
        m_data.append(bytes);
        return *this;
    }
    const QByteArray &data() const { return m_data; }

private:
    QByteArray m_data;
};

class VariableBase : public ::testing::Test
{
protected:
};

} // namespace

TEST_F(VariableBase, NewVariableTakesTheDefaultsOfAStudyWithEmptySettings)
{
    // Built with the empty-settings defaults, whose texts are the Spanish ones expected below.
    TVariableCatNom v(QStringLiteral("EDAD"));
    EXPECT_TRUE(v.Modified);
    EXPECT_EQ(v.CarriedFlag1, 1);
    EXPECT_EQ(v.Width, 32);
    EXPECT_EQ(v.Length1, 8);
    EXPECT_EQ(v.GetDecimals(), 0);
    EXPECT_EQ(v.CreationKind(), 1);
    EXPECT_EQ(v.UndefinedText, QStringLiteral("No definidos"));
    EXPECT_EQ(v.NsText, QStringLiteral("No sabe"));
    EXPECT_EQ(v.NcText, QStringLiteral("No contesta"));
    EXPECT_EQ(v.FilteredText, QStringLiteral("Filtrados"));
    EXPECT_EQ(v.SpecialGroupText, QStringLiteral("Ns/Nc"));
    EXPECT_EQ(v.StatDecimals, 2);
    EXPECT_EQ(v.PercentDecimals, 0);
    EXPECT_EQ(v.RecordingType, 0);
    EXPECT_EQ(v.ExportType, 0);
    EXPECT_TRUE(v.UncodedOption);
    EXPECT_TRUE(v.ShowName);
    EXPECT_TRUE(v.ShowLabel);
    EXPECT_TRUE(v.ShowEmptyColumns);
    EXPECT_TRUE(v.ShowEmptyRows);
    EXPECT_TRUE(v.ShowEmptyBases);
    EXPECT_TRUE(v.ShowEmptySpecialColumns);
    EXPECT_TRUE(v.ShowEmptySpecialRows);
    EXPECT_TRUE(v.ShowSpecialBasesInfo);
    EXPECT_TRUE(v.CodeGroups);
    EXPECT_FALSE(v.GroupSpecials);
    EXPECT_FALSE(v.ShowNsColumns);
    EXPECT_EQ(v.WeightingIndex, -1);
    EXPECT_EQ(v.TableFlag, 0);
    EXPECT_EQ(v.TableFlag1, 0);
    EXPECT_EQ(v.TableFlag2, 1);
    EXPECT_EQ(v.TableFlag3, 0);
    EXPECT_EQ(v.StatLabels[0], QStringLiteral("Media"));
    EXPECT_EQ(v.StatLabels[1], QString::fromUtf8("Desviación"));
    EXPECT_EQ(v.StatLabels[9], QString::fromUtf8("Coef. de Variación"));
    EXPECT_EQ(v.StatLabels[10], QString());
    EXPECT_EQ(v.StatLabels[13], QStringLiteral("Ratios"));
    EXPECT_TRUE(v.HasCodeList());
    ASSERT_NE(v.Bases(), nullptr);
    ASSERT_NE(v.CarriedList(), nullptr);
    ASSERT_NE(v.Ranges(), nullptr);
    EXPECT_EQ(v.CodeCount(), 0);
    EXPECT_EQ(v.FormulaCount(), 0);
    EXPECT_EQ(v.GetStoredCount(), 0);
    EXPECT_FALSE(v.EnsureCount(5));
}

// Each number set here is distinct, so the checks show which field each one lands in. 2 goes to
// RecordingType, 1 to ExportType, 5 to StatDecimals, 3 to PercentDecimals, and 7 and 8 to
// TableFlag and TableFlag1.
TEST_F(VariableBase, NewVariableCopiesTheInstalledStudyDefaults)
{
    const TScopedVariableDefaultsSource defaults([] {
        TNewVariableDefaults d = EmptySettingsVariableDefaults();
        d.TipusGravNDD = 2;
        d.ExportTypeDefault = 1;
        d.DecEst = 5;
        d.DecPer = 3;
        d.BCNcForaBas = true;
        d.MosFilNoDef = true;
        d.VarNoCod = true;
        d.VarNoCodEst = true;
        d.EliNomVar = true;
        d.EliFilSenseInfEsp = true;
        d.AgrEsp = true;
        d.CopiedOption1 = 0;
        d.CopiedOption2 = 7;
        d.CopiedOption3 = 8;
        d.StatLabels[0] = QStringLiteral("Mean");
        return d;
    });
    TVariableBooleana v(QStringLiteral("L"));
    EXPECT_EQ(v.RecordingType, 2);
    EXPECT_EQ(v.ExportType, 1);
    EXPECT_EQ(v.StatDecimals, 5);
    EXPECT_EQ(v.PercentDecimals, 3);
    EXPECT_TRUE(v.NcOutsideBase);
    EXPECT_FALSE(v.NsOutsideBase);
    EXPECT_TRUE(v.ShowUndefinedRows);
    EXPECT_FALSE(v.UncodedOption);
    EXPECT_TRUE(v.StatisticsOfUncoded);
    EXPECT_FALSE(v.ShowName);
    EXPECT_FALSE(v.ShowEmptySpecialRows);
    EXPECT_TRUE(v.ShowEmptySpecialColumns);
    EXPECT_TRUE(v.GroupSpecials);
    EXPECT_FALSE(v.CodeGroups);
    EXPECT_EQ(v.TableFlag, 7);
    EXPECT_EQ(v.TableFlag1, 8);
    EXPECT_EQ(v.StatLabels[0], QStringLiteral("Mean"));
}

TEST_F(VariableBase, TheSelectionColumnTakesNoDefaultsAndHasNoCodes)
{
    const TScopedVariableDefaultsSource defaults([] {
        TNewVariableDefaults d = EmptySettingsVariableDefaults();
        d.TipusGravNDD = 2;
        return d;
    });
    // The name REG_ACT alone triggers the special case. RecordingType stays 0 although the
    // defaults set 2, and the code list, ranges and bases are absent.
    TVariableBooleana v(QStringLiteral("REG_ACT"));
    EXPECT_EQ(v.GetName(), QStringLiteral("REG_ACT"));
    EXPECT_EQ(v.GetDecimals(), 4);
    EXPECT_EQ(v.RecordingType, 0);
    EXPECT_EQ(v.StatDecimals, 0);
    EXPECT_EQ(v.UndefinedText, QString());
    EXPECT_EQ(v.SpecialGroupText, QString());
    EXPECT_FALSE(v.ShowEmptyBases);
    EXPECT_EQ(v.TableFlag2, 0);
    EXPECT_EQ(v.StatLabels[0], QString());
    EXPECT_FALSE(v.HasCodeList());
    EXPECT_EQ(v.CodeCount(), 0);
    // Every code and range accessor answers empty, null or -1 instead of failing.
    EXPECT_FALSE(v.AddCode(QStringLiteral("Sí"), QStringLiteral("1")));
    EXPECT_EQ(v.GetCode(0), nullptr);
    EXPECT_EQ(v.GetCodeLabel(0), QString());
    EXPECT_EQ(v.GetCodeText(0), QString());
    EXPECT_EQ(v.IndexOfCode(QString(), QString()), -1);
    EXPECT_EQ(v.FindLabelByText(QString()), QString());
    EXPECT_FALSE(v.HasClassMarks());
    EXPECT_EQ(v.GetCodeClassMark(0), QString());
    EXPECT_EQ(v.RangeCount(), 0);
    EXPECT_FALSE(v.AddRange(QStringLiteral("A"), QStringLiteral("1_2")));
    EXPECT_EQ(v.GetRangeName(0), QString());
    EXPECT_EQ(v.BaseCount(), 0);
    EXPECT_EQ(v.Bases(), nullptr);

    // Its definition is still written and read whole, with empty lists.
    v.SetValue(1, true);
    ByteWriter writer;
    v.SaveToStream(writer, true);
    ByteWriter tables;
    v.SaveTableOptions(tables);
    ByteWriter extension;
    v.SaveExtension(extension);
    TVariableBooleana loaded(QStringLiteral("REG_ACT"));
    ByteReader reader(writer.data());
    loaded.LoadFromStream(reader, true);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(loaded.GetValueText(1), QStringLiteral("True"));
    EXPECT_FALSE(loaded.HasCodeList());
    ByteReader tableReader(tables.data());
    loaded.LoadTableOptions(tableReader);
    ByteReader extensionReader(extension.data());
    loaded.LoadExtension(extensionReader);
    EXPECT_TRUE(extensionReader.atEnd());
}

TEST_F(VariableBase, NamesAreCheckedTrimmedAndUpperCased)
{
    // The length is checked before trimming. Twenty letters pass, and nineteen plus a blank pass,
    // but twenty plus a blank fail. Only a to z are upper-cased, so "año" keeps a lower-case ñ and
    // fails. "AÑO" passes, but "ÑA" fails, so Ñ is refused as the first character.
    const std::tuple<const char *, bool, const char *> cases[] = {
        {" edad", true, "EDAD"},
        {"Edad_2 ", true, "EDAD_2"},
        {"$A_1", true, "$A_1"},
        {"ABCDEFGHIJKLMNOPQRST", true, "ABCDEFGHIJKLMNOPQRST"},
        {"ABCDEFGHIJKLMNOPQRS ", true, "ABCDEFGHIJKLMNOPQRS"},
        {"ABCDEFGHIJKLMNOPQRST ", false, ""}, // 21 before trimming
        {"AÑO", true, "AÑO"},
        {"PLAÇA", true, "PLAÇA"},
        {"año", false, ""}, // only a-z are upper-cased
        {"ÑA", false, ""},
        {"1ABC", false, ""},
        {"_A", false, ""},
        {"A B", false, ""},
        {"A-B", false, ""},
        {"A.B", false, ""},
        {"NO", false, ""},
        {"max", false, ""},
        {"Y", false, ""},
        {"NOTA", true, "NOTA"},
        {"", false, ""},
        {"   ", false, ""},
    };
    // A rejected name leaves the old name in place and Modified unset. An accepted one sets
    // Modified.
    for (auto [text, valid, stored] : cases) {
        const QString name = QString::fromUtf8(text);
        EXPECT_EQ(TVariable::IsValidName(name), valid) << text;
        TVariableCatNom v(QStringLiteral("OLD"));
        v.Modified = false;
        v.SetName(name);
        EXPECT_EQ(v.GetName(), valid ? QString::fromUtf8(stored) : QStringLiteral("OLD")) << text;
        EXPECT_EQ(v.Modified, valid) << text;
    }
}

TEST_F(VariableBase, LabelsUpTo1024CharactersAreAccepted)
{
    TVariableCatNom v(QStringLiteral("V"));
    v.Modified = false;
    // 1024 characters are stored and set Modified. 1025 are refused whole, not cut, so the earlier
    // label remains.
    v.SetLabel(QString(1024, QLatin1Char('x')));
    EXPECT_EQ(v.GetLabel().size(), 1024);
    EXPECT_TRUE(v.Modified);
    v.SetLabel(QString(1025, QLatin1Char('y')));
    EXPECT_EQ(v.GetLabel(), QString(1024, QLatin1Char('x')));
}

TEST_F(VariableBase, GrowWidthOnlyWidensWithinItsLimits)
{
    TVariableCatNom v(QStringLiteral("V"));
    // The cases fit seven units per character. Five gives 35 and 146 gives 1022, while 147 would
    // give 1029 and leaves the width alone. A result below the current width also changes nothing,
    // as 4 characters from 32 and 6 from 70 show.
    const std::tuple<int, int, int> cases[] = {
        // start width, characters, resulting width
        {32, 5, 35}, {32, 4, 32},  {32, 147, 32}, {32, 146, 1022},
        {70, 6, 70}, {70, 11, 77}, {32, -3, 32},
    };
    for (auto [start, characters, result] : cases) {
        v.Width = start;
        v.Modified = false;
        v.GrowWidth(characters);
        EXPECT_EQ(v.Width, result) << start << " " << characters;
        EXPECT_EQ(v.Modified, result != start) << start << " " << characters;
    }
}

TEST_F(VariableBase, FormulaTextsAreParsedIntoOperandsAndOperators)
{
    struct Case
    {
        const char *text;
        std::vector<double> values;
        std::vector<int> kinds;
        const char *operators;
    };
    const Case cases[] = {
        {"2*C3+N7", {2, 3, -1}, {0, 1, 3}, "+*+"},
        {"C3", {3}, {1}, "+"},
        {"-C1+C2", {1, 2}, {1, 1}, "-+"},
        {"(C1+C2)/S4", {1, 2, 4}, {1, 1, 2}, "++/"},
        {"c3%i5", {3, 5}, {1, 4}, "+%"},
        {"CA1#1,5", {-1, 1.5}, {1, 0}, "+#"},
        {"C3A", {0}, {1}, "+"},
        {"S+I", {0, 0}, {2, 4}, "++"},
        {"C99999999999", {0}, {1}, "+"},
        {"C1+C2?C3", {1, 2}, {1, 1}, "+"}, // stops at "?": nothing inserted
        {"", {}, {}, ""},
    };
    for (const Case &c : cases) {
        TVariableCatNom v(QStringLiteral("V"));
        ASSERT_TRUE(v.AddFormula(QStringLiteral("F"), QString::fromUtf8(c.text), 3)) << c.text;
        const TFormula *f = v.GetFormula(0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->OperandValues, c.values) << c.text;
        EXPECT_EQ(f->OperandKinds, c.kinds) << c.text;
        std::vector<int> operators;
        for (const char *p = c.operators; *p; ++p)
            operators.push_back(*p);
        EXPECT_EQ(f->Operators, operators) << c.text;
    }
}

TEST_F(VariableBase, AFormulaNumberThatDoesNotConvertThrowsAndTheRecordStays)
{
    TVariableCatNom v(QStringLiteral("V"));
    // A dot is not read as a decimal separator, so "1.5" throws, yet the formula is already stored
    // with its text.
    EXPECT_THROW(v.AddFormula(QStringLiteral("F"), QStringLiteral("C1+1.5"), 0),
                 vexaldrin::EConvertError);
    EXPECT_EQ(v.FormulaCount(), 1);
    EXPECT_EQ(v.GetFormulaText(0), QStringLiteral("C1+1.5"));
}

TEST_F(VariableBase, FormulaAccessorsCutAndCheckIndexes)
{
    TVariableCatNom v(QStringLiteral("V"));
    // The name is cut to 40 characters and the text to 255. Out-of-range indexes answer empty, 0
    // or null.
    v.AddFormula(QString(50, QLatin1Char('n')), QString(300, QLatin1Char('C')), 9);
    EXPECT_EQ(v.GetFormulaName(0), QString(40, QLatin1Char('n')));
    EXPECT_EQ(v.GetFormulaText(0), QString(255, QLatin1Char('C')));
    EXPECT_EQ(v.GetFormulaFlag(0), 9);
    EXPECT_EQ(v.GetFormulaName(1), QString());
    EXPECT_EQ(v.GetFormulaText(-1), QString());
    EXPECT_EQ(v.GetFormulaFlag(1), 0);
    EXPECT_EQ(v.GetFormula(1), nullptr);
    v.AddFormula(QStringLiteral("G"), QStringLiteral("C1"), 0);
    v.SetFormulaText(1, QStringLiteral("C1*C2*C3"));
    EXPECT_EQ(v.GetFormulaText(1), QStringLiteral("C1"));
    EXPECT_EQ(v.GetFormula(1)->OperandValues.size(), 3u);
    v.SetFormulaText(5, QStringLiteral("C1"));
}

TEST_F(VariableBase, ExtensionHeadWritesFormulaRecordsOf320Bytes)
{
    TVariableBooleana v(QStringLiteral("L"));
    v.TableFlag = 2;
    v.AddFormula(QString::fromUtf8("Año"), QStringLiteral("C1+C2"), 5);
    ByteWriter writer;
    v.SaveExtension(writer);
    const QByteArray bytes = writer.data();
    // codes size 0, TableFlag, count 1, one record, three empty rule sub-blocks.
    ASSERT_EQ(bytes.size(), 4 + 1 + 4 + 320 + 12);
    EXPECT_EQ(bytes.left(9), QByteArray::fromHex("00000000"
                                                 "02"
                                                 "01000000"));
    const QByteArray record = bytes.mid(9, 320);
    QByteArray expected(320, '\0');
    // Each field has a length byte before it. The name length is at 0 with 40 bytes after it, the
    // text length at 1 + 40 = 41 with text from 42, and the flag at 42 + 255 = 297. The rest, to
    // 320, is zero.
    expected[0] = 3;
    expected.replace(1, 3, QByteArray("A\xF1o", 3));
    expected[41] = 5;
    expected.replace(42, 5, QByteArray("C1+C2"));
    expected[297] = 5;
    EXPECT_EQ(record.toHex(), expected.toHex());

    TVariableBooleana loaded(QStringLiteral("M"));
    ByteReader reader(bytes);
    loaded.LoadExtension(reader);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(loaded.TableFlag, 2);
    ASSERT_EQ(loaded.FormulaCount(), 1);
    EXPECT_EQ(loaded.GetFormulaName(0), QString::fromUtf8("Año"));
    EXPECT_EQ(loaded.GetFormulaText(0), QStringLiteral("C1+C2"));
    EXPECT_EQ(loaded.GetFormulaFlag(0), 5);
    EXPECT_EQ(loaded.GetFormula(0)->OperandValues, (std::vector<double>{1, 2}));
}

TEST_F(VariableBase, AFormulaThatDoesNotParseIsKeptWithTheFormulasAfterIt)
{
    TVariableCatNom v(QStringLiteral("V"));
    v.AddFormula(QStringLiteral("A"), QStringLiteral("C1"), 1);
    // B raises while being parsed, after it has been stored; the exception is swallowed so C can
    // be added after it.
    try {
        v.AddFormula(QStringLiteral("B"), QStringLiteral("2.5"), 2);
    } catch (const vexaldrin::EConvertError &) {
    }
    v.AddFormula(QStringLiteral("C"), QStringLiteral("C3"), 3);
    v.StatOptionD = 1;
    v.StatOptionB = 7;
    ByteWriter writer;
    v.SaveExtension(writer);

    TVariableCatNom loaded(QStringLiteral("W"));
    ByteReader reader(writer.data());
    loaded.LoadExtension(reader);
    EXPECT_TRUE(reader.atEnd());
    // The record that raised stays, and so does the one after it.
    ASSERT_EQ(loaded.FormulaCount(), 3);
    EXPECT_EQ(loaded.GetFormulaName(1), QStringLiteral("B"));
    EXPECT_EQ(loaded.GetFormulaName(2), QStringLiteral("C"));
    EXPECT_EQ(loaded.GetFormulaFlag(2), 3);
    // The stat options set above are carried in the extension after the formulas, and come back
    // with them.
    EXPECT_EQ(loaded.StatOptionD, 1);
    EXPECT_EQ(loaded.StatOptionB, 7);
}

TEST_F(VariableBase, DefinitionHeadGoldenBytes)
{
    TVariableCatNom v(QStringLiteral("EDAD"));
    ByteWriter writer;
    // Only the part written by TVariableFisica, without what CatNom adds after it.
    v.TVariableFisica::SaveToStream(writer, false);
    Bytes expected;
    expected.u8(1).str("EDAD").str("").u8(1).u8(0).u8(0).u8(0).i32(32).i32(0).i32(0);
    expected.str("").str("").str("");
    expected.str("No definidos").str("No sabe").str("No contesta").str("Filtrados").str("Ns/Nc");
    expected.u8(0).i32(0).u8(0).i32(-1);
    for (int i = 0; i < 14; ++i)
        expected.u8(0);
    expected.u8(1).u8(1).u8(1).u8(1).u8(1).u8(1).u8(0).u8(1);
    expected.i32(0).i32(0);                      // bases, ranges
    expected.i32(8).i32(0).i32(2).i32(0);        // Length1, decimals
    expected.i32(0).i32(0).i32(0);               // codes
    expected.i32(0).i32(0);                      // first and last column
    expected.u8(0).u8(0).u8(0).u8(0).u8(0);      // block, constant, types, aux text
    expected.u8(0).u8(0).u8(0);                  // extra flags
    expected.str("").u8(0).i32(0).i32(0).i32(0); // stored part: no rules
    EXPECT_EQ(writer.data().toHex(), expected.data().toHex());
    // Saving clears Modified.
    EXPECT_FALSE(v.Modified);
}

TEST_F(VariableBase, DefinitionHeadRoundTripsEveryField)
{
    TVariableCatNom v(QStringLiteral("P1"));
    v.SetLabel(QString::fromUtf8("¿Cuántos años tiene?"));
    v.CarriedFlag1 = 3;
    v.CarriedFlag2 = 4;
    v.PageBreak = true;
    v.Beep = true;
    v.Width = 77;
    v.CarriedInt = -9;
    v.RecordingField = 12;
    v.SetDefaultValue(QStringLiteral("1"));
    v.Alias = QStringLiteral("edad");
    v.SetValuesText(QStringLiteral("1_99"));
    v.NsText = QStringLiteral("NS");
    v.CarriedByte = 200;
    v.CarriedList()->Add(5);
    v.CarriedList()->Add(-6);
    v.Weighted = true;
    v.WeightingIndex = 2;
    v.ShowNsRows = true;
    v.CodeGroups = false;
    v.Bases()->Add(3);
    v.Length1 = 4;
    v.SetDecimals(2);
    v.StatDecimals = 6;
    v.PercentDecimals = 1;
    v.FirstColumn = 10;
    v.LastColumn = 13;
    v.RecordingBlock = QStringLiteral("B1");
    v.ConstantDefault = true;
    v.RecordingType = 3;
    v.AuxText = QStringLiteral("aux");
    v.ExportType = 2;
    v.ExtraFlags = {7, 8, 9};
    v.CarriedText = QStringLiteral("ct");
    v.UndefinedCodeDialog = 2;
    ByteWriter writer;
    v.SaveToStream(writer, true);

    // The weighting variable is named from the study the reading variable belongs to.
    TEstudi study;
    for (const char *name : {"A", "B", "PESO"})
        study.AddVariable(QString::fromUtf8(name), VarKind::NumMet);
    TVariableCatNom w(QStringLiteral("OTHER"));
    w.SetStudy(&study);
    // The items already held in w's lists are replaced, not kept: Equals compares each list with
    // v's.
    w.CarriedList()->Add(100);
    w.Bases()->Add(100);
    ByteReader reader(writer.data());
    // WeightingIndex 2 is looked up in w's study, which gives the name PESO.
    w.LoadFromStream(reader, true);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(w.GetName(), QStringLiteral("P1"));
    EXPECT_EQ(w.GetLabel(), v.GetLabel());
    EXPECT_EQ(w.CarriedFlag1, 3);
    EXPECT_EQ(w.CarriedFlag2, 4);
    EXPECT_TRUE(w.PageBreak);
    EXPECT_TRUE(w.Beep);
    EXPECT_EQ(w.Width, 77);
    EXPECT_EQ(w.CarriedInt, -9);
    EXPECT_EQ(w.RecordingField, 12);
    EXPECT_EQ(w.GetDefaultValue(), QStringLiteral("1"));
    EXPECT_EQ(w.Alias, QStringLiteral("edad"));
    EXPECT_EQ(w.GetValuesText(), QStringLiteral("1_99"));
    EXPECT_EQ(w.NsText, QStringLiteral("NS"));
    EXPECT_EQ(w.CarriedByte, 200);
    EXPECT_TRUE(w.CarriedList()->Equals(*v.CarriedList()));
    EXPECT_TRUE(w.Weighted);
    EXPECT_EQ(w.WeightingIndex, 2);
    EXPECT_EQ(w.WeightingName, QStringLiteral("PESO"));
    EXPECT_TRUE(w.ShowNsRows);
    EXPECT_FALSE(w.CodeGroups);
    EXPECT_TRUE(w.Bases()->Equals(*v.Bases()));
    EXPECT_EQ(w.Length1, 4);
    EXPECT_EQ(w.GetDecimals(), 2);
    EXPECT_EQ(w.StatDecimals, 6);
    EXPECT_EQ(w.PercentDecimals, 1);
    EXPECT_EQ(w.FirstColumn, 10);
    EXPECT_EQ(w.LastColumn, 13);
    EXPECT_EQ(w.RecordingBlock, QStringLiteral("B1"));
    EXPECT_TRUE(w.ConstantDefault);
    EXPECT_EQ(w.RecordingType, 3);
    EXPECT_EQ(w.AuxText, QStringLiteral("aux"));
    EXPECT_EQ(w.ExportType, 2);
    EXPECT_EQ(w.ExtraFlags, (std::array<std::uint8_t, 3>{7, 8, 9}));
    EXPECT_EQ(w.CarriedText, QStringLiteral("ct"));
    EXPECT_EQ(w.UndefinedCodeDialog, 2);
}

TEST_F(VariableBase, NamesReadFromAFileAreKeptAsStored)
{
    TVariableCatNom v(QStringLiteral("X"));
    // SetStoredName skips the checks SetName makes, and reading keeps the name as stored. Without
    // a study, no weighting name is resolved.
    v.SetStoredName(QStringLiteral("1 mal-nombre"));
    ByteWriter writer;
    v.SaveToStream(writer, false);
    TVariableCatNom w(QStringLiteral("Y"));
    ByteReader reader(writer.data());
    w.LoadFromStream(reader, false);
    EXPECT_EQ(w.GetName(), QStringLiteral("1 mal-nombre"));
    EXPECT_EQ(w.WeightingName, QString());
}

TEST_F(VariableBase, ByteTextsKeepTheRecordAligned)
{
    struct Case
    {
        int recordingLength;
        int auxLength;
        int recordingByte;
        int recordingKept; // characters written and read back
        int auxByte;
        int auxKept;
    };
    // Each text gets a one-byte length that wraps: 300 and 256 give 44 and 0, and that many
    // characters are written and read back. The reader must end exactly at the record's end in
    // every case.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},           {2, 3, 2, 2, 3, 3},         {127, 255, 127, 127, 255, 255},
        {130, 130, 130, 0, 130, 130}, {300, 300, 44, 44, 44, 44}, {256, 256, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        TVariableCatNom v(QStringLiteral("V"));
        QString recording;
        for (int i = 0; i < c.recordingLength; ++i)
            recording.append(QChar(u'a' + i % 26));
        v.RecordingBlock = recording;
        v.AuxText = QString(c.auxLength, QLatin1Char('z'));
        v.ExportType = 5;
        v.ExtraFlags = {1, 2, 3};
        ByteWriter writer;
        v.TVariable::SaveToStream(writer, false);
        const QByteArray bytes = writer.data();
        // The record ends with the byte texts, the export type and the extra flags.
        const qsizetype tail = 1 + c.recordingKept + 2 + 1 + c.auxKept + 4;
        const QByteArray end = bytes.right(tail);
        EXPECT_EQ(std::uint8_t(end.at(0)), c.recordingByte) << c.recordingLength;
        EXPECT_EQ(end.mid(1, c.recordingKept), recording.left(c.recordingKept).toLatin1())
            << c.recordingLength;
        EXPECT_EQ(std::uint8_t(end.at(1 + c.recordingKept + 2)), c.auxByte) << c.auxLength;
        EXPECT_EQ(end.right(4), QByteArray::fromHex("05010203"));

        TVariableCatNom w(QStringLiteral("W"));
        ByteReader reader(bytes);
        w.TVariable::LoadFromStream(reader, false);
        EXPECT_TRUE(reader.atEnd()) << c.recordingLength;
        EXPECT_EQ(w.RecordingBlock, recording.left(c.recordingKept));
        EXPECT_EQ(w.AuxText, QString(c.auxKept, QLatin1Char('z')));
        EXPECT_EQ(w.ExportType, 5);
        EXPECT_EQ(w.ExtraFlags, (std::array<std::uint8_t, 3>{1, 2, 3}));
    }
}

TEST_F(VariableBase, TableOptionsBlockGoldenBytesAndRoundTrip)
{
    TVariableCatNom v(QStringLiteral("V"));
    v.TableTriplesA()->Add(1);
    v.TableTriplesB()->Add(2);
    v.TableTriplesC()->Add(3);
    v.TableFlag1 = 4;
    v.TableFlag3 = 6;
    v.MinColumnRecords = 7;
    v.MinRowRecords = 8;
    v.ShowEmptyBases = false;
    v.MinBaseRecords = 9;
    v.WeightingName = QStringLiteral("PESO");
    v.TableByte = 10;
    v.ShowEmptySpecialRows = false;
    v.TableInt1 = 11;
    v.TableInt2 = 12;
    v.StatLabels.fill(QString());
    v.StatLabels[13] = QStringLiteral("R");
    ByteWriter writer;
    v.SaveTableOptions(writer);

    // After the four-byte size come the triple count and one value for each of A, B and C. Next
    // are the flag bytes, with TableFlag2's default 1 between flags 4 and 6, and the record
    // minimums. Then come the weighting name, the remaining flags and ints, and the 14 stat
    // labels.
    Bytes content;
    content.i32(1).i32(1).i32(2).i32(3).u8(4).u8(1).u8(6).i32(7).i32(8).u8(0).i32(9);
    content.str("PESO").u8(10).u8(1).u8(0).i32(11).i32(12);
    for (int i = 0; i < 13; ++i)
        content.str("");
    content.str("R");
    Bytes expected;
    expected.i32(std::int32_t(content.data().size())).raw(content.data());
    EXPECT_EQ(writer.data().toHex(), expected.data().toHex());

    TVariableCatNom w(QStringLiteral("W"));
    w.TableTriplesA()->Add(50);
    w.TableTriplesB()->Add(51);
    w.TableTriplesC()->Add(52);
    ByteReader reader(writer.data());
    w.LoadTableOptions(reader);
    EXPECT_TRUE(reader.atEnd());
    // The stored triples are appended to the ones held.
    ASSERT_EQ(w.TableTriplesA()->Count(), 2);
    EXPECT_EQ(w.TableTriplesA()->Get(1), 1);
    EXPECT_EQ(w.TableTriplesC()->Get(1), 3);
    EXPECT_EQ(w.TableFlag1, 4);
    EXPECT_EQ(w.TableFlag2, 1);
    EXPECT_EQ(w.TableFlag3, 6);
    EXPECT_EQ(w.MinBaseRecords, 9);
    EXPECT_FALSE(w.ShowEmptyBases);
    EXPECT_EQ(w.WeightingName, QStringLiteral("PESO"));
    EXPECT_EQ(w.TableByte, 10);
    EXPECT_FALSE(w.ShowEmptySpecialRows);
    EXPECT_EQ(w.TableInt2, 12);
    EXPECT_EQ(w.StatLabels[0], QString());
    EXPECT_EQ(w.StatLabels[13], QStringLiteral("R"));
}

TEST_F(VariableBase, ALongWeightingNameIsClearedWhenTheTableOptionsAreWritten)
{
    TVariableCatNom v(QStringLiteral("V"));
    v.WeightingName = QString(100, QLatin1Char('P'));
    ByteWriter kept;
    // A name of 100 characters is written and kept. At 101, the write itself empties the name, and
    // the block is 100 bytes shorter.
    v.SaveTableOptions(kept);
    EXPECT_EQ(v.WeightingName.size(), 100);
    v.WeightingName = QString(101, QLatin1Char('P'));
    ByteWriter cleared;
    v.SaveTableOptions(cleared);
    EXPECT_EQ(v.WeightingName, QString());
    EXPECT_EQ(kept.size() - cleared.size(), 100);
}

TEST_F(VariableBase, TableOptionsThatAreEmptyOrCutShortKeepWhatTheyDoNotHold)
{
    TVariableCatNom v(QStringLiteral("V"));
    v.MinColumnRecords = 5;
    v.TableFlag1 = 9;
    // A block of size 0 is consumed and changes nothing.
    ByteReader empty(QByteArray::fromHex("00000000"));
    v.LoadTableOptions(empty);
    EXPECT_TRUE(empty.atEnd());
    EXPECT_EQ(v.TableFlag1, 9);

    // A block holding no triples, the three flags and half of MinColumnRecords.
    ByteReader cut(QByteArray::fromHex("09000000"
                                       "00000000"
                                       "010203"
                                       "0700"));
    v.LoadTableOptions(cut);
    EXPECT_TRUE(cut.atEnd());
    EXPECT_EQ(v.TableFlag1, 1);
    EXPECT_EQ(v.TableFlag3, 3);
    EXPECT_EQ(v.MinColumnRecords, 5);
    EXPECT_EQ(v.StatLabels[0], QStringLiteral("Media"));
}

// A missing computed result takes its sign from its inputs' display texts; the stored kinds
// answer that sign from their values. Every value a cell can show, under the built-in codes and
// under codes of the variable's own, and a record outside the column.
TEST(CellSign, StoredKindsAnswerTheSignOfTheirDisplayText)
{
    // The first four texts match the built-in special codes seen on synonyms (blank, "-", "+" and
    // "&"). The digits become special once remap installs codes of the variable's own.
    const char *texts[] = {"", "-", "+", "&", "0", "1", "7", "9", "-1", " "};
    const auto check = [&](TVariable &variable, const char *codes) {
        SCOPED_TRACE(variable.GetName().toStdString() + " " + codes);
        const int records = int(std::size(texts));
        for (int record = 0; record < records; ++record)
            variable.SetValueFromText(record, QString::fromLatin1(texts[record]));
        // Records -1 and `records` lie outside the column; the sign must still agree with the text
        // shown for them.
        for (int record = -1; record <= records; ++record)
            EXPECT_EQ(variable.GetCellSign(record), CellSignOfText(variable.GetValueText(record)))
                << record << " \"" << variable.GetValueText(record).toStdString() << "\"";
    };
    const auto remap = [](TVariable &variable, const char *filtered, const char *blank,
                          const char *ns, const char *nc) {
        variable.SetFilteredCode(QString::fromLatin1(filtered));
        variable.SetBlankCode(QString::fromLatin1(blank));
        if (*ns)
            variable.SetNsCode(QString::fromLatin1(ns));
        if (*nc)
            variable.SetNcCode(QString::fromLatin1(nc));
    };

    TVariableCatNom categorical(QStringLiteral("C"));
    check(categorical, "built-in");
    // Own codes: 9 filtered, 0 blank, 7 for Ns and 1 for Nc, so four of the digits in `texts` now
    // read as specials.
    remap(categorical, "9", "0", "7", "1");
    check(categorical, "own");
    TVariableNumMet real(QStringLiteral("R"));
    check(real, "built-in");
    remap(real, "9", "0", "7", "1");
    check(real, "own");
    // A NaN stored directly, not through text, must also answer the sign of its display text.
    real.SetValue(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(real.GetCellSign(0), CellSignOfText(real.GetValueText(0)));

    TVariableFecha date(QStringLiteral("F"));
    const char *dates[] = {"", "-", "+", "&", "01/01/2001", "12/05/2004"};
    TVariableHora time(QStringLiteral("H"));
    const char *times[] = {"", "-", "+", "&", "14:30", "00:00"};
    for (auto [variable, values] : {std::pair<TVariable *, const char **>{&date, dates},
                                    std::pair<TVariable *, const char **>{&time, times}}) {
        for (const char *codes : {"built-in", "own"}) {
            SCOPED_TRACE(variable->GetName().toStdString() + " " + codes);
            if (QLatin1String(codes) == QLatin1String("own"))
                remap(*variable, values[4], values[5], "", "");
            for (int record = 0; record < 6; ++record)
                variable->SetValueFromText(record, QString::fromLatin1(values[record]));
            for (int record = -1; record <= 6; ++record)
                EXPECT_EQ(variable->GetCellSign(record),
                          CellSignOfText(variable->GetValueText(record)))
                    << record;
        }
    }

    TVariableBooleana logical(QStringLiteral("L"));
    const char *logicals[] = {"", "-", "+", "&", "1", "0"};
    // The logical kind is checked under built-in codes only.
    for (int record = 0; record < 6; ++record)
        logical.SetValueFromText(record, QString::fromLatin1(logicals[record]));
    for (int record = -1; record <= 6; ++record)
        EXPECT_EQ(logical.GetCellSign(record), CellSignOfText(logical.GetValueText(record)))
            << record;
}
