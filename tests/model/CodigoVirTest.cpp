/*
 * Tests how a named condition compiles its text, how a list of bases is written to and read back
 * from a byte stream, and how a study sets bases by name. The fixture makes a study with four
 * variables current under Spanish keyword tables. Code compiles an expression directly, and its
 * saved bytes are the reference for a condition's compiled form. Int32 and Text write single
 * fields through ByteWriter, so expected streams are built from the same field encodings the list
 * uses.
 */
#include "model/rules/CodigoVir.h"

#include "expr/AnaLex.h"
#include "expr/CompExpAri.h"
#include "expr/Keywords.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <memory>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Loads the language texts, then rebuilds the keyword tables, so conditions read or shown
// afterwards use that language's keywords; the tests that switch language mid-way rely on this.
void UseLanguage(const char *code)
{
    LoadLanguageTexts(QString::fromLatin1(code));
    BuildKeywordTables();
}

QByteArray Int32(std::int32_t value)
{
    ByteWriter writer;
    writer.writeInt32(value);
    return writer.data();
}

QByteArray Text(const QString &text)
{
    ByteWriter writer;
    writer.writeString(text);
    return writer.data();
}

QByteArray Saved(TCodigoCompiladoConModList &list)
{
    ByteWriter writer;
    list.SaveToStream(writer);
    return writer.data();
}

// Wraps the expression as RESULT:=expression; and compiles it against the given study. A failure
// is reported along with the expression, but the saved bytes are still returned.
QByteArray Code(TEstudi &study, const QString &expression)
{
    TCompExpAri compiler(&study, QStringLiteral("RESULT:=") + expression + QLatin1Char(';'));
    compiler.Compile();
    EXPECT_FALSE(compiler.Failed()) << expression.toStdString();
    ByteWriter writer;
    compiler.SaveToStream(writer);
    return writer.data();
}

class ConditionCodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fill(study, QStringLiteral("EDAD"));
    }

    // The age variable's name is a parameter so that a second study can call it something else; a
    // condition stored against EDAD then fails to compile there.
    static void Fill(TEstudi &target, const QString &ageName)
    {
        target.AddVariable(ageName, 3);
        target.AddVariable(QStringLiteral("SEXO"), 1);
        target.AddVariable(QStringLiteral("NOMBRE"), 5);
        target.AddVariable(QStringLiteral("FECHA"), 6);
    }

    // Members are built in declaration order: the Spanish tables first, then the study, and last
    // the scope that points at the study, which is therefore undone first.
    TScopedLanguageTables m_language{QStringLiteral("es")};
    TEstudi study;
    TCurrentStudyScope m_current{&study};
};

TEST_F(ConditionCodesTest, ACompiledConditionHoldsItsTextCodeAndFlagAndNoRanges)
{
    TCodigoVir code(QStringLiteral("Adultos"));
    EXPECT_EQ(code.GetKind(), 6);
    EXPECT_FALSE(code.IsCompiled());
    ASSERT_TRUE(code.SetText(QStringLiteral("EDAD >= 18")));
    EXPECT_EQ(code.GetText(), QStringLiteral("EDAD >= 18"));
    EXPECT_TRUE(code.IsCompiled());
    EXPECT_EQ(code.Bytes(), Code(study, QStringLiteral("EDAD >= 18")));
    // A plain condition has no value ranges, so the bound of range 0 is empty.
    EXPECT_EQ(code.RangeCount(), 0);
    EXPECT_EQ(code.GetBoundText(0, true), QString());
}

TEST_F(ConditionCodesTest, AnyExpressionThatCompilesIsAccepted)
{
    TCodigoVir code(QStringLiteral("x"));
    ASSERT_TRUE(code.SetText(QStringLiteral("EDAD >= 18")));
    const QByteArray condition = code.Bytes();
    // The check alone changes nothing.
    EXPECT_TRUE(code.IsValidText(QStringLiteral("EDAD + 1")));
    EXPECT_EQ(code.Bytes(), condition);
    // An arithmetic expression is taken, the result type is not examined here.
    EXPECT_TRUE(code.SetText(QStringLiteral("EDAD + 1")));
    EXPECT_EQ(code.Bytes(), Code(study, QStringLiteral("EDAD + 1")));
    EXPECT_EQ(code.RangeCount(), 0);
}

