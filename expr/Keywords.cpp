// The expression language's texts per language, filling the keyword tables and building the
// function usage hints.

#include "expr/Keywords.h"

#include "expr/LanguageCode.h"
#include "platform/Cp1252.h"

#include <algorithm>
#include <utility>

namespace {

// Number of language columns in every text table. Column 0 is Spanish, which is also the internal
// form; 1 is English, 2 Catalan and 3 Portuguese. MakeTexts, TextsOf and MakeHint all index by
// this column, and GetLanguageIndex only ever returns 0 to 3.
constexpr int kLanguages = 4; // Spanish, English, Catalan, Portuguese

struct KeywordRow
{
    // Slot in TLanguageTexts that receives this keyword's text. Index 65 has no row here, so
    // "ROUND" is stored as a fixed text but is never registered in the keyword tables.
    int index;
    // Token stored next to the text in the keyword list, at the same position. Rows with the same
    // text in different languages share one token.
    std::uint8_t token;
    // BuildKeywordTables sorts every row by this value before appending. For example, MAXRANGO
    // (28) and MAXINDEX (29) land in the "M" list ahead of MAX (30).
    int order; // registration order: a longer keyword comes before a shorter one it begins with
    // One text per language column, in the order Spanish, English, Catalan, Portuguese. Each text
    // is copied into that language's TLanguageTexts at the row's index.
    const char16_t *texts[kLanguages];
};

// Every registered keyword: its index in the 175 texts, its token, its registration order and
// its text in each language.
const KeywordRow kKeywords[] = {
    {19, 54, 1, {u"ABS", u"ABS", u"ABS", u"ABS"}},
    {20, 68, 2, {u"ACUMULADO", u"ACCUMULATED", u"ACUMULAT", u"ACUMULADO"}},
    {21, 69, 3, {u"AÑOS", u"YEARS", u"ANYS", u"ANOS"}},
    {22, 86, 4, {u"CAMBIA.ESCALA", u"CHANGE.SCALE", u"CANVIA.ESCALA", u"MUDA.ESCALA"}},
    {23, 91, 5, {u"CADENA", u"STRING", u"CADENA", u"STRING"}},
    {24, 108, 8, {u"COND.MEDIA", u"COND.MEAN", u"COND.MITJA", u"COND.MEDIA"}},
    {25, 109, 9, {u"COND.SUMA", u"COND.SUM", u"COND.SUMA", u"COND.SOMA"}},
    {26, 110, 10, {u"COND.MAX", u"COND.MAX", u"COND.MAX", u"COND.MAX"}},
    {27, 111, 11, {u"COND.MIN", u"COND.MIN", u"COND.MIN", u"COND.MIN"}},
    {28, 112, 12, {u"COND.DESVTIP", u"COND.STDDEV", u"COND.DESVTIP", u"COND.DESVPAD"}},
    {29, 113, 13, {u"COND.VARI", u"COND.VARI", u"COND.VARI", u"COND.VARI"}},
    {30, 127, 6, {u"CREARFECHA", u"CREATEDATE", u"CREARDATA", u"CRIARDATA"}},
    {31, 128, 7, {u"CREARHORA", u"CREATETIME", u"CREARHORA", u"CRIARHORA"}},
    {32, 129, 15, {u"DECIMALES", u"DECIMALS", u"DECIMALS", u"DECIMAIS"}},
    {33, 75, 16, {u"DESVTIP", u"STDDEV", u"DESVTIP", u"DESVPAD"}},
    {34, 70, 14, {u"DIAS", u"DAYS", u"DIES", u"DIAS"}},
    {35, 77, 17, {u"EXP", u"EXP", u"EXP", u"EXP"}},
    {36, 125, 18, {u"EXTRAEFECHA", u"EXTRACTDATE", u"EXTRAUDATA", u"EXTRAIDATA"}},
    {37, 126, 19, {u"EXTRAEHORA", u"EXTRACTTIME", u"EXTRAUHORA", u"EXTRAIHORA"}},
    {38, 119, 20, {u"FLOATTOSTR", u"FLOATTOSTR", u"FLOATTOSTR", u"FLOATTOSTR"}},
    {39, 96, 21, {u"GRUPOS", u"GROUPS", u"GRUPS", u"GRUPOS"}},
    {40, 72, 22, {u"HORAS", u"HOURS", u"HORES", u"HORAS"}},
    {41, 87, 23, {u"INDEFINIDA", u"UNDEFINED", u"INDEFINIDA", u"INDEFINIDA"}},
    {42, 116, 24, {u"INTTOSTR", u"INTTOSTR", u"INTTOSTR", u"INTTOSTR"}},
    {43, 78, 25, {u"LN", u"LN", u"LN", u"LN"}},
    {44, 115, 26, {u"LAST", u"LAST", u"LAST", u"LAST"}},
    {45, 79, 27, {u"LOG", u"LOG", u"LOG", u"LOG"}},
    {46, 55, 30, {u"MAX", u"MAX", u"MAX", u"MAX"}},
    {47, 121, 29, {u"MAXINDEX", u"MAXINDEX", u"MAXINDEX", u"MAXINDEX"}},
    {48, 88, 28, {u"MAXRANGO", u"MAXRANGE", u"MAXRANG", u"MAXINTERVALO"}},
    {49, 58, 31, {u"MEDIA", u"MEAN", u"MITJANA", u"MEDIA"}},
    {50, 90, 33, {u"MENCIONES", u"MENTIONS", u"MENCIONS", u"MENÇOES"}},
    {51, 71, 32, {u"MESES", u"MONTHS", u"MESOS", u"MESES"}},
    {52, 57, 37, {u"MIN", u"MIN", u"MIN", u"MIN"}},
    {53, 122, 36, {u"MININDEX", u"MININDEX", u"MININDEX", u"MININDEX"}},
    {54, 89, 35, {u"MINRANGO", u"MINRANGE", u"MINRANG", u"MININTERVALO"}},
    {55, 73, 34, {u"MINUTOS", u"MINUTES", u"MINUTS", u"MINUTOS"}},
    {56, 35, 38, {u"NO", u"NOT", u"NO", u"NAO"}},
    {57, 80, 39, {u"NUMALEATORIO", u"RANDOMNUM", u"NUMALEATORI", u"NUMALEATORIO"}},
    {58, 93, 40, {u"NUMERAR", u"NUMBER", u"NUMERAR", u"NUMERAR"}},
    {59, 36, 41, {u"O", u"OR", u"O", u"OU"}},
    {60, 59, 42, {u"POWER", u"POWER", u"POWER", u"POTENCIA"}},
    {61, 130, 43, {u"XPRODUCTO", u"XPRODUCT", u"XPRODUCTE", u"PRODUCTO"}},
    {62, 81, 44, {u"RAIZ.C", u"ROOT.SQ", u"ARREL.C", u"RAIZ.C"}},
    {63, 83, 45, {u"RAIZ.N", u"ROOT.N", u"ARREL.N", u"RAIZ.N"}},
    {64, 82, 46, {u"REDONDEA", u"REDONDEA", u"ARRODONEIX", u"ARREDONDA"}},
    {66, 74, 47, {u"SEGUNDOS", u"SECONDS", u"SEGONS", u"SEGUNDOS"}},
    {67, 92, 48, {u"SUBCADENA", u"SUBSTRING", u"SUBCADENA", u"SUBSTRING"}},
    {68, 118, 49, {u"SUBSTR", u"SUBSTR", u"SUBSTR", u"SUBSTR"}},
    {69, 97, 54, {u"SUMA", u"SUM", u"SUMA", u"SOMA"}},
    {70, 123, 50, {u"SUMAFECHA", u"ADDDATE", u"SUMADATA", u"SOMADATA"}},
    {71, 124, 51, {u"SUMAHORA", u"ADDTIME", u"SUMAHORA", u"SOMAHORA"}},
    {72, 117, 52, {u"STRTOINT", u"STRTOINT", u"STRTOINT", u"STRTOINT"}},
    {73, 120, 53, {u"STRTOFLOAT", u"STRTOFLOAT", u"STRTOFLOAT", u"STRTOFLOAT"}},
    {74, 84, 55, {u"TRUNCA", u"TRUNC", u"TRUNCA", u"TRUNCA"}},
    {75, 102, 57, {u"VALOR.MEDIA", u"VALUE.MEAN", u"VALOR.MITJANA", u"VALOR.MEDIA"}},
    {76, 103, 58, {u"VALOR.SUMA", u"VALUE.SUM", u"VALOR.SUMA", u"VALOR.SOMA"}},
    {77, 104, 59, {u"VALOR.MAX", u"VALUE.MAX", u"VALOR.MAX", u"VALOR.MAX"}},
    {78, 105, 60, {u"VALOR.MIN", u"VALUE.MIN", u"VALOR.MIN", u"VALOR.MIN"}},
    {79, 106, 61, {u"VALOR.DESVTIP", u"VALUE.STDDEV", u"VALOR.DESVTIP", u"VALOR.DESVPAD"}},
    {80, 107, 62, {u"VALOR.VARI", u"VALUE.VARI", u"VALOR.VARI", u"VALOR.VARI"}},
    {81, 85, 63, {u"VALOR.Z", u"VALUE.Z", u"VALOR.Z", u"VALOR.Z"}},
    {82, 76, 56, {u"VARIANZA", u"VARIANCE", u"VARIANZA", u"VARIANCIA"}},
    {83, 98, 64, {u"XSUMA", u"XSUM", u"XSUMA", u"XSOMA"}},
    {84, 99, 65, {u"XMEDIA", u"XMEAN", u"XMITJANA", u"XMEDIA"}},
    {85, 100, 66, {u"XDESVTIP", u"XSTDDEV", u"XDESVTIP", u"XDESVPAD"}},
    {86, 101, 67, {u"XVARIANZA", u"XVARIANCE", u"XVARIANZA", u"XVARIANCIA"}},
    {87, 37, 68, {u"Y", u"AND", u"I", u"E"}},
};

struct FixedText
{
    // Slot in TLanguageTexts. MakeHint reads indexes 88 to 93 as the date and time part words, so
    // those rows must exist before any hint is built.
    int index;
    const char16_t *texts[kLanguages];
};

// The language names, the statistic labels and names, "ROUND" and the date and time part words.
const FixedText kFixedTexts[] = {
    {0, {u"español", u"español", u"español", u"español"}},
    {1, {u"english", u"english", u"english", u"english"}},
    {2, {u"català", u"català", u"català", u"català"}},
    {3, {u"português", u"português", u"português", u"português"}},
    {11, {u"Media", u"Mean", u"Mitjana", u"Média"}},
    {12, {u"Desviación", u"Deviation", u"Desviació", u"Desvio"}},
    {13, {u"Casos", u"Cases", u"Casos", u"Casos"}},
    {14, {u"Casos válidos", u"Valid cases", u"Casos vàlids", u"Casos vàlids"}},
    {65, {u"ROUND", u"ROUND", u"ROUND", u"ROUND"}},
    {88, {u"A", u"Y", u"A", u"A"}},
    {89, {u"Mes", u"Mon", u"Mes", u"Mes"}},
    {90, {u"D", u"D", u"D", u"D"}},
    {91, {u"H", u"H", u"H", u"H"}},
    {92, {u"Min", u"Min", u"Min", u"Min"}},
    {93, {u"S", u"S", u"S", u"S"}},
    {165, {u"Máximo", u"Maximum", u"Màxim", u"Máximo"}},
    {166, {u"Mínimo", u"Minimum", u"Mínim", u"Mínimo"}},
    {167, {u"Suma", u"Sum", u"Suma", u"Soma"}},
    {168, {u"%Suma", u"%Sum", u"%Suma", u"%Soma"}},
    {169, {u"Varianza", u"Variance", u"Variància", u"Variància"}},
    {170, {u"Coef. de Variación", u"Variation coef.", u"Coef. de Variació", u"Coef. de variação"}},
    {171, {u"", u"", u"", u""}},
    {172,
     {u"Coef. de Correlación", u"Correlation coef.", u"Coef. de Correlació",
      u"Coef. de correlação"}},
};

// Usage hints 94-159: the keyword (by its index) and the arguments in the internal form.
// "<YEAR>" and "<HOUR>" stand for the quoted part words joined by the language's "or".
struct HintRow
{
    // Index of the keyword text that MakeHint puts in front of the arguments, looked up in the
    // language being built.
    int keyword;
    // Argument list written with Spanish placeholders. MakeHint rewrites these per language by
    // exact text match, so a placeholder spelled differently here is left untranslated.
    const char16_t *arguments;
};

// These argument lists are shared by many rows, so editing one changes every hint that uses it.
// Their placeholder spellings must stay the same as the ones MakeHint replaces.
const char16_t kOne[] = u"(<Exp. Arit.>)";
const char16_t kTwoDates[] = u"(<Fecha>;<Fecha>)";
const char16_t kTwoTimes[] = u"(<Hora>;<Hora>)";
const char16_t kVariable[] = u"(<Var.>)";
const char16_t kCondition[] = u"(<Exp. Arit.>;<Condición>)";
const char16_t kThree[] = u"(<Exp. Arit.>;<Exp. Arit.>;<Exp. Arit.>)";
const char16_t kMany[] = u"(<Exp. Arit.>;...;<Exp. Arit.>)";
const char16_t kManyVariables[] = u"(<Var.>;...;<Var.>)";
const char16_t kText[] = u"(<Cad. Car.>)";

// Row i fills hint slot FirstHintIndex + i. Rows follow the numbering in the trailing comments,
// not keyword order: COND.DESVTIP (28) comes before COND.MAX (26). Moving a row therefore moves
// its hint to another slot.
const HintRow kHints[] = {
    {19, kOne},                                               // 94 ABS
    {20, kVariable},                                          // 95 ACUMULADO
    {21, kTwoDates},                                          // 96 AÑOS
    {22, u"(<Var.>;<Máximo>)"},                               // 97 CAMBIA.ESCALA
    {23, kOne},                                               // 98 CADENA
    {28, kCondition},                                         // 99 COND.DESVTIP
    {26, kCondition},                                         // 100 COND.MAX
    {24, kCondition},                                         // 101 COND.MEDIA
    {27, kCondition},                                         // 102 COND.MIN
    {25, kCondition},                                         // 103 COND.SUMA
    {29, kCondition},                                         // 104 COND.VARI
    {30, kThree},                                             // 105 CREARFECHA
    {31, kThree},                                             // 106 CREARHORA
    {32, kOne},                                               // 107 DECIMALES
    {33, kMany},                                              // 108 DESVTIP
    {34, kTwoDates},                                          // 109 DIAS
    {35, kOne},                                               // 110 EXP
    {36, u"(<Exp. Arit.>;<YEAR>)"},                           // 111 EXTRAEFECHA
    {37, u"(<Exp. Arit.>;<HOUR>)"},                           // 112 EXTRAEHORA
    {38, kOne},                                               // 113 FLOATTOSTR
    {39, kVariable},                                          // 114 GRUPOS
    {40, kTwoTimes},                                          // 115 HORAS
    {41, kVariable},                                          // 116 INDEFINIDA
    {42, kOne},                                               // 117 INTTOSTR
    {44, u"(<Var. Mult.>)"},                                  // 118 LAST
    {43, kOne},                                               // 119 LN
    {45, kOne},                                               // 120 LOG
    {46, kMany},                                              // 121 MAX
    {47, kMany},                                              // 122 MAXINDEX
    {48, kManyVariables},                                     // 123 MAXRANGO
    {49, kMany},                                              // 124 MEDIA
    {50, kVariable},                                          // 125 MENCIONES
    {51, kTwoDates},                                          // 126 MESES
    {52, kMany},                                              // 127 MIN
    {53, kMany},                                              // 128 MININDEX
    {54, kManyVariables},                                     // 129 MINRANGO
    {55, kTwoTimes},                                          // 130 MINUTOS
    {57, kOne},                                               // 131 NUMALEATORIO
    {58, u"(<Máximo>)"},                                      // 132 NUMERAR
    {60, kOne},                                               // 133 POWER
    {62, kOne},                                               // 134 RAIZ.C
    {63, u"(<Núm.>;<Exp. Arit.>)"},                           // 135 RAIZ.N
    {64, u"(<Exp. Arit.>;<Núm. Dec.>)"},                      // 136 REDONDEA
    {65, kOne},                                               // 137 ROUND
    {66, kTwoTimes},                                          // 138 SEGUNDOS
    {67, u"(<Var.>;<Cad. Car.>)"},                            // 139 SUBCADENA
    {68, u"(<Cad. Car.>;<Intervalo>)"},                       // 140 SUBSTR
    {69, kMany},                                              // 141 SUMA
    {70, u"(<Exp. Arit.>;<Exp. Arit.>;<Exp. Arit.>;<YEAR>)"}, // 142 SUMAFECHA
    {71, u"(<Exp. Arit.>;<Exp. Arit.>;<Exp. Arit.>;<HOUR>)"}, // 143 SUMAHORA
    {72, kText},                                              // 144 STRTOINT
    {73, kText},                                              // 145 STRTOFLOAT
    {74, kOne},                                               // 146 TRUNCA
    {79, kVariable},                                          // 147 VALOR.DESVTIP
    {77, kVariable},                                          // 148 VALOR.MAX
    {75, kVariable},                                          // 149 VALOR.MEDIA
    {78, kVariable},                                          // 150 VALOR.MIN
    {76, kVariable},                                          // 151 VALOR.SUMA
    {80, kVariable},                                          // 152 VALOR.VARI
    {81, kVariable},                                          // 153 VALOR.Z
    {82, kMany},                                              // 154 VARIANZA
    {85, kMany},                                              // 155 XDESVTIP
    {84, kMany},                                              // 156 XMEDIA
    {83, kMany},                                              // 157 XSUMA
    {86, kMany},                                              // 158 XVARIANZA
    {61, kMany},                                              // 159 XPRODUCTO
};
// Ties the table length to the hint range. Widening the range without adding a row, or the
// reverse, fails to compile instead of reading past the table.
static_assert(std::size(kHints) == LastHintIndex - FirstHintIndex + 1);

// Indexes of the hints the hint list leaves out.
constexpr int kHintsLeftOut[] = {98, 110, 113, 117, 137, 144, 145};

// Builds a QString from a null-terminated UTF-16 literal. Every table text goes through this.
QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Replaces every occurrence of from, not just the first. This matters for arguments such as
// kThree, which repeat the same placeholder.
void Replace(QString &text, const char16_t *from, const char16_t *to)
{
    text.replace(Text(from), Text(to));
}

// The hint of one index in one language (0 Spanish, 1 English, 2 Catalan, 3 Portuguese).
QString MakeHint(int index, int language, const TLanguageTexts &texts)
{
    // index must lie within FirstHintIndex to LastHintIndex. It is used as a table offset with no
    // check.
    const HintRow &row = kHints[index - FirstHintIndex];
    // The Catalan XPRODUCTO hint is returned whole. It skips the part-word, placeholder and
    // keyword steps below.
    if (language == 2 && index == 159)
        return QStringLiteral("XPRODUCTE(<Exp. Arit.>)");

    QString arguments = Text(row.arguments);
    // The word that joins part-word alternatives. Spanish and Catalan both fall to " o ".
    const QString joiner = language == 1   ? QStringLiteral(" or ")
                           : language == 3 ? QStringLiteral(" ou ")
                                           : QStringLiteral(" o ");
    // Quotes the three part words starting at first and joins them. It reads texts, so the fixed
    // texts must already be filled. For English, partWords(88) gives "Y" or "Mon" or "D".
    auto partWords = [&](int first) {
        return QLatin1Char('"') + texts[first] + QLatin1Char('"') + joiner + QLatin1Char('"') +
               texts[first + 1] + QLatin1Char('"') + joiner + QLatin1Char('"') + texts[first + 2] +
               QLatin1Char('"');
    };
    // <YEAR> uses part words 88 to 90 and <HOUR> uses 91 to 93. Both are taken from the language
    // being built, not from the current language.
    arguments.replace(QStringLiteral("<YEAR>"), partWords(88));
    arguments.replace(QStringLiteral("<HOUR>"), partWords(91));

    // Spanish keeps the internal placeholders. English translates all of them. Catalan and
    // Portuguese translate only some, so Catalan hints keep forms such as <Exp. Arit.> and <Hora>.
    switch (language) {
    case 1:
        Replace(arguments, u"<Exp. Arit.>", u"<Arit. Exp.>");
        Replace(arguments, u"<Fecha>", u"<Date>");
        Replace(arguments, u"<Hora>", u"<Time>");
        // Hint 97 (CAMBIA.ESCALA) gets "<Max.>", while 132 (NUMERAR) gets "<Max>".
        Replace(arguments, u"<Máximo>", index == 97 ? u"<Max.>" : u"<Max>");
        Replace(arguments, u"<Condición>", u"<Condition>");
        Replace(arguments, u"<Var. Mult.>", u"<Mult. Var.>");
        Replace(arguments, u"<Núm.>", u"<Num.>");
        Replace(arguments, u"<Cad. Car.>", u"<Chr. str.>");
        Replace(arguments, u"<Intervalo>", u"<Interval>");
        break;
    case 2:
        Replace(arguments, u"<Fecha>", u"<Data>");
        // Only hint 97 translates <Máximo> in Catalan. Hint 132 keeps the Spanish placeholder.
        if (index == 97)
            Replace(arguments, u"<Máximo>", u"<Màxim>");
        Replace(arguments, u"<Condición>", u"<Condició>");
        Replace(arguments, u"<Intervalo>", u"<Interval>");
        break;
    case 3:
        // In Portuguese only hint 109 (DIAS) changes <Fecha>. Hints 96 and 126 keep "<Fecha>".
        if (index == 109)
            Replace(arguments, u"<Fecha>", u"<Data>");
        Replace(arguments, u"<Condición>", u"<Condição>");
        // Hint 159 gets the English-style placeholder in Portuguese. Every other Portuguese hint
        // keeps <Exp. Arit.>.
        if (index == 159)
            Replace(arguments, u"<Exp. Arit.>", u"<Arit. Exp.>");
        break;
    default: break;
    }

    // For English hint 136 (REDONDEA), the keyword is taken from RoundKeywordIndex instead of the
    // row's keyword. Every other case uses row.keyword.
    const QString keyword =
        language == 1 && index == 136 ? texts[RoundKeywordIndex] : texts[row.keyword];
    // The keyword and arguments are joined with no space. For example, English hint 94 becomes
    // "ABS(<Arit. Exp.>)".
    return keyword + arguments;
}

// Fills one language's table. The order is required: fixed texts and keywords go first because
// MakeHint reads the part words and keyword texts out of the same table. Slots that no table names
// keep their default value.
TLanguageTexts MakeTexts(int language)
{
    TLanguageTexts texts;
    for (const FixedText &row : kFixedTexts)
        texts[row.index] = Text(row.texts[language]);
    for (const KeywordRow &row : kKeywords)
        texts[row.index] = Text(row.texts[language]);
    for (int i = FirstHintIndex; i <= LastHintIndex; ++i)
        texts[i] = MakeHint(i, language, texts);
    return texts;
}

const TLanguageTexts &TextsOf(int language)
{
    // All four sets are built once, on the first call, as a function-local static. language must
    // be 0 to 3; nothing checks it.
    static const TLanguageTexts all[kLanguages] = {MakeTexts(0), MakeTexts(1), MakeTexts(2),
                                                   MakeTexts(3)};
    return all[language];
}

TLanguageTexts &CurrentTexts()
{
    // A writable copy that starts as Spanish. LoadLanguageTexts overwrites it in place, so
    // references returned earlier by LanguageTexts see the new language.
    static TLanguageTexts texts = TextsOf(0);
    return texts;
}

struct KeywordTables
{
    // Indexed by LetterSlot, 0 to 25. Each list holds only keywords whose text starts with that
    // letter.
    TKeywordList lists[2][26]; // [0] internal, [1] current language
    // Set by BuildKeywordTables and checked by KeywordList. Once set, the tables are not rebuilt
    // until BuildKeywordTables runs again, even if the language changes.
    bool built = false;
};

KeywordTables &Tables()
{
    static KeywordTables tables;
    return tables;
}

struct HintList
{
    // Kept sorted and without duplicates by BuildFunctionHints.
    QStringList hints;
    // Lets FunctionHints build the list on first use only.
    bool built = false;
};

HintList &Hints()
{
    static HintList list;
    return list;
}

// Index of a letter "A".."Z" in the tables, -1 for anything else.
int LetterSlot(QChar c)
{
    // Accepts only A to Z. Lowercase letters, digits and accented letters such as 'Ñ' give -1.
    // Every keyword text in kKeywords starts with one of A to Z, so each one gets a slot.
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? u - u'A' : -1;
}

// Sort key of a hint: letters compared without case or accents, as a reader expects.
QString HintSortKey(const QString &text)
{
    // Decomposition splits accented letters into a base letter plus combining marks, and the next
    // step drops those marks. For example, "AÑOS" becomes "ANOS" and sorts as if spelled that way.
    // The key is recomputed on every comparison.
    QString key = text.normalized(QString::NormalizationForm_D);
    key.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return vexaldrin::UpperAsciiLetters(key);
}

} // namespace

