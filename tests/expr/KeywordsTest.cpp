/*
 * Checks the language tables behind expression keywords: text arrays indexed by fixed numbers,
 * keyword lists filed by first letter, sorted function hints, and translation of expressions
 * between the interface language and the Spanish internal form. UseLanguage reloads the texts and
 * then rebuilds the keyword tables from them. The tests call it before any lookup or translation
 * that depends on the language. The fixture holds a TScopedLanguageTables made with the Spanish
 * code for the length of each test.
 */
#include "expr/ExpressionTranslation.h"
#include "expr/Keywords.h"
#include "expr/AnaLex.h"
#include "model/support/Registry.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Accented keywords such as AÑOS and MENÇOES need UTF-16 literals, and this helper turns them into
// QString.
QString U(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The order matters because BuildKeywordTables files the texts that LoadLanguageTexts has just
// loaded.
void UseLanguage(const char *code)
{
    LoadLanguageTexts(QString::fromLatin1(code));
    BuildKeywordTables();
}

class KeywordsTest : public ::testing::Test
{
protected:
    TScopedLanguageTables m_language{QStringLiteral("es")};
};

// The match is exact: upper case, an empty code, a trailing space or an unknown code all give 0,
// the Spanish index.
TEST_F(KeywordsTest, LanguageCodesGiveTheirIndexExactly)
{
    const std::pair<const char *, int> cases[] = {{"es", 0}, {"en", 1}, {"ca", 2}, {"pt", 3},
                                                  {"EN", 0}, {"fr", 0}, {"", 0},   {"en ", 0}};
    for (const auto &[code, index] : cases)
        EXPECT_EQ(GetLanguageIndex(QString::fromLatin1(code)), index) << code;
}

struct TextCase
{
    int index;
    // Each case holds an index into the text arrays and one text for each supported language.
    const char16_t *texts[4]; // es, en, ca, pt
};

// For each language, the current texts at each index must match that language, while InternalTexts
// must stay Spanish. Some indexes hold the same text in every language, such as 65 (ROUND), and
// index 171 is empty in all of them.
TEST_F(KeywordsTest, HoldsTheTextsOfEachLanguage)
{
    const TextCase cases[] = {
        {0, {u"español", u"español", u"español", u"español"}},
        {3, {u"português", u"português", u"português", u"português"}},
        {11, {u"Media", u"Mean", u"Mitjana", u"Média"}},
        {12, {u"Desviación", u"Deviation", u"Desviació", u"Desvio"}},
        {14, {u"Casos válidos", u"Valid cases", u"Casos vàlids", u"Casos vàlids"}},
        {21, {u"AÑOS", u"YEARS", u"ANYS", u"ANOS"}},
        {50, {u"MENCIONES", u"MENTIONS", u"MENCIONS", u"MENÇOES"}},
        {61, {u"XPRODUCTO", u"XPRODUCT", u"XPRODUCTE", u"PRODUCTO"}},
        {64, {u"REDONDEA", u"REDONDEA", u"ARRODONEIX", u"ARREDONDA"}},
        {65, {u"ROUND", u"ROUND", u"ROUND", u"ROUND"}},
        {87, {u"Y", u"AND", u"I", u"E"}},
        {88, {u"A", u"Y", u"A", u"A"}},
        {89, {u"Mes", u"Mon", u"Mes", u"Mes"}},
        {92, {u"Min", u"Min", u"Min", u"Min"}},
        {94,
         {u"ABS(<Exp. Arit.>)", u"ABS(<Arit. Exp.>)", u"ABS(<Exp. Arit.>)", u"ABS(<Exp. Arit.>)"}},
        {96,
         {u"AÑOS(<Fecha>;<Fecha>)", u"YEARS(<Date>;<Date>)", u"ANYS(<Data>;<Data>)",
          u"ANOS(<Fecha>;<Fecha>)"}},
        {97,
         {u"CAMBIA.ESCALA(<Var.>;<Máximo>)", u"CHANGE.SCALE(<Var.>;<Max.>)",
          u"CANVIA.ESCALA(<Var.>;<Màxim>)", u"MUDA.ESCALA(<Var.>;<Máximo>)"}},
        {99,
         {u"COND.DESVTIP(<Exp. Arit.>;<Condición>)", u"COND.STDDEV(<Arit. Exp.>;<Condition>)",
          u"COND.DESVTIP(<Exp. Arit.>;<Condició>)", u"COND.DESVPAD(<Exp. Arit.>;<Condição>)"}},
        {109,
         {u"DIAS(<Fecha>;<Fecha>)", u"DAYS(<Date>;<Date>)", u"DIES(<Data>;<Data>)",
          u"DIAS(<Data>;<Data>)"}},
        {111,
         {u"EXTRAEFECHA(<Exp. Arit.>;\"A\" o \"Mes\" o \"D\")",
          u"EXTRACTDATE(<Arit. Exp.>;\"Y\" or \"Mon\" or \"D\")",
          u"EXTRAUDATA(<Exp. Arit.>;\"A\" o \"Mes\" o \"D\")",
          u"EXTRAIDATA(<Exp. Arit.>;\"A\" ou \"Mes\" ou \"D\")"}},
        {112,
         {u"EXTRAEHORA(<Exp. Arit.>;\"H\" o \"Min\" o \"S\")",
          u"EXTRACTTIME(<Arit. Exp.>;\"H\" or \"Min\" or \"S\")",
          u"EXTRAUHORA(<Exp. Arit.>;\"H\" o \"Min\" o \"S\")",
          u"EXTRAIHORA(<Exp. Arit.>;\"H\" ou \"Min\" ou \"S\")"}},
        {115,
         {u"HORAS(<Hora>;<Hora>)", u"HOURS(<Time>;<Time>)", u"HORES(<Hora>;<Hora>)",
          u"HORAS(<Hora>;<Hora>)"}},
        {118,
         {u"LAST(<Var. Mult.>)", u"LAST(<Mult. Var.>)", u"LAST(<Var. Mult.>)",
          u"LAST(<Var. Mult.>)"}},
        {123,
         {u"MAXRANGO(<Var.>;...;<Var.>)", u"MAXRANGE(<Var.>;...;<Var.>)",
          u"MAXRANG(<Var.>;...;<Var.>)", u"MAXINTERVALO(<Var.>;...;<Var.>)"}},
        {132, {u"NUMERAR(<Máximo>)", u"NUMBER(<Max>)", u"NUMERAR(<Máximo>)", u"NUMERAR(<Máximo>)"}},
        {133,
         {u"POWER(<Exp. Arit.>)", u"POWER(<Arit. Exp.>)", u"POWER(<Exp. Arit.>)",
          u"POTENCIA(<Exp. Arit.>)"}},
        {135,
         {u"RAIZ.N(<Núm.>;<Exp. Arit.>)", u"ROOT.N(<Num.>;<Arit. Exp.>)",
          u"ARREL.N(<Núm.>;<Exp. Arit.>)", u"RAIZ.N(<Núm.>;<Exp. Arit.>)"}},
        {136,
         {u"REDONDEA(<Exp. Arit.>;<Núm. Dec.>)", u"ROUND(<Arit. Exp.>;<Núm. Dec.>)",
          u"ARRODONEIX(<Exp. Arit.>;<Núm. Dec.>)", u"ARREDONDA(<Exp. Arit.>;<Núm. Dec.>)"}},
        {140,
         {u"SUBSTR(<Cad. Car.>;<Intervalo>)", u"SUBSTR(<Chr. str.>;<Interval>)",
          u"SUBSTR(<Cad. Car.>;<Interval>)", u"SUBSTR(<Cad. Car.>;<Intervalo>)"}},
        {142,
         {u"SUMAFECHA(<Exp. Arit.>;<Exp. Arit.>;<Exp. Arit.>;\"A\" o \"Mes\" o \"D\")",
          u"ADDDATE(<Arit. Exp.>;<Arit. Exp.>;<Arit. Exp.>;\"Y\" or \"Mon\" or \"D\")",
          u"SUMADATA(<Exp. Arit.>;<Exp. Arit.>;<Exp. Arit.>;\"A\" o \"Mes\" o \"D\")",
          u"SOMADATA(<Exp. Arit.>;<Exp. Arit.>;<Exp. Arit.>;\"A\" ou \"Mes\" ou \"D\")"}},
        {147,
         {u"VALOR.DESVTIP(<Var.>)", u"VALUE.STDDEV(<Var.>)", u"VALOR.DESVTIP(<Var.>)",
          u"VALOR.DESVPAD(<Var.>)"}},
        {159,
         {u"XPRODUCTO(<Exp. Arit.>;...;<Exp. Arit.>)", u"XPRODUCT(<Arit. Exp.>;...;<Arit. Exp.>)",
          u"XPRODUCTE(<Exp. Arit.>)", u"PRODUCTO(<Arit. Exp.>;...;<Arit. Exp.>)"}},
        {165, {u"Máximo", u"Maximum", u"Màxim", u"Máximo"}},
        {168, {u"%Suma", u"%Sum", u"%Suma", u"%Soma"}},
        {170,
         {u"Coef. de Variación", u"Variation coef.", u"Coef. de Variació", u"Coef. de variação"}},
        {171, {u"", u"", u"", u""}},
        {172,
         {u"Coef. de Correlación", u"Correlation coef.", u"Coef. de Correlació",
          u"Coef. de correlação"}},
    };
    const char *codes[] = {"es", "en", "ca", "pt"};
    for (int language = 0; language < 4; ++language) {
        LoadLanguageTexts(QString::fromLatin1(codes[language]));
        for (const TextCase &c : cases) {
            EXPECT_EQ(LanguageTexts()[c.index], U(c.texts[language]))
                << codes[language] << " " << c.index;
            EXPECT_EQ(InternalTexts()[c.index], U(c.texts[0])) << c.index;
        }
    }
    // Any other code gives the Spanish texts.
    LoadLanguageTexts(QStringLiteral("fr"));
    // Loading an unknown code makes the whole current array equal to the Spanish internal one.
    EXPECT_EQ(LanguageTexts(), InternalTexts());
}

TEST_F(KeywordsTest, KeywordTextsAreUniqueWithinEachLanguage)
{
    for (const char *code : {"es", "en", "ca", "pt"}) {
        LoadLanguageTexts(QString::fromLatin1(code));
        std::set<QString> seen;
        // RoundKeywordIndex is left out of both the uniqueness check and the lookup check.
        for (int i = FirstKeywordIndex; i <= LastKeywordIndex; ++i) {
            if (i == RoundKeywordIndex)
                continue;
            const QString &text = LanguageTexts()[i];
            EXPECT_TRUE(seen.insert(text).second) << code << " " << text.toStdString();
            // The translation finds each keyword at its own index.
            EXPECT_EQ(FindKeywordIndex(text, true), i) << code << " " << text.toStdString();
        }
    }
}

// true searches the current language and false the Spanish internal texts; a miss gives 0. The
// match is case-sensitive, so "and" is not found. "Y" is 87 in Spanish but 88 in English, where it
// is a date part. A hint text is not a keyword.
TEST_F(KeywordsTest, FindKeywordIndexComparesExactly)
{
    UseLanguage("en");
    EXPECT_EQ(FindKeywordIndex(QStringLiteral("AND"), true), 87);
    EXPECT_EQ(FindKeywordIndex(QStringLiteral("Y"), false), 87);
    EXPECT_EQ(FindKeywordIndex(QStringLiteral("Y"), true), 88);
    EXPECT_EQ(FindKeywordIndex(QStringLiteral("Mon"), true), 89);
    EXPECT_EQ(FindKeywordIndex(QStringLiteral("and"), true), 0);
    EXPECT_EQ(FindKeywordIndex(QStringLiteral("EDAD"), false), 0);
    EXPECT_EQ(FindKeywordIndex(QStringLiteral("ABS(<Exp. Arit.>)"), false), 0);
}

TEST_F(KeywordsTest, TablesFileKeywordsUnderTheirFirstLetterInRegistrationOrder)
{
    // With false, KeywordList reads the internal table. Each letter's list keeps registration
    // order rather than alphabetical order, so MAXRANGO comes before MAX, and Tokens runs parallel
    // to Texts.
    const TKeywordList &m = KeywordList(false, QLatin1Char('M'));
    EXPECT_EQ(m.Texts, QStringList({QStringLiteral("MAXRANGO"), QStringLiteral("MAXINDEX"),
                                    QStringLiteral("MAX"), QStringLiteral("MEDIA"),
                                    QStringLiteral("MESES"), QStringLiteral("MENCIONES"),
                                    QStringLiteral("MINUTOS"), QStringLiteral("MINRANGO"),
                                    QStringLiteral("MININDEX"), QStringLiteral("MIN")}));
    EXPECT_EQ(m.Tokens, (std::vector<std::uint8_t>{88, 121, 55, 58, 71, 90, 73, 89, 122, 57}));
    EXPECT_TRUE(KeywordList(false, QLatin1Char('Q')).Texts.isEmpty());
    // Letters are keys as given, so a lower-case letter finds an empty list.
    EXPECT_TRUE(KeywordList(false, QLatin1Char('m')).Texts.isEmpty());

    // Registration into a table adds to its letter's list; a text without a letter is not filed.
    AddKeyword(QStringLiteral("QUUX"), 200, true);
    // A text starting with a digit is filed under no letter.
    AddKeyword(QStringLiteral("1X"), 201, true);
    EXPECT_EQ(KeywordList(true, QLatin1Char('Q')).Tokens, std::vector<std::uint8_t>{200});
    EXPECT_TRUE(KeywordList(false, QLatin1Char('Q')).Texts.isEmpty());
    // Rebuilding the tables discards keywords added by hand since the last build.
    BuildKeywordTables();
    EXPECT_TRUE(KeywordList(true, QLatin1Char('Q')).Texts.isEmpty());

    // English fills the current table; the internal one stays Spanish.
    UseLanguage("en");
    // The English current table's A list includes AND, while the internal A list keeps the Spanish
    // words.
    EXPECT_EQ(
        KeywordList(true, QLatin1Char('A')).Texts,
        QStringList({QStringLiteral("ABS"), QStringLiteral("ACCUMULATED"),
                     QStringLiteral("ADDDATE"), QStringLiteral("ADDTIME"), QStringLiteral("AND")}));
    EXPECT_EQ(KeywordList(false, QLatin1Char('A')).Texts,
              QStringList({QStringLiteral("ABS"), QStringLiteral("ACUMULADO"), U(u"AÑOS")}));
}

// The hints are built from the current language, and 59 are expected. The conversion, EXP, STRING
// and ROUND entries are left out. Sorting ignores accents, and a shorter prefix sorts first, so
// MAX comes before MAXINDEX.
TEST_F(KeywordsTest, FunctionHintsAreSortedAndLeaveSomeFunctionsOut)
{
    UseLanguage("pt");
    BuildFunctionHints();
    const QStringList &hints = FunctionHints();
    EXPECT_EQ(hints.size(), 59);
    for (const char16_t *absent :
         {u"STRING(<Exp. Arit.>)", u"EXP(<Exp. Arit.>)", u"FLOATTOSTR(<Exp. Arit.>)",
          u"INTTOSTR(<Exp. Arit.>)", u"ROUND(<Exp. Arit.>)", u"STRTOINT(<Cad. Car.>)",
          u"STRTOFLOAT(<Cad. Car.>)"})
        EXPECT_FALSE(hints.contains(U(absent))) << QString::fromUtf16(absent).toStdString();
    EXPECT_EQ(hints.first(), QStringLiteral("ABS(<Exp. Arit.>)"));
    EXPECT_EQ(hints.last(), QStringLiteral("XVARIANCIA(<Exp. Arit.>;...;<Exp. Arit.>)"));
    // Letters compare without regard to accents: MENÇOES before MESES.
    EXPECT_LT(hints.indexOf(U(u"MENÇOES(<Var.>)")),
              hints.indexOf(QStringLiteral("MESES(<Fecha>;<Fecha>)")));
    EXPECT_LT(hints.indexOf(QStringLiteral("MAX(<Exp. Arit.>;...;<Exp. Arit.>)")),
              hints.indexOf(QStringLiteral("MAXINDEX(<Exp. Arit.>;...;<Exp. Arit.>)")));
}

struct TranslationCase
{
    const char *language;
    const char16_t *shown;
    const char16_t *stored;
};

TEST_F(KeywordsTest, TranslatesKeywordsBetweenTheInterfaceAndTheInternalForm)
{
    // Keywords are matched without regard to case and written as in the table. Words that merely
    // start with a keyword, such as MAXIMO and MAX2, are left alone, as are braces, spacing and
    // quoted text. The exceptions are the part word in the last argument of a date or time
    // function and the quoted condition of a COND function. A lower-case part word, or a call left
    // without its closing parenthesis, keeps its text. With Spanish loaded, the input comes back
    // unchanged.
    const TranslationCase cases[] = {
        // keywords come out as written in the table; everything else keeps its case
        {"en", u"MAX(A;B) AND \"Mon\"", u"MAX(A;B) Y \"Mon\""},
        {"en", u"max(edad;b) and not x", u"MAX(edad;b) Y NO x"},
        {"en", u"MAXIMO AND MAX2", u"MAXIMO Y MAX2"},
        {"en", u"{and} edad>18  or  \"and\"", u"{and} edad>18  O  \"and\""},
        {"en", u"VALUE.MEAN(X)+ROOT.SQ(Y)", u"VALOR.MEDIA(X)+RAIZ.C(Y)"},
        // part words only in the last argument of the date and time functions
        {"en", u"EXTRACTDATE(F;\"Mon\")=3 AND X=\"Mon\"", u"EXTRAEFECHA(F;\"Mes\")=3 Y X=\"Mon\""},
        {"en", u"ADDDATE(A;\"Y\";C;\"Y\")", u"SUMAFECHA(A;\"Y\";C;\"A\")"},
        {"en", u"EXTRACTDATE(MAX(D;E);\"Y\")", u"EXTRAEFECHA(MAX(D;E);\"A\")"},
        {"en", u"EXTRACTDATE(D;\"mon\")", u"EXTRAEFECHA(D;\"mon\")"},
        {"en", u"EXTRACTDATE(D;\"Y\" ", u"EXTRAEFECHA(D;\"Y\" "},
        {"en", u"ADDTIME(A;B;C;\"Min\")", u"SUMAHORA(A;B;C;\"Min\")"},
        // the quoted condition of a COND function
        {"en", u"COND.MEAN(X;\"A>1 AND NOT B\")>3 AND Y=\"A AND B\"",
         u"COND.MEDIA(X;\"A>1 Y NO B\")>3 Y Y=\"A AND B\""},
        {"ca", u"IVA I X", u"IVA Y X"},
        {"ca", u"ARREL.C(X) O NO Y", u"RAIZ.C(X) O NO Y"},
        {"pt", u"X E NAO Y OU MENÇOES(M)", u"X Y NO Y O MENCIONES(M)"},
        {"es", u"años Y \"Mes\"", u"años Y \"Mes\""},
    };
    for (const TranslationCase &c : cases) {
        // Cases switch languages, so the tables are reloaded for each one.
        UseLanguage(c.language);
        const QString shown = U(c.shown);
        const QString stored = U(c.stored);
        EXPECT_EQ(CanonicalizeExpression(shown), stored)
            << c.language << " " << shown.toStdString();
    }
}

// The same condition must survive a round trip through each language: translating to the internal
// form and back gives the original text. The {and} in braces stays untouched every time.
TEST_F(KeywordsTest, ConditionWrittenInEnglishIsStoredInternallyAndShownInCatalanAndPortuguese)
{
    const QString english = QStringLiteral(
        "SUM(A;B)>5 AND NOT EXTRACTDATE(D;\"Y\")=2000 OR COND.MEAN(X;\"A>1 AND B<2\")>3 "
        "OR ADDDATE(A;B;C;\"Mon\")>0 {and}");
    const QString internal =
        QStringLiteral("SUMA(A;B)>5 Y NO EXTRAEFECHA(D;\"A\")=2000 O COND.MEDIA(X;\"A>1 Y B<2\")>3 "
                       "O SUMAFECHA(A;B;C;\"Mes\")>0 {and}");
    const QString catalan =
        QStringLiteral("SUMA(A;B)>5 I NO EXTRAUDATA(D;\"A\")=2000 O COND.MITJA(X;\"A>1 I B<2\")>3 "
                       "O SUMADATA(A;B;C;\"Mes\")>0 {and}");
    const QString portuguese = QStringLiteral(
        "SOMA(A;B)>5 E NAO EXTRAIDATA(D;\"A\")=2000 OU COND.MEDIA(X;\"A>1 E B<2\")>3 "
        "OU SOMADATA(A;B;C;\"Mes\")>0 {and}");

    UseLanguage("en");
    EXPECT_EQ(CanonicalizeExpression(english), internal);
    EXPECT_EQ(LocalizeExpression(internal), english);
    UseLanguage("ca");
    EXPECT_EQ(LocalizeExpression(internal), catalan);
    EXPECT_EQ(CanonicalizeExpression(catalan), internal);
    UseLanguage("pt");
    EXPECT_EQ(LocalizeExpression(internal), portuguese);
    EXPECT_EQ(CanonicalizeExpression(portuguese), internal);
}

TEST_F(KeywordsTest, StartsWithIdentifierJudgesWithTheSpanishKeywords)
{
    // With English loaded, the Spanish keywords still decide the answer. AND and MAXIMO count as
    // identifiers, while NO, MAX and Y do not. Quoted text, digits, operators and an empty string
    // give false, and a leading braced comment is skipped.
    UseLanguage("en");
    const std::pair<const char16_t *, bool> cases[] = {
        {u"EDAD", true},      {u"edad_2", true}, {u"AND", true}, {u"MAXIMO", true},
        {u"NO", false},       {u"MAX", false},   {u"Y", false},  {u"12", false},
        {u"\"EDAD\"", false}, {u"-", false},     {u"", false},   {u"{x}EDAD", true},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(StartsWithIdentifier(U(text)), expected) << U(text).toStdString();
}

TEST_F(KeywordsTest, UpperCasesOnlyOutsideQuotedTexts)
{
    // Text inside quotes keeps its case, and an unclosed quote protects everything after it. The ñ
    // is left lower-case, giving AñOS.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"edad>1 y nombre=\"Juan\"", u"EDAD>1 Y NOMBRE=\"Juan\""},
        {u"a=\"x\" o b=\"y\" o c", u"A=\"x\" O B=\"y\" O C"},
        {u"a=\"sin cierre", u"A=\"sin cierre"},
        {u"años", u"AñOS"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(UpperCaseOutsideQuotes(U(text)), U(expected));
}

TEST_F(KeywordsTest, StartUpReadsTheInterfaceLanguageFromTheSettings)
{
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("lang"), QStringLiteral("ca"));
    InitLanguageTables();
    EXPECT_EQ(LanguageTexts()[87], QStringLiteral("I"));
    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTableCurrent);
    lexer.LoadText(QStringLiteral("I"));
    lexer.NextToken();
    EXPECT_EQ(lexer.Token(), tkY);
    EXPECT_TRUE(FunctionHints().contains(QStringLiteral("XPRODUCTE(<Exp. Arit.>)")));
}

} // namespace
