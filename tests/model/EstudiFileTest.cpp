/*
 * Checks how TEstudi writes and reads its study file: a frame beginning with the magic "KVT4.0",
 * count- or size-prefixed blocks, and at the end the extension, extra-base and table-option
 * blocks, read back so that saving again gives the same bytes. BuildRichStudy puts something into
 * every block, MeasureTail measures the trailing blocks to find the only lengths at which a
 * shortened file may still load, and ExpectCleared checks that a failed load leaves the study
 * empty, untitled and unmodified. Other tests patch counts and kinds, check file naming and failed
 * saves that keep the previous file, weighting, the decimal character, and code bounds kept
 * exactly as stored.
 */
#include "model/study/Estudi.h"

#include "model/support/BarPro.h"
#include "model/rules/Codigo.h"
#include "model/rules/CodigoVir.h"
#include "model/study/CurrentStudy.h"
#include "model/study/GruposVar.h"
#include "model/support/Lists.h"
#include "model/study/Propietats.h"
#include "model/support/Registry.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableSinonimo.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"
#include "platform/RegionalSettings.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgressRecorder.h"
#include "support/StudyFileSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <utility>
#include <vector>

using vexaldrin::ByteWriter;
using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::ProgressEvent;
using vexaldrin::test::ProgressRecorder;

namespace {

// Empty on any open failure, so a missing file shows up as a content mismatch.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// ASSERT_* here only leaves this helper; the calling test goes on.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Encoded by the same writer the study saves with, so expected bytes compare directly with the
// file's.
QByteArray Int32(std::int32_t value)
{
    ByteWriter writer;
    writer.writeInt32(value);
    return writer.data();
}

// Overwrites four bytes at offset; the array keeps its size.
void PatchInt32(QByteArray &bytes, qsizetype offset, std::int32_t value)
{
    bytes.replace(offset, 4, Int32(value));
}

// One variable of every kind, in kind order (the computed kinds last).
struct KindSample
{
    const char *name;
    // Compared with GetKind() after reopening.
    int kind;
    const char *value; // an ordinary answer typed in record 0
};

// Several tests rely on these positions: CAT 0, MET 2, ORD 3, SIN 11, EXP 14, VIR 15.
const std::vector<KindSample> &Samples()
{
    // A function-local static is built on first use and shared by every test.
    static const std::vector<KindSample> samples = {
        {"CAT", VarKind::CatNom, "2"},
        {"MUL", VarKind::Multiple, "1;3"},
        {"MET", VarKind::NumMet, "1,5"},
        {"ORD", VarKind::NumOrd, "7"},
        {"ALF", VarKind::Alfanumerica, "Texto \xc3\xb1"},
        {"FEC", VarKind::Fecha, "01/02/2003"},
        {"HOR", VarKind::Hora, "10:20:30"},
        {"FH", VarKind::FechaHora, "01/02/2003 10:20:30"},
        {"ORDEN", VarKind::Orden, ""},
        {"ALEA", VarKind::Aleatoria, ""},
        {"FGRAB", VarKind::FecGrab, ""},
        {"SIN", VarKind::Sinonimo, ""},
        {"HGRAB", VarKind::HorGrab, ""},
        {"LOG", VarKind::Booleana, "1"},
        {"EXP", VarKind::ExpAri, ""},
        {"VIR", VarKind::Virtual, ""},
    };
    return samples;
}

// Record 0 holds ordinary answers, records 1-4 every missing answer: "+", "&", "-" and empty.
const std::vector<QString> &RecordAnswers()
{
    // Entry 0 is unused, since record 0 takes its answers from Samples.
    static const std::vector<QString> answers = {
        QString(), QStringLiteral("+"), QStringLiteral("&"), QStringLiteral("-"), QString()};
    return answers;
}

// A study that puts something into every block of the file.
void BuildRichStudy(TEstudi &study)
{
    // The study is current while built, so its rules and codes compile against its own variables.
    const TCurrentStudyScope current(&study);
    for (const KindSample &sample : Samples())
        ASSERT_GE(study.AddVariable(QString::fromUtf8(sample.name), sample.kind), 0);
    // Five records, 0 to 4, each expected to land at the index it is appended at.
    for (int record = 0; record < int(RecordAnswers().size()); ++record) {
        ASSERT_EQ(study.AppendRecord(true), record);
        for (int v = 0; v < study.VariableCount(); ++v) {
            const QString text =
                record == 0 ? QString::fromUtf8(Samples()[v].value) : RecordAnswers()[record];
            study.SetCellText(record, v, text);
        }
    }
    // Entry fields already sized, so that reading leaves them as they are.
    for (int v = 0; v < study.VariableCount(); ++v)
        study.VariableAt(v)->RecordingField = 3 + v;
    auto *synonym = dynamic_cast<TVariableSinonimo *>(study.VariableAt(11));
    ASSERT_NE(synonym, nullptr);
    // The synonym reads MET, so record 0 shows 1,5.
    synonym->SetTarget(study.GetVariable(2));
    // EXP doubles MET: 1,5*2 gives 3 in record 0.
    study.VariableAt(14)->SetDefaultValue(QStringLiteral("MET*2"));
    // V's code Alto holds when MET>1, so record 0 gets code 1.
    ASSERT_TRUE(study.VariableAt(15)->AddCode(QStringLiteral("Alto"), QStringLiteral("MET>1")));

    study.SetDescription(QString::fromUtf8("Estudio de prueba \xc3\xb1"));
    TVariable *categorical = study.VariableAt(0);
    categorical->SetLabel(QStringLiteral("Edad del entrevistado"));
    ASSERT_TRUE(categorical->AddCode(QStringLiteral("Uno"), QStringLiteral("1")));
    ASSERT_TRUE(categorical->AddCode(QStringLiteral("Dos"), QStringLiteral("2")));
    // Statistic labels are carried only by the extension blocks, as the shortened-file test shows.
    categorical->StatLabels[0] = QStringLiteral("Media X");
    study.VariableAt(3)->SetValuesText(QStringLiteral("1_9"));

    // Group G1 holds CAT (0) and MET (2); ALF (1) stays out of every group.
    study.Groups().AddGroup(QStringLiteral("G1"), QStringLiteral("Grupo uno"));
    study.Groups().SetVariableGroup(0, 0);
    study.Groups().SetVariableGroup(2, 0);

    TPropietats &properties = study.Properties();
    // List A {1, 3}, list B {2} and the ten-letter text sit just before the properties extension,
    // where AbsurdCountsAndSizesFailCleanly finds them.
    properties.RecordListA.Add(1);
    properties.RecordListA.Add(3);
    properties.RecordListB.Add(2);
    properties.RecordListText = QStringLiteral("bloqueados");
    // MET is numeric, so it survives the weighting check on save.
    properties.WeightVariable = 2;
    properties.Weighted = true;
    properties.TextMedia = QStringLiteral("Mediana");

    ASSERT_TRUE(study.AddJump(0, QStringLiteral("MET"), true, QStringLiteral("Salta"),
                              QStringLiteral("CAT = 1")));
    ASSERT_TRUE(study.AddFilter(2, QStringLiteral("ALF"), true, QStringLiteral("Filtra"),
                                QStringLiteral("CAT = 2")));
    // A decimal comma inside a condition is stored as typed.
    ASSERT_TRUE(study.AddControl(2, QStringLiteral("MET > 100,5"), QStringLiteral("Demasiado"),
                                 true, true));
    ASSERT_TRUE(study.SetBase(QStringLiteral("B1"), QStringLiteral("CAT = 1"), true));
    auto extra = std::make_unique<TBase>(QStringLiteral("EXTRA"));
    ASSERT_TRUE(extra->SetText(QStringLiteral("MET > 2")));
    // A second, separate list of bases, saved in its own block near the end.
    ASSERT_TRUE(study.ExtraBases().Add(std::move(extra)));
}

// Byte sizes of the blocks at the end of a file saved from the study, for finding the places
// where a file may end.
struct TailSizes
{
    // Each size counts its four-byte size prefixes.
    qsizetype extensions11aTo11d = 0; // size prefixes included
    qsizetype extraBases = 0;
    qsizetype tableOptions = 0;
};

// Calls the same save methods the study uses for these blocks, so the sizes match the file byte
// for byte.
TailSizes MeasureTail(TEstudi &study)
{
    TailSizes sizes;
    ByteWriter properties;
    study.Properties().SaveExtension(properties);
    ByteWriter bases;
    study.Bases().SaveExtensions(bases);
    // Prefixes for the properties extension, the bases extension and one more with no payload
    // here; the empty study writes the groups extension as a bare Int32(0).
    sizes.extensions11aTo11d = 4 + properties.size() + 4 + bases.size() + 4;
    // Each variable adds its own prefixed extension block.
    for (int i = 0; i < study.VariableCount(); ++i) {
        ByteWriter block;
        study.VariableAt(i)->SaveExtension(block);
        sizes.extensions11aTo11d += 4 + block.size();
    }
    ByteWriter extraBases;
    // The extra-bases block holds the list and then its extensions; for an empty list it is
    // Int32(4) followed by Int32(0).
    study.ExtraBases().SaveToStream(extraBases);
    study.ExtraBases().SaveExtensions(extraBases);
    sizes.extraBases = 4 + extraBases.size();
    ByteWriter options;
    // The options of every variable go into one prefixed block.
    for (int i = 0; i < study.VariableCount(); ++i)
        study.VariableAt(i)->SaveTableOptions(options);
    sizes.tableOptions = 4 + options.size();
    return sizes;
}

void ExpectCleared(const TEstudi &study)
{
    EXPECT_EQ(study.VariableCount(), 0);
    EXPECT_EQ(study.RecordCount(), 0);
    // A cleared study is untitled.
    EXPECT_EQ(study.FilePath(), QString::fromUtf8("(Sin t\xc3\xadtulo)"));
    EXPECT_FALSE(study.Modified());
    EXPECT_EQ(study.Description(), QString());
    EXPECT_EQ(study.StudyName(), QString());
    EXPECT_EQ(study.SelectedCount(), 0);
    EXPECT_EQ(study.Groups().Count(), 0);
    EXPECT_EQ(study.Properties().RecordListA.Count(), 0);
    EXPECT_EQ(study.BaseCount(), 0);
    EXPECT_EQ(study.ExtraBases().Count(), 0);
    // A progress window still open after a failure would show as depth above 0.
    EXPECT_EQ(TformBarPro::Depth(), 0);
}

// A variable whose definition cannot be written, as when memory runs out.
class UnwritableVariable final : public TVariable
{
public:
    // Created with the computed kind, so the study treats it as an expression variable.
    explicit UnwritableVariable(const QString &name) : TVariable(name, VarKind::ExpAri) {}
    std::uint8_t GetValueKind() const override { return VarKind::ExpAri; }
    std::uint8_t GetExprClass() const override { return 1; }
    bool IsEnteredByUser() const override { return false; }
    bool HasStoredValues() const override { return false; }
    // Throws from the save to make the variable's definition fail to write.
    void SaveToStream(ByteWriter &, bool) override { throw std::bad_alloc(); }
};

// Makes the variables of one kind unwritable while it lives.
class UnwritableKind
{
public:
    static constexpr int Kind = VarKind::ExpAri;

private:
    // While this member lives, new variables of Kind are built by this factory as
    // UnwritableVariable.
    TScopedVariableKind m_unwritable{Kind, [](const QString &name, const TEstudi &) {
                                         return std::unique_ptr<TVariable>(
                                             std::make_unique<UnwritableVariable>(name));
                                     }};
};

class StudyFile : public ::testing::Test
{
protected:
    // Files are made inside the fixture's temporary directory.
    QString Path(const QString &name) const { return dir.filePath(name); }