const TLanguageTexts &InternalTexts()
{
    // Always the Spanish set, whatever language is current. Internal-form lookups depend on this.
    return TextsOf(0);
}

const TLanguageTexts &LanguageTexts()
{
    return CurrentTexts();
}

int GetLanguageIndex(const QString &code)
{
    // Matching is exact and case-sensitive, so "EN" maps to 0. Any unknown or empty code,
    // including "es", gives Spanish.
    if (code == QLatin1String("en"))
        return 1;
    if (code == QLatin1String("ca"))
        return 2;
    if (code == QLatin1String("pt"))
        return 3;
    return 0;
}

void LoadLanguageTexts(const QString &code)
{
    // Only replaces the texts. Keyword tables and hints that were already built keep the old
    // language until they are rebuilt; InitLanguageTables does that.
    CurrentTexts() = TextsOf(GetLanguageIndex(code));
}

void AddKeyword(const QString &text, std::uint8_t token, bool current)
{
    // An empty text, or one whose first character is outside A to Z, is silently dropped.
    const int slot = text.isEmpty() ? -1 : LetterSlot(text.front());
    if (slot < 0)
        return;
    TKeywordList &list = Tables().lists[current ? 1 : 0][slot];
    // Texts and Tokens are appended together, so a position in one matches the same position in
    // the other.
    list.Texts.append(text);
    list.Tokens.push_back(token);
}

