/*
 * Runs the TAnaLex lexer over short texts and compares the tokens it returns, mostly through a
 * helper that turns a whole token run into one string. Each test uses a fixture whose member holds
 * the "es" language tables while the test runs. A lexer is driven by LoadText, then NextToken
 * until Token() reports tkEnd. SetKeywordTable, SetLogSwitch and SetBaseOffset change how it reads
 * and reports. The tests cover every token kind, quoted dates and times under changed format
 * settings, error counting and logging, token offsets, keyword tables per interface language, the
 * table guard and very long sign runs.
 */
#include "expr/AnaLex.h"
#include "expr/Keywords.h"
#include "platform/RegionalSettings.h"

#include <gtest/gtest.h>

#include <stdexcept>

using vexaldrin::FormatSettings;

namespace {

QString Num(double value)
{
    // Seventeen significant digits let a double print back to its exact value, so an open range
    // bound shows as 1.0000000000000001e+300 rather than 1e+300.
    return QString::number(value, 'g', 17);
}

// Names, quoted texts and keywords carry a text worth showing.
bool HasText(std::uint8_t token)
{
    // These named tokens always print their TokenText, even where the numeric band below would
    // leave them out.
    if (token == tkIdentifier || token == tkText || token == tkEmpty || token == tkNo ||
        token == tkO || token == tkY)
        return true;
    // Keyword tokens sit in 54..130. The band 60..67 and the three named tokens print as bare
    // numbers unless listed above, so "==" shows as 60 and "&" as 65.
    return token >= 54 && token <= 130 && !(token >= 60 && token <= 67) && token != tkAt &&
           token != tkDontKnow && token != tkBar;
}

// One line per text: each token up to the end as "token", "token'text'", "33=value/kind",
// "62[low,high]" or "63'first'_'second'".
QString Tokens(const QString &text, std::uint8_t table = KeywordTableInternal)
{
    TAnaLex lexer;
    lexer.SetKeywordTable(table);
    lexer.LoadText(text);
    QStringList parts;
    // Caps the run at 1000 tokens, so a lexer that never reaches tkEnd fails the comparison
    // instead of hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
        lexer.NextToken();
        const std::uint8_t token = lexer.Token();
        if (token == tkEnd)
            break;
        QString part = QString::number(token);
        if (token == tkNumber)
            part += QLatin1Char('=') + Num(lexer.Number()) + QLatin1Char('/') +
                    QString::number(lexer.NumberKind());
        else if (token == tkRange)
            part += QLatin1Char('[') + Num(lexer.Number()) + QLatin1Char(',') +
                    Num(lexer.HighBound()) + QLatin1Char(']');
        else if (token == tkTextRange)
            part += QLatin1Char('\'') + lexer.TokenText() + QStringLiteral("'_'") +
                    lexer.SecondText() + QLatin1Char('\'');
        else if (HasText(token))
            part += QLatin1Char('\'') + lexer.TokenText() + QLatin1Char('\'');
        parts << part;
    }
    // A text with no tokens, such as "" or only a comment, gives an empty string.
    return parts.join(QLatin1Char(' '));
}

class LexerTest : public ::testing::Test
{
protected:
    // Holds the "es" language tables for the lifetime of each test, so keywords and error messages
    // match the expected strings.
    TScopedLanguageTables m_language{QStringLiteral("es")};
};

struct TokenCase
{
    const char16_t *text;
    const char *expected;
};