    // Saves the rich study and gives the file's bytes.
    QByteArray SaveRich(const QString &name)
    {
        // A separate study is built and dropped here, so the caller gets only the bytes.
        TEstudi study;
        BuildRichStudy(study);
        EXPECT_TRUE(study.SaveToFile(Path(name), true));
        return ReadAll(Path(name));
    }

    QTemporaryDir dir;
    // Records message boxes instead of showing them, and gives the configured answer when asked.
    MessageBoxRecorder boxes;
};

} // namespace

// ---- the bytes of the file ------------------------------------------------------------------

TEST_F(StudyFile, EmptyStudyIsWrittenAsTheFrameAroundItsBlocks)
{
    TEstudi study;
    // Saved with no variables and no records.
    ASSERT_TRUE(study.SaveToFile(Path(QStringLiteral("vacio.kvt")), true));

    ByteWriter properties;
    study.Properties().SaveToStream(properties);
    ByteWriter groups;
    study.Groups().SaveToStream(groups);
    ByteWriter propertiesExtension;
    study.Properties().SaveExtension(propertiesExtension);

    // The frame in writing order, with each nested block taken from the same save call the study
    // makes.
    QByteArray expected = QByteArrayLiteral("KVT4.0");
    expected += Int32(0); // description
    expected += Int32(0); // records
    expected += properties.data();
    expected += Int32(0); // variables
    expected += Int32(0); // bases
    expected += groups.data();
    // Only the properties extension has content, so it is written with its size.
    expected += Int32(int(propertiesExtension.size())) + propertiesExtension.data();
    expected += Int32(0);            // bases extension
    expected += Int32(0);            // groups extension
    // Extra bases: size 4, then a count of 0.
    expected += Int32(4) + Int32(0); // extra bases: an empty list
    // One more zero: the table-options size of a study without variables.
    expected += Int32(0);            // table options of no variable
    // Comparing in hex shows a byte difference readably.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("vacio.kvt"))).toHex(), expected.toHex());
}

TEST_F(StudyFile, HeadersHoldKindNameAndValuesTextOfEachVariable)
{
    TEstudi study;
    study.SetDescription(QStringLiteral("D"));
    study.AddVariable(QStringLiteral("edad"), VarKind::CatNom);
    study.VariableAt(0)->SetValuesText(QStringLiteral("1_99"));
    study.AddVariable(QStringLiteral("NOTA"), VarKind::NumMet);
    study.AppendRecord(true);
    study.AppendRecord(true);
    ASSERT_TRUE(study.SaveToFile(Path(QStringLiteral("h.kvt")), true));
    const QByteArray bytes = ReadAll(Path(QStringLiteral("h.kvt")));

    ByteWriter properties;
    study.Properties().SaveToStream(properties);
    // The variable count starts after the magic (6), the description (4 + 1), the record count (4)
    // and the properties block.
    const qsizetype headers = 6 + 5 + 4 + properties.size();
    // Bytes 6 to 14: description length 1, "D", and 2 records.
    EXPECT_EQ(bytes.mid(6, 9).toHex(), (Int32(1) + "D" + Int32(2)).toHex());
    // Count 2, then per variable its kind byte, length-prefixed name and values text; "edad" is
    // written as EDAD and NOTA's values text is empty.
    const QByteArray expected = Int32(2) + '\x01' + Int32(4) + "EDAD" + Int32(4) + "1_99" + '\x03' +
                                Int32(4) + "NOTA" + Int32(0) + Int32(0);
    EXPECT_EQ(bytes.mid(headers, expected.size()).toHex(), expected.toHex());
}

