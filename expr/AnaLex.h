#pragma once

// TAnaLex ("analizador léxico", lexer) of the expression language, with its token numbers and the
// guard that switches its keyword table.

#include <QString>

#include <cstdint>

// Token numbers of the expression language. The compiler's grammar, its token sets and the
// code generator all speak in them; keyword tokens come from the keyword tables (Keywords.h).
inline constexpr std::uint8_t tkLBracket = 0;        // "["
inline constexpr std::uint8_t tkLParen = 1;          // "("
inline constexpr std::uint8_t tkAssign = 3;          // ":="
inline constexpr std::uint8_t tkRBracket = 6;        // "]"
inline constexpr std::uint8_t tkRParen = 7;          // ")"
inline constexpr std::uint8_t tkComma = 8;           // ","
inline constexpr std::uint8_t tkNotEqual = 10;       // "<>"
inline constexpr std::uint8_t tkSlash = 11;          // "/"
inline constexpr std::uint8_t tkColon = 14;          // ":" not followed by "="
inline constexpr std::uint8_t tkEnd = 15;            // end of the text, or the name "$"
inline constexpr std::uint8_t tkIdentifier = 22;     // token text holds it, upper-cased
inline constexpr std::uint8_t tkEqual = 24;          // "="
inline constexpr std::uint8_t tkPlus = 26;           // "+" as the addition operator
inline constexpr std::uint8_t tkGreater = 27;        // ">"
inline constexpr std::uint8_t tkGreaterEqual = 28;   // ">="
inline constexpr std::uint8_t tkLess = 29;           // "<"
inline constexpr std::uint8_t tkLessEqual = 30;      // "<="
inline constexpr std::uint8_t tkMinus = 31;          // "-" as the subtraction operator
inline constexpr std::uint8_t tkStar = 32;           // "*"
inline constexpr std::uint8_t tkNumber = 33;         // number, date or time
inline constexpr std::uint8_t tkNo = 35;             // keyword NO
inline constexpr std::uint8_t tkO = 36;              // keyword O
inline constexpr std::uint8_t tkY = 37;              // keyword Y
inline constexpr std::uint8_t tkDot = 40;            // "." not followed by "."
inline constexpr std::uint8_t tkSemicolon = 41;      // ";"
inline constexpr std::uint8_t tkDotDot = 42;         // ".."
inline constexpr std::uint8_t tkStrictEqual = 60;    // "=="
inline constexpr std::uint8_t tkStrictNotEqual = 61; // "!="
inline constexpr std::uint8_t tkRange = 62;          // numeric or date range
inline constexpr std::uint8_t tkTextRange = 63;      // two quoted texts joined by "_"
inline constexpr std::uint8_t tkText = 64;           // quoted text, case kept
inline constexpr std::uint8_t tkNoAnswer = 65;       // "&"
inline constexpr std::uint8_t tkEmpty = 66;          // "" or " "; also the start of a text
inline constexpr std::uint8_t tkFiltered = 67;       // "-" as the filtered value
inline constexpr std::uint8_t tkAt = 94;             // "@"
inline constexpr std::uint8_t tkDontKnow = 95;       // "+" as the don't-know value
inline constexpr std::uint8_t tkBar = 114;           // "|"

// Number kinds of a number token.
inline constexpr std::uint8_t nkInteger = 25; // a whole number within the 32-bit range
inline constexpr std::uint8_t nkReal = 44;    // any other number, and every date and time

// Keyword table selector values.
inline constexpr std::uint8_t KeywordTableInternal = 0;
inline constexpr std::uint8_t KeywordTableCurrent = 1;

// Open bounds of a range.
inline constexpr double OpenLowBound = -1e300;
inline constexpr double OpenHighBound = 1e300;

// The lexer of the expression language: turns the text of a condition or computed value into
// numbered tokens, one per NextToken. Keywords and names are matched on a copy of the text whose
// letters a-z are upper-cased; quoted texts come from the text as given, case kept.
class TAnaLex
{
public:
    TAnaLex() = default;
    virtual ~TAnaLex() = default;

    // Starts on a new text: position 1, no errors, empty log and token text, current token 66
    // (empty value). The keyword table selector and the log switch are kept.
    bool LoadText(const QString &text);
    // Reads the next token; the current token becomes the previous one. At the end of the text
    // the token is 15, and stays 15.
    void NextToken();
    // Counts an error; with the log switch on, also logs "=> position:message" and a CR.
    void AddError(int code);