TEST_F(LexerTest, ReadsEveryKindOfToken)
{
    // A sign joins the following number only after an opening bracket or an operator. For example
    // "x=-5" gives 33=-5, while "-4" at the start and "x-1" give 31 and then a positive number. A
    // plus in those places is 95; elsewhere it is 26.
    const TokenCase cases[] = {
        // punctuation and operators
        {u"[ ( := ] ) , <> /", "0 1 3 6 7 8 10 11"},
        {u": = > >= < <= * . ; .. == != @ |", "14 24 27 28 29 30 32 40 41 42 60 61 94 114"},
        {u"a:b", "22'A' 14 22'B'"},
        {u"x:", "22'X' 14"},
        // names
        {u"edad_2 #A% $X &Z", "22'EDAD_2' 22'#A%' 22'$X' 22'&Z'"},
        {u"\u00d1U \u00c1rea \u00d3\u00c9", "22'\u00d1U' 22'\u00c1REA' 22'\u00d3\u00c9'"},
        {u"a\u00f1os", "22'A\u00f1OS'"},
        {u"\u00f1a", "22'\u00f1A'"},
        {u"&", "65"},
        {u"X $ Y", "22'X'"},
        // keywords and names that begin with one
        {u"MAX(1)", "55'MAX' 1 33=1/25 7"},
        {u"maximo nota no(", "22'MAXIMO' 22'NOTA' 35'NO' 1"},
        {u"MAX2 MAX_ MAX\u00c1", "22'MAX2' 22'MAX_' 22'MAX\u00c1'"},
        {u"MAXRANGO(MAXINDEX(", "88'MAXRANGO' 1 121'MAXINDEX' 1"},
        {u"SUMAFECHA SUMA MINUTOS MIN", "123'SUMAFECHA' 97'SUMA' 73'MINUTOS' 57'MIN'"},
        {u"valor.z VALOR.Z2 valor", "85'VALOR.Z' 22'VALOR' 40 22'Z2' 22'VALOR'"},
        {u"cond.media(a;\"b\")", "108'COND.MEDIA' 1 22'A' 41 64'b' 7"},
        {u"A\u00d1OS(x) a y b o c", "69'A\u00d1OS' 1 22'X' 7 22'A' 37'Y' 22'B' 36'O' 22'C'"},
        // numbers
        {u"12 1,5 1.5 0,25 7.", "33=12/25 33=1.5/44 33=1.5/44 33=0.25/44 33=7/25"},
        {u"5,0", "33=5/25"},
        {u"2147483647 2147483648", "33=2147483647/25 33=2147483648/44"},
        {u"(-2147483648 (-2147483649", "1 33=-2147483648/25 1 33=-2147483649/44"},
        {u"99999999999999999999", "33=1e+20/44"},
        // ranges
        {u"1_5", "62[1,5]"},
        {u"1 _5", "33=1/25 62[-1.0000000000000001e+300,5]"},
        {u"3_ ", "62[3,1.0000000000000001e+300]"},
        {u"_7", "62[-1.0000000000000001e+300,7]"},
        {u"2,5_10", "62[2.5,10]"},
        {u"-5_-1", "31 62[5,-1]"},
        {u"(-5_-1", "1 62[-5,-1]"},
        // plus and minus
        {u"(+ <>+ =+ a+b 1+ )+", "1 95 10 95 24 95 22'A' 26 22'B' 33=1/25 26 7 26"},
        {u"x-1 5-1 \"a\"-1", "22'X' 31 33=1/25 33=5/25 31 33=1/25 64'a' 31 33=1/25"},
        {u"(a+b)-1", "1 22'A' 26 22'B' 7 31 33=1/25"},
        {u"abs(x)-1 v[1]-2", "54'ABS' 1 22'X' 7 31 33=1/25 22'V' 0 33=1/25 6 31 33=2/25"},
        {u"1_2-1 & - 1", "62[1,2] 31 33=1/25 65 31 33=1/25"},
        {u"x=- ;", "22'X' 24 67 41"},
        {u"x=-5", "22'X' 24 33=-5/25"},
        {u"x=-;", "22'X' 24 67 41"},
        {u"x=-", "22'X' 24 67"},
        {u"x<>-)", "22'X' 10 67 7"},
        {u"x==-2,5 x!=-1", "22'X' 60 33=-2.5/44 22'X' 61 33=-1/25"},
        {u"x:=-3", "22'X' 3 33=-3/25"},
        {u"(-4)", "1 33=-4/25 7"},
        {u"-4", "31 33=4/25"},
        // quoted texts, text ranges, the empty value
        {u"\"Juan P\u00e9rez\"", "64'Juan P\u00e9rez'"},
        {u"\"\" \" \" \"  \"", "66'' 66' ' 64'  '"},
        {u"\"a\"_\"b\"", "63'a'_'b'"},
        {u"\"\"_\"Zz\"", "63''_'Zz'"},
        {u"\"a\" _\"b\"", "64'a' 62[-1.0000000000000001e+300,-1.0000000000000001e+300] 64'b'"},
        {u"\"abc", "64'abc'"},
        {u"\"x\"_\"abc", "63'x'_'abc'"},
        // comments
        {u"{nota}X", "22'X'"},
        {u"{nota} X", "22'X'"},
        {u"{a}{b}  {c}\tX{d}", "22'X'"},
        {u"X {sin cierre", "22'X'"},
        {u"{x}", ""},
        {u"", ""},
    };
    for (const TokenCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // The input text is streamed after a failure, so the failing case can be identified.
        EXPECT_EQ(Tokens(text).toStdString(), std::string(c.expected)) << text.toStdString();
    }
}