TEST_F(ConditionCodesTest, ARefusedTextLeavesNoConditionNoCodeAndNoFlag)
{
    TCodigoVir code(QStringLiteral("x"));
    ASSERT_TRUE(code.SetText(QStringLiteral("EDAD >= 18")));
    // Each refused text, the empty one included, clears a condition that was valid just before.
    // The valid text is set again at the end of each pass, so the next refusal also starts from a
    // compiled condition.
    for (const char *text : {"EDAD >=", "NOEXISTE = 1", ""}) {
        EXPECT_FALSE(code.IsValidText(QString::fromLatin1(text))) << text;
        EXPECT_FALSE(code.SetText(QString::fromLatin1(text))) << text;
        EXPECT_EQ(code.GetText(), QString());
        EXPECT_TRUE(code.Bytes().isEmpty());
        EXPECT_FALSE(code.IsCompiled());
        ASSERT_TRUE(code.SetText(QStringLiteral("EDAD >= 18")));
    }
}

TEST_F(ConditionCodesTest, BaseListGoldenBytesAndExtensionArea)
{
    TBaseList bases;
    auto adults = std::make_unique<TBase>(QStringLiteral("ADULTOS"));
    ASSERT_TRUE(adults->SetText(QStringLiteral("edad >= 18 y nombre = \"Ana\"")));
    // With the label flag cleared, the saved name below carries an appended U+00A0; the second
    // base keeps the default flag and is saved with its bare name.
    adults->SetLabelFlag(false);
    bases.Add(std::move(adults));
    auto typed = std::make_unique<TBase>(QStringLiteral("B2"));
    typed->SetTextUncompiled(QStringLiteral("SEXO = 1"));
    bases.Add(std::move(typed));

    // The code as in memory, the condition in the internal form.
    const QByteArray code = Code(study, QStringLiteral("edad >= 18 y nombre = \"Ana\""));
    // Each base is written as the kind byte 6, the name, an Int32 code length and the code, an
    // Int32 -1, and the text. In the text, names and keywords are upper-cased and the string
    // literal is left as typed. A closing byte follows: 1 for the compiled base, 0 for the one set
    // without compiling, whose code length is 0.
    QByteArray expected = Int32(2);
    expected += char(6);
    expected += Text(QStringLiteral("ADULTOS") + QChar(0xA0));
    expected += Int32(int(code.size())) + code;
    expected += Int32(-1);
    expected += Text(QStringLiteral("EDAD >= 18 Y NOMBRE = \"Ana\""));
    expected += char(1);
    expected += char(6);
    expected += Text(QStringLiteral("B2"));
    expected += Int32(0);
    expected += Int32(-1);
    expected += Text(QStringLiteral("SEXO = 1"));
    expected += char(0);
    EXPECT_EQ(Saved(bases), expected);
    EXPECT_FALSE(bases.Modified);

    ByteWriter extensions;
    bases.SaveExtensions(extensions);
    // Saving leaves the list unmodified, and the extension area of bases is two zero Int32 fields.
    EXPECT_EQ(extensions.data(), Int32(0) + Int32(0));
}

