/*
 * Tests the older study file formats, "KVT1.0" and "KVT1.5", through the study's save and open
 * calls. Expected and damaged files are built one field at a time by OldBytes, and written files
 * are compared with them byte by byte as hex. Round-trip tests build a study, save it, reopen it
 * and compare the results of Describe, which turns definitions, rules and cells into one line
 * each. Most tests first make the study current with TCurrentStudyScope and then add variables
 * before any rule that names them. Each fixture test gets a fresh temporary directory and a
 * MessageBoxRecorder, whose recorded boxes show whether a path reported an error.
 */
#include "model/format/EstudiOldFile.h"

#include "expr/CompExpAri.h"
#include "model/rules/Codigo.h"
#include "model/rules/CodigoVir.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/rules/Salto.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableSinonimo.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"
#include "platform/RegionalSettings.h"
#include "support/MessageBoxRecorder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vexaldrin::test::MessageBoxRecorder;

namespace {

// Converts to std::string (UTF-8 through toStdString) so expectations compare and print plain
// strings instead of QString.
std::string U8(const QString &text)
{
    return text.toStdString();
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QFile::write returns the number of bytes written, so comparing it with the size also catches
    // a short write.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The bytes of an older study file, field by field as the format lays them out.
class OldBytes
{
public:
    // Writes one length byte and then the CP1252 bytes; char(size) keeps only the low byte, so
    // callers pass texts of at most 255 encoded bytes.
    OldBytes &Text(const QString &text)
    {
        const QByteArray bytes = vexaldrin::ToCp1252(text);
        m_bytes.append(char(bytes.size()));
        m_bytes.append(bytes);
        return *this;
    }
    OldBytes &Text(const char *utf8) { return Text(QString::fromUtf8(utf8)); }
    // Joins two texts with a NUL inside one length-prefixed field, the way codes, jumps, filters
    // and bases are stored: Pair("Hombre", "1") is one field of 6 + 1 + 1 = 8 bytes.
    OldBytes &Pair(const char *a, const char *b)
    {
        return Text(QString::fromUtf8(a) + QChar(0) + QString::fromUtf8(b));
    }
    // Uses the program's own ByteWriter, so the byte order of every integer matches what the
    // reader expects.
    OldBytes &Int(std::int32_t value)
    {
        vexaldrin::ByteWriter writer;
        writer.writeInt32(value);
        m_bytes.append(writer.data());
        return *this;
    }
    // Raw single byte, used here for a variable's kind and its two flag bytes.
    OldBytes &Byte(std::uint8_t value)
    {
        m_bytes.append(char(value));
        return *this;
    }
    // A record: word L, then a length byte and the text of each value.
    OldBytes &Record(const std::vector<const char *> &values)
    {
        // The values are collected first so that the 16-bit word ahead of them can hold their
        // total size: Record({"1", "x"}) gives the word 4 followed by 01 '1' 01 'x', and
        // Record({}) gives only the word 0.
        QByteArray record;
        for (const char *value : values) {
            const QByteArray bytes = vexaldrin::ToCp1252(QString::fromUtf8(value));
            record.append(char(bytes.size()));
            record.append(bytes);
        }
        vexaldrin::ByteWriter writer;
        // The cast wraps sizes above 65535, so the records built here stay small.
        writer.writeUInt16(std::uint16_t(record.size()));
        m_bytes.append(writer.data());
        m_bytes.append(record);
        return *this;
    }
    // Returns a reference; on a temporary such as OldBytes().Text(...).Bytes() the caller copies
    // it before the temporary is destroyed at the end of the full expression.
    const QByteArray &Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// One variable block with no rules and no codes.
struct PlainVariable
{
    const char *name;
    // The kind byte exactly as the file stores it; the tests read 1 as categorical, 3 as metric, 5
    // as text, 8 as an arithmetic expression and 9 as virtual.
    std::uint8_t fileKind;
    const char *label = "";
    // Written as the width integer that SmallStudyBytes fills from Length1, followed by decimals.
    std::int32_t digits = 8;
    std::int32_t decimals = 0;
};

// Lays out one variable block in the file's order: name, kind, label, width, decimals,
// default-value text, two flag bytes, and then the jump, control and code counts. "KVT1.5" adds a
// filter count, a values text and a recording width.
void AddPlainVariable(OldBytes &file, const PlainVariable &v, bool version15)
{
    file.Text(v.name).Byte(v.fileKind).Text(v.label).Int(v.digits).Int(v.decimals).Text("");
    // Both flag bytes are zero; NamesAreTidiedAndTheirTargetsToo shows that 1 and 1 there read
    // back as Beep and PageBreak.
    file.Byte(0).Byte(0).Int(0).Int(0).Int(0);
    if (version15)
        file.Int(0).Text("").Int(0);
}

// Regional settings for one test; the pinned ones come back at the end.
class ScopedSeparators
{
public:
    ScopedSeparators(QChar decimal, QChar list)
    {
        vexaldrin::FormatSettings settings = vexaldrin::CurrentFormatSettings();
        settings.decimalSeparator = decimal;
        settings.listSeparator = list;
        vexaldrin::SetFormatSettings(settings);
    }
    // Runs even when an ASSERT ends the test early, so a later test does not start with these
    // separators.
    ~ScopedSeparators() { vexaldrin::ReloadFormatSettings(); }
};

// Each test gets its own QTemporaryDir, which is removed with the fixture, so file names such as
// "c.kvt" can be reused across tests.
class OldStudyFile : public ::testing::Test
{
protected:
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Writes the bytes and opens them as a study file.
    bool OpenBytes(TEstudi &study, const QByteArray &bytes, const char *name = "viejo.kvt")
    {
        WriteAll(Path(name), bytes);
        // Returns Open's result so damaged-byte tests can expect false; if WriteAll failed, the
        // open of the missing or partial file fails too.
        return study.Open(Path(name), true, false);
    }

    QTemporaryDir dir;
    // Collects the message boxes shown by the code under test; tests check Boxes() to tell a
    // silent failure from a reported one.
    MessageBoxRecorder boxes;
};

// A small study: a categorical variable with a label, two codes, a jump to the next variable,
// a filter and a control; a text variable; one base; two records.
void BuildSmallStudy(TEstudi &study)
{
    // The rules below name both CAT and ALF, so both variables are added before any jump, filter,
    // control or base.
    const TCurrentStudyScope current(&study);
    study.AddVariable(QStringLiteral("CAT"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("ALF"), VarKind::Alfanumerica);
    TVariable *cat = study.VariableAt(0);
    cat->SetLabel(QStringLiteral("Sexo"));
    cat->AddCode(QStringLiteral("Hombre"), QStringLiteral("1"));
    cat->AddCode(QStringLiteral("Mujer"), QStringLiteral("2"));
    // The values text is written only by "KVT1.5" (the Text("1_2") in SmallStudyBytes), and
    // RecordingField 3 becomes the last integer of that block.
    cat->SetValuesText(QStringLiteral("1_2"));
    cat->RecordingField = 3;
    // Target "?" is the next variable: "KVT1.0" writes its name ("ALF"), while "KVT1.5" keeps "?".
    ASSERT_TRUE(study.AddJump(0, QStringLiteral("?"), true, QString(), QStringLiteral("CAT=1")));
    ASSERT_TRUE(
        study.AddFilter(0, QStringLiteral("ALF"), true, QString(), QStringLiteral("CAT=2")));
    ASSERT_TRUE(study.AddControl(0, QStringLiteral("CAT>2"), QString(), false, true));
    // ALF is the last variable, so this "?" jump has no next variable to name; "KVT1.0" writes an
    // empty target for it.
    ASSERT_TRUE(study.AddJump(1, QStringLiteral("?"), true, QString(), QStringLiteral("CAT=1")));
    ASSERT_TRUE(study.SetBase(QStringLiteral("B1"), QStringLiteral("CAT=1"), true));
    study.SetDescription(QStringLiteral("Prueba"));
    // Record 1 gets no ALF text and is written with an empty value, as Record({"2", ""}) expects.
    for (int r = 0; r < 2; ++r)
        study.AppendRecord(true);
    study.SetCellText(0, 0, QStringLiteral("1"));
    study.SetCellText(0, 1, QString::fromUtf8("Se\xc3\xb1or"));
    study.SetCellText(1, 0, QStringLiteral("2"));
}

// The small study's bytes, written from the layout of the format.
QByteArray SmallStudyBytes(bool version15, const TVariable &cat, const TVariable &alf)
{
    OldBytes file;
    // Header: the magic text, the description, and then the counts 2 variables, 2 records and 1
    // base, in the order CountsLargerThanTheFileFailBeforeAnythingIsAllocated feeds its oversized
    // values.
    file.Text(version15 ? "KVT1.5" : "KVT1.0").Text("Prueba").Int(2).Int(2).Int(1);
    // CAT
    file.Text("CAT").Byte(1).Text("Sexo").Int(cat.Length1).Int(cat.GetDecimals()).Text("");
    file.Byte(0).Byte(0);
    // Stored conditions quote the variable names, put spaces around the operator and end with a
    // space: CAT=1 is written as "\"CAT\" = 1 ".
    file.Int(1).Pair(version15 ? "?" : "ALF", "\"CAT\" = 1 ");
    file.Int(1).Text("\"CAT\" > 2 ");
    // Code count 2 and then each code as label and value; the order jumps, controls, codes is the
    // same in both formats.
    file.Int(2).Pair("Hombre", "1").Pair("Mujer", "2");
    if (version15)
        file.Int(1).Pair("ALF", "\"CAT\" = 2 ").Text("1_2").Int(3);
    // ALF: the jump to the next variable has no target in "KVT1.0" on the last variable
    file.Text("ALF").Byte(5).Text("").Int(alf.Length1).Int(alf.GetDecimals()).Text("");
    file.Byte(0).Byte(0);
    file.Int(1).Pair(version15 ? "?" : "", "\"CAT\" = 1 ");
    // ALF has no controls and no codes.
    file.Int(0).Int(0);
    if (version15)
        file.Int(0).Text("").Int(alf.RecordingField);
    // Bases come after every variable block and before the records.
    file.Pair("B1", "\"CAT\" = 1 ");
    file.Record({"1", "Se\xc3\xb1or"}).Record({"2", ""});
    return file.Bytes();
}

} // namespace

// ---- bytes ----------------------------------------------------------------------------------

TEST_F(OldStudyFile, SmallStudyIsWrittenFieldByFieldInBothFormats)
{
    TEstudi study;
    BuildSmallStudy(study);
    // The same study is saved in both formats in turn, so the second save also shows that the
    // first left nothing behind that changes its output.
    for (const bool version15 : {true, false}) {
        const QString name = Path(version15 ? "v15.kvt" : "v10.kvt");
        ASSERT_TRUE(study.SaveToOldFile(name, version15));
        // Compared as spaced hex so a failure shows the first byte that differs.
        EXPECT_EQ(ReadAll(name).toHex(' ').toStdString(),
                  SmallStudyBytes(version15, *study.VariableAt(0), *study.VariableAt(1))
                      .toHex(' ')
                      .toStdString())
            << version15;
        // A successful save records the format it wrote as the origin and clears Modified.
        EXPECT_EQ(study.Properties().FileOrigin,
                  version15 ? TPropietats::OriginKvt15 : TPropietats::OriginKvt10);
        EXPECT_FALSE(study.Modified());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(OldStudyFile, NameWithoutExtensionGetsKvt)
{
    TEstudi study;
    BuildSmallStudy(study);
    // Saving under a name without an extension writes the file with ".kvt" appended.
    ASSERT_TRUE(study.SaveToOldFile(Path("sin"), true));
    EXPECT_TRUE(QFile::exists(Path("sin.kvt")));
}

TEST_F(OldStudyFile, EveryRecordKindIsWrittenAsItsFieldsAndSynonymsAsPlainVariables)
{
    TEstudi study;
    const TCurrentStudyScope current(&study);
    study.AddVariable(QStringLiteral("MET"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("SIN"), VarKind::Sinonimo);
    study.AddVariable(QStringLiteral("EXP"), VarKind::ExpAri);
    study.AddVariable(QStringLiteral("LOG"), VarKind::Booleana);
    // The synonym is pointed at MET, so its cell shows MET's value.
    dynamic_cast<TVariableSinonimo *>(study.VariableAt(1))->SetTarget(study.GetVariable(0));
    // EXP computes MET*2 and holds no stored value of its own.
    study.VariableAt(2)->SetDefaultValue(QStringLiteral("MET*2"));
    study.AppendRecord(true);
    study.SetCellText(0, 0, QStringLiteral("2,5"));
    study.SetCellText(0, 3, QStringLiteral("1"));

    QByteArray record;
    QString tooLong;
    // Builds one record as the old format stores it; a true result means every value fitted, and
    // tooLong is left for the name of a value that did not.
    ASSERT_TRUE(BuildOldFormatRecord(study, 0, record, tooLong));
    // MET "2,50" (two decimals), the synonym its target's value, EXP nothing, LOG "1"... as shown.
    QByteArray expected;
    // Each stored value is a length byte and the CP1252 form of the text the study shows for that
    // cell; EXP (index 2) is written as a single zero length byte.
    for (int v = 0; v < 4; ++v) {
        if (v == 2) {
            expected.append('\0');
            continue;
        }
        const QByteArray text = vexaldrin::ToCp1252(study.GetCellText(0, v));
        expected.append(char(text.size()));
        expected.append(text);
    }
    EXPECT_EQ(record.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    // The synonym's cell text is its target's text, and the record stores it like that.
    EXPECT_EQ(U8(study.GetCellText(0, 1)), U8(study.GetCellText(0, 0)));

    ASSERT_TRUE(study.SaveToOldFile(Path("k.kvt"), true));
    TEstudi reopened;
    ASSERT_TRUE(reopened.Open(Path("k.kvt"), true, false));
    ASSERT_EQ(reopened.VariableCount(), 4);
    // After the save the synonym comes back as a plain metric variable holding its own stored
    // value.
    EXPECT_EQ(reopened.VariableAt(1)->GetKind(), VarKind::NumMet);
    EXPECT_EQ(reopened.VariableAt(2)->GetKind(), VarKind::ExpAri);
    EXPECT_EQ(U8(reopened.VariableAt(2)->GetDefaultValue()), "MET*2");
    // EXP computes again after the load: MET 2.5 × 2 = 5.0.
    EXPECT_EQ(reopened.GetCellNumber(0, 2), 5.0);
    EXPECT_EQ(U8(reopened.GetCellText(0, 1)), U8(study.GetCellText(0, 0)));
    EXPECT_EQ(U8(reopened.GetCellText(0, 3)), U8(study.GetCellText(0, 3)));
}

// ---- round trips ----------------------------------------------------------------------------

// A study with what the "KVT1.5" format holds: every stored kind with values, codes, rules,
// values texts, widths, a condition code and an expression.
void BuildRoundTripStudy(TEstudi &study)
{
    const TCurrentStudyScope current(&study);
    // Nine stored kinds followed by the two computed ones (EXP at index 9, VIR at index 10).
    const struct
    {
        const char *name;
        int kind;
        const char *value;
    } samples[] = {
        {"CAT", VarKind::CatNom, "2"},     {"MUL", VarKind::Multiple, "1;3"},
        {"MET", VarKind::NumMet, "1,5"},   {"ORD", VarKind::NumOrd, "7"},
        {"ALF", VarKind::Alfanumerica, "Texto \xc3\xb1"},
        {"FEC", VarKind::Fecha, "01/02/2003"}, {"HOR", VarKind::Hora, "10:20:30"},
        {"FH", VarKind::FechaHora, "01/02/2003 10:20:30"}, {"LOG", VarKind::Booleana, "1"},
        {"EXP", VarKind::ExpAri, ""},     {"VIR", VarKind::Virtual, ""},
    };
    for (const auto &s : samples)
        study.AddVariable(QString::fromLatin1(s.name), s.kind);
    // Records 1 to 3 put "+", "&" and "-" in every stored variable; entry 0 is never used because
    // record 0 takes the sample values.
    const QString missing[] = {QString(), QStringLiteral("+"), QStringLiteral("&"),
                               QStringLiteral("-")};
    for (int r = 0; r < 4; ++r) {
        study.AppendRecord(true);
        // Only the first nine variables are stored; EXP and VIR compute their values.
        for (int v = 0; v < 9; ++v)
            study.SetCellText(r, v, r == 0 ? QString::fromUtf8(samples[v].value) : missing[r]);
    }
    // With record 0's MET 1.5 and ORD 7, this gives 1.5 × 2 + 7 = 10, which the round trip checks.
    study.VariableAt(9)->SetDefaultValue(QStringLiteral("MET*2+ORD"));
    study.VariableAt(10)->AddCode(QStringLiteral("Bajo"), QStringLiteral("MET<2"));
    study.VariableAt(0)->AddCode(QStringLiteral("Uno"), QStringLiteral("1"));
    // A code whose value is a range with a comma decimal, "0_1,5".
    study.VariableAt(2)->AddCode(QStringLiteral("Poco"), QStringLiteral("0_1,5"));
    study.VariableAt(0)->SetLabel(QStringLiteral("Edad"));
    study.VariableAt(3)->SetValuesText(QStringLiteral("1_9"));
    study.VariableAt(2)->RecordingField = 6;
    study.VariableAt(2)->Beep = true;
    study.VariableAt(4)->PageBreak = true;
    ASSERT_TRUE(study.AddJump(0, QStringLiteral("?"), true, QString(), QStringLiteral("CAT=1")));
    // A jump with a value list and a comma decimal, so the writer must convert both separators and
    // the reader must turn them back.
    ASSERT_TRUE(study.AddJump(1, QStringLiteral("ALF"), true, QString(),
                              QStringLiteral("MUL=(1;3) O MET>1,25")));
    // "1,5" in quotes is text and must keep its comma through the conversions.
    ASSERT_TRUE(study.AddFilter(2, QStringLiteral("ALF"), true, QString(),
                                QStringLiteral("CAT=2 O ALF=\"1,5\"")));
    ASSERT_TRUE(study.AddControl(2, QStringLiteral("MET>100,5"), QString(), false, true));
    // A control that compares with the "+" sign.
    ASSERT_TRUE(study.AddControl(0, QStringLiteral("CAT=+"), QString(), false, true));
    ASSERT_TRUE(study.SetBase(QStringLiteral("B1"), QStringLiteral("CAT=1 Y MET<=2,5"), true));
}

// The definitions and cells of a study, one line each, for comparisons.
std::vector<std::string> Describe(TEstudi &study, bool rulesOfVersion15)
{
    // One line per variable with its settings, then indented lines for its codes, jumps, filters,
    // controls and cells; the bases come last.
    std::vector<std::string> lines;
    const TCurrentStudyScope current(&study);
    TCompExpAri &compiler = study.Compiler();
    // Conditions go through ConvertToOldFormat so a condition compares equal whether it was typed
    // or read back from a file.
    const auto canonical = [&](const QString &text) {
        return U8(compiler.ConvertToOldFormat(text));
    };
    for (int v = 0; v < study.VariableCount(); ++v) {
        const TVariable *variable = study.VariableAt(v);
        std::string line = U8(variable->GetName()) + " kind " +
                           std::to_string(variable->GetKind()) + " label " +
                           U8(variable->GetLabel()) + " dec " +
                           std::to_string(variable->GetDecimals()) + " len " +
                           std::to_string(variable->Length1) + " beep " +
                           std::to_string(variable->Beep) + " page " +
                           std::to_string(variable->PageBreak) + " default " +
                           canonical(variable->GetDefaultValue());
        // Values text and width are listed only when the format being compared stores them.
        if (rulesOfVersion15)
            line += " values " + U8(variable->GetValuesText()) + " width " +
                    std::to_string(variable->RecordingField);
        lines.push_back(line);
        for (int i = 0; i < study.CodeCount(v); ++i)
            lines.push_back("  code " + U8(study.GetCodeName(v, i)) + " = " +
                            canonical(study.GetCodeValue(v, i)));
        for (int i = 0; i < study.JumpCount(v); ++i)
            lines.push_back("  jump " + U8(study.GetJumpTarget(v, i)) + " if " +
                            canonical(study.GetJumpCondition(v, i)) +
                            (study.GetJump(v, i)->IsUnrunnable() ? " (kept)" : ""));
        if (rulesOfVersion15)
            for (int i = 0; i < study.FilterCount(v); ++i)
                lines.push_back("  filter " + U8(study.GetFilterTarget(v, i)) + " if " +
                                canonical(study.GetFilterCondition(v, i)));
        for (int i = 0; i < study.ControlCount(v); ++i)
            lines.push_back("  control " + canonical(study.GetControlCondition(v, i)) +
                            (study.GetControl(v, i)->IsUnrunnable() ? " (kept)" : ""));
        // The cells are listed under their variable, so a value that shifted to another column
        // fails the comparison.
        for (int r = 0; r < study.RecordCount(); ++r)
            lines.push_back("  [" + std::to_string(r) + "] " + U8(study.GetCellText(r, v)));
    }
    for (int i = 0; i < study.BaseCount(); ++i)
        lines.push_back("base " + U8(study.GetBaseName(i)) + " = " +
                        canonical(study.GetBaseExpression(i)));
    return lines;
}

TEST_F(OldStudyFile, StreamToVersion15AndBackKeepsWhatTheFormatHolds)
{
    TEstudi original;
    BuildRoundTripStudy(original);
    // Saved first in the stream format, so the old-format file is written from a study as it is
    // after an open.
    ASSERT_TRUE(original.SaveToFile(Path("a.kvt"), true));
    TEstudi stream;
    ASSERT_TRUE(stream.Open(Path("a.kvt"), true, false));
    ASSERT_TRUE(stream.SaveToOldFile(Path("b.kvt"), true));
    TEstudi old;
    ASSERT_TRUE(old.Open(Path("b.kvt"), true, false));
    EXPECT_EQ(old.Properties().FileOrigin, TPropietats::OriginKvt15);
    EXPECT_FALSE(old.Modified());
    // Every condition of the "KVT1.5" file compiled on reading.
    EXPECT_TRUE(old.UnrunnableExpressionLines().isEmpty())
        << U8(old.UnrunnableExpressionLines().join(QLatin1Char('\n')));
    ASSERT_TRUE(old.SaveToFile(Path("c.kvt"), true));
    TEstudi back;
    ASSERT_TRUE(back.Open(Path("c.kvt"), true, false));
    // Entry widths left unset were sized when the stream file was opened.
    EXPECT_EQ(Describe(back, true), Describe(stream, true));
    // The computed ones compute again.
    EXPECT_EQ(back.GetCellNumber(0, 9), 1.5 * 2 + 7);
    EXPECT_EQ(U8(back.GetCellText(0, 10)), U8(original.GetCellText(0, 10)));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(OldStudyFile, Version10DropsFiltersValuesTextsAndWidthsAndNamesTheNextVariable)
{
    TEstudi original;
    BuildRoundTripStudy(original);
    ASSERT_TRUE(original.SaveToOldFile(Path("v10.kvt"), false));
    TEstudi old;
    ASSERT_TRUE(old.Open(Path("v10.kvt"), true, false));
    EXPECT_EQ(old.Properties().FileOrigin, TPropietats::OriginKvt10);
    // The jump to the next variable names it.
    std::vector<std::string> expected = Describe(original, false);
    for (std::string &line : expected)
        if (line == "  jump ? if \"CAT\" = 1 ")
            line = "  jump MUL if \"CAT\" = 1 ";
    EXPECT_EQ(Describe(old, false), expected);
    // What "KVT1.0" does not store is empty or zero after reading.
    for (int v = 0; v < old.VariableCount(); ++v) {
        EXPECT_EQ(old.FilterCount(v), 0);
        EXPECT_EQ(U8(old.VariableAt(v)->GetValuesText()), "");
        EXPECT_EQ(old.VariableAt(v)->RecordingField, 0);
    }
}

TEST_F(OldStudyFile, Version15RoundTripAddsNoSecondValuesTextControl)
{
    TEstudi original;
    const TCurrentStudyScope current(&original);
    original.AddVariable(QStringLiteral("PESO"), VarKind::NumMet);
    // A values text with lists and an open range; setting it can add a control, so the count is
    // taken after this call.
    original.VariableAt(0)->SetValuesText(QStringLiteral("1;3_5;7_"));
    const int controls = original.ControlCount(0);
    ASSERT_TRUE(original.SaveToOldFile(Path("p.kvt"), true));
    TEstudi once;
    ASSERT_TRUE(once.Open(Path("p.kvt"), true, false));
    // A "KVT1.5" read restores the values text without adding its control a second time, and a
    // second round trip keeps the same count.
    EXPECT_EQ(once.ControlCount(0), controls);
    ASSERT_TRUE(once.SaveToOldFile(Path("q.kvt"), true));
    TEstudi twice;
    ASSERT_TRUE(twice.Open(Path("q.kvt"), true, false));
    EXPECT_EQ(twice.ControlCount(0), controls);
    EXPECT_EQ(U8(twice.VariableAt(0)->GetValuesText()), "1;3_5;7_");
}

TEST_F(OldStudyFile, DateAndTimeKeepsItsTimeOfDay)
{
    TEstudi original;
    const TCurrentStudyScope current(&original);
    original.AddVariable(QStringLiteral("FH"), VarKind::FechaHora);
    original.AppendRecord(true);
    original.SetCellText(0, 0, QStringLiteral("01/02/2003 10:20:30"));
    ASSERT_TRUE(original.SaveToOldFile(Path("fh.kvt"), true));
    // The date and the time are stored in one value joined by ';'.
    EXPECT_TRUE(ReadAll(Path("fh.kvt")).contains("01/02/2003;10:20:30"));
    TEstudi old;
    ASSERT_TRUE(old.Open(Path("fh.kvt"), true, false));
    EXPECT_EQ(old.GetCellNumber(0, 0), original.GetCellNumber(0, 0));
}

TEST_F(OldStudyFile, SignConditionsAndQuotedTextsSurviveASaveAndALoad)
{
    TEstudi original;
    const TCurrentStudyScope current(&original);
    original.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
    original.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
    original.AddVariable(QStringLiteral("JUAN"), VarKind::Alfanumerica);
    ASSERT_TRUE(original.AddControl(0, QStringLiteral("EDAD = +"), QString(), false, true));
    // A variable named JUAN exists, so the quoted "JUAN" must stay a text constant and never
    // become a reference to that variable.
    ASSERT_TRUE(
        original.AddControl(1, QStringLiteral("NOMBRE = \"JUAN\""), QString(), false, true));
    ASSERT_TRUE(original.SaveToOldFile(Path("s.kvt"), true));
    TEstudi old;
    ASSERT_TRUE(old.Open(Path("s.kvt"), true, false));
    EXPECT_TRUE(old.UnrunnableExpressionLines().isEmpty())
        << U8(old.UnrunnableExpressionLines().join(QLatin1Char('\n')));
    EXPECT_EQ(Describe(old, true), Describe(original, true));
    // The quoted constant starts right after "NOMBRE  = " (10 characters), so it was read back
    // with its quotes as text.
    EXPECT_EQ(U8(old.GetControlCondition(1, 0)).find("\"JUAN\""), std::string("NOMBRE  = ").size());
}

TEST_F(OldStudyFile, EqualStoredControlsAllStayAndOnlyOneCopyOfTheValuesTextControlGoes)
{
    // Saved and read back, in both generations: "KVT1.5" also writes the values text, whose
    // control the file holds among the others.
    for (const bool version15 : {true, false}) {
        TEstudi original;
        const TCurrentStudyScope current(&original);
        original.AddVariable(QStringLiteral("V"), VarKind::NumMet);
        original.VariableAt(0)->SetValuesText(QStringLiteral("1_5"));
        ASSERT_TRUE(original.AddControl(0, QStringLiteral("V > 7"), QString(), false, true));
        ASSERT_TRUE(original.AddControl(0, QStringLiteral("V > 7"), QString(), false, true));
        // The values text's control plus the two equal "V > 7" controls give 3.
        ASSERT_EQ(original.ControlCount(0), 3);
        ASSERT_TRUE(original.SaveToOldFile(Path("c.kvt"), version15));
        TEstudi old;
        ASSERT_TRUE(old.Open(Path("c.kvt"), true, false));
        std::vector<std::string> conditions;
        for (int c = 0; c < old.ControlCount(0); ++c)
            conditions.push_back(U8(old.GetControlCondition(0, c)));
        if (version15)
            EXPECT_EQ(conditions, (std::vector<std::string>{"NO (V=(1_5) O V=& O V=+)",
                                                            "V  > 7", "V  > 7"}));
        else
            EXPECT_EQ(conditions, (std::vector<std::string>{"NO (  V  = ( 1_5 ) O  V  =  &  O  V  "
                                                            "=  +  )",
                                                            "V  > 7", "V  > 7"}));
    }

    // A file that holds the values text's control twice keeps the second copy as its own.
    TEstudi study;
    const TCurrentStudyScope current(&study);
    study.AddVariable(QStringLiteral("V"), VarKind::NumMet);
    study.VariableAt(0)->SetValuesText(QStringLiteral("1_5"));
    // Taken from the compiler so the bytes match what the program writes for this values text.
    const QString valuesControl =
        study.Compiler().ConvertToOldFormat(study.GetControlCondition(0, 0));
    OldBytes file;
    // Header: one variable, no records, no bases.
    file.Text("KVT1.5").Text("").Int(1).Int(0).Int(0);
    file.Text("V").Byte(3).Text("").Int(4).Int(0).Text("").Byte(0).Byte(0).Int(0);
    // Three stored controls, the first and the last of them the values text's own control.
    file.Int(3).Text(valuesControl).Text("\"V\" > 7 ").Text(valuesControl);
    // No codes and no filters, then values text "1_5" and width 0.
    file.Int(0).Int(0).Text("1_5").Int(0);
    TEstudi old;
    ASSERT_TRUE(OpenBytes(old, file.Bytes()));
    EXPECT_EQ(old.ControlCount(0), 3);
    // The middle control stays at index 1.
    EXPECT_EQ(U8(old.GetControlCondition(0, 1)), "V  > 7");
}

TEST_F(OldStudyFile, ACodeRepeatedWithItsLabelIsAddedOnce)
{
    OldBytes file;
    file.Text("KVT1.0").Text("").Int(1).Int(0).Int(0);
    file.Text("V").Byte(1).Text("").Int(2).Int(0).Text("").Byte(0).Byte(0).Int(0).Int(0);
    // Five codes: the second ("Uno", "1") and the second ("Dos", "2") repeat both label and value
    // and are dropped, while "Otro uno" shares only the value and stays.
    file.Int(5).Pair("Uno", "1").Pair("Dos", "2").Pair("Uno", "1").Pair("Otro uno", "1");
    file.Pair("Dos", "2");
    TEstudi study;
    ASSERT_TRUE(OpenBytes(study, file.Bytes()));
    std::vector<std::string> codes;
    for (int c = 0; c < study.CodeCount(0); ++c)
        codes.push_back(U8(study.GetCodeName(0, c)) + "=" + U8(study.GetCodeValue(0, c)));
    EXPECT_EQ(codes, (std::vector<std::string>{"Uno=1", "Dos=2", "Otro uno=1"}));
}

TEST_F(OldStudyFile, AFileOfComputedVariablesOnlyOpensAndItsRecordsLeaveNothing)
{
    OldBytes file;
    // Two variables and three records, no bases.
    file.Text("KVT1.5").Text("").Int(2).Int(3).Int(0);
    // Kind 8 with the default expression "1 + 2".
    file.Text("C").Byte(8).Text("").Int(8).Int(0).Text("1 + 2").Byte(0).Byte(0);
    file.Int(0).Int(0).Int(0).Int(0).Text("").Int(0);
    file.Text("W").Byte(9).Text("").Int(8).Int(0).Text("").Byte(0).Byte(0);
    // Kind 9 with one code whose condition names C.
    file.Int(0).Int(0).Int(1).Pair("Mayor", "\"C\" > 2 ").Int(0).Text("").Int(0);
    // As the program writes them (an empty field per variable), and one holding a value.
    file.Record({"", ""}).Record({"", ""}).Record({"5", ""});
    TEstudi study;
    ASSERT_TRUE(OpenBytes(study, file.Bytes()));
    ASSERT_EQ(study.VariableCount(), 2);
    EXPECT_EQ(study.VariableAt(0)->GetKind(), VarKind::ExpAri);
    EXPECT_EQ(study.VariableAt(1)->GetKind(), VarKind::Virtual);
    EXPECT_EQ(U8(study.GetCodeValue(1, 0)), "C  > 2");
    // No stored variable remains to hold values, so all three records are dropped, including the
    // one holding "5".
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_FALSE(study.Modified());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(OldStudyFile, TheEmptyTextConstantReadsBackAsTheEmptyText)
{
    TEstudi original;
    const TCurrentStudyScope current(&original);
    original.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
    original.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
    ASSERT_TRUE(original.AddJump(0, QStringLiteral("EDAD"), true, QString(),
                                 QStringLiteral("NOMBRE = |")));
    // One record with no name, one literally named "|", and one named "Ana".
    for (const char *name : {"", "|", "Ana"}) {
        const int record = original.AppendRecord(true);
        original.SetCellText(record, 0, QString::fromUtf8(name));
    }
    ASSERT_TRUE(original.SaveToOldFile(Path("e.kvt"), true));
    // The file stores the constant unquoted.
    EXPECT_TRUE(ReadAll(Path("e.kvt")).contains("\"NOMBRE\" = | "));
    TEstudi old;
    ASSERT_TRUE(old.Open(Path("e.kvt"), true, false));
    EXPECT_EQ(U8(old.GetJumpCondition(0, 0)), "NOMBRE  = |");
    EXPECT_FALSE(old.GetJump(0, 0)->IsUnrunnable());
    // It selects the record without a name, as it did before the save.
    for (TEstudi *study : {&original, &old}) {
        const TCurrentStudyScope selecting(&*study);
        // The condition selects only record 0, not the record whose text is "|".
        study->SetSelection(study->GetJumpCondition(0, 0), QStringLiteral("sin nombre"));
        EXPECT_EQ(study->SelectedCount(), 1);
        EXPECT_TRUE(study->IsRecordSelected(0));
    }
}

TEST_F(OldStudyFile, AQuotedEmptyTextConstantOfAnOlderWriterReadsAsTheEmptyText)
{
    // As older versions wrote the empty text: quoted like the signs of the special answers.
    OldBytes file;
    file.Text("KVT1.5").Text("").Int(2).Int(3).Int(0);
    file.Text("NOMBRE").Byte(5).Text("").Int(20).Int(0).Text("").Byte(0).Byte(0);
    // The older writer quoted the empty-text constant in jumps and controls.
    file.Int(1).Pair("EDAD", "\"NOMBRE\" = \"|\" ");
    file.Int(1).Text("\"NOMBRE\" <> \"|\" ");
    file.Int(0).Int(0).Text("").Int(0);
    AddPlainVariable(file, {"EDAD", 3}, true);
    file.Record({"", "30"}).Record({"|", "40"}).Record({"Ana", "50"});
    TEstudi study;
    ASSERT_TRUE(OpenBytes(study, file.Bytes()));
    // The quotes are dropped on reading, so the constant means the empty text again.
    EXPECT_EQ(U8(study.GetJumpCondition(0, 0)), "NOMBRE  =  |");
    EXPECT_EQ(U8(study.GetControlCondition(0, 0)), "NOMBRE  <>  |");
    EXPECT_FALSE(study.GetJump(0, 0)->IsUnrunnable());
    // A record value "|" stays a literal text.
    ASSERT_EQ(U8(study.GetCellText(1, 0)), "|");
    // It selects the record without a name, not the one named "|".
    const TCurrentStudyScope current(&study);
    study.SetSelection(study.GetJumpCondition(0, 0), QStringLiteral("sin nombre"));
    EXPECT_EQ(study.SelectedCount(), 1);
    EXPECT_TRUE(study.IsRecordSelected(0));
}

// ---- reading files of other machines ---------------------------------------------------------

TEST_F(OldStudyFile, PointDecimalsAreReadWithTheStudysCommaOutsideQuotes)
{
    // The study uses a comma decimal and ';' lists while the file's values use points.
    const ScopedSeparators separators(QLatin1Char(','), QLatin1Char(';'));
    OldBytes file;
    // Two variables, one record, one base.
    file.Text("KVT1.5").Text("").Int(2).Int(1).Int(1);
    // MET is metric with width 4 and 2 decimals.
    file.Text("MET").Byte(3).Text("").Int(4).Int(2).Text("").Byte(0).Byte(0);
    file.Int(0);
    // A point decimal next to the same digits inside quotes, to check that only the unquoted
    // number is converted.
    file.Int(1).Text("\"MET\" > 1.5 Y \"ALF\" = \"1.5\" ");
    file.Int(1).Pair("Poco", "0_1.5");
    // No filters, empty values text, width 0; the block ends here because there are no jumps or
    // codes to follow.
    file.Int(0).Text("").Int(0);
    AddPlainVariable(file, {"ALF", 5}, true);
    file.Pair("B", "\"MET\" >= 0.75 ");
    file.Record({"3.25", "1.5"});
    TEstudi study;
    ASSERT_TRUE(OpenBytes(study, file.Bytes()));
    // The metric value is converted to the study's comma; the text variable ALF keeps "1.5".
    EXPECT_EQ(U8(study.GetCellText(0, 0)), "3,25");
    EXPECT_EQ(U8(study.GetCellText(0, 1)), "1.5");
    EXPECT_EQ(U8(study.GetCodeValue(0, 0)), "0_1,5");
    // Only the number outside the quotes changed.
    EXPECT_EQ(U8(study.GetControlCondition(0, 0)), "MET  > 1,5 Y  ALF  = \"1.5\"");
    EXPECT_FALSE(study.GetControl(0, 0)->IsUnrunnable());
    EXPECT_EQ(U8(study.GetBaseExpression(0)), "MET  >= 0,75");
}

TEST_F(OldStudyFile, CommaListsOfAnotherMachineBecomeTheListSeparator)
{
    // Written where the decimals were '.' and lists ','; read where they are ',' and ';'.
    const ScopedSeparators separators(QLatin1Char(','), QLatin1Char(';'));
    OldBytes file;
    file.Text("KVT1.5").Text("").Int(2).Int(3).Int(0);
    file.Text("MUL").Byte(2).Text("").Int(8).Int(0).Text("").Byte(0).Byte(0);
    // A list with ',' between the values, a point decimal and a function name that contains a dot.
    file.Int(1).Pair("MET", "\"MUL\" = ( 1 , 3 ) O \"MET\" > 1.5 O RAIZ.C ( \"MET\" ) > 2 ");
    file.Int(0).Int(0).Int(0).Text("").Int(0);
    AddPlainVariable(file, {"MET", 3, "", 4, 2}, true);
    // MET's "0.5" shows the file's point decimal, and MUL's "1,3" shows its comma list separator.
    file.Record({"1", "0.5"}).Record({"1,3", "2"}).Record({"2,4,5", ""});
    TEstudi study;
    ASSERT_TRUE(OpenBytes(study, file.Bytes()));
    EXPECT_EQ(U8(study.GetCellText(0, 0)), "1");
    EXPECT_EQ(U8(study.GetCellText(1, 0)), "1;3");
    EXPECT_EQ(U8(study.GetCellText(2, 0)), "2;4;5");
    // The converted "0.5" reads as the number 0.5.
    EXPECT_EQ(study.GetCellNumber(0, 1), 0.5);
    EXPECT_EQ(U8(study.GetJumpCondition(0, 0)),
              "MUL  = ( 1 ; 3 ) O  MET  > 1,5 O RAIZ.C (  MET  ) > 2");
    EXPECT_FALSE(study.GetJump(0, 0)->IsUnrunnable());
}

TEST(OldFileSeparators, ConditionsAreRewrittenTokenByTokenInOnePass)
{
    // With the file decimal '.' and list ',': "1..5" is not a number and stays; ".5" becomes ",5";
    // the dot in "P_1.X" belongs to a name; an unclosed quote is left as written. With ','
    // decimals and '.' lists, "(1.3)" becomes "(1;3)".
    const struct
    {
        const char *text;
        char fileDecimal; // 0: not found in the values
        char fileList;    // 0: not found in the values
        const char *expected;
    } cases[] = {
        {"A > 1.5", '.', 0, "A > 1,5"},
        {"A > 1.5 O B = (1,3)", '.', ',', "A > 1,5 O B = (1;3)"},
        {"A > 1,5 O B = (1.3)", ',', '.', "A > 1,5 O B = (1;3)"},
        {"A = \"1.5\" O A = \"1,3\"", '.', ',', "A = \"1.5\" O A = \"1,3\""},
        {"RAIZ.C(A) > 2.25", '.', 0, "RAIZ.C(A) > 2,25"},
        {"A = 1..5", '.', 0, "A = 1..5"},
        {"A > .5", '.', 0, "A > ,5"},
        {"A > 1.5", 0, 0, "A > 1,5"},
        {"A > 1,5", 0, 0, "A > 1,5"},
        {"P_1.X = 2", '.', 0, "P_1.X = 2"},
        {"\"abc", '.', ',', "\"abc"},
        // Both bounds of a range, and the one bound of an open range.
        {"A = ( 1.5_2.5 )", '.', 0, "A = ( 1,5_2,5 )"},
        {"A = (1.5_2.5;3.25_)", '.', ',', "A = (1,5_2,5;3,25_)"},
        {"A = _2.5 O A = 7.5_", '.', 0, "A = _2,5 O A = 7,5_"},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh object with detection on.
        TOldFileSeparators separators;
        if (c.fileDecimal) {
            // A known file decimal ends detection; conversion is needed only when it differs from
            // the study's ','.
            separators.DecimalDetection = false;
            separators.FileDecimal = QLatin1Char(c.fileDecimal);
            separators.DecimalConversion = c.fileDecimal != ',';
        }
        if (c.fileList) {
            separators.MultipleDetection = false;
            separators.FileMultipleSeparator = QLatin1Char(c.fileList);
            separators.MultipleConversion = true;
        }
        // The study's own separators, ',' for decimals and ';' for lists, are passed to each call.
        EXPECT_EQ(U8(separators.RewriteCondition(QString::fromUtf8(c.text), QLatin1Char(','),
                                                 QLatin1Char(';'))),
                  c.expected)
            << c.text;
    }
}

TEST(OldFileSeparators, DetectionEndsAtTheFirstValueThatShowsTheSeparator)
{
    TOldFileSeparators separators;
    // "7" and "12" show no separator, so detection goes on.
    separators.DetectMultipleSeparator(QStringLiteral("7"), QLatin1Char(';'));
    separators.DetectMultipleSeparator(QStringLiteral("12"), QLatin1Char(';'));
    EXPECT_TRUE(separators.MultipleDetection);
    // "1/3" shows '/', which differs from ';', so detection stops and conversion turns on.
    separators.DetectMultipleSeparator(QStringLiteral("1/3"), QLatin1Char(';'));
    EXPECT_FALSE(separators.MultipleDetection);
    EXPECT_TRUE(separators.MultipleConversion);
    EXPECT_EQ(separators.FileMultipleSeparator, QLatin1Char('/'));
    QString text = QStringLiteral("1/3/5");
    // Returns true when the text was changed.
    EXPECT_TRUE(separators.ReplaceMultipleSeparator(text, QLatin1Char(';')));
    EXPECT_EQ(U8(text), "1;3;5");

    TOldFileSeparators same;
    // A value that uses the study's own ';' ends detection with no conversion.
    same.DetectMultipleSeparator(QStringLiteral("1;3"), QLatin1Char(';'));
    EXPECT_FALSE(same.MultipleDetection);
    EXPECT_FALSE(same.MultipleConversion);

    TOldFileSeparators decimals;
    decimals.DetectDecimal(QStringLiteral("12"), QLatin1Char(','));
    EXPECT_TRUE(decimals.DecimalDetection);
    // "1,5" shows ',', the study's own decimal, so detection ends and nothing is converted.
    decimals.DetectDecimal(QStringLiteral("1,5"), QLatin1Char(','));
    EXPECT_FALSE(decimals.DecimalDetection);
    EXPECT_FALSE(decimals.DecimalConversion);
}

TEST_F(OldStudyFile, PonderacionWeightsOnlyAsAMetricVariable)
{
    // The same file is tried with kind byte 3 and with kind byte 4 for the weighting variable.
    for (const std::uint8_t kind : {std::uint8_t(3), std::uint8_t(4)}) {
        OldBytes file;
        file.Text("KVT1.0").Text("").Int(2).Int(0).Int(0);
        AddPlainVariable(file, {"A", 1}, false);
        AddPlainVariable(file, {"PONDERACIÓN", kind}, false);
        TEstudi study;
        ASSERT_TRUE(OpenBytes(study, file.Bytes()));
        // Only kind 3 makes variable 1 the weight; kind 4 leaves no weight variable (-1) and the
        // study unweighted.
        EXPECT_EQ(study.Properties().WeightVariable, kind == 3 ? 1 : -1);
        EXPECT_EQ(study.Properties().Weighted, kind == 3);
    }
}

TEST_F(OldStudyFile, ShortRecordLeavesTheLastVariablesWithoutValue)
{
    OldBytes file;
    // Three variables and two records.
    file.Text("KVT1.0").Text("").Int(3).Int(2).Int(0);
    AddPlainVariable(file, {"A", 1}, false);
    AddPlainVariable(file, {"B", 5}, false);
    AddPlainVariable(file, {"C", 4}, false);
    // The first record holds one value for three variables.
    file.Record({"1"}).Record({"2", "x", "3"});
    TEstudi study;
    ASSERT_TRUE(OpenBytes(study, file.Bytes()));
    ASSERT_EQ(study.RecordCount(), 2);
    EXPECT_EQ(U8(study.GetCellText(0, 0)), "1");
    EXPECT_TRUE(study.IsCellBlank(0, 1));
    EXPECT_TRUE(study.IsCellBlank(0, 2));
    EXPECT_EQ(U8(study.GetCellText(1, 2)), "3");
}

TEST_F(OldStudyFile, NamesAreTidiedAndTheirTargetsToo)
{
    OldBytes file;
    file.Text("KVT1.5").Text("").Int(2).Int(0).Int(0);
    // Both flag bytes are 1, and the jump's target and condition use the untidied names.
    file.Text("P-1").Byte(1).Text("").Int(8).Int(0).Text("").Byte(1).Byte(1);
    file.Int(1).Pair("P.2", "\"P-1\" = 1 ");
    file.Int(0).Int(0).Int(0).Text("").Int(0);
    AddPlainVariable(file, {"P.2", 1}, true);
    TEstudi study;
    ASSERT_TRUE(OpenBytes(study, file.Bytes()));
    // '-' and '.' in names become '_', and the jump's target and condition follow the new names.
    EXPECT_EQ(U8(study.GetVariableName(0)), "P_1");
    EXPECT_EQ(U8(study.GetVariableName(1)), "P_2");
    EXPECT_EQ(U8(study.GetJumpTarget(0, 0)), "P_2");
    EXPECT_EQ(U8(study.GetJumpCondition(0, 0)), "P_1  = 1");
    EXPECT_TRUE(study.VariableAt(0)->Beep);
    EXPECT_TRUE(study.VariableAt(0)->PageBreak);
}

TEST_F(OldStudyFile, AConditionThatDoesNotCompileIsKeptReportedAndNeverRun)
{
    OldBytes file;
    // One variable, no records, one base.
    file.Text("KVT1.5").Text("").Int(1).Int(0).Int(1);
    file.Text("A").Byte(1).Text("").Int(8).Int(0).Text("").Byte(0).Byte(0);
    // The condition names NADA, which no variable is called.
    file.Int(1).Pair("A", "\"NADA\" = 1 ");
    // A control condition that ends after its operator.
    file.Int(1).Text("A >");
    file.Int(0).Int(0).Text("").Int(0);
    // A base that names OTRA, which no variable is called.
    file.Pair("B", "\"OTRA\" = 2 ");
    TEstudi study;
    ASSERT_TRUE(OpenBytes(study, file.Bytes()));
    EXPECT_TRUE(study.GetJump(0, 0)->IsUnrunnable());
    // A rule that did not compile holds no compiled bytes, keeps its text, and is never run.
    EXPECT_TRUE(study.GetJump(0, 0)->Bytes().isEmpty());
    EXPECT_EQ(U8(study.GetJumpCondition(0, 0)), "\"NADA\" = 1");
    EXPECT_TRUE(study.GetControl(0, 0)->IsUnrunnable());
    // One line each for the jump, the control and the base.
    EXPECT_EQ(study.UnrunnableExpressionLines().size(), 3);
}

// ---- damaged files ---------------------------------------------------------------------------

TEST_F(OldStudyFile, AFileCutAtAnyLengthFailsCleanly)
{
    TEstudi original;
    BuildSmallStudy(original);
    ASSERT_TRUE(original.SaveToOldFile(Path("whole.kvt"), true));
    const QByteArray whole = ReadAll(Path("whole.kvt"));
    // Each prefix from 0 bytes up to one byte short of the whole file must fail.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        TEstudi study;
        // Set beforehand so the check below shows that a failed open clears Modified.
        study.SetModified(true);
        ASSERT_FALSE(OpenBytes(study, whole.left(length), "cut.kvt")) << length;
        // A failed open leaves the study empty: no variables, records or bases.
        EXPECT_EQ(study.VariableCount(), 0) << length;
        EXPECT_EQ(study.RecordCount(), 0) << length;
        EXPECT_EQ(study.BaseCount(), 0) << length;
        EXPECT_FALSE(study.Modified()) << length;
    }
    TEstudi study;
    // The uncut file opens, so each failure above comes from the cut alone.
    EXPECT_TRUE(OpenBytes(study, whole, "cut.kvt"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(OldStudyFile, CountsLargerThanTheFileFailBeforeAnythingIsAllocated)
{
    // The largest 32-bit count, used for the variable count and then for the record count.
    const std::int32_t huge = 0x7fffffff;
    // The first three headers hold a huge variable count, a huge record count and a base count of
    // -1, with nothing after them.
    const QByteArray files[] = {
        OldBytes().Text("KVT1.0").Text("").Int(huge).Int(0).Int(0).Bytes(),
        OldBytes().Text("KVT1.0").Text("").Int(0).Int(huge).Int(0).Bytes(),
        OldBytes().Text("KVT1.0").Text("").Int(0).Int(0).Int(-1).Bytes(),
        // Many variables and many empty records: more cells than the file could fill.
        [] {
            OldBytes file;
            // 3000 × 60000 = 180,000,000 cells, while each empty record costs only its 2-byte word
            // (120,000 bytes in all).
            file.Text("KVT1.0").Text("").Int(3000).Int(60000).Int(0);
            for (int i = 0; i < 3000; ++i)
                AddPlainVariable(file, {"V", 1}, false);
            for (int r = 0; r < 60000; ++r)
                file.Record({});
            return file.Bytes();
        }(),
        // A value longer than its record.
        [] {
            OldBytes file;
            file.Text("KVT1.0").Text("").Int(1).Int(1).Int(0);
            AddPlainVariable(file, {"V", 1}, false);
            return file.Int(0x00050001).Bytes(); // L = 1: a length byte 5, nothing after it
        }(),
    };
    for (const QByteArray &bytes : files) {
        TEstudi study;
        // Each file fails and leaves no variables behind.
        EXPECT_FALSE(OpenBytes(study, bytes));
        EXPECT_EQ(study.VariableCount(), 0);
    }
}

TEST_F(OldStudyFile, AnyOtherMagicFailsWithoutAMessage)
{
    TEstudi study;
    // A magic text other than the two known ones fails to open, as does a file that does not
    // exist, and neither shows a box.
    EXPECT_FALSE(OpenBytes(study, OldBytes().Text("KVT2.0").Text("").Int(0).Int(0).Int(0).Bytes()));
    EXPECT_FALSE(study.Open(Path("no-existe.kvt"), true, false));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(OldStudyFile, ReadingSetsTheOriginOfTheFileAndLeavesTheStudyUnmodified)
{
    for (const bool version15 : {true, false}) {
        TEstudi original;
        BuildSmallStudy(original);
        ASSERT_TRUE(original.SaveToOldFile(Path("o.kvt"), version15));
        TEstudi study;
        ASSERT_TRUE(study.Open(Path("o.kvt"), true, false));
        EXPECT_EQ(study.Properties().FileOrigin,
                  version15 ? TPropietats::OriginKvt15 : TPropietats::OriginKvt10);
        EXPECT_FALSE(study.Modified());
        // After the open both records are selected.
        EXPECT_EQ(study.SelectedCount(), 2);
        EXPECT_EQ(U8(study.Description()), "Prueba");
        EXPECT_EQ(U8(study.FilePath()), U8(Path("o.kvt")));
    }
}

// ---- saves the format cannot hold -------------------------------------------------------------

TEST_F(OldStudyFile, ATextTooLongRefusesTheSaveNamingTheVariableAndWritesNothing)
{
    TEstudi study;
    BuildSmallStudy(study);
    // A good file is written first so the refused saves below can be shown to leave it untouched.
    ASSERT_TRUE(study.SaveToOldFile(Path("t.kvt"), true));
    const QByteArray before = ReadAll(Path("t.kvt"));

    // 256 characters, one more than a length byte can hold.
    study.VariableAt(1)->SetLabel(QString(256, QLatin1Char('x')));
    // Set so the check below shows that a refused save keeps Modified.
    study.SetModified(true);
    EXPECT_FALSE(study.SaveToOldFile(Path("t.kvt"), true));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(U8(boxes.Boxes()[0].caption), "Guardar estudio");
    EXPECT_NE(U8(boxes.Boxes()[0].text).find("No se puede guardar el estudio"), std::string::npos);
    EXPECT_NE(U8(boxes.Boxes()[0].text).find("Variable ALF"), std::string::npos);
    EXPECT_EQ(ReadAll(Path("t.kvt")), before);
    EXPECT_TRUE(study.Modified());

    study.VariableAt(1)->SetLabel(QString());
    // The text sits in record index 1, and the message counts records from 1: "Registro 2".
    study.SetCellText(1, 1, QString(300, QLatin1Char('y')));
    EXPECT_FALSE(study.SaveToOldFile(Path("t.kvt"), true));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_NE(U8(boxes.Boxes()[1].text).find("Registro 2, variable ALF"), std::string::npos);
    // Neither refusal touched the file saved first.
    EXPECT_EQ(ReadAll(Path("t.kvt")), before);
}

TEST_F(OldStudyFile, ARecordOverTheWordLimitRefusesTheSave)
{
    TEstudi study;
    const TCurrentStudyScope current(&study);
    // 300 values of 250 characters are 300 × 251 = 75,300 bytes with their length bytes, over the
    // 65,535 a record's word can hold.
    for (int v = 0; v < 300; ++v)
        study.AddVariable(QStringLiteral("T%1").arg(v), VarKind::Alfanumerica);
    study.AppendRecord(true);
    for (int v = 0; v < 300; ++v)
        study.SetCellText(0, v, QString(250, QLatin1Char('z')));
    EXPECT_FALSE(study.SaveToOldFile(Path("r.kvt"), true));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // Record index 0 is reported as "Registro 1", and no file is created.
    EXPECT_NE(U8(boxes.Boxes()[0].text).find("Registro 1"), std::string::npos);
    EXPECT_FALSE(QFile::exists(Path("r.kvt")));
}

TEST_F(OldStudyFile, AFileThatCannotBeCreatedShowsTheSaveError)
{
    TEstudi study;
    BuildSmallStudy(study);
    // The directories on the path do not exist, so the file cannot be created; the message names
    // the full path.
    EXPECT_FALSE(study.SaveToOldFile(Path("no/existe/x.kvt"), true));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(U8(boxes.Boxes()[0].text),
              "No se puede guardar el estudio " + U8(Path("no/existe/x.kvt")));
}

// ---- settings an older study starts from ------------------------------------------------------

TEST_F(OldStudyFile, OlderStudiesStartFromTheirOwnSettingDefaults)
{
    TEstudi study;
    TPropietats &p = study.Properties();
    // The values set here, and the origin, must survive the load.
    p.TipusGrav = 2;
    p.TextMedia = QStringLiteral("Mediana");
    p.FileOrigin = TPropietats::OriginKvt10;
    // For a "KVT1.0" origin, loading the defaults keeps the settings set above and gives the other
    // settings the values checked below.
    ASSERT_TRUE(study.LoadRegistryDefaults());
    EXPECT_EQ(p.TipusGrav, 2);
    EXPECT_EQ(U8(p.TextMedia), "Mediana");
    EXPECT_EQ(p.FileOrigin, TPropietats::OriginKvt10);
    // Both decimal settings are -1 and the other settings have fixed values.
    EXPECT_EQ(p.DecEst, -1);
    EXPECT_EQ(p.DecPer, -1);
    EXPECT_EQ(p.ColorFondoCap, 0);
    EXPECT_EQ(p.PerMinCol, 0);
    EXPECT_EQ(p.ColsTrunc, 10);
    EXPECT_EQ(p.ColorSer1, 0xC0C0C0);
}