TEST_F(LexerTest, ReadsQuotedDatesTimesAndDateRanges)
{
    // Times become fractions of a day, so 10:30 is 10.5/24 = 0.4375. Dates become day counts in
    // day/month/year order, with 1/1/2000 = 36526. Two-digit years 05 and 75 read as 2005 and
    // 1975.
    const TokenCase cases[] = {
        {u"\"10:30\"", "33=0.4375/44"},
        {u"\"10:30:15\"", "33=0.43767361111111114/44"},
        {u"\"10 :30 \"", "33=0.4375/44"},
        {u"\"10: 30\"", "64'10: 30'"},
        {u"\"0:0\"", "33=0/44"},
        {u"\"24:00\"", "64'24:00'"},
        {u"\"10:60\"", "64'10:60'"},
        {u"\"10:30:60\"", "64'10:30:60'"},
        {u"\"10:30:\"", "64'10:30:'"},
        {u"\"3/4/05\"", "33=38445/44"},
        {u"\"3/4/75\"", "33=27487/44"},
        {u"\"3/4/2005\"", "33=38445/44"},
        {u"\" 3/4/2005\"", "64' 3/4/2005'"},
        {u"\"3 / 4 / 2005 \"", "33=38445/44"},
        {u"\"3/4/2005 10:30\"", "33=38445.4375/44"},
        {u"\"31/2/2005\"", "64'31/2/2005'"},
        {u"\"3/4\"", "64'3/4'"},
        {u"\"3/4/2005x\"", "64'3/4/2005x'"},
        {u"\"29/12/1899 06:00\"", "33=-1.25/44"},
        {u"\"1/1/2000\"_\"31/12/2000\"", "62[36526,36891]"},
        {u"\"1/1/2000\"_;", "62[36526,1.0000000000000001e+300] 41"},
        {u"\"1/1/2000\"_\"abc\"", "62[36526,1.0000000000000001e+300] 64'abc'"},
        {u"\"1/1/2000\"_", "33=36526/44 62[-1.0000000000000001e+300,-1.0000000000000001e+300]"},
        {u"_\"31/12/2000\"", "62[-1.0000000000000001e+300,36891]"},
    };
    for (const TokenCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(Tokens(text).toStdString(), std::string(c.expected)) << text.toStdString();
    }
}