TEST_F(ConditionCodesTest, BasesReadBackAsBasesWhateverTheirKindByte)
{
    TBaseList bases;
    auto base = std::make_unique<TBase>(QStringLiteral("ADULTOS"));
    ASSERT_TRUE(base->SetText(QStringLiteral("EDAD >= 18")));
    base->SetCodeGroup(3);
    bases.Add(std::move(base));
    QByteArray stored = Saved(bases);
    // Byte 4 is the first base's kind byte, right after the four-byte count; the loader builds a
    // TBase whatever value it holds.
    stored[4] = char(2); // any kind byte

    TBaseList reopened;
    ByteReader reader(stored);
    reopened.LoadFromStream(reader);
    EXPECT_TRUE(reader.atEnd());
    ASSERT_EQ(reopened.Count(), 1);
    const TBase *loaded = reopened.GetItem(0);
    ASSERT_NE(dynamic_cast<const TBase *>(loaded), nullptr);
    EXPECT_EQ(loaded->GetLabel(), QStringLiteral("ADULTOS"));
    EXPECT_TRUE(loaded->GetLabelFlag());
    EXPECT_EQ(loaded->GetText(), QStringLiteral("EDAD >= 18"));
    EXPECT_EQ(loaded->CodeGroup(), 3);
    EXPECT_TRUE(loaded->IsCompiled());
    EXPECT_FALSE(loaded->IsUnrunnable());
    EXPECT_EQ(loaded->Bytes(), Code(study, QStringLiteral("EDAD >= 18")));
    EXPECT_FALSE(reopened.Modified);
}

TEST_F(ConditionCodesTest, ABaseSavedInEnglishShowsTheKeywordsOfTheLanguageItIsOpenedIn)
{
    // The condition is typed with English keywords, yet the stream holds the Spanish form, down to
    // the quoted date-part argument of the function.
    UseLanguage("en");
    TBaseList bases;
    auto base = std::make_unique<TBase>(QStringLiteral("B"));
    ASSERT_TRUE(base->SetText(
        QStringLiteral("EDAD > 18 and extractdate(FECHA;\"Mon\") = 3 or not SEXO = 1")));
    bases.Add(std::move(base));
    const QByteArray stored = Saved(bases);
    EXPECT_TRUE(stored.contains(
        Text(QStringLiteral("EDAD > 18 Y EXTRAEFECHA(FECHA;\"Mes\") = 3 O NO SEXO = 1"))));

    struct Case
    {
        const char *language;
        const char *shown;
    };
    const Case cases[] = {
        {"ca", "EDAD > 18 I EXTRAUDATA(FECHA;\"Mes\") = 3 O NO SEXO = 1"},
        {"pt", "EDAD > 18 E EXTRAIDATA(FECHA;\"Mes\") = 3 OU NAO SEXO = 1"},
        {"en", "EDAD > 18 AND EXTRACTDATE(FECHA;\"Mon\") = 3 OR NOT SEXO = 1"},
    };
    // Each pass reloads the same bytes under another language and expects the keywords, the
    // function name and its quoted argument in that language.
    for (const Case &c : cases) {
        UseLanguage(c.language);
        TBaseList reopened;
        ByteReader reader(stored);
        reopened.LoadFromStream(reader);
        ASSERT_EQ(reopened.Count(), 1);
        EXPECT_EQ(reopened.GetItem(0)->GetText(), QString::fromUtf8(c.shown)) << c.language;
        EXPECT_FALSE(reopened.GetItem(0)->IsUnrunnable()) << c.language;
    }
}

TEST_F(ConditionCodesTest, AStoredConditionThatNoLongerCompilesIsKeptAndWrittenBackAsRead)
{
    TBaseList bases;
    auto base = std::make_unique<TBase>(QStringLiteral("ADULTOS"));
    ASSERT_TRUE(base->SetText(QStringLiteral("EDAD >= 18")));
    bases.Add(std::move(base));
    const QByteArray stored = Saved(bases);

    // A second study, where the age variable is ANYOS, is made current, so the stored condition
    // naming EDAD cannot compile while loading.
    TEstudi other;
    Fill(other, QStringLiteral("ANYOS"));
    const TCurrentStudyScope otherCurrent(&other);
    TBaseList reopened;
    ByteReader reader(stored);
    reopened.LoadFromStream(reader);
    TBase *loaded = reopened.GetItem(0);
    // Such a base is kept rather than dropped. It is flagged unrunnable, has no code and keeps its
    // text.
    EXPECT_TRUE(loaded->IsUnrunnable());
    EXPECT_TRUE(loaded->Bytes().isEmpty());
    EXPECT_EQ(loaded->GetText(), QStringLiteral("EDAD >= 18"));
    // Writing it back reproduces the stored bytes, the code read from the stream included, even
    // after the same text is set again without compiling.
    EXPECT_EQ(Saved(reopened), stored);
    loaded->SetTextUncompiled(QStringLiteral("EDAD >= 18"));
    EXPECT_EQ(Saved(reopened), stored);

    ASSERT_TRUE(loaded->SetText(QStringLiteral("ANYOS >= 18")));
    EXPECT_FALSE(loaded->IsUnrunnable());
}

