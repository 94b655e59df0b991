#pragma once

// The expression language's texts in every interface language, the keyword tables the lexer
// matches against, and the function usage hints.

#include "platform/ScopedService.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// Language constants of the expression language: the 175 texts of the internal (Spanish) form
// and of the interface language, the keyword tables the lexer matches against and the function
// usage hints. Translating whole expression texts, which runs the lexer, is in
// expr/ExpressionTranslation.h.

inline constexpr int LanguageTextCount = 175;

// Indexes into the 175-text arrays.
inline constexpr int FirstKeywordIndex = 19;
inline constexpr int LastKeywordIndex = 87;
inline constexpr int RoundKeywordIndex = 65; // "ROUND": in the texts, never registered
inline constexpr int FirstPartWordIndex = 88;
inline constexpr int LastPartWordIndex = 93;
inline constexpr int FirstHintIndex = 94;
inline constexpr int LastHintIndex = 159;

using TLanguageTexts = std::array<QString, LanguageTextCount>;

// Always the Spanish texts.
const TLanguageTexts &InternalTexts();
// The texts of the interface language (Spanish until LoadLanguageTexts chooses another).
const TLanguageTexts &LanguageTexts();

// "es" 0, "en" 1, "ca" 2, "pt" 3; any other code (exact, case-sensitive) 0.
int GetLanguageIndex(const QString &code);

// InternalTexts := Spanish; LanguageTexts := the texts of "ca", "en" or "pt", Spanish for any
// other code.
void LoadLanguageTexts(const QString &code);

// Keywords filed under one first letter, in registration order.
struct TKeywordList
{
    QStringList Texts;
    std::vector<std::uint8_t> Tokens;
};

// Appends a keyword to the list of its first letter ("A".."Z") in the current-language table
// (current true) or the internal table. A text that does not begin with a letter A-Z is not
// filed.
void AddKeyword(const QString &text, std::uint8_t token, bool current);

// Empties both tables, then registers every keyword in its registration order: first all into
// the current-language table (texts of LanguageTexts), then all into the internal table.
void BuildKeywordTables();

// The list of one first letter of one table; an empty list for a character outside "A".."Z".
// Tables not built yet are built on this first use, from the texts in force.
const TKeywordList &KeywordList(bool current, QChar letter);

// The usage hints of the interface language, sorted without regard to case (a few functions
// are left out of it).
void BuildFunctionHints();
const QStringList &FunctionHints();

// Start-up: the texts of the interface language (that of the settings when no code is given),
// the hints and both keyword tables.
void InitLanguageTables();
void InitLanguageTables(const QString &code);
// InitLanguageTables(code), giving back the code put before ("es" at start). Tests that speak
// another language hold a TScopedLanguageTables, which puts every table back however they change
// them meanwhile.
QString SetLanguageTables(QString code);
using TScopedLanguageTables = vexaldrin::ScopedService<&SetLanguageTables>;

// The first index from 19 to 93 whose text in LanguageTexts (current true) or InternalTexts is
// exactly the text; 0 when none.
int FindKeywordIndex(const QString &text, bool current);

// Upper-cases the letters a-z outside double-quoted literals; a quote with no partner leaves the
// rest as it is. Conditions are kept upper-cased around their literals, whose case is the user's.
QString UpperCaseOutsideQuotes(const QString &text);