TEST_F(LexerTest, FollowsTheDateOrderAndSeparatorsOfTheLocale)
{
    FormatSettings settings = vexaldrin::CurrentFormatSettings();
    settings.shortDateFormat = QStringLiteral("MM/dd/yyyy");
    vexaldrin::SetFormatSettings(settings);
    // With month-first order, "3/4/05" is March 4, which is 30 days before April 3 (38445 - 30 =
    // 38415).
    EXPECT_EQ(Tokens(QStringLiteral("\"3/4/05\"")), QStringLiteral("33=38415/44"));

    settings.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.dateSeparator = QLatin1Char('-');
    vexaldrin::SetFormatSettings(settings);
    EXPECT_EQ(Tokens(QStringLiteral("\"2005-4-3\"")), QStringLiteral("33=38445/44"));
    // Once '-' is the date separator, slashes no longer separate date parts, so the text stays a
    // plain quoted text.
    EXPECT_EQ(Tokens(QStringLiteral("\"3/4/2005\"")), QStringLiteral("64'3/4/2005'"));

    // A format without two separators names no order: nothing is a date.
    settings.shortDateFormat = QStringLiteral("ddmmyyyy");
    vexaldrin::SetFormatSettings(settings);
    EXPECT_EQ(Tokens(QStringLiteral("\"3-4-2005\"")), QStringLiteral("64'3-4-2005'"));

    // Either character is a decimal separator whatever the locale uses.
    settings.decimalSeparator = QLatin1Char('.');
    vexaldrin::SetFormatSettings(settings);
    EXPECT_EQ(Tokens(QStringLiteral("1,5 1.5")), QStringLiteral("33=1.5/44 33=1.5/44"));
    // Puts back the format settings read from the platform, since SetFormatSettings changed them
    // for everything that reads them, not just this lexer.
    vexaldrin::ReloadFormatSettings();
}

struct ErrorCase
{
    const char16_t *text;
    int count;
    const char16_t *log;
};

TEST_F(LexerTest, ReportsBadNumbersAndStrayCharactersWithTheirPositions)
{
    // The position in each log entry counts characters from 1. Each entry ends in "\r". Characters
    // inside quotes or braces are never checked.
    const ErrorCase cases[] = {
        {u"A ? B", 1, u"=> 3:Atencion: Caracter ilegal\r"},
        {u"?A?", 2, u"=> 1:Atencion: Caracter ilegal\r=> 3:Atencion: Caracter ilegal\r"},
        {u"\u00e1", 1, u"=> 1:Atencion: Caracter ilegal\r"},
        {u"X ! Y", 1, u"=> 3:Atencion: Caracter ilegal\r"},
        {u"X=1.000,5", 1, u"=> 9:Atencion: Numero entero demasiado grande\r"},
        {u"(-A", 1, u"=> 2:Atencion: Numero entero demasiado grande\r"},
        {u"X=-(1)", 1, u"=> 3:Atencion: Numero entero demasiado grande\r"},
        {u"5_A", 0, u""},
        {u"_A", 1, u"=> 1:Atencion: Numero entero demasiado grande\r"},
        {u"_\"x\"", 1, u"=> 2:Atencion: Numero entero demasiado grande\r"},
        {u"X=-?", 1, u"=> 4:Atencion: Caracter ilegal\r"},
        {u"X=-1.2.3", 1, u"=> 8:Atencion: Numero entero demasiado grande\r"},
        {u"{a} X \"?\" {?}", 0, u""},
    };
    for (const ErrorCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        TAnaLex lexer;
        lexer.SetLogSwitch(true);
        lexer.LoadText(text);
        do {
            lexer.NextToken();
        } while (lexer.Token() != tkEnd);
        EXPECT_EQ(lexer.ErrorCount(), c.count) << text.toStdString();
        EXPECT_EQ(lexer.ErrorLog(), QString::fromUtf16(c.log)) << text.toStdString();
    }
}

