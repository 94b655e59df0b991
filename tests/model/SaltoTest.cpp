/*
 * Tests the jump, filter and control rules attached to study variables: which targets are
 * accepted, how a condition is compiled or refused, and the exact bytes of the rule lists and
 * their separate extension area. Expected bytes are built from small helpers that write the same
 * integers, strings and compiled code through ByteWriter, so each golden comparison follows the
 * stream layout piece by piece. Most tests use a fixture whose study holds EDAD, SEXO and NOMBRE
 * and is made current, because compilation resolves names through the study compiler. Several
 * tests reopen saved bytes in a second study that calls EDAD "ANYOS", checking that rules which no
 * longer compile are kept as read, reported and not run.
 */
#include "model/rules/Salto.h"

#include "expr/AnaLex.h"
#include "expr/CompExpAri.h"
#include "expr/Keywords.h"
#include "model/rules/Codigo.h"
#include "model/rules/CodigoVir.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"
#include "platform/ByteStream.h"
#include "support/ProgressRecorder.h"

#include <gtest/gtest.h>

#include <memory>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// The texts are loaded before the keyword tables are built, so the rebuilt tables follow the newly
// chosen language; tests call this to type or show conditions under another language.
void UseLanguage(const char *code)
{
    LoadLanguageTexts(QString::fromLatin1(code));
    BuildKeywordTables();
}

// One 32-bit integer as the stream writes it. The golden tests use it for counts, block sizes and
// code sizes and count it as four bytes: a block of 9 holds a 4-byte length plus the five letters
// of a message.
QByteArray Int32(std::int32_t value)
{
    ByteWriter writer;
    writer.writeInt32(value);
    return writer.data();
}

// A string as the stream writes it, a length followed by its characters, so the empty string comes
// out as a zero length alone.
QByteArray Text(const QString &text)
{
    ByteWriter writer;
    writer.writeString(text);
    return writer.data();
}

// The code a separate compiler writes for the condition, keywords of the table given.
QByteArray CompiledCode(TEstudi &study, const QString &condition, std::uint8_t table)
{
    // The condition is wrapped as an assignment to RESULT ending in a semicolon, which is the text
    // a rule compiles, so these bytes can be compared with a rule's own code.
    TCompExpAri compiler(&study, QStringLiteral("RESULT:=") + condition + QLatin1Char(';'));
    // The table decides which language's keywords are accepted: the current one for rules as
    // typed, the internal one for rules as written to a list.
    compiler.SetKeywordTable(table);
    compiler.Compile();
    // EXPECT rather than ASSERT, so the helper still returns bytes and the failure names the
    // condition.
    EXPECT_FALSE(compiler.Failed()) << condition.toStdString();
    ByteWriter writer;
    // The stream form is the compiled text followed by its code, as the startsWith check in the
    // SetRule test confirms.
    compiler.SaveToStream(writer);
    return writer.data();
}

// The list's main record: count and each rule's condition and code, without messages, which go to
// the extension area.
QByteArray SavedList(TCodigoCompiladoConModList &list)
{
    ByteWriter writer;
    list.SaveToStream(writer);
    return writer.data();
}

// The extension area: one size-prefixed block per rule holding what the main record lacks, such as
// the message and, for controls, the warning flag.
QByteArray SavedExtensions(TCodigoCompiladoConModList &list)
{
    ByteWriter writer;
    list.SaveExtensions(writer);
    return writer.data();
}

// A study with a few variables, current while the test runs so that the global compiler
// resolves their names.
class RulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fill(study);
    }

    // The first name can be changed so that a second study, opened with the same records, finds
    // the age variable under another name; the indexes stay 0 age, 1 SEXO, 2 NOMBRE.
    static void Fill(TEstudi &target, const QString &ageName = QStringLiteral("EDAD"))
    {
        target.AddVariable(ageName, 3);
        target.AddVariable(QStringLiteral("SEXO"), 1);
        target.AddVariable(QStringLiteral("NOMBRE"), 5);
    }

    // Members are built in declaration order: the language tables exist before the study, and the
    // study exists before it becomes current. Destruction runs in reverse, so the current scope
    // ends before the study is destroyed.
    TScopedLanguageTables m_language{QStringLiteral("es")};
    TEstudi study;
    TCurrentStudyScope m_current{&study};
};

// ---- targets and conditions -----------------------------------------------------------------