TEST_F(StudyFile, SavedReopenedAndSavedAgainGivesTheSameBytes)
{
    // Saved from a study built inside SaveRich.
    const QByteArray first = SaveRich(QStringLiteral("uno.kvt"));
    ASSERT_FALSE(first.isEmpty());

    TEstudi reopened;
    ASSERT_TRUE(reopened.LoadFromFile(Path(QStringLiteral("uno.kvt")), true, false));
    ASSERT_TRUE(reopened.SaveToFile(Path(QStringLiteral("dos.kvt")), true));
    // Identical bytes show that reading plus writing loses nothing the rich study holds.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("dos.kvt"))).toHex(), first.toHex());
}

TEST_F(StudyFile, ReopenedStudyHoldsEveryVariableValueAndBlock)
{
    TEstudi original;
    BuildRichStudy(original);
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("rico.kvt")), true));

    TEstudi study;
    ASSERT_TRUE(study.LoadFromFile(Path(QStringLiteral("rico.kvt")), true, false));
    ASSERT_EQ(study.VariableCount(), int(Samples().size()));
    ASSERT_EQ(study.RecordCount(), 5);
    for (int v = 0; v < study.VariableCount(); ++v) {
        EXPECT_EQ(study.GetVariableName(v), QString::fromUtf8(Samples()[v].name));
        EXPECT_EQ(study.VariableAt(v)->GetKind(), Samples()[v].kind);
        // Raw text is compared, so the missing answers of records 1 to 4 must come back unchanged
        // too.
        for (int record = 0; record < 5; ++record)
            EXPECT_EQ(study.GetCellRawText(record, v), original.GetCellRawText(record, v))
                << Samples()[v].name << " record " << record;
    }
    EXPECT_EQ(study.GetCellText(0, 2), QStringLiteral("1,5"));
    // CAT in record 2 holds "&".
    EXPECT_EQ(study.GetCellText(2, 0), QStringLiteral("&"));
    // Still pointed at MET after reading.
    EXPECT_EQ(study.GetCellText(0, 11), QStringLiteral("1,5")); // the synonym reads MET
    // EXP reads MET again: 1,5*2 = 3.
    EXPECT_EQ(study.GetCellText(0, 14), QStringLiteral("3"));
    // V's code Alto holds for MET 1,5 > 1.
    EXPECT_EQ(study.GetCellText(0, 15), QStringLiteral("1"));
    EXPECT_EQ(study.VariableAt(0)->GetLabel(), QStringLiteral("Edad del entrevistado"));
    EXPECT_EQ(study.VariableAt(0)->CodeCount(), 2);
    EXPECT_EQ(study.VariableAt(0)->StatLabels[0], QStringLiteral("Media X"));
    EXPECT_EQ(study.VariableAt(3)->GetValuesText(), QStringLiteral("1_9"));
    EXPECT_EQ(study.Description(), QString::fromUtf8("Estudio de prueba \xc3\xb1"));
    EXPECT_EQ(study.Groups().GetGroupName(0), QStringLiteral("G1"));
    EXPECT_EQ(study.Groups().GetVariableGroup(2), 0);
    EXPECT_EQ(study.Groups().GetVariableGroup(1), -1);
    // The group map has one entry per variable.
    EXPECT_EQ(study.Groups().MapCount(), study.VariableCount());

    const TPropietats &properties = study.Properties();
    ASSERT_EQ(properties.RecordListA.Count(), 2);
    EXPECT_EQ(properties.RecordListA.Get(1), 3);
    ASSERT_EQ(properties.RecordListB.Count(), 1);
    EXPECT_EQ(properties.RecordListText, QStringLiteral("bloqueados"));
    EXPECT_EQ(properties.WeightVariable, 2);
    EXPECT_TRUE(properties.Weighted);
    EXPECT_EQ(properties.TextMedia, QStringLiteral("Mediana"));
    // Reading marks the study as coming from a stream file.
    EXPECT_EQ(properties.FileOrigin, TPropietats::OriginStream);

    ASSERT_EQ(study.JumpCount(0), 1);
    EXPECT_EQ(study.GetJumpTarget(0, 0), QStringLiteral("MET"));
    EXPECT_EQ(study.GetJumpCondition(0, 0), QStringLiteral("CAT = 1"));
    EXPECT_EQ(study.GetJumpMessage(0, 0), QStringLiteral("Salta"));
    ASSERT_EQ(study.FilterCount(2), 1);
    EXPECT_EQ(study.GetFilterTarget(2, 0), QStringLiteral("ALF"));
    EXPECT_EQ(study.GetFilterMessage(2, 0), QStringLiteral("Filtra"));
    ASSERT_EQ(study.ControlCount(2), 1);
    EXPECT_EQ(study.GetControlCondition(2, 0), QStringLiteral("MET > 100,5"));
    EXPECT_TRUE(study.ControlIsWarning(2, 0));
    ASSERT_EQ(study.BaseCount(), 1);
    EXPECT_EQ(study.GetBaseName(0), QStringLiteral("B1"));
    EXPECT_EQ(study.GetBaseExpression(0), QStringLiteral("CAT = 1"));
    ASSERT_EQ(study.ExtraBases().Count(), 1);
    EXPECT_EQ(study.ExtraBases().GetItem(0)->GetLabel(), QStringLiteral("EXTRA"));
    EXPECT_EQ(study.ExtraBases().GetItem(0)->GetText(), QStringLiteral("MET > 2"));
    // Every rule and base compiles against the reread variables.
    EXPECT_TRUE(study.UnrunnableExpressionLines().isEmpty());

    EXPECT_FALSE(study.Modified());
    EXPECT_EQ(study.FilePath(), Path(QStringLiteral("rico.kvt")));
    // The file name rico.kvt gives the name RICO.
    EXPECT_EQ(study.StudyName(), QStringLiteral("RICO"));
    // Reading selects all 5 records and leaves the current record at 5, the record count.
    EXPECT_EQ(study.SelectedCount(), 5);
    EXPECT_EQ(study.CurrentRecord(), 5);
    for (int record = 0; record < 5; ++record)
        EXPECT_TRUE(study.IsRecordSelected(record));
}

TEST_F(StudyFile, SavedWithoutDataKeepsDefinitionsButNoRecords)
{
    TEstudi original;
    BuildRichStudy(original);
    // false writes the definitions without the records.
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("def.kvt")), false));

    TEstudi study;
    ASSERT_TRUE(study.LoadFromFile(Path(QStringLiteral("def.kvt")), true, false));
    EXPECT_EQ(study.VariableCount(), int(Samples().size()));
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_EQ(study.VariableAt(0)->CodeCount(), 2);
}

TEST_F(StudyFile, LoadingReplacesWhatTheStudyHeld)
{
    TEstudi small;
    small.AddVariable(QStringLiteral("SOLA"), VarKind::NumMet);
    ASSERT_TRUE(small.SaveToFile(Path(QStringLiteral("sola.kvt")), true));

    TEstudi study;
    BuildRichStudy(study);
    // Loading into the rich study replaces its variables, groups and record lists with the file's.
    ASSERT_TRUE(study.LoadFromFile(Path(QStringLiteral("sola.kvt")), true, false));
    ASSERT_EQ(study.VariableCount(), 1);
    EXPECT_EQ(study.GetVariableName(0), QStringLiteral("SOLA"));
    EXPECT_EQ(study.Groups().Count(), 0);
    EXPECT_EQ(study.Properties().RecordListA.Count(), 0);
}