TEST_F(LexerTest, CountsErrorsWithoutLoggingWhenTheLogIsOff)
{
    TAnaLex lexer;
    lexer.LoadText(QStringLiteral("? 1.000,5"));
    // The first NextToken skips the stray "?" and returns the bad number. That number carries
    // -1e300 with kind nkReal, and both problems count toward the two errors.
    lexer.NextToken();
    EXPECT_EQ(lexer.Token(), tkNumber);
    EXPECT_EQ(lexer.Number(), -1e300);
    EXPECT_EQ(lexer.NumberKind(), nkReal);
    EXPECT_EQ(lexer.ErrorCount(), 2);
    EXPECT_TRUE(lexer.ErrorLog().isEmpty());

    // A new text starts with no errors; the selector and the log switch stay.
    lexer.SetLogSwitch(true);
    lexer.SetKeywordTable(KeywordTableCurrent);
    lexer.LoadText(QStringLiteral("X"));
    EXPECT_EQ(lexer.ErrorCount(), 0);
    // LoadText clears the error count, and Token() reads tkEmpty until the first NextToken.
    EXPECT_EQ(lexer.Token(), tkEmpty);
    EXPECT_TRUE(lexer.LogSwitch());
    EXPECT_EQ(lexer.KeywordTable(), KeywordTableCurrent);
}

TEST_F(LexerTest, GivesEachTokenItsOffsetsAndThePreviousToken)
{
    TAnaLex lexer;
    lexer.LoadText(QStringLiteral("AB + {c} 12\"x\""));
    struct Expected
    {
        std::uint8_t token;
        int start;
        int end;
    };
    // Start offsets count from 0 and end offsets are one past the token. The comment is skipped,
    // so 12 starts at 9. Token 15 is zero-width at the end of the text and comes before tkEnd.
    const Expected expected[] = {{22, 0, 2}, {26, 3, 4}, {33, 9, 11}, {64, 11, 14}, {15, 14, 14}};
    std::uint8_t previous = tkEmpty;
    for (const Expected &e : expected) {
        lexer.NextToken();
        EXPECT_EQ(lexer.Token(), e.token);
        EXPECT_EQ(lexer.PreviousToken(), previous);
        EXPECT_EQ(lexer.TokenStart(), e.start);
        EXPECT_EQ(lexer.TokenEnd(), e.end);
        previous = lexer.Token();
    }
    lexer.NextToken();
    EXPECT_EQ(lexer.Token(), tkEnd);
}

TEST_F(LexerTest, AddsTheBaseOffsetToTokenPositions)
{
    TAnaLex lexer;
    lexer.LoadText(QStringLiteral(" X"));
    lexer.SetBaseOffset(10);
    lexer.NextToken();
    // X lies at 1..2 in the text and gets the base offset 10 added to both ends.
    EXPECT_EQ(lexer.TokenStart(), 11);
    EXPECT_EQ(lexer.TokenEnd(), 12);
}

struct KeywordCase
{
    const char *language;
    const char16_t *text;
    int token;
};

TEST_F(LexerTest, ReadsTheKeywordsOfEachInterfaceLanguage)
{
    const KeywordCase cases[] = {
        {"es", u"Y", 37},           {"es", u"A\u00d1OS", 69},   {"es", u"XPRODUCTO", 130},
        {"en", u"AND", 37},         {"en", u"OR", 36},          {"en", u"NOT", 35},
        {"en", u"CREATEDATE", 127}, {"en", u"ROOT.SQ", 81},     {"en", u"REDONDEA", 82},
        {"en", u"SUBSTRING", 92},   {"en", u"SUBSTR", 118},     {"en", u"STRING", 91},
        {"ca", u"I", 37},           {"ca", u"ARREL.C", 81},     {"ca", u"XPRODUCTE", 130},
        {"ca", u"MINRANG", 89},     {"ca", u"COND.MITJA", 108}, {"pt", u"E", 37},
        {"pt", u"OU", 36},          {"pt", u"NAO", 35},         {"pt", u"MEN\u00c7OES", 90},
        {"pt", u"POTENCIA", 59},    {"pt", u"PRODUCTO", 130},   {"pt", u"MININTERVALO", 89},
    };
    for (const KeywordCase &c : cases) {
        // Language texts are reloaded and the tables rebuilt before each case, so
        // KeywordTableCurrent follows the case's language.
        LoadLanguageTexts(QString::fromLatin1(c.language));
        BuildKeywordTables();
        const QString text = QString::fromUtf16(c.text);
        TAnaLex lexer;
        lexer.SetKeywordTable(KeywordTableCurrent);
        lexer.LoadText(text + QStringLiteral("(1)"));
        lexer.NextToken();
        EXPECT_EQ(lexer.Token(), c.token) << c.language << " " << text.toStdString();
        EXPECT_EQ(lexer.TokenText(), text);
    }
}