TEST_F(ConditionCodesTest, ADamagedOrTruncatedBaseListFailsCleanly)
{
    ASSERT_TRUE(study.SetBase(QStringLiteral("A"), QStringLiteral("EDAD > 1"), true));
    ASSERT_TRUE(study.SetBase(QStringLiteral("B"), QStringLiteral("SEXO = 2"), false));
    const QByteArray stored = Saved(study.Bases());
    // Every proper prefix of a valid two-base stream, the empty one included, must throw
    // EVariableReadError.
    for (qsizetype length = 0; length < stored.size(); ++length) {
        TBaseList bases;
        ByteReader reader(stored.left(length));
        EXPECT_THROW(bases.LoadFromStream(reader), EVariableReadError) << length;
    }
    // The count is replaced with a huge value, a negative one and one more than the two bases
    // present.
    for (std::int32_t count : {0x7fffffff, -1, 3}) {
        TBaseList bases;
        ByteReader reader(Int32(count) + stored.mid(4));
        EXPECT_THROW(bases.LoadFromStream(reader), EVariableReadError) << count;
    }
    // A damaged extension area is passed over: bases carry no extension data.
    TBaseList bases;
    ByteReader reader(stored);
    bases.LoadFromStream(reader);
    // An extension area holding only an Int32 of 99 is passed over, and the two loaded bases stay.
    ByteReader extensions(Int32(99));
    bases.LoadExtensions(extensions);
    EXPECT_EQ(bases.Count(), 2);
}

TEST_F(ConditionCodesTest, TheStudySetsBasesByName)
{
    // Clearing the flag first shows that SetBase itself marks the study modified.
    study.SetModified(false);
    ASSERT_TRUE(study.SetBase(QStringLiteral("ADULTOS"), QStringLiteral("EDAD >= 18"), true));
    ASSERT_TRUE(study.SetBase(QStringLiteral("MUJERES"), QStringLiteral("SEXO = 2"), false));
    EXPECT_TRUE(study.Modified());
    ASSERT_EQ(study.BaseCount(), 2);
    // Names are matched case-sensitively. The base set with false as third argument stays
    // uncompiled.
    EXPECT_EQ(study.IndexOfBase(QStringLiteral("MUJERES")), 1);
    EXPECT_EQ(study.IndexOfBase(QStringLiteral("mujeres")), -1);
    EXPECT_FALSE(study.Bases().GetItem(1)->IsCompiled());

    // The same name replaces the expression; no second base.
    ASSERT_TRUE(study.SetBase(QStringLiteral("ADULTOS"), QStringLiteral("EDAD >= 21"), true));
    EXPECT_EQ(study.BaseCount(), 2);
    EXPECT_EQ(study.GetBaseName(0), QStringLiteral("ADULTOS"));
    EXPECT_EQ(study.GetBaseExpression(0), QStringLiteral("EDAD >= 21"));
    // A compiled expression that does not compile leaves the base without one.
    ASSERT_TRUE(study.SetBase(QStringLiteral("ADULTOS"), QStringLiteral("EDAD >="), true));
    EXPECT_EQ(study.GetBaseExpression(0), QString());
    EXPECT_TRUE(study.Bases().GetItem(0)->Bytes().isEmpty());

    // Indexes below zero or past the end give empty strings, and DeleteBase ignores them.
    for (int index : {-1, 2, 50}) {
        EXPECT_EQ(study.GetBaseName(index), QString());
        EXPECT_EQ(study.GetBaseExpression(index), QString());
        study.DeleteBase(index);
    }
    EXPECT_EQ(study.BaseCount(), 2);
    study.DeleteBase(0);
    EXPECT_EQ(study.GetBaseName(0), QStringLiteral("MUJERES"));
}

} // namespace