TEST_F(StudyFile, BlocksAreMatchedToVariablesByPositionWhenANameChangesOnReading)
{
    TEstudi original;
    original.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    original.AddVariable(QStringLiteral("B"), VarKind::Alfanumerica);
    original.AppendRecord(true);
    original.SetCellText(0, 0, QStringLiteral("3"));
    original.SetCellText(0, 1, QStringLiteral("texto"));
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("ab.kvt")), true));

    // The second header names A again: the reader has to rename that variable.
    QByteArray bytes = ReadAll(Path(QStringLiteral("ab.kvt")));
    // B's header: kind byte, name length 1, name; at + 5 is the name byte.
    const QByteArray header = '\x05' + Int32(1) + 'B';
    const qsizetype at = bytes.indexOf(header);
    ASSERT_GT(at, 0);
    // Both headers now name A, so the reader must rename one of them.
    bytes[at + 5] = 'A';
    WriteAll(Path(QStringLiteral("ab.kvt")), bytes);

    TEstudi study;
    ASSERT_TRUE(study.LoadFromFile(Path(QStringLiteral("ab.kvt")), true, false));
    ASSERT_EQ(study.VariableCount(), 2);
    // The second variable keeps B's kind and its data, so blocks go by position, not name.
    EXPECT_EQ(study.VariableAt(1)->GetKind(), VarKind::Alfanumerica);
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("3"));
    EXPECT_EQ(study.GetCellText(0, 1), QStringLiteral("texto"));
}

TEST_F(StudyFile, RecordListsAreKeptWhenOnlyTheirTextHoldsSomething)
{
    TEstudi original;
    original.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    original.Properties().RecordListText = QStringLiteral("nota");
    // List A stays empty; list B and the text still have to be written and read back.
    original.Properties().RecordListB.Add(4);
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("r.kvt")), true));

    TEstudi study;
    ASSERT_TRUE(study.LoadFromFile(Path(QStringLiteral("r.kvt")), true, false));
    EXPECT_EQ(study.Properties().RecordListText, QStringLiteral("nota"));
    ASSERT_EQ(study.Properties().RecordListB.Count(), 1);
    EXPECT_EQ(study.Properties().RecordListB.Get(0), 4);
}

// ---- damaged and shortened files ------------------------------------------------------------

// Every length is tried; the lengths are dealt out to a few test cases that run side by side.
constexpr int CutSlices = 4;

// Each instance takes its starting length from the parameter.
class StudyFileCut : public StudyFile, public ::testing::WithParamInterface<int>
{
};

TEST_P(StudyFileCut, FileCutAnywhereFailsCleanlyExceptWhereItMayEnd)
{
    TEstudi original;
    BuildRichStudy(original);
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("todo.kvt")), true));
    const QByteArray bytes = ReadAll(Path(QStringLiteral("todo.kvt")));
    const TailSizes tail = MeasureTail(original);
    // Counting back from the end: table options are last, extra bases before them, and the
    // extension blocks right after the record lists.
    const qsizetype afterExtraBases = bytes.size() - tail.tableOptions;
    const qsizetype afterGroupsExtension = afterExtraBases - tail.extraBases;
    const qsizetype afterRecordLists = afterGroupsExtension - tail.extensions11aTo11d;

    const QString cut = Path(QStringLiteral("corto.kvt"));
    TEstudi study;
    // Lengths start at the parameter and step by CutSlices, so the instances 0 to 3 together try
    // every length below the full size once.
    for (qsizetype length = GetParam(); length < bytes.size(); length += CutSlices) {
        WriteAll(cut, bytes.left(length));
        // A variable added before each load lets ExpectCleared show that the failed load reset the
        // study.
        study.AddVariable(QStringLiteral("PREVIA"), VarKind::CatNom);
        // Only the three block boundaries are allowed ends; every other length has to fail.
        const bool mayEnd = length == afterRecordLists || length == afterGroupsExtension ||
                            length == afterExtraBases;
        // true shows progress, so the cleared check also covers a progress window closed after
        // failure.
        const bool loaded = study.LoadFromFile(cut, true, true);
        ASSERT_EQ(loaded, mayEnd) << "length " << length << " of " << bytes.size();
        if (!loaded) {
            ExpectCleared(study);
            // The loop stops at the first failing length to keep the output short.
            if (::testing::Test::HasFailure())
                FAIL() << "length " << length;
        }
    }
}

// Parameters 0 to 3.
INSTANTIATE_TEST_SUITE_P(EveryLength, StudyFileCut, ::testing::Range(0, CutSlices));

TEST_F(StudyFile, FileEndingAfterTheRecordListsLoadsEveryBlockBeforeThem)
{
    TEstudi original;
    BuildRichStudy(original);
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("todo.kvt")), true));
    const QByteArray bytes = ReadAll(Path(QStringLiteral("todo.kvt")));
    const TailSizes tail = MeasureTail(original);
    // Cut right after the record lists, before any extension block.
    const qsizetype end =
        bytes.size() - tail.tableOptions - tail.extraBases - tail.extensions11aTo11d;
    WriteAll(Path(QStringLiteral("viejo.kvt")), bytes.left(end));

    TEstudi study;
    ASSERT_TRUE(study.LoadFromFile(Path(QStringLiteral("viejo.kvt")), true, false));
    EXPECT_EQ(study.VariableCount(), int(Samples().size()));
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("2"));
    EXPECT_EQ(study.Groups().GetVariableGroup(2), 0);
    EXPECT_EQ(study.Properties().RecordListText, QStringLiteral("bloqueados"));
    // What only the extension blocks carry keeps its defaults.
    EXPECT_NE(study.VariableAt(0)->StatLabels[0], QStringLiteral("Media X"));
    EXPECT_NE(study.Properties().TextMedia, QStringLiteral("Mediana"));
}

TEST_F(StudyFile, AbsurdCountsAndSizesFailCleanly)
{
    TEstudi original;
    BuildRichStudy(original);
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("todo.kvt")), true));
    const QByteArray bytes = ReadAll(Path(QStringLiteral("todo.kvt")));
    const TailSizes tail = MeasureTail(original);
    ByteWriter properties;
    original.Properties().SaveToStream(properties);
    // The description length comes right after the six-byte magic.
    const qsizetype descriptionLength = 6;
    // The variable count follows the description, the record count and the properties block.
    const qsizetype variableCount = 6 + 4 + original.Description().size() + 4 + properties.size();
    // The first name length follows the variable count (4) and the first kind byte (1).
    const qsizetype firstNameLength = variableCount + 4 + 1;
    const qsizetype tableOptionsSize = bytes.size() - tail.tableOptions;
    const qsizetype extraBasesSize = tableOptionsSize - tail.extraBases;
    const qsizetype propertiesExtensionSize = extraBasesSize - tail.extensions11aTo11d;
    // Backing over list A (count + two entries), list B (count + one entry) and the text
    // "bloqueados" (prefix + 10 bytes); the ASSERT checks that the count 2 is found there.
    const qsizetype recordListA = propertiesExtensionSize - (4 + 4 * 2) - (4 + 4 * 1) - (4 + 10);
    ASSERT_EQ(bytes.mid(recordListA, 4), Int32(2));

    struct Case
    {
        const char *field;
        qsizetype offset;
    };
    const Case cases[] = {
        {"description length", descriptionLength},
        {"variable count", variableCount},
        {"first name length", firstNameLength},
        {"record list count", recordListA},
        {"properties extension size", propertiesExtensionSize},
        {"extra bases size", extraBasesSize},
        {"table options size", tableOptionsSize},
    };
    const QString damaged = Path(QStringLiteral("malo.kvt"));
    for (const Case &c : cases) {
        // Each field gets a too large, a negative and the most negative value.
        for (const std::int32_t value : {INT_MAX, -1, INT_MIN}) {
            QByteArray patched = bytes;
            PatchInt32(patched, c.offset, value);
            WriteAll(damaged, patched);
            TEstudi study;
            EXPECT_FALSE(study.LoadFromFile(damaged, true, true)) << c.field << " " << value;
            // Each failed load is also checked for a fully reset study.
            ExpectCleared(study);
        }
    }
}