TEST_F(LexerTest, InternalTableStaysSpanishWhateverTheInterfaceLanguage)
{
    LoadLanguageTexts(QStringLiteral("en"));
    BuildKeywordTables();
    // The internal table matches "Y" but not "AND" even with English texts loaded. The current
    // table does the opposite.
    EXPECT_EQ(Tokens(QStringLiteral("A Y B AND C"), KeywordTableInternal),
              QStringLiteral("22'A' 37'Y' 22'B' 22'AND' 22'C'"));
    EXPECT_EQ(Tokens(QStringLiteral("A Y B AND C"), KeywordTableCurrent),
              QStringLiteral("22'A' 22'Y' 22'B' 37'AND' 22'C'"));
    // With Catalan, "I" is the conjunction and IVA a name.
    LoadLanguageTexts(QStringLiteral("ca"));
    BuildKeywordTables();
    EXPECT_EQ(Tokens(QStringLiteral("IVA I X"), KeywordTableCurrent),
              QStringLiteral("22'IVA' 37'I' 22'X'"));
}

TEST_F(LexerTest, EveryKeywordOfEveryLanguageIsReachable)
{
    for (const char *language : {"es", "en", "ca", "pt"}) {
        LoadLanguageTexts(QString::fromLatin1(language));
        BuildKeywordTables();
        for (QChar letter = QLatin1Char('A'); letter <= QLatin1Char('Z');
             letter = QChar(letter.unicode() + 1)) {
            for (bool current : {false, true}) {
                const TKeywordList &list = KeywordList(current, letter);
                // The text and token lists must have equal lengths for index i to address both.
                ASSERT_EQ(list.Texts.size(), qsizetype(list.Tokens.size()));
                for (qsizetype i = 0; i < list.Texts.size(); ++i) {
                    TAnaLex lexer;
                    lexer.SetKeywordTable(current ? KeywordTableCurrent : KeywordTableInternal);
                    // "(X)" follows each keyword as a function call would, and each keyword must
                    // come back as its own token from the table it was listed in.
                    lexer.LoadText(list.Texts.at(i) + QStringLiteral("(X)"));
                    lexer.NextToken();
                    EXPECT_EQ(lexer.Token(), list.Tokens.at(std::size_t(i)))
                        << language << " " << list.Texts.at(i).toStdString();
                }
            }
        }
    }
}

TEST_F(LexerTest, KeywordTableGuardRestoresTheTableOnEveryWayOut)
{
    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTableCurrent);
    {
        // The guard switches the table on construction and restores the previous table on leaving
        // scope, including during exception unwinding.
        TKeywordTableGuard guard(lexer, KeywordTableInternal);
        EXPECT_EQ(lexer.KeywordTable(), KeywordTableInternal);
    }
    EXPECT_EQ(lexer.KeywordTable(), KeywordTableCurrent);
    try {
        TKeywordTableGuard guard(lexer, KeywordTableInternal);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(lexer.KeywordTable(), KeywordTableCurrent);
}

TEST_F(LexerTest, LongRunsOfSignsAndHugeTextsNeedNoDeepRecursion)
{
    // 200000 minus signs would exhaust the stack if each sign were read by a nested call. The loop
    // caps NextToken calls at 300000 and then requires tkEnd.
    const QString signs =
        QStringLiteral("X=") + QString(200000, QLatin1Char('-')) + QStringLiteral("5");
    TAnaLex lexer;
    lexer.LoadText(signs);
    int tokens = 0;
    do {
        lexer.NextToken();
        ++tokens;
    } while (lexer.Token() != tkEnd && tokens < 300000);
    EXPECT_EQ(lexer.Token(), tkEnd);
}

} // namespace