    std::uint8_t Token() const { return m_token; }
    std::uint8_t PreviousToken() const { return m_previousToken; }
    // Identifier (upper-cased), keyword (as written in the table) or contents of a quoted text.
    const QString &TokenText() const { return m_tokenText; }
    // Second text of a text range.
    const QString &SecondText() const { return m_secondText; }
    // Value of a number, date or time; low bound of a range.
    double Number() const { return m_number; }
    double HighBound() const { return m_highBound; }
    // The range token is two quoted dates: its bounds are moments (vexaldrin::MomentOf orders
    // them), not plain numbers.
    bool IsRangeOfMoments() const { return m_rangeOfMoments; }
    std::uint8_t NumberKind() const { return m_numberKind; }

    int ErrorCount() const { return m_errorCount; }
    bool LogSwitch() const { return m_logSwitch; }
    void SetLogSwitch(bool on) { m_logSwitch = on; }
    const QString &ErrorLog() const { return m_errorLog; }

    // 1-based index of the next character to read, and the text's length.
    int Position() const { return m_position; }
    int Length() const { return m_length; }
    const QString &Text() const { return m_text; }
    const QString &UpperText() const { return m_upper; }

    int BaseOffset() const { return m_baseOffset; }
    void SetBaseOffset(int offset) { m_baseOffset = offset; }
    // 0-based offset of the current token's first character, and just past its last one.
    int TokenStart() const { return m_tokenStart; }
    int TokenEnd() const { return m_tokenEnd; }

    // KeywordTableInternal (0): the internal Spanish keywords; any other value: the keywords of
    // the interface language.
    std::uint8_t KeywordTable() const { return m_keywordTable; }
    void SetKeywordTable(std::uint8_t table) { m_keywordTable = table; }

    // On: a quoted text with no closing quote, or a comment "{" with no "}", is error 3 at its
    // opening mark (a text the user types would otherwise lose the rest of the line to it, ";"
    // included). Off (the default): it takes the rest of the text, as stored texts have always
    // been read. Kept by LoadText.
    void SetClosingMarksRequired(bool on) { m_closingMarksRequired = on; }

protected:
    QString m_upper;
    QString m_text;
    int m_position = 1;
    int m_length = 0;
    QString m_tokenText;
    QString m_secondText;
    double m_number = 0;
    double m_highBound = 0;
    std::uint8_t m_previousToken = tkEmpty;
    std::uint8_t m_token = tkEmpty;
    std::uint8_t m_numberKind = nkInteger;
    int m_errorCount = 0;
    bool m_logSwitch = false;
    QString m_errorLog;
    int m_baseOffset = 0;
    int m_tokenStart = 0;
    int m_tokenEnd = 0;
    std::uint8_t m_keywordTable = KeywordTableInternal;

private:
    char16_t At(int position) const;
    void SkipBlanksAndComments();
    // Scans one token at the position; false when the character starts no token (it is then
    // consumed and reported).
    bool ScanToken();
    void ReadIdentifier();
    bool MatchKeyword();
    void ReadNumberToken();
    void ReadQuoted();
    void ReadOpenLowRange();
    // A run of digits, "," and "." from start, converted with the locale's decimal separator;
    // error 2 and -1e300 when it is no number. The position ends past the run.
    double ReadNumberValue(int start);
    // A number with an optional leading "-" sign.
    double ReadBound();
    bool ReadDigits(int &position, double &value) const;
    bool ReadDate(int position, double &value, int &after) const;
    bool ReadTime(int position, double &value, int &after) const;
    void SkipSpaces(int &position) const;
    // The token that follows from the position, read without changing anything.
    std::uint8_t PeekToken(int position);
    void SetNumberKind(double value);

    bool m_peeking = false;
    bool m_rangeOfMoments = false;
    bool m_closingMarksRequired = false;
};

// Switches a lexer to a keyword table for a scope and restores the table it had on every way
// out, exceptions included.
class TKeywordTableGuard
{
public:
    TKeywordTableGuard(TAnaLex &lexer, std::uint8_t table)
        : m_lexer(lexer), m_saved(lexer.KeywordTable())
    {
        lexer.SetKeywordTable(table);
    }
    ~TKeywordTableGuard() { m_lexer.SetKeywordTable(m_saved); }
    TKeywordTableGuard(const TKeywordTableGuard &) = delete;
    TKeywordTableGuard &operator=(const TKeywordTableGuard &) = delete;

private:
    TAnaLex &m_lexer;
    std::uint8_t m_saved;
};