TEST_F(StudyFile, AbsurdBaseCountFailsCleanly)
{
    TEstudi original;
    original.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("b.kvt")), true));
    const QByteArray bytes = ReadAll(Path(QStringLiteral("b.kvt")));
    ByteWriter properties;
    original.Properties().SaveToStream(properties);
    // The bases count follows the header of the only variable: count (4), kind (1), name length
    // (4), "A" (1), empty values text (4).
    const qsizetype bases = 6 + 4 + 4 + properties.size() + 4 + 1 + 4 + 1 + 4;
    ASSERT_EQ(bytes.mid(bases, 4), Int32(0));
    // Even 1 and 1000 must fail, since no base bytes follow the count.
    for (const std::int32_t value : {1, 1000, INT_MAX, -1, INT_MIN}) {
        QByteArray patched = bytes;
        PatchInt32(patched, bases, value);
        WriteAll(Path(QStringLiteral("malo.kvt")), patched);
        TEstudi study;
        EXPECT_FALSE(study.LoadFromFile(Path(QStringLiteral("malo.kvt")), true, false)) << value;
        ExpectCleared(study);
    }
}

TEST_F(StudyFile, UnknownKindInAHeaderFailsCleanly)
{
    TEstudi original;
    original.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("k.kvt")), true));
    QByteArray bytes = ReadAll(Path(QStringLiteral("k.kvt")));
    // A's header is found by its kind byte followed by its name.
    const qsizetype header = bytes.indexOf('\x01' + Int32(1) + 'A');
    ASSERT_GT(header, 0);
    // Each kind byte is written in turn into the same place.
    for (const char kind : {'\x00', '\x11', '\x81', '\xff'}) {
        bytes[header] = kind;
        WriteAll(Path(QStringLiteral("k.kvt")), bytes);
        TEstudi study;
        EXPECT_FALSE(study.LoadFromFile(Path(QStringLiteral("k.kvt")), true, false))
            << int(static_cast<unsigned char>(kind));
        ExpectCleared(study);
    }
}

// ---- opening ----------------------------------------------------------------------------------

TEST_F(StudyFile, OpenReadsAStreamFileByItsMagic)
{
    TEstudi original;
    original.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("o.kvt")), true));
    TEstudi study;
    // Open chooses the reader from the file's magic.
    EXPECT_TRUE(study.Open(Path(QStringLiteral("o.kvt")), true, false));
    EXPECT_EQ(study.VariableCount(), 1);
}

TEST_F(StudyFile, FailedOpenLeavesTheStudyEmptyUntitledAndUnmodified)
{
    TEstudi original;
    original.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("o.kvt")), true));
    QByteArray alias = ReadAll(Path(QStringLiteral("o.kvt")));
    // A near-miss magic that must not be taken as a study file.
    alias.replace(0, 6, "VZK4.0");
    WriteAll(Path(QStringLiteral("alias.kvt")), alias);
    // Another magic, a file shorter than the magic, and an empty file.
    WriteAll(Path(QStringLiteral("otro.kvt")), QByteArrayLiteral("KVT1.5 old"));
    WriteAll(Path(QStringLiteral("corto.kvt")), QByteArrayLiteral("KV"));
    WriteAll(Path(QStringLiteral("vacio.kvt")), QByteArray());

    // Also a missing file and a directory.
    for (const char *name :
         {"alias.kvt", "otro.kvt", "corto.kvt", "vacio.kvt", "no-existe.kvt", "."}) {
        TEstudi study;
        // Filled and given a path first, so that every piece of the reset can be seen.
        BuildRichStudy(study);
        study.SetFilePath(QStringLiteral("/antes.kvt"));
        EXPECT_FALSE(study.Open(Path(QString::fromUtf8(name)), true, true)) << name;
        ExpectCleared(study);
    }
}

TEST_F(StudyFile, StudyNameIsTheFileNameCutBeforeItsExtensionInCapitals)
{
    TEstudi original;
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("base.kvt")), true));
    const QByteArray bytes = ReadAll(Path(QStringLiteral("base.kvt")));
    // A trailing ".kvt" is removed in any case, even when repeated, other dots stay, and a name
    // without an extension is kept whole; the result is in capitals.
    const std::pair<const char *, const char *> cases[] = {
        {"encuesta.kvt", "ENCUESTA"},       {"Mi.Estudio.KVT", "MI.ESTUDIO"},
        {"doble.kvt.kvt", "DOBLE"},         {"a\xc3\xb1o.kvt", "A\xc3\xb1O"},
        {"sin_extension", "SIN_EXTENSION"},
    };
    for (const auto &[file, name] : cases) {
        const QString path = Path(QString::fromUtf8(file));
        // The same bytes are written under each name, so only the name changes.
        WriteAll(path, bytes);
        TEstudi study;
        ASSERT_TRUE(study.LoadFromFile(path, true, false)) << file;
        EXPECT_EQ(study.StudyName(), QString::fromUtf8(name));
        EXPECT_EQ(study.FilePath(), path);
    }
}

// ---- saving -----------------------------------------------------------------------------------

TEST_F(StudyFile, NameWithoutExtensionInAMissingFolderCreatesTheFolderAndAddsKvt)
{
    TEstudi study;
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    ASSERT_TRUE(study.Modified());
    // Two missing folders and no extension.
    const QString name = Path(QStringLiteral("nueva/carpeta/estudio"));
    ASSERT_TRUE(study.SaveToFile(name, true));
    EXPECT_TRUE(QFile::exists(name + QStringLiteral(".kvt")));
    // Only the name with .kvt added is written.
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_EQ(study.FilePath(), name + QStringLiteral(".kvt"));
    EXPECT_FALSE(study.Modified());
    EXPECT_EQ(study.Properties().FileOrigin, TPropietats::OriginStream);
    // No message box is shown.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(StudyFile, NameWithoutFolderIsWrittenInTheCurrentFolderAfterTheLastFolderIsCreated)
{
    // Kept so the working folder can be put back.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The registry entry for the last folder names a folder that does not exist yet.
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("UltimDir"),
                        Path(QStringLiteral("ultima/carpeta")));
    TEstudi study;
    const bool saved = study.SaveToFile(QStringLiteral("suelto"), true);
    // Restored before the checks, so a failing check still leaves the working folder as it was.
    QDir::setCurrent(previous);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("suelto.kvt"))));
    // The folder from the registry has been created.
    EXPECT_TRUE(QDir(Path(QStringLiteral("ultima/carpeta"))).exists());
    // FilePath stays relative, as given, with .kvt added.
    EXPECT_EQ(study.FilePath(), QStringLiteral("suelto.kvt"));
}