void BuildKeywordTables()
{
    KeywordTables &tables = Tables();
    // Both tables are emptied first. Without this, every rebuild would append a second copy of
    // each keyword.
    for (auto &table : tables.lists) {
        for (TKeywordList &list : table) {
            list.Texts.clear();
            list.Tokens.clear();
        }
    }
    tables.built = true;

    std::vector<const KeywordRow *> rows;
    for (const KeywordRow &row : kKeywords)
        rows.push_back(&row);
    // Sorting by order puts a longer keyword ahead of a shorter keyword it starts with, within
    // each letter list. Both tables use the same sorted sequence.
    std::sort(rows.begin(), rows.end(),
              [](const KeywordRow *a, const KeywordRow *b) { return a->order < b->order; });
    // The current-language table is filled from LanguageTexts and the internal table from the
    // Spanish set. In Spanish the two tables end up with the same contents.
    for (const KeywordRow *row : rows)
        AddKeyword(LanguageTexts()[row->index], row->token, true);
    for (const KeywordRow *row : rows)
        AddKeyword(InternalTexts()[row->index], row->token, false);
}

const TKeywordList &KeywordList(bool current, QChar letter)
{
    // Returned for any non-letter. Callers then get an empty list instead of an error.
    static const TKeywordList empty;
    const int slot = LetterSlot(letter);
    if (slot < 0)
        return empty;
    // Builds on first use with whatever language is loaded at that moment.
    if (!Tables().built)
        BuildKeywordTables();
    return Tables().lists[current ? 1 : 0][slot];
}