TEST(SaltoTarget, ValidTargetsAreEmptyQuestionMarkOrExactlyOneVariableName)
{
    struct Case
    {
        const char *name;
        bool valid;
    };
    // Only names written exactly as a variable name are valid. Lowercase, surrounding blanks,
    // expressions, keywords such as MAX or NO, a leading digit, a doubled question mark and two
    // names are refused. An empty target, a single question mark and a lone dollar sign are valid.
    const Case cases[] = {
        {"", true},          {"?", true},     {"EDAD", true},       {"$A_1", true},
        {"P\xc3\x91", true}, {"edad", false}, {"EDAD ", false},     {" EDAD", false},
        {"EDAD+1", false},   {"MAX", false},  {"NO", false},        {"1A", false},
        {"$", true},         {"??", false},   {"EDAD EDAD", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSalto::IsValidTarget(QString::fromUtf8(c.name)), c.valid) << c.name;
}

TEST_F(RulesTest, SetRuleAcceptsAValidTargetWithALogicalCondition)
{
    TSalto rule(3);
    // The flag is cleared first, so the check below shows that SetRule itself marks the rule
    // modified.
    rule.Modified = false;
    ASSERT_TRUE(rule.SetRule(QStringLiteral("SEXO"), QStringLiteral("EDAD > 18")));
    EXPECT_EQ(rule.Target(), QStringLiteral("SEXO"));
    EXPECT_EQ(rule.Condition(), QStringLiteral("EDAD > 18"));
    EXPECT_TRUE(rule.Modified);
    // The bytes are the compiler's stream form: the text compiled, then its code.
    EXPECT_EQ(rule.Bytes(), CompiledCode(study, QStringLiteral("EDAD > 18"), KeywordTableCurrent));
    EXPECT_TRUE(rule.Bytes().startsWith(Text(QStringLiteral("RESULT:=EDAD > 18;"))));
}

TEST_F(RulesTest, SetRuleRefusalEmptiesTargetConditionAndCode)
{
    struct Case
    {
        const char *target;
        const char *condition;
    };
    // Each case starts from a rule holding valid values, so each refusal is seen to clear the
    // existing target, condition and code rather than leave them.
    const Case cases[] = {
        {"sexo", "EDAD > 18"},    // not a variable name as written
        {"SEXO ", "EDAD > 18"},   // trailing blank
        {"SEXO", "EDAD + 1"},     // not a logical value
        {"SEXO", "EDAD >"},       // does not compile
        {"SEXO", "NOEXISTE > 1"}, // unknown variable
        {"SEXO", ""},             // no condition
    };
    for (const Case &c : cases) {
        TSalto rule(3);
        ASSERT_TRUE(rule.SetRule(QStringLiteral("?"), QStringLiteral("EDAD > 1")));
        EXPECT_FALSE(rule.SetRule(QString::fromUtf8(c.target), QString::fromUtf8(c.condition)))
            << c.target << " / " << c.condition;
        // Unlike a refused CompileCondition, a refused SetRule keeps nothing of the earlier rule.
        EXPECT_EQ(rule.Target(), QString()) << c.condition;
        EXPECT_EQ(rule.Condition(), QString()) << c.condition;
        EXPECT_TRUE(rule.Bytes().isEmpty()) << c.condition;
    }
}

TEST_F(RulesTest, CompileConditionWithARefusedTextLeavesTheRuleAsItWas)
{
    TSalto rule(3);
    ASSERT_TRUE(rule.CompileCondition(QStringLiteral("EDAD > 18")));
    const QByteArray before = rule.Bytes();
    // Neither an arithmetic value nor a text that fails to compile replaces the compiled
    // condition; the earlier bytes and text stay.
    EXPECT_FALSE(rule.CompileCondition(QStringLiteral("EDAD * 2")));
    EXPECT_FALSE(rule.CompileCondition(QStringLiteral("EDAD > ")));
    EXPECT_EQ(rule.Bytes(), before);
    EXPECT_EQ(rule.Condition(), QStringLiteral("EDAD > 18"));
}

TEST_F(RulesTest, AnEmptyConditionEmptiesTheCodeAndTheText)
{
    TSalto rule(3);
    ASSERT_TRUE(rule.CompileCondition(QStringLiteral("EDAD > 18")));
    // An empty condition is refused, yet unlike other refusals it clears both code and text. The
    // shared compiler was still given the wrapped empty expression.
    EXPECT_FALSE(rule.CompileCondition(QString()));
    EXPECT_TRUE(rule.Bytes().isEmpty());
    EXPECT_EQ(rule.Condition(), QString());
    EXPECT_EQ(StudyCompiler().Expression(), QStringLiteral("RESULT:=;"));

    ASSERT_TRUE(rule.CompileCondition(QStringLiteral("EDAD > 18")));
    // SetCondition with an empty text clears the code in the same way.
    rule.SetCondition(QString());
    EXPECT_TRUE(rule.Bytes().isEmpty());
}

TEST_F(RulesTest, SetConditionWithARefusedTextEmptiesTheRule)
{
    TControl control(3);
    control.SetCondition(QStringLiteral("EDAD > 18"));
    ASSERT_FALSE(control.Bytes().isEmpty());
    // Unlike CompileCondition, SetCondition leaves no condition and no code when the new text is
    // refused.
    control.SetCondition(QStringLiteral("EDAD +"));
    EXPECT_EQ(control.Condition(), QString());
    EXPECT_TRUE(control.Bytes().isEmpty());
}

TEST_F(RulesTest, ControlCompilationStoresTheTextAndMarksTheControl)
{
    TControl control(3);
    // The flag is cleared first, so the flag seen afterwards comes from the compilation.
    control.ControlModified = false;
    ASSERT_TRUE(control.CompileCondition(QStringLiteral("EDAD < 0")));
    EXPECT_EQ(control.Condition(), QStringLiteral("EDAD < 0"));
    EXPECT_TRUE(control.ControlModified);
}

// ---- stream forms ---------------------------------------------------------------------------

TEST_F(RulesTest, JumpListGoldenBytesWithItsExtensionArea)
{
    TSaltoList list(3);
    // The condition is typed in lowercase; the list stores it in the internal uppercase-keyword
    // form held in jumpInternal.
    ASSERT_TRUE(study.AddJump(0, QStringLiteral("NOMBRE"), true, QStringLiteral("Mayor"),
                              QStringLiteral("edad > 18 y sexo = 1")));
    ASSERT_TRUE(study.AddFilter(0, QString(), true, QString(), QStringLiteral("EDAD < 0")));
    auto *stored = dynamic_cast<TVariableFisica *>(study.VariableAt(0));
    ASSERT_NE(stored, nullptr);

    const QString jumpInternal = QStringLiteral("EDAD > 18 Y SEXO = 1");
    // Rules are written with the internal keyword table, so the expected code is compiled with
    // that table too.
    const QByteArray jumpCode = CompiledCode(study, jumpInternal, KeywordTableInternal);
    // Jump record layout: rule count, one kind byte (0 for a jump, 1 for a filter as below),
    // target, internal condition text, then the code size and the code.
    QByteArray expected = Int32(1);
    expected += char(0);
    expected += Text(QStringLiteral("NOMBRE"));
    expected += Text(jumpInternal);
    expected += Int32(int(jumpCode.size())) + jumpCode;
    EXPECT_EQ(SavedList(*stored->Jumps()), expected);
    // Checked after the write: neither the list nor its rule is left marked modified.
    EXPECT_FALSE(stored->Jumps()->Modified);
    EXPECT_FALSE(stored->Jumps()->GetItem(0)->Modified);

    const QByteArray filterCode =
        CompiledCode(study, QStringLiteral("EDAD < 0"), KeywordTableInternal);
    QByteArray expectedFilter = Int32(1);
    expectedFilter += char(1);
    expectedFilter += Text(QString());
    expectedFilter += Text(QStringLiteral("EDAD < 0"));
    expectedFilter += Int32(int(filterCode.size())) + filterCode;
    EXPECT_EQ(SavedList(*stored->Filters()), expectedFilter);

    // One block per rule: the message, or nothing but its length 0.
    EXPECT_EQ(SavedExtensions(*stored->Jumps()), Int32(9) + Text(QStringLiteral("Mayor")));
    // The 9 is the 4-byte length plus the five letters of Mayor. The 4 holds only the zero length
    // of the filter's empty message.
    EXPECT_EQ(SavedExtensions(*stored->Filters()), Int32(4) + Int32(0));
}

TEST_F(RulesTest, ControlListGoldenBytesWriteTheWarningAfterAnEmptyMessage)
{
    ASSERT_TRUE(study.AddControl(0, QStringLiteral("EDAD > 120"), QString(), true, true));
    ASSERT_TRUE(
        study.AddControl(0, QStringLiteral("EDAD < 0"), QStringLiteral("Negativa"), false, true));
    TControlList &controls = *dynamic_cast<TVariableFisica *>(study.VariableAt(0))->Controls();

    // Control records carry no kind byte and no target: the count, then for each control its
    // condition text, code size and code.
    QByteArray expected = Int32(2);
    for (const char *condition : {"EDAD > 120", "EDAD < 0"}) {
        const QByteArray code =
            CompiledCode(study, QString::fromLatin1(condition), KeywordTableInternal);
        expected += Text(QString::fromLatin1(condition)) + Int32(int(code.size())) + code;
    }
    EXPECT_EQ(SavedList(controls), expected);
    EXPECT_FALSE(controls.GetItem(0)->ControlModified);
    // Each control block holds its message and then its warning flag. The 8 is an empty message's
    // zero length plus flag 1. The 16 is 4 for the length, eight letters of Negativa and 4 for
    // flag 0.
    EXPECT_EQ(SavedExtensions(controls), Int32(8) + Int32(0) + Int32(1) + Int32(16) +
                                             Text(QStringLiteral("Negativa")) + Int32(0));
}

TEST_F(RulesTest, SavingLeavesTheConditionAndCodeInMemoryAsTheyWere)
{
    // English keywords are typed here, so saving must write the internal form without changing
    // what the rule holds in memory.
    UseLanguage("en");
    TSalto rule(3);
    ASSERT_TRUE(rule.SetRule(QStringLiteral("SEXO"), QStringLiteral("EDAD > 18 and SEXO = 1")));
    const QByteArray before = rule.Bytes();
    ByteWriter writer;
    rule.SaveToStream(writer);
    EXPECT_EQ(rule.Condition(), QStringLiteral("EDAD > 18 and SEXO = 1"));
    EXPECT_EQ(rule.Bytes(), before);
    EXPECT_FALSE(rule.Modified);
    // Saving switches to the internal keyword table and must switch the shared compiler back to
    // the current one afterwards.
    EXPECT_EQ(StudyCompiler().KeywordTable(), KeywordTableCurrent);
}

TEST_F(RulesTest, RulesRoundTripThroughTheVariableDefinitionRecord)
{
    ASSERT_TRUE(study.AddJump(1, QStringLiteral("NOMBRE"), true, QStringLiteral("Salta"),
                              QStringLiteral("SEXO = 2")));
    ASSERT_TRUE(
        study.AddJump(1, QStringLiteral("?"), true, QString(), QStringLiteral("EDAD > 65")));
    ASSERT_TRUE(study.AddFilter(1, QString(), true, QStringLiteral("Fin"),
                                QStringLiteral("NOMBRE = \"Ana\"")));
    ASSERT_TRUE(study.AddControl(1, QStringLiteral("SEXO > 2"), QStringLiteral("Mal"), true, true));
    TVariable *source = study.VariableAt(1);
    ByteWriter record;
    source->SaveToStream(record, false);
    ByteWriter extension;
    source->SaveExtension(extension);

    // A second study with the same variables, current while the record is read, so the stored
    // conditions resolve to the same variables.
    TEstudi reopened;
    Fill(reopened);
    const TCurrentStudyScope reopenedCurrent(&reopened);
    TVariable *target = reopened.VariableAt(1);
    ByteReader recordReader(record.data());
    // The main record and the extension area are read separately, in the order they were written.
    // The messages and the warning flag arrive with the extension.
    target->LoadFromStream(recordReader, false);
    ByteReader extensionReader(extension.data());
    target->LoadExtension(extensionReader);

    ASSERT_EQ(reopened.JumpCount(1), 2);
    EXPECT_EQ(reopened.GetJumpTarget(1, 0), QStringLiteral("NOMBRE"));
    EXPECT_EQ(reopened.GetJumpCondition(1, 0), QStringLiteral("SEXO = 2"));
    EXPECT_EQ(reopened.GetJumpMessage(1, 0), QStringLiteral("Salta"));
    EXPECT_EQ(reopened.GetJumpTarget(1, 1), QStringLiteral("?"));
    EXPECT_EQ(reopened.GetJumpMessage(1, 1), QString());
    ASSERT_EQ(reopened.FilterCount(1), 1);
    EXPECT_EQ(reopened.GetFilter(1, 0)->RuleKind(), TSalto::FilterRule);
    EXPECT_EQ(reopened.GetFilterCondition(1, 0), QStringLiteral("NOMBRE = \"Ana\""));
    EXPECT_EQ(reopened.GetFilterMessage(1, 0), QStringLiteral("Fin"));
    ASSERT_EQ(reopened.ControlCount(1), 1);
    EXPECT_EQ(reopened.GetControlCondition(1, 0), QStringLiteral("SEXO > 2"));
    EXPECT_EQ(reopened.GetControlMessage(1, 0), QStringLiteral("Mal"));
    EXPECT_TRUE(reopened.ControlIsWarning(1, 0));
    // The loaded code equals the source rule's code, and loading leaves the rule unmodified.
    EXPECT_EQ(reopened.GetJump(1, 0)->Bytes(), study.GetJump(1, 0)->Bytes());
    EXPECT_FALSE(reopened.GetJump(1, 0)->Modified);
    EXPECT_FALSE(reopened.GetControl(1, 0)->ControlModified);

    // Saved again, the record is the same bytes.
    ByteWriter again;
    // Saving the loaded variable again gives the original record byte for byte.
    target->SaveToStream(again, false);
    EXPECT_EQ(again.data(), record.data());
}

TEST_F(RulesTest, RulesTypedInEnglishAreStoredInSpanishAndShownInTheLanguageOfTheReader)
{
    UseLanguage("en");
    TSaltoList english(3);
    auto rule = std::make_unique<TSalto>(3);
    ASSERT_TRUE(rule->SetRule(QStringLiteral("SEXO"),
                              QStringLiteral("EDAD > 18 and not(NOMBRE = \"Ana y Eva\")")));
    english.Add(std::move(rule));
    const QByteArray stored = SavedList(english);
    // The keywords become Spanish in the stored text, while the lowercase y inside the quoted
    // string stays as typed.
    EXPECT_TRUE(stored.contains(Text(QStringLiteral("EDAD > 18 Y NO(NOMBRE = \"Ana y Eva\")"))));

    // The same rule typed under Spanish is written as the same bytes: same rule, same code.
    UseLanguage("es");
    TSaltoList spanish(3);
    auto same = std::make_unique<TSalto>(3);
    ASSERT_TRUE(same->SetRule(QStringLiteral("SEXO"),
                              QStringLiteral("EDAD > 18 Y NO(NOMBRE = \"Ana y Eva\")")));
    spanish.Add(std::move(same));
    EXPECT_EQ(SavedList(spanish), stored);

    struct Case
    {
        const char *language;
        const char *shown;
    };
    const Case cases[] = {
        {"ca", "EDAD > 18 I NO(NOMBRE = \"Ana y Eva\")"},
        {"es", "EDAD > 18 Y NO(NOMBRE = \"Ana y Eva\")"},
        {"en", "EDAD > 18 AND NOT(NOMBRE = \"Ana y Eva\")"},
    };
    for (const Case &c : cases) {
        // Each reader language shows the stored keywords in its own words. The loaded rule still
        // has runnable code and saves back to the same bytes.
        UseLanguage(c.language);
        TSaltoList reopened(3);
        ByteReader reader(stored);
        reopened.LoadFromStream(reader);
        ASSERT_EQ(reopened.Count(), 1);
        const TSalto *loaded = reopened.GetItem(0);
        EXPECT_EQ(loaded->Condition(), QString::fromUtf8(c.shown)) << c.language;
        EXPECT_FALSE(loaded->IsUnrunnable()) << c.language;
        EXPECT_FALSE(loaded->Bytes().isEmpty()) << c.language;
        EXPECT_EQ(SavedList(reopened), stored) << c.language;
    }
}

// ---- conditions that no longer compile -----------------------------------------------------

TEST_F(RulesTest, AStoredRuleThatNoLongerCompilesIsKeptAsReadAndNeverRun)
{
    TSaltoList list(1);
    auto rule = std::make_unique<TSalto>(1);
    ASSERT_TRUE(rule->SetRule(QStringLiteral("NOMBRE"), QStringLiteral("EDAD > 18")));
    rule->SetMessage(QStringLiteral("Adulto"));
    list.Add(std::move(rule));
    const QByteArray stored = SavedList(list);
    const QByteArray storedExtensions = SavedExtensions(list);

    // The study the file is opened in calls the variable otherwise.
    TEstudi other;
    // The reopening study names variable 0 ANYOS, so EDAD in the stored condition no longer
    // resolves.
    Fill(other, QStringLiteral("ANYOS"));
    const TCurrentStudyScope otherCurrent(&other);
    TSaltoList reopened(1);
    ByteReader reader(stored);
    reopened.LoadFromStream(reader);
    ByteReader extensions(storedExtensions);
    reopened.LoadExtensions(extensions);
    TSalto *loaded = reopened.GetItem(0);
    // The rule loads but is marked unrunnable with no code in memory. Its condition, stored
    // condition, target and message are kept as read.
    EXPECT_TRUE(loaded->IsUnrunnable());
    EXPECT_TRUE(loaded->Bytes().isEmpty());
    EXPECT_EQ(loaded->Condition(), QStringLiteral("EDAD > 18"));
    EXPECT_EQ(loaded->StoredCondition(), QStringLiteral("EDAD > 18"));
    EXPECT_EQ(loaded->Target(), QStringLiteral("NOMBRE"));
    EXPECT_EQ(loaded->Message(), QStringLiteral("Adulto"));

    // Nothing is lost by saving: the stored text and code go back as they were read, also
    // after the same texts are stored again.
    EXPECT_EQ(SavedList(reopened), stored);
    // Storing the same texts unchecked keeps the rule unrunnable and the saved bytes unchanged.
    loaded->SetRuleUncompiled(QStringLiteral("NOMBRE"), QStringLiteral("EDAD > 18"));
    EXPECT_TRUE(loaded->IsUnrunnable());
    EXPECT_EQ(SavedList(reopened), stored);

    // A new text replaces it.
    ASSERT_TRUE(loaded->SetRule(QStringLiteral("NOMBRE"), QStringLiteral("ANYOS > 18")));
    // A condition that compiles in this study clears the unrunnable mark and gives new code, so
    // the saved bytes differ.
    EXPECT_FALSE(loaded->IsUnrunnable());
    EXPECT_NE(SavedList(reopened), stored);
}

TEST_F(RulesTest, RulesThatNoLongerCompileAreListedForTheInformationMemo)
{
    ASSERT_TRUE(
        study.AddJump(1, QStringLiteral("NOMBRE"), true, QString(), QStringLiteral("EDAD > 18")));
    ASSERT_TRUE(study.AddFilter(1, QString(), true, QString(), QStringLiteral("SEXO = 1")));
    ASSERT_TRUE(study.AddControl(1, QStringLiteral("EDAD < 0"), QString(), false, true));
    ASSERT_TRUE(study.SetBase(QStringLiteral("ADULTOS"), QStringLiteral("EDAD >= 18"), true));
    TVariable *source = study.VariableAt(1);
    ByteWriter record;
    source->SaveToStream(record, false);
    ByteWriter bases;
    study.Bases().SaveToStream(bases);
    // A code object with its own condition, saved so it can be loaded into the second study beside
    // the rules and the base.
    TCodigoVir code(QStringLiteral("Mayor"));
    ASSERT_TRUE(code.SetText(QStringLiteral("EDAD > 1")));
    ByteWriter codeRecord;
    code.SaveToStream(codeRecord);

    TEstudi other;
    Fill(other, QStringLiteral("ANYOS"));
    const TCurrentStudyScope otherCurrent(&other);
    ByteReader reader(record.data());
    other.VariableAt(1)->LoadFromStream(reader, false);
    ByteReader basesReader(bases.data());
    other.Bases().LoadFromStream(basesReader);
    auto loadedCode = std::make_unique<TCodigoVir>(QString());
    ByteReader codeReader(codeRecord.data().mid(1));
    loadedCode->LoadFromStream(codeReader);
    ASSERT_TRUE(other.VariableAt(1)->Codes()->Add(std::move(loadedCode)));

    // The filter's SEXO = 1 still compiles in the second study, so only the jump, control, code
    // and base are listed. They come in that order, each numbered from 1 within the variable SEXO.
    const QStringList expected = {
        QString::fromUtf8("La expresión EDAD > 18 del salto 1 de la variable SEXO no se puede "
                          "compilar y no se ejecutará"),
        QString::fromUtf8("La expresión EDAD < 0 del control 1 de la variable SEXO no se puede "
                          "compilar y no se ejecutará"),
        QString::fromUtf8("La expresión EDAD > 1 del código 1 de la variable SEXO no se puede "
                          "compilar y no se ejecutará"),
        QString::fromUtf8("La expresión EDAD >= 18 de la base ADULTOS no se puede compilar y no "
                          "se ejecutará"),
    };
    EXPECT_EQ(other.UnrunnableExpressionLines(), expected);
    // Records the memos shown while it lives, so the single report can be inspected.
    vexaldrin::test::MemoRecorder memo;
    // Reporting shows all lines in one memo and returns true. The original study has none, so it
    // returns false and shows nothing more.
    EXPECT_TRUE(other.ReportUnrunnableExpressions());
    ASSERT_EQ(memo.Shown().size(), 1u);
    EXPECT_EQ(memo.Shown()[0], expected);

    EXPECT_TRUE(study.UnrunnableExpressionLines().isEmpty());
    EXPECT_FALSE(study.ReportUnrunnableExpressions());
    EXPECT_EQ(memo.Shown().size(), 1u);
}

// ---- outside input --------------------------------------------------------------------------

TEST_F(RulesTest, ADamagedOrTruncatedRuleListFailsCleanly)
{
    ASSERT_TRUE(
        study.AddJump(0, QStringLiteral("SEXO"), true, QString(), QStringLiteral("EDAD > 1")));
    ASSERT_TRUE(study.AddControl(0, QStringLiteral("EDAD > 2"), QString(), false, true));
    auto *stored = dynamic_cast<TVariableFisica *>(study.VariableAt(0));
    const QByteArray jumps = SavedList(*stored->Jumps());
    const QByteArray controls = SavedList(*stored->Controls());
    // Each proper prefix of the saved list, from empty to one byte short, must fail with
    // EVariableReadError rather than give a partial list.
    for (qsizetype length = 0; length < jumps.size(); ++length) {
        TSaltoList list(3);
        ByteReader reader(jumps.left(length));
        EXPECT_THROW(list.LoadFromStream(reader), EVariableReadError) << length;
    }
    for (qsizetype length = 0; length < controls.size(); ++length) {
        TControlList list(3);
        ByteReader reader(controls.left(length));
        EXPECT_THROW(list.LoadFromStream(reader), EVariableReadError) << length;
    }
    // Counts the bytes cannot hold: the largest int, a negative count, and two rules where one was
    // written.
    for (std::int32_t count : {0x7fffffff, -1, 2}) {
        TSaltoList list(3);
        ByteReader reader(Int32(count) + jumps.mid(4));
        EXPECT_THROW(list.LoadFromStream(reader), EVariableReadError) << count;
        TControlList controlList(3);
        ByteReader controlReader(Int32(count) + controls.mid(4));
        EXPECT_THROW(controlList.LoadFromStream(controlReader), EVariableReadError) << count;
    }
    // A code size past the end.
    TControlList list(3);
    // A single control whose declared code size is far larger than the bytes that follow.
    ByteReader reader(Int32(1) + Text(QStringLiteral("EDAD > 2")) + Int32(0x7fffffff));
    EXPECT_THROW(list.LoadFromStream(reader), EVariableReadError);
}

TEST_F(RulesTest, ADamagedExtensionAreaKeepsWhatWasRead)
{
    TSaltoList list(3);
    for (int i = 0; i < 2; ++i) {
        auto rule = std::make_unique<TSalto>(3);
        rule->SetMessage(QStringLiteral("antes"));
        list.Add(std::move(rule));
    }
    // First block: a message; second block: a size past the end of the area.
    ByteReader reader(Int32(9) + Text(QStringLiteral("nuevo")) + Int32(50) + Int32(3));
    // The first block is applied even though the second fails, and the failing block leaves the
    // second rule's message as it was.
    list.LoadExtensions(reader);
    EXPECT_EQ(list.GetItem(0)->Message(), QStringLiteral("nuevo"));
    EXPECT_EQ(list.GetItem(1)->Message(), QStringLiteral("antes"));

    // Inside a block: a message length past the block, or below 1, leaves the message.
    TSalto rule(3);
    rule.SetMessage(QStringLiteral("antes"));
    // Message lengths of 40, 0 and -5 each leave the existing message untouched.
    for (const QByteArray &block : {Int32(40) + QByteArray("abc"), Int32(0), Int32(-5)}) {
        ByteReader blockReader(block);
        rule.LoadExtension(blockReader);
        EXPECT_EQ(rule.Message(), QStringLiteral("antes"));
    }
    TControl control(3);
    control.SetMessage(QStringLiteral("antes"));
    control.IsWarning = 1;
    // A complete message but no room for the warning flag: neither the message nor the flag
    // changes, so a block takes effect only when read in full.
    ByteReader shortBlock(Int32(3) + QByteArray("abc"));
    control.LoadExtension(shortBlock);
    EXPECT_EQ(control.Message(), QStringLiteral("antes"));
    EXPECT_EQ(control.IsWarning, 1);
}

// ---- the study's access ---------------------------------------------------------------------

TEST_F(RulesTest, AddingWithCompileKeepsOnlyAcceptedRules)
{
    // With compile on, adding fails for a lowercase target, a condition that is not logical and a
    // condition that fails to compile.
    EXPECT_FALSE(
        study.AddJump(0, QStringLiteral("sexo"), true, QString(), QStringLiteral("EDAD > 1")));
    EXPECT_FALSE(study.AddFilter(0, QString(), true, QString(), QStringLiteral("EDAD")));
    EXPECT_FALSE(study.AddControl(0, QStringLiteral("EDAD >"), QString(), false, true));
    EXPECT_EQ(study.JumpCount(0), 0);
    EXPECT_EQ(study.FilterCount(0), 0);
    EXPECT_EQ(study.ControlCount(0), 0);

    // Without compile the texts are kept as typed.
    study.SetModified(false);
    EXPECT_TRUE(study.AddJump(0, QStringLiteral("sexo"), false, QStringLiteral("m"),
                              QStringLiteral("EDAD >")));
    EXPECT_TRUE(study.Modified());
    EXPECT_EQ(study.GetJumpTarget(0, 0), QStringLiteral("sexo"));
    EXPECT_EQ(study.GetJumpCondition(0, 0), QStringLiteral("EDAD >"));
    EXPECT_TRUE(study.GetJump(0, 0)->Bytes().isEmpty());
    EXPECT_EQ(study.GetJump(0, 0)->RuleKind(), TSalto::JumpRule);
    // The owner kind is the kind variable 0 was added with in Fill.
    EXPECT_EQ(study.GetJump(0, 0)->OwnerKind(), 3);
}

TEST_F(RulesTest, AddingWithCompileRefusesATargetThatNamesNoVariable)
{
    EXPECT_FALSE(
        study.AddJump(0, QStringLiteral("PESO"), true, QString(), QStringLiteral("EDAD > 1")));
    EXPECT_FALSE(
        study.AddFilter(0, QStringLiteral("PESO"), true, QString(), QStringLiteral("EDAD > 1")));
    EXPECT_EQ(study.JumpCount(0), 0);
    EXPECT_EQ(study.FilterCount(0), 0);

    // An empty target, a question mark, a lone dollar sign and an existing variable are all
    // accepted with compile on, giving four jumps.
    for (const char *target : {"", "?", "$", "NOMBRE"})
        EXPECT_TRUE(study.AddJump(0, QString::fromLatin1(target), true, QString(),
                                  QStringLiteral("EDAD > 1")))
            << target;
    EXPECT_EQ(study.JumpCount(0), 4);

    // A rule read or typed unchecked keeps its target; the entry forms report it when met.
    EXPECT_TRUE(
        study.AddJump(1, QStringLiteral("PESO"), false, QString(), QStringLiteral("EDAD > 1")));
    EXPECT_EQ(study.GetJumpTarget(1, 0), QStringLiteral("PESO"));
}

TEST_F(RulesTest, BadIndexesReadEmptyAndChangeNothing)
{
    ASSERT_TRUE(
        study.AddJump(0, QStringLiteral("SEXO"), true, QString(), QStringLiteral("EDAD > 1")));
    // With three variables, -1, 3 and 99 all fall outside 0..2: counts read zero and adds fail.
    for (int variable : {-1, 3, 99}) {
        EXPECT_EQ(study.JumpCount(variable), 0);
        EXPECT_FALSE(study.AddJump(variable, QString(), false, QString(), QStringLiteral("X")));
        EXPECT_FALSE(study.AddControl(variable, QStringLiteral("X"), QString(), false, false));
    }
    // Only index 0 exists, so -1, 1 and 3 read empty values and nulls. Set and delete calls on
    // them do nothing, leaving the first jump intact.
    for (int index : {-1, 1, 3}) {
        EXPECT_EQ(study.GetJumpTarget(0, index), QString());
        EXPECT_EQ(study.GetJumpCondition(0, index), QString());
        EXPECT_EQ(study.GetControlMessage(0, index), QString());
        EXPECT_FALSE(study.ControlIsWarning(0, index));
        EXPECT_EQ(study.GetJump(0, index), nullptr);
        EXPECT_EQ(study.GetControl(0, index), nullptr);
        study.SetJump(0, index, true, QString(), QStringLiteral("EDAD > 5"), QString());
        study.DeleteJump(0, index);
        study.DeleteControl(0, index);
    }
    EXPECT_EQ(study.JumpCount(0), 1);
    EXPECT_EQ(study.GetJumpCondition(0, 0), QStringLiteral("EDAD > 1"));
}

TEST_F(RulesTest, ReplacingARuleWithARefusedConditionLeavesItWithoutCode)
{
    ASSERT_TRUE(
        study.AddJump(0, QStringLiteral("SEXO"), true, QString(), QStringLiteral("EDAD > 1")));
    ASSERT_TRUE(study.AddControl(0, QStringLiteral("EDAD > 2"), QString(), false, true));

    // Arguments are compile, message, condition and target. The refused condition clears
    // condition, target and code, but the new message is still stored.
    study.SetJump(0, 0, true, QStringLiteral("nuevo"), QStringLiteral("EDAD >"),
                  QStringLiteral("SEXO"));
    EXPECT_EQ(study.GetJumpMessage(0, 0), QStringLiteral("nuevo"));
    EXPECT_EQ(study.GetJumpCondition(0, 0), QString());
    EXPECT_EQ(study.GetJumpTarget(0, 0), QString());
    EXPECT_TRUE(study.GetJump(0, 0)->Bytes().isEmpty());

    // For controls the message and warning flag are stored even though the condition is refused.
    study.SetControl(0, 0, QStringLiteral("aviso"), true, true, QStringLiteral("EDAD +"));
    EXPECT_EQ(study.GetControlCondition(0, 0), QString());
    EXPECT_TRUE(study.GetControl(0, 0)->Bytes().isEmpty());
    EXPECT_EQ(study.GetControlMessage(0, 0), QStringLiteral("aviso"));
    EXPECT_TRUE(study.ControlIsWarning(0, 0));

    // Compile is off here, so the text is stored as typed without compiling.
    study.SetControl(0, 0, QString(), false, false, QStringLiteral("EDAD > 1,5"));
    EXPECT_EQ(study.GetControlCondition(0, 0), QStringLiteral("EDAD > 1,5"));
    EXPECT_FALSE(study.ControlIsWarning(0, 0));

    study.DeleteJump(0, 0);
    study.DeleteControl(0, 0);
    EXPECT_EQ(study.JumpCount(0), 0);
    EXPECT_EQ(study.ControlCount(0), 0);
}

} // namespace