TEST_F(StudyFile, TableLibraryExtensionAsksFirstAndNoWritesNothing)
{
    const QString expectedText =
        QString::fromUtf8("Se va a guardar con extensi\xc3\xb3n de librer\xc3\xad"
                          "a de tablas.\r\xc2\xbf Desea continuar ?");
    // Upper and lower case give the same question.
    for (const char *name : {"t.TAB", "t.tab"}) {
        TEstudi study;
        study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
        boxes.Clear();
        // No stops the save before anything is written.
        boxes.Answer(vexaldrin::IdNo);
        const QString path = Path(QString::fromUtf8(name));
        EXPECT_FALSE(study.SaveToFile(path, true)) << name;
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().text, expectedText);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Advertencia"));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(study.Modified());

        // Yes saves to the same path.
        boxes.Answer(vexaldrin::IdYes);
        EXPECT_TRUE(study.SaveToFile(path, true)) << name;
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_FALSE(study.Modified());
        // Removed so the next name starts without an existing file.
        QFile::remove(path);
    }
}

TEST_F(StudyFile, FolderThatCannotBeCreatedGivesTheFirstStageMessage)
{
    // A plain file named fichero makes the folder fichero/sub impossible to create.
    WriteAll(Path(QStringLiteral("fichero")), QByteArrayLiteral("x"));
    TEstudi study;
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.SetFilePath(Path(QStringLiteral("antes.kvt")));
    EXPECT_FALSE(study.SaveToFile(Path(QStringLiteral("fichero/sub/e.kvt")), true));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Error al guardar las propiedades del estudio\n") +
                                     Path(QStringLiteral("fichero/sub/e.kvt")));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar"));
    EXPECT_TRUE(study.Modified());
    // The study keeps its previous path and its modified mark.
    EXPECT_EQ(study.FilePath(), Path(QStringLiteral("antes.kvt")));
    // The blocking file is left untouched.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("fichero"))), QByteArrayLiteral("x"));
    EXPECT_EQ(TformBarPro::Depth(), 0);
}

TEST_F(StudyFile, FailedSaveNamesTheVariableAndLeavesThePreviousFileUntouched)
{
    const QString path = Path(QStringLiteral("estudio.kvt"));
    TEstudi study;
    BuildRichStudy(study);
    ASSERT_TRUE(study.SaveToFile(path, true));
    const QByteArray previous = ReadAll(path);

    {
        // Alive only while CALC is added; CALC stays an UnwritableVariable afterwards.
        const UnwritableKind unwritable;
        ASSERT_GE(study.AddVariable(QStringLiteral("CALC"), UnwritableKind::Kind), 0);
    }
    ProgressRecorder progress;
    // Saving throws while CALC is written, and the save reports failure.
    EXPECT_FALSE(study.SaveToFile(path, true));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Error al guardar La variable CALC\n") + path);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar"));
    EXPECT_TRUE(study.Modified());
    EXPECT_EQ(study.FilePath(), path);
    // The earlier file keeps its bytes.
    EXPECT_EQ(ReadAll(path), previous);
    // Hidden files included: the failed save leaves no other file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("estudio.kvt")});
    EXPECT_EQ(TformBarPro::Depth(), 0);
    ASSERT_FALSE(progress.Events().empty());
    // The progress window is closed even though the save failed.
    EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);
}

TEST_F(StudyFile, WeightingVariableThatCannotWeightIsDroppedOnSave)
{
    struct Case
    {
        int kind;
        int weight;
        int expected;
    };
    // Variable 1 is P; weight 2 is past the last variable and -7 is negative, so both are dropped
    // whatever P's kind; of P's kinds, only NumMet, NumOrd, Orden and Aleatoria keep the
    // weighting.
    const Case cases[] = {
        {VarKind::NumMet, 1, 1},    {VarKind::NumOrd, 1, 1},   {VarKind::Orden, 1, 1},
        {VarKind::Aleatoria, 1, 1}, {VarKind::CatNom, 1, -1},  {VarKind::Alfanumerica, 1, -1},
        {VarKind::Booleana, 1, -1}, {VarKind::FecGrab, 1, -1}, {VarKind::NumMet, 2, -1},
        {VarKind::NumMet, -7, -1},
    };
    for (const Case &c : cases) {
        TEstudi study;
        study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
        study.AddVariable(QStringLiteral("P"), c.kind);
        study.Properties().WeightVariable = c.weight;
        study.Properties().Weighted = true;
        const QString path = Path(QStringLiteral("p.kvt"));
        // The check happens on saving, so the study itself changes, not only the file.
        ASSERT_TRUE(study.SaveToFile(path, true));
        EXPECT_EQ(study.Properties().WeightVariable, c.expected) << c.kind << " " << c.weight;
        EXPECT_EQ(study.Properties().Weighted, c.expected >= 0);

        TEstudi reopened;
        ASSERT_TRUE(reopened.LoadFromFile(path, true, false));
        EXPECT_EQ(reopened.Properties().WeightVariable, c.expected) << c.kind;
        EXPECT_EQ(reopened.Properties().Weighted, c.expected >= 0);
    }
}

TEST_F(StudyFile, VariableNamedPonderacionBecomesTheWeightingVariableOnLoad)
{
    const std::pair<int, int> cases[] = {
        {VarKind::NumMet, 1},
        {VarKind::NumOrd, 1},
        {VarKind::CatNom, -1},
        {VarKind::Alfanumerica, -1},
    };
    for (const auto &[kind, expected] : cases) {
        TEstudi original;
        original.AddVariable(QStringLiteral("A"), VarKind::CatNom);
        // The variable is named PONDERACIÓN and sits at index 1.
        original.AddVariable(QString::fromUtf8("PONDERACI\xc3\x93N"), kind);
        // Adding it does not set the weighting.
        ASSERT_EQ(original.Properties().WeightVariable, -1);
        const QString path = Path(QStringLiteral("pond.kvt"));
        ASSERT_TRUE(original.SaveToFile(path, true));

        TEstudi study;
        ASSERT_TRUE(study.LoadFromFile(path, true, false));
        // Only the numeric kinds become the weighting variable on load.
        EXPECT_EQ(study.Properties().WeightVariable, expected) << kind;
        EXPECT_EQ(study.Properties().Weighted, expected >= 0);
    }
}

TEST_F(StudyFile, ProgressShowsOneStepPerFiveVariablesAndAlwaysCloses)
{
    TEstudi study;
    BuildRichStudy(study);
    {
        ProgressRecorder progress;
        ASSERT_TRUE(study.SaveToFile(Path(QStringLiteral("p.kvt")), true));
        ASSERT_GE(progress.Events().size(), 2u);
        EXPECT_EQ(
            progress.Events().front(),
            (ProgressEvent{ProgressEvent::Kind::Show, QStringLiteral("Guardando estudio"), 3, 0}));
        EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);
    }
    {
        ProgressRecorder progress;
        TEstudi reopened;
        // With true the load shows progress; with false below it shows none.
        ASSERT_TRUE(reopened.LoadFromFile(Path(QStringLiteral("p.kvt")), true, true));
        ASSERT_GE(progress.Events().size(), 2u);
        EXPECT_EQ(
            progress.Events().front(),
            (ProgressEvent{ProgressEvent::Kind::Show, QStringLiteral("Cargando estudio"), 3, 0}));
        EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);
    }
    {
        ProgressRecorder progress;
        TEstudi reopened;
        ASSERT_TRUE(reopened.LoadFromFile(Path(QStringLiteral("p.kvt")), true, false));
        EXPECT_TRUE(progress.Events().empty());
    }
    // No window is left open after the three blocks.
    EXPECT_EQ(TformBarPro::Depth(), 0);
}

// ---- decimal character ------------------------------------------------------------------------