void BuildFunctionHints()
{
    QStringList hints;
    // Skips the indexes in kHintsLeftOut and takes the rest from the current language.
    for (int i = FirstHintIndex; i <= LastHintIndex; ++i) {
        if (std::find(std::begin(kHintsLeftOut), std::end(kHintsLeftOut), i) ==
            std::end(kHintsLeftOut))
            hints.append(LanguageTexts()[i]);
    }
    // The sort is stable, so hints with equal keys keep their index order. removeDuplicates then
    // keeps the first copy of each exact repeat.
    std::stable_sort(hints.begin(), hints.end(), [](const QString &a, const QString &b) {
        return HintSortKey(a) < HintSortKey(b);
    });
    hints.removeDuplicates();
    Hints().hints = hints;
    Hints().built = true;
}

const QStringList &FunctionHints()
{
    // The list is built only once. A later language change is picked up only when
    // BuildFunctionHints runs again.
    if (!Hints().built)
        BuildFunctionHints();
    return Hints().hints;
}

void InitLanguageTables()
{
    // Uses the code from GetLanguageCode and follows the same steps as the overload below.
    InitLanguageTables(GetLanguageCode());
}

void InitLanguageTables(const QString &code)
{
    // The texts must be loaded first, because both builds read LanguageTexts.
    LoadLanguageTexts(code);
    BuildFunctionHints();
    BuildKeywordTables();
}

QString SetLanguageTables(QString code)
{
    // Starts as "es" whatever was loaded before, so the first call returns "es". Unknown codes are
    // stored as given, even though they load Spanish.
    static QString current = QStringLiteral("es");
    InitLanguageTables(code);
    // Returns the previous code and keeps the new one.
    return std::exchange(current, std::move(code));
}

int FindKeywordIndex(const QString &text, bool current)
{
    // Chooses the current language or the internal form.
    const TLanguageTexts &texts = current ? LanguageTexts() : InternalTexts();
    // A linear scan with exact, case-sensitive comparison; the first matching index wins. Spanish
    // "Min" (92) does not match "MIN" (52).
    for (int i = FirstKeywordIndex; i <= LastPartWordIndex; ++i) {
        if (texts[i] == text)
            return i;
    }
    // 0 means no slot in the scanned range holds the text.
    return 0;
}

QString UpperCaseOutsideQuotes(const QString &text)
{
    QString result = text;
    bool quoted = false;
    // Each double quote flips the quoted state and is itself left unchanged. An unmatched quote
    // leaves everything after it as written.
    for (QChar &c : result) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            c = vexaldrin::UpperAsciiLetter(c);
    }
    return result;
}