TEST_F(RulesTest, RulesKeptAsReadSurviveTheRecompilationAfterADeleteOrMove)
{
    ASSERT_TRUE(
        study.AddJump(1, QStringLiteral("NOMBRE"), true, QString(), QStringLiteral("EDAD > 18")));
    ASSERT_TRUE(study.AddFilter(1, QString(), true, QString(), QStringLiteral("EDAD > 1")));
    ASSERT_TRUE(study.AddControl(1, QStringLiteral("EDAD < 0"), QString(), false, true));
    ASSERT_TRUE(study.SetBase(QStringLiteral("ADULTOS"), QStringLiteral("EDAD >= 18"), true));
    ByteWriter record;
    study.VariableAt(1)->SaveToStream(record, false);
    ByteWriter bases;
    study.Bases().SaveToStream(bases);

    // Opened where EDAD is called otherwise: the three rules and the base are kept as read.
    TEstudi other;
    Fill(other, QStringLiteral("ANYOS"));
    const TCurrentStudyScope otherCurrent(&other);
    ByteReader reader(record.data());
    other.VariableAt(1)->LoadFromStream(reader, false);
    ByteReader basesReader(bases.data());
    other.Bases().LoadFromStream(basesReader);
    // The jump, filter, control and base all fail to compile here and are listed.
    ASSERT_EQ(other.UnrunnableExpressionLines().size(), 4);

    // EXTRA is appended, moved to the front, then the front variable is deleted. The rules' owner
    // sits at index 1 again, as the counts below check, though the variables were renumbered in
    // between.
    const int extra = other.AddVariable(QStringLiteral("EXTRA"), 3);
    other.MoveVariable(extra, 0, true);
    other.DeleteVariable(0);

    EXPECT_EQ(other.JumpCount(1), 1);
    EXPECT_EQ(other.FilterCount(1), 1);
    EXPECT_EQ(other.ControlCount(1), 1);
    EXPECT_EQ(other.Bases().Count(), 1);
    // The recompilation after the move and delete keeps all four as read instead of dropping them.
    EXPECT_EQ(other.UnrunnableExpressionLines().size(), 4);
    // Their texts are written as read; the code stored with them named the variables where
    // they were before the move, so it is gone.
    ByteWriter again;
    other.VariableAt(1)->SaveToStream(again, false);
    for (const char *text : {"EDAD > 18", "EDAD > 1", "EDAD < 0"})
        EXPECT_TRUE(again.data().contains(text)) << text;
    EXPECT_TRUE(record.data().contains("RESULT:="));
    EXPECT_FALSE(again.data().contains("RESULT:="));
    ByteWriter basesAgain;
    other.Bases().SaveToStream(basesAgain);
    // The base behaves like the rules: its text is written as read, and its stored code is gone.
    EXPECT_TRUE(basesAgain.data().contains("EDAD >= 18"));
    EXPECT_FALSE(basesAgain.data().contains("RESULT:="));
}