TEST_F(StudyFile, OpeningAdoptsTheDecimalCharacterOfTheRegionalSettings)
{
    TEstudi original;
    original.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    // The file is saved with a dot.
    original.Properties().DecimalChar = QLatin1Char('.');
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("d.kvt")), true));

    TEstudi study;
    ASSERT_TRUE(study.LoadFromFile(Path(QStringLiteral("d.kvt")), true, false));
    // Reading takes the regional decimal character, a comma here, and does not mark the study
    // modified.
    EXPECT_EQ(study.Properties().DecimalChar, QLatin1Char(','));
    EXPECT_FALSE(study.Modified());

    vexaldrin::FormatSettings dotted = vexaldrin::CurrentFormatSettings();
    dotted.decimalSeparator = QLatin1Char('.');
    // Switching the regional character to a dot changes what the next reading adopts.
    vexaldrin::SetFormatSettings(dotted);
    ASSERT_TRUE(study.SaveToFile(Path(QStringLiteral("d.kvt")), true));
    TEstudi again;
    ASSERT_TRUE(again.LoadFromFile(Path(QStringLiteral("d.kvt")), true, false));
    EXPECT_EQ(again.Properties().DecimalChar, QLatin1Char('.'));
    // Puts the regional settings back for the following tests.
    vexaldrin::ReloadFormatSettings();
}

TEST_F(StudyFile, OpeningUnderAnotherDecimalCharacterRewritesTheNumbersOfRulesAndBases)
{
    TEstudi original;
    {
        // Current while the rules are added, so they compile against this study.
        const TCurrentStudyScope current(&original);
        original.AddVariable(QStringLiteral("MET"), VarKind::NumMet);
        original.AddVariable(QStringLiteral("ALF"), VarKind::Alfanumerica);
        original.AddVariable(QStringLiteral("X"), VarKind::CatNom);
        ASSERT_TRUE(original.AddJump(2, QStringLiteral("ALF"), true, QStringLiteral("primero"),
                                     QStringLiteral("MET > 1.5")));
        ASSERT_TRUE(original.AddJump(2, QStringLiteral("MET"), true, QStringLiteral("segundo"),
                                     QStringLiteral("ALF = \"1.5\" Y MET > 1.5")));
        ASSERT_TRUE(original.AddFilter(2, QStringLiteral("ALF"), true, QStringLiteral("filtro"),
                                       QStringLiteral("MET < 0.25")));
        ASSERT_TRUE(original.AddControl(0, QStringLiteral("MET > 1.5 Y MET < 2.75"),
                                        QStringLiteral("aviso"), true, true));
        // ZZZ is no variable, so this jump does not compile.
        ASSERT_TRUE(original.AddJump(0, QStringLiteral("X"), false, QStringLiteral("guardado"),
                                     QStringLiteral("ZZZ > 1.5")));
        ASSERT_TRUE(original.SetBase(QStringLiteral("B"), QStringLiteral("MET >= 3.5"), true));
        // Stored with a dot, unlike the comma the reader adopts.
        original.Properties().DecimalChar = QLatin1Char('.');
        ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("punto.kvt")), true));
    }

    TEstudi study;
    ASSERT_TRUE(study.LoadFromFile(Path(QStringLiteral("punto.kvt")), true, false));
    EXPECT_EQ(study.Properties().DecimalChar, QLatin1Char(','));
    // Numbers outside quotes are written with the comma; the quoted "1.5", the messages and the
    // targets are not touched.
    EXPECT_EQ(study.GetJumpCondition(2, 0), QStringLiteral("MET > 1,5"));
    EXPECT_EQ(study.GetJumpMessage(2, 0), QStringLiteral("primero"));
    EXPECT_EQ(study.GetJumpCondition(2, 1), QStringLiteral("ALF = \"1.5\" Y MET > 1,5"));
    EXPECT_EQ(study.GetJumpMessage(2, 1), QStringLiteral("segundo"));
    EXPECT_EQ(study.GetJumpTarget(2, 1), QStringLiteral("MET"));
    EXPECT_EQ(study.GetFilterCondition(2, 0), QStringLiteral("MET < 0,25"));
    EXPECT_EQ(study.GetFilterMessage(2, 0), QStringLiteral("filtro"));
    EXPECT_EQ(study.GetControlCondition(0, 0), QStringLiteral("MET > 1,5 Y MET < 2,75"));
    EXPECT_EQ(study.GetControlMessage(0, 0), QStringLiteral("aviso"));
    EXPECT_TRUE(study.ControlIsWarning(0, 0));
    EXPECT_EQ(study.GetBaseExpression(0), QStringLiteral("MET >= 3,5"));
    // A condition that does not compile here stays exactly as it was stored.
    EXPECT_EQ(study.GetJumpCondition(0, 0), QStringLiteral("ZZZ > 1.5"));
    // Only the ZZZ jump is listed as unrunnable.
    EXPECT_EQ(study.UnrunnableExpressionLines().size(), 1);
    // Rewriting the numbers on reading does not mark the study modified.
    EXPECT_FALSE(study.Modified());

    ASSERT_TRUE(study.SaveToFile(Path(QStringLiteral("coma.kvt")), true));
    // Saving writes the kept text back unchanged.
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("coma.kvt"))).contains("ZZZ > 1.5"));
}

TEST_F(StudyFile, VariablesWithoutRecordingFieldReceiveTheirEntrySizeOnLoad)
{
    TEstudi original;
    original.AddVariable(QStringLiteral("CAT"), VarKind::CatNom);
    // A code value of 1000 needs a four-character entry field.
    original.VariableAt(0)->AddCode(QStringLiteral("Mucho"), QStringLiteral("1000"));
    original.AddVariable(QStringLiteral("FIJO"), VarKind::CatNom);
    original.VariableAt(1)->RecordingField = 5;
    original.AddVariable(QStringLiteral("MUL"), VarKind::Multiple);
    original.AddVariable(QStringLiteral("ALF"), VarKind::Alfanumerica);
    ASSERT_TRUE(original.SaveToFile(Path(QStringLiteral("campos.kvt")), true));

    TEstudi study;
    ASSERT_TRUE(study.LoadFromFile(Path(QStringLiteral("campos.kvt")), true, false));
    // Given 4 on reading, the size ComputeEntrySize works out.
    EXPECT_EQ(study.VariableAt(0)->RecordingField, 4);
    EXPECT_EQ(study.VariableAt(0)->RecordingField, study.ComputeEntrySize(0));
    // A field already sized keeps its 5.
    EXPECT_EQ(study.VariableAt(1)->RecordingField, 5);
    // The multiple-answer variable gets 0.
    EXPECT_EQ(study.VariableAt(2)->RecordingField, 0);
    EXPECT_EQ(study.VariableAt(3)->RecordingField, study.ComputeEntrySize(3));
}

TEST_F(StudyFile, NumberTokensAreWrittenAgainWithTheStudysDecimalCharacter)
{
    struct Case
    {
        char decimal;
        const char *text;
        const char *expected;
        bool replaced;
    };
    // Only number tokens outside quotes are rewritten, range bounds included; dates in quotes,
    // doubled dots, names such as P1.5 and numbers already in the study's form stay. The return
    // value is true only when something changed.
    const Case cases[] = {
        {',', "EDAD > 1.5", "EDAD > 1,5", true},
        {',', "EDAD > 1.5 Y NOTA < -2.25", "EDAD > 1,5 Y NOTA < -2,25", true},
        {',', "NOMBRE = \"1.5\" Y NOTA > 2.5", "NOMBRE = \"1.5\" Y NOTA > 2,5", true},
        {',', "NOTA = 1.5_2.5", "NOTA = 1,5_2,5", true},
        {',', "NOTA = _2.5", "NOTA = _2,5", true},
        {',', "FECHA = \"01.02.2003\"", "FECHA = \"01.02.2003\"", false},
        {',', "A..B", "A..B", false},
        {',', "NOTA = 1..5", "NOTA = 1..5", false},
        {',', "P1.5 > 0", "P1.5 > 0", false},
        {',', "NOTA > 1,5", "NOTA > 1,5", false},
        {',', "EDAD > 15", "EDAD > 15", false},
        {',', "5", "5", false},
        {'.', "EDAD > 1,5", "EDAD > 1.5", true},
        {'.', "EDAD > 1.5", "EDAD > 1.5", false},
        {'.', "X = \"a,b\" O Y > 0,25", "X = \"a,b\" O Y > 0.25", true},
    };
    TEstudi study;
    for (const Case &c : cases) {
        // One study serves all cases; its decimal character is set before each.
        study.Properties().DecimalChar = QLatin1Char(c.decimal);
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(study.NormalizeDecimalSeparator(text), c.replaced) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.expected));
    }
}

// ---- code bounds as stored ------------------------------------------------------------------

TEST_F(StudyFile, AFileOfAnEarlierVersionOpenedAndSavedUnchangedKeepsEveryByte)
{
    // Earlier versions compiled a decimal bound as its integer part plus its fraction over a
    // power of ten: for some two-decimal values one unit in the last place beside the double a
    // typed value gives.
    const auto earlierBound = [](int hundredths) {
        // For 114 hundredths this is 1 + 14/100.0, which the next test asserts differs from 1.14.
        return hundredths / 100 + (hundredths % 100) / 100.0;
    };
    // Writes the value with a decimal comma and two decimals, as 1,14 for 114.
    const auto text = [](int hundredths) {
        return QStringLiteral("%1,%2")
            .arg(hundredths / 100)
            .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    };
    std::vector<int> beside;
    // Keeps each value from 0,00 to 99,99 whose earlier bound differs from the double read from
    // its text.
    for (int hundredths = 0; hundredths < 10000; ++hundredths)
        if (earlierBound(hundredths) != vexaldrin::StrToFloat(text(hundredths)))
            beside.push_back(hundredths);
    // At least 40 such values must exist for the test to mean anything.
    ASSERT_GE(beside.size(), 40u);

    {
        TEstudi earlier;
        const TCurrentStudyScope current(&earlier);
        const int peso = earlier.AddVariable(QStringLiteral("PESO"), VarKind::NumMet);
        const int nota = earlier.AddVariable(QStringLiteral("NOTA"), VarKind::NumOrd);
        // Two decimals, so each typed value matches its code's text.
        earlier.VariableAt(peso)->SetDecimals(2);
        for (std::size_t i = 0; i < beside.size(); ++i) {
            const int hundredths = beside[i];
            ASSERT_TRUE(earlier.AddCode(peso, text(hundredths), text(hundredths)));
            const double bound = earlierBound(hundredths);
            // The code's stored bounds are replaced by the earlier bound.
            earlier.VariableAt(peso)->Codes()->GetItem(int(i))->SetBytes(
                vexaldrin::test::NumberRanges({{bound, bound}}));
            // The first 20 values are typed as records, so record i holds value i.
            if (i < 20)
                earlier.SetCellText(earlier.AppendRecord(true), peso, text(hundredths));
        }
        ASSERT_TRUE(earlier.AddCode(nota, QStringLiteral("medio"), QStringLiteral("1_2")));
        // An open lower bound of -1e300 up to the first value, and a range from the second value
        // to the third.
        earlier.VariableAt(nota)->Codes()->GetItem(0)->SetBytes(
            vexaldrin::test::NumberRanges({{-1e300, earlierBound(beside[0])},
                                           {earlierBound(beside[1]), earlierBound(beside[2])}}));
        for (int v = 0; v < earlier.VariableCount(); ++v)
            earlier.VariableAt(v)->RecordingField = 4;
        ASSERT_TRUE(earlier.SaveToFile(Path(QStringLiteral("anterior.kvt")), true));
    }
    const QByteArray written = ReadAll(Path(QStringLiteral("anterior.kvt")));
    ASSERT_FALSE(written.isEmpty());

    TEstudi study;
    const TCurrentStudyScope current(&study);
    ASSERT_TRUE(study.Open(Path(QStringLiteral("anterior.kvt")), true, false));
    ASSERT_TRUE(study.SaveToFile(Path(QStringLiteral("guardado.kvt")), true));
    // Identical bytes: opening and saving keep the earlier bounds instead of recompiling them from
    // the texts.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("guardado.kvt"))).toHex(), written.toHex());

    // Each value typed with a code's digits is in that code.
    const TVariable *peso = study.VariableAt(0);
    for (int record = 0; record < study.RecordCount(); ++record) {
        // Each record falls in exactly one code, the one at its own index.
        const auto codes = peso->FindCodes(record);
        ASSERT_EQ(codes->Count(), 1) << record;
        EXPECT_EQ(codes->Get(0), record);
        // The code's label is its text, so it equals the cell's text.
        EXPECT_EQ(peso->GetCodeLabels(record), study.GetCellText(record, 0));
    }
}

TEST_F(StudyFile, ABoundWrittenWithSeventeenDigitsKeepsItsDoubleAcrossSavesAndReopens)
{
    const struct
    {
        const char *text;
        std::vector<double> bounds;
    } cases[] = {
        {"0,30000000000000004", {0.1 + 0.2, 0.1 + 0.2}},
        {"1,1400000000000001", {1 + 14 / 100.0, 1 + 14 / 100.0}},
        {"0,1_0,30000000000000004", {0.1, 0.1 + 0.2}},
        {"-1,1400000000000001_", {-(1 + 14 / 100.0), 1e300}},
    };
    // Both sums differ from the short decimals, so the seventeen digits carry information.
    ASSERT_NE(0.1 + 0.2, 0.3);
    ASSERT_NE(1 + 14 / 100.0, 1.14);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Reads the bounds of code 0 of variable 0 as a plain vector.
        const auto bounds = [](const TEstudi &study) {
            std::vector<double> values;
            const auto list = study.VariableAt(0)->Codes()->GetBounds(0);
            for (int i = 0; i < list->Count(); ++i)
                values.push_back(list->Get(i));
            return values;
        };
        {
            TEstudi made;
            const TCurrentStudyScope current(&made);
            made.AddVariable(QStringLiteral("V"), VarKind::NumMet);
            // Seventeen significant digits compile to the exact double; a trailing _ leaves the
            // upper bound open at 1e300.
            ASSERT_TRUE(made.AddCode(0, QStringLiteral("c"), QString::fromUtf8(c.text)));
            made.VariableAt(0)->RecordingField = 4; // as reading leaves it
            EXPECT_EQ(bounds(made), c.bounds);
            ASSERT_TRUE(made.SaveToFile(Path(QStringLiteral("uno.kvt")), true));
        }
        QString previous = Path(QStringLiteral("uno.kvt"));
        // Two generations: each opens the previous file and saves the next.
        for (const char *next : {"dos.kvt", "tres.kvt"}) {
            TEstudi study;
            const TCurrentStudyScope current(&study);
            ASSERT_TRUE(study.Open(previous, true, false));
            EXPECT_EQ(bounds(study), c.bounds);
            ASSERT_TRUE(study.SaveToFile(Path(QString::fromUtf8(next)), true));
            // Each generation must write the same bytes as the one before.
            EXPECT_EQ(ReadAll(Path(QString::fromUtf8(next))).toHex(), ReadAll(previous).toHex());
            previous = Path(QString::fromUtf8(next));
        }
    }
}
