// TAnaLex, the lexer: reading names, numbers, ranges, quoted texts and operators into tokens, and
// logging lexical errors.

#include "expr/AnaLex.h"

#include "expr/ErrorMessages.h"
#include "expr/Keywords.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/RegionalSettings.h"

#include <cmath>
#include <limits>

using vexaldrin::CurrentFormatSettings;

namespace {

// Texts longer than this are cut on loading, so that every position fits an int with room.
constexpr qsizetype kMaxTextLength = std::numeric_limits<int>::max() / 2;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsUpperLetter(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

// The accented capitals that may appear in names.
bool IsAccentedCapital(char16_t c)
{
    switch (c) {
    case u'\u00C0': // À
    case u'\u00C1': // Á
    case u'\u00C8': // È
    case u'\u00C9': // É
    case u'\u00CD': // Í
    case u'\u00D1': // Ñ
    case u'\u00D2': // Ò
    case u'\u00D3': // Ó
    case u'\u00DA': // Ú
        return true;
    default: return false;
    }
}

bool IsIdentifierChar(char16_t c)
{
    return c == u'#' || c == u'$' || c == u'%' || c == u'&' || IsDigit(c) || IsUpperLetter(c) ||
           c == u'_' || IsAccentedCapital(c) || c == u'\u00F1';
}

// A keyword followed by one of these is the beginning of a name instead.
bool ContinuesName(char16_t c)
{
    return IsDigit(c) || IsUpperLetter(c) || c == u'_' || IsAccentedCapital(c);
}

// Tokens that end an operand: a "-" after one of them subtracts.
bool EndsOperand(std::uint8_t token)
{
    switch (token) {
    case tkIdentifier:
    case tkNumber:
    case tkEmpty:
    case tkRParen:
    case tkRBracket:
    case tkText:
    case tkRange:
    case tkTextRange:
    case tkNoAnswer:
    case tkFiltered:
    case tkDontKnow: return true;
    default: return false;
    }
}

} // namespace

// Keeps two copies of the text. m_text keeps the original case, and quoted texts are cut from it.
// m_upper is the upper-cased copy that every scan reads through At. Positions are 1-based from
// here on, and the token offsets are 0-based. m_logSwitch, m_closingMarksRequired and
// m_keywordTable are not reset, so they carry over from one load to the next. The method always
// returns true.
bool TAnaLex::LoadText(const QString &text)
{
    m_text = text.size() > kMaxTextLength ? text.left(kMaxTextLength) : text;
    m_upper = vexaldrin::UpperAsciiLetters(m_text);
    m_position = 1;
    m_length = static_cast<int>(m_text.size());
    m_baseOffset = 0;
    m_tokenStart = 0;
    m_tokenEnd = 0;
    m_errorCount = 0;
    m_errorLog.clear();
    m_tokenText.clear();
    m_secondText.clear();
    m_token = tkEmpty;
    m_previousToken = tkEmpty;
    return true;
}

void TAnaLex::AddError(int code)
{
    // Errors are counted even when logging is off. A log entry names the current m_position, so
    // callers move m_position to the place they want reported before calling.
    ++m_errorCount;
    if (m_logSwitch) {
        m_errorLog += QStringLiteral("=> ") + QString::number(m_position) + QLatin1Char(':') +
                     ErrorMessages[code] + QLatin1Char('\r');
    }
}

char16_t TAnaLex::At(int position) const
{
    // A position outside 1..m_length reads as '\0', which matches no case in the scanners. This
    // lets them look one or two characters past the end without checking first.
    return position >= 1 && position <= m_length ? m_upper.at(position - 1).unicode() : u'\0';
}

void TAnaLex::SkipBlanksAndComments()
{
    // Blanks and comments may follow each other in any order.
    for (;;) {
        // Every character with a code of 32 or less counts as a blank, control characters
        // included.
        while (m_position <= m_length && At(m_position) <= 32)
            ++m_position;
        if (m_position > m_length || At(m_position) != u'{')
            return;
        // m_position, used as a 0-based index, is the character just after the '{'. Adding 2 to
        // the 0-based index of '}' gives the 1-based position after it. For example, in "{a}x"
        // close is 2 and m_position becomes 4, the 'x'.
        const qsizetype close = m_upper.indexOf(QLatin1Char('}'), m_position);
        // An unclosed comment always swallows the rest of the text. It is reported only when
        // closing marks are required, and the error points at the '{'.
        if (close < 0 && m_closingMarksRequired)
            AddError(3);
        m_position = close < 0 ? m_length + 1 : static_cast<int>(close) + 2;
    }
}

void TAnaLex::NextToken()
{
    // The previous token decides later whether '+' and '-' are operators, signs or special values.
    m_previousToken = m_token;
    m_rangeOfMoments = false;
    for (;;) {
        SkipBlanksAndComments();
        if (m_position > m_length) {
            m_token = tkEnd;
            // At the end, start and end are the same offset, just past the last character.
            m_tokenStart = m_tokenEnd = m_baseOffset + m_length;
            return;
        }
        // m_tokenStart is the 0-based offset of the token's first character. m_tokenEnd, set
        // below, is the offset just past its last character, both shifted by m_baseOffset.
        m_tokenStart = m_baseOffset + m_position - 1;
        if (ScanToken()) {
            m_tokenEnd = m_baseOffset + m_position - 1;
            return;
        }
        // A stray character is reported and skipped; the scan goes on to the next token.
    }
}

bool TAnaLex::ScanToken()
{
    // Dispatch is on the upper-cased character, so lower-case letters reach the letter branches
    // too.
    const char16_t c = At(m_position);
    const char16_t next = At(m_position + 1);
    const bool hasNext = m_position < m_length;

    auto single = [this](std::uint8_t token) {
        m_token = token;
        ++m_position;
        return true;
    };
    auto twoOrOne = [this, hasNext, next](char16_t second, std::uint8_t two, std::uint8_t one) {
        if (hasNext && next == second) {
            m_token = two;
            m_position += 2;
        } else {
            m_token = one;
            ++m_position;
        }
        return true;
    };

    switch (c) {
    // A '!' that is not followed by '=' falls through to the stray-character error.
    case u'!':
        if (hasNext && next == u'=') {
            m_token = tkStrictNotEqual;
            m_position += 2;
            return true;
        }
        break;
    case u'"': ReadQuoted(); return true;
    case u'#':
    case u'$':
    case u'%':
    case u'&':
        // ReadIdentifier takes the mark together with any identifier characters that follow it.
        // Only a lone "$" or a lone "&" is turned into a special token, so "$A" stays a name.
        ReadIdentifier();
        if (m_tokenText == QLatin1String("$"))
            m_token = tkEnd;
        else if (m_tokenText == QLatin1String("&"))
            m_token = tkNoAnswer;
        return true;
    case u'(': return single(tkLParen);
    case u')': return single(tkRParen);
    case u'*': return single(tkStar);
    case u',': return single(tkComma);
    case u'/': return single(tkSlash);
    case u';': return single(tkSemicolon);
    case u'@': return single(tkAt);
    case u'[': return single(tkLBracket);
    case u']': return single(tkRBracket);
    case u'|': return single(tkBar);
    case u'+':
        // A '+' right after '(', "<>" or '=' is the don't-know value and not an addition.
        return single(m_previousToken == tkLParen || m_previousToken == tkNotEqual ||
                              m_previousToken == tkEqual
                          ? tkDontKnow
                          : tkPlus);
    case u'.': return twoOrOne(u'.', tkDotDot, tkDot);
    case u':': return twoOrOne(u'=', tkAssign, tkColon);
    case u'=': return twoOrOne(u'=', tkStrictEqual, tkEqual);
    case u'>': return twoOrOne(u'=', tkGreaterEqual, tkGreater);
    // "<>" is tested before twoOrOne, which only knows "<=" and "<".
    case u'<':
        if (hasNext && next == u'>') {
            m_token = tkNotEqual;
            m_position += 2;
            return true;
        }
        return twoOrOne(u'=', tkLessEqual, tkLess);
    case u'_': ReadOpenLowRange(); return true;
    // ReadNumberToken decides whether '-' is subtraction, the filtered value or the sign of a
    // number.
    case u'-': ReadNumberToken(); return true;
    case u'\u00F1': ReadIdentifier(); return true; // ñ, which upper-casing leaves alone
    default:
        if (IsDigit(c)) {
            ReadNumberToken();
            return true;
        }
        if (IsUpperLetter(c)) {
            // MatchKeyword moves m_position only when it succeeds, so ReadIdentifier starts again
            // from the same letter.
            if (!MatchKeyword())
                ReadIdentifier();
            return true;
        }
        if (IsAccentedCapital(c)) {
            ReadIdentifier();
            return true;
        }
        break;
    }
    // The error is reported at the stray character, which is then skipped. Returning false makes
    // NextToken scan again.
    AddError(3);
    ++m_position;
    return false;
}

void TAnaLex::ReadIdentifier()
{
    // The first character was already accepted by the caller's dispatch, so it is taken without
    // testing.
    const int start = m_position;
    ++m_position;
    while (m_position <= m_length && IsIdentifierChar(At(m_position)))
        ++m_position;
    // The name is cut from the upper-cased copy, so names are always upper case.
    m_tokenText = m_upper.mid(start - 1, m_position - start);
    m_token = tkIdentifier;
}

bool TAnaLex::MatchKeyword()
{
    // The list is chosen by the keyword table in use and by the current first letter. Its order
    // matters, because the first keyword whose text starts here decides the result.
    const TKeywordList &list =
        KeywordList(m_keywordTable != KeywordTableInternal, QChar(At(m_position)));
    const QStringView rest = QStringView(m_upper).mid(m_position - 1);
    for (qsizetype i = 0; i < list.Texts.size(); ++i) {
        const QString &keyword = list.Texts.at(i);
        if (!rest.startsWith(keyword))
            continue;
        const int after = m_position + static_cast<int>(keyword.size());
        // Only the first keyword that fits is tried: MAXIMO is a name, not MAX and IMO.
        if (after <= m_length && ContinuesName(At(after)))
            return false;
        // Tokens runs parallel to Texts, so the same index gives the keyword's token.
        m_token = list.Tokens.at(static_cast<std::size_t>(i));
        m_tokenText = keyword;
        m_position = after;
        return true;
    }
    return false;
}

void TAnaLex::SetNumberKind(double value)
{
    // Whole numbers outside the 32-bit range are kept as reals rather than wrapped.
    const bool integral = std::isfinite(value) && std::floor(value) == value &&
                          value >= std::numeric_limits<std::int32_t>::min() &&
                          value <= std::numeric_limits<std::int32_t>::max();
    // For example, 3.0 is an integer, 3.5 is real, and 3000000000 is real because it is outside
    // the 32-bit range.
    m_numberKind = integral ? nkInteger : nkReal;
}

// start is the 1-based position of the first digit, just past any sign. Digits, commas and dots
// are taken as one run.
double TAnaLex::ReadNumberValue(int start)
{
    int end = start;
    while (end <= m_length) {
        const char16_t c = At(end);
        if (!IsDigit(c) && c != u',' && c != u'.')
            break;
        ++end;
    }
    // Both "," and "." stand for the decimal separator, whatever the locale uses.
    QString digits = m_upper.mid(start - 1, end - start);
    // For example, "1,5" becomes "1.5" when the locale's separator is '.', and reads as 1.5.
    const QChar decimal = CurrentFormatSettings().decimalSeparator;
    for (QChar &c : digits) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            c = decimal;
    }
    double value = 0;
    const bool ok =
        !digits.isEmpty() && vexaldrin::TryStrToFloat(digits, value) && std::isfinite(value);
    if (!ok) {
        // Reported on the number's last character (the sign's, when no digit follows it).
        m_position = end - 1;
        AddError(2);
        // OpenLowBound marks a failed read. Callers compare against it, so they do not negate it.
        value = OpenLowBound;
    }
    m_position = end;
    SetNumberKind(value);
    return value;
}

// Reads the bound at m_position, which may carry a leading '-'. The failure sentinel comes back
// unchanged.
double TAnaLex::ReadBound()
{
    if (At(m_position) == u'-') {
        const double value = ReadNumberValue(m_position + 1);
        if (value == OpenLowBound)
            return value;
        const double negated = -value;
        // The kind is worked out again after negating. 2147483648 is real, but -2147483648 fits
        // the 32-bit range and is an integer.
        SetNumberKind(negated);
        return negated;
    }
    return ReadNumberValue(m_position);
}

// Scans a single token from the given position, returns its kind and leaves the lexer as it was.
std::uint8_t TAnaLex::PeekToken(int position)
{
    // Everything the scan changes is put back, errors found on the way included.
    const QString tokenText = m_tokenText;
    const QString secondText = m_secondText;
    const QString errorLog = m_errorLog;
    const int savedPosition = m_position;
    const double number = m_number;
    const double high = m_highBound;
    const std::uint8_t previous = m_previousToken;
    const std::uint8_t token = m_token;
    const std::uint8_t kind = m_numberKind;
    const int errors = m_errorCount;
    const int start = m_tokenStart;
    const int end = m_tokenEnd;
    const bool peeking = m_peeking;
    const bool rangeOfMoments = m_rangeOfMoments;

    m_position = position;
    // m_peeking tells ReadNumberToken not to start a look-ahead of its own.
    m_peeking = true;
    NextToken();
    const std::uint8_t seen = m_token;

    m_tokenText = tokenText;
    m_secondText = secondText;
    m_errorLog = errorLog;
    m_position = savedPosition;
    m_number = number;
    m_highBound = high;
    m_previousToken = previous;
    m_token = token;
    m_numberKind = kind;
    m_errorCount = errors;
    m_tokenStart = start;
    m_tokenEnd = end;
    m_peeking = peeking;
    m_rangeOfMoments = rangeOfMoments;
    return seen;
}

void TAnaLex::ReadNumberToken()
{
    int start = m_position;
    bool negative = false;
    if (At(m_position) == u'-') {
        // For example, in "A-1" the '-' follows a name and is subtraction.
        if (EndsOperand(m_previousToken)) {
            m_token = tkMinus;
            ++m_position;
            return;
        }
        if (m_previousToken == tkNotEqual || m_previousToken == tkEqual ||
            m_previousToken == tkStrictEqual || m_previousToken == tkStrictNotEqual) {
            // After a comparison, "-" is a negative number only when a number, a name or a
            // parenthesis follows; otherwise it is the filtered value. A look-ahead inside a
            // look-ahead does not look further, so a run of signs costs no deep recursion.
            const std::uint8_t ahead = m_peeking
                                           ? (IsDigit(At(m_position + 1)) ? tkNumber : tkFiltered)
                                           : PeekToken(m_position + 1);
            // For example, "=-5" gives the number -5, while "=-;" gives the filtered value
            // followed by ';'.
            if (ahead != tkLParen && ahead != tkIdentifier && ahead != tkNumber) {
                m_token = tkFiltered;
                ++m_position;
                return;
            }
        }
        // The sign is read here, and the digits are read from the next position.
        negative = true;
        start = m_position + 1;
    }
    double value = ReadNumberValue(start);
    if (negative && value != OpenLowBound) {
        value = -value;
        SetNumberKind(value);
    }
    m_number = value;
    m_token = tkNumber;

    // A '_' right after a number makes a range with the number as its low bound. For example,
    // "3_7" gives 3 to 7, "3_-2" gives 3 to -2, and "3_" gives 3 with an open high bound.
    if (m_position <= m_length && At(m_position) == u'_') {
        const double low = m_number;
        ++m_position;
        if (m_position <= m_length && (At(m_position) == u'-' || IsDigit(At(m_position))))
            m_highBound = ReadBound();
        else
            m_highBound = OpenHighBound;
        m_number = low;
        // When a high bound was read, m_numberKind now describes the high bound, the last number
        // read.
        m_token = tkRange;
    }
}

// Reads "_7" as a range from OpenLowBound to 7, or "_" followed by a quoted date as a range up to
// that date.
void TAnaLex::ReadOpenLowRange()
{
    ++m_position; // the "_"
    if (m_position <= m_length && At(m_position) == u'"') {
        double date = 0;
        int after = 0;
        // ReadDate starts after the opening quote. `after` must land on the closing quote.
        if (ReadDate(m_position + 1, date, after) && At(after) == u'"') {
            m_highBound = date;
            m_numberKind = nkReal;
            m_position = after + 1;
        } else {
            // Not a date: reported, and the quoted text is read on its own next.
            AddError(2);
            // m_position is left on the quote, so the next token reads it as a quoted text.
            m_highBound = OpenLowBound;
        }
    } else {
        m_highBound = ReadBound();
    }
    m_number = OpenLowBound;
    m_token = tkRange;
}

void TAnaLex::ReadQuoted()
{
    const int quote = m_position;
    m_number = OpenLowBound;
    m_highBound = OpenHighBound;

    double date = 0;
    int after = 0;
    // A quoted date or time becomes a real number and not a text. For example, "10:30" is read as
    // a time of day.
    if (ReadDate(quote + 1, date, after) && At(after) == u'"') {
        m_number = date;
        m_numberKind = nkReal;
        m_token = tkNumber;
        m_position = after + 1;
        // A date range: "date"_"date", or "date"_ open to the right.
        if (m_length - after >= 2 && At(after + 1) == u'_') {
            const int underscore = after + 1;
            m_position = underscore + 1;
            m_highBound = OpenHighBound;
            // If no second date can be read, the high bound stays open and m_position stays after
            // the '_'. The quote is then read as the next token.
            if (At(underscore + 1) == u'"' && underscore + 1 < m_length) {
                double high = 0;
                int highAfter = 0;
                if (ReadDate(underscore + 2, high, highAfter) && At(highAfter) == u'"') {
                    m_highBound = high;
                    m_position = highAfter + 1;
                }
            }
            m_token = tkRange;
            m_rangeOfMoments = true;
        }
        return;
    }

    // A text: no escape exists for a quote inside it; an unterminated one runs to the end.
    const qsizetype close = m_text.indexOf(QLatin1Char('"'), quote);
    if (close < 0 && m_closingMarksRequired)
        AddError(3);
    // contentsEnd is the 1-based position of the closing quote. For "ab" in quotes at position 1,
    // close is 3, contentsEnd is 4, the text is "ab" and m_position becomes 5.
    const int contentsEnd = close < 0 ? m_length + 1 : static_cast<int>(close) + 1;
    m_tokenText = m_text.mid(quote, contentsEnd - quote - 1);
    // An empty text and a text of one space are both the empty value.
    m_token = m_tokenText.isEmpty() || m_tokenText == QLatin1String(" ") ? tkEmpty : tkText;
    m_position = contentsEnd + 1;
    // Tried only when the first text was closed. For example, with "a"_"bc" at position 1,
    // secondStart is 6 and secondClose is 7, so the second text is "bc" and m_position becomes 9.
    if (close >= 0 && At(contentsEnd + 1) == u'_' && At(contentsEnd + 2) == u'"') {
        const int secondStart = contentsEnd + 3;
        const qsizetype secondClose = m_text.indexOf(QLatin1Char('"'), secondStart - 1);
        if (secondClose < 0 && m_closingMarksRequired) {
            // The error is reported at the second opening quote.
            m_position = secondStart - 1;
            AddError(3);
        }
        const int secondEnd = secondClose < 0 ? m_length + 1 : static_cast<int>(secondClose) + 1;
        m_secondText = m_text.mid(secondStart - 1, secondEnd - secondStart);
        m_token = tkTextRange;
        m_position = secondEnd + 1;
    }
    // An unterminated text leaves m_position at m_length + 2, so it is pulled back to just past
    // the end.
    if (m_position > m_length + 1)
        m_position = m_length + 1;
}

bool TAnaLex::ReadDigits(int &position, double &value) const
{
    // When no digit is present, both value and position are left untouched.
    if (!IsDigit(At(position)))
        return false;
    value = 0;
    while (IsDigit(At(position))) {
        // The digits are summed as a double, so a long run of digits cannot overflow an int.
        value = value * 10 + (At(position) - u'0');
        ++position;
    }
    return true;
}

void TAnaLex::SkipSpaces(int &position) const
{
    // Only the space character is skipped here, not the other blanks.
    while (At(position) == u' ')
        ++position;
}

// Reads H:M or H:M:S. Spaces may come before each ':' and after each field, but not right after a
// ':'. On success, `after` is the position past any trailing spaces.
bool TAnaLex::ReadTime(int position, double &value, int &after) const
{
    int p = position;
    double hours = 0;
    double minutes = 0;
    double seconds = 0;
    if (!ReadDigits(p, hours) || hours > 24)
        return false;
    SkipSpaces(p);
    if (At(p) != u':')
        return false;
    ++p;
    if (!ReadDigits(p, minutes) || minutes > 60)
        return false;
    SkipSpaces(p);
    if (At(p) == u':') {
        ++p;
        if (!ReadDigits(p, seconds) || seconds > 60)
            return false;
        SkipSpaces(p);
    }
    // After both checks, hours must be 0 to 23 and minutes and seconds 0 to 59. For example,
    // "23:59:59" is read, but "24:00" is rejected.
    if (hours > 23 || minutes > 59 || seconds > 59)
        return false;
    vexaldrin::TDateTime time = 0;
    if (!vexaldrin::TryEncodeTime(static_cast<int>(hours), static_cast<int>(minutes),
                                  static_cast<int>(seconds), 0, time))
        return false;
    value = time;
    after = p;
    return true;
}

bool TAnaLex::ReadDate(int position, double &value, int &after) const
{
    const auto &settings = CurrentFormatSettings();
    // Without a date separator in the settings, '/' is used.
    const char16_t separator =
        settings.dateSeparator.isNull() ? u'/' : settings.dateSeparator.unicode();

    // A text that reads as a time of day is taken as a time alone, with no date.
    if (ReadTime(position, value, after))
        return true;

    int p = position;
    double groups[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    for (int g = 0; g < 3; ++g) {
        if (g > 0) {
            SkipSpaces(p);
            if (At(p) != separator)
                return false;
            ++p;
            SkipSpaces(p);
        }
        const int groupStart = p;
        if (!ReadDigits(p, groups[g]))
            return false;
        digits[g] = p - groupStart;
    }
    SkipSpaces(p);

    // The order of the groups comes from the short date format: the letter before each of its
    // two separators, and its last letter.
    const QString format = vexaldrin::UpperAsciiLetters(settings.shortDateFormat);
    const qsizetype first = format.indexOf(QChar(separator));
    const qsizetype second = first >= 0 ? format.indexOf(QChar(separator), first + 1) : -1;
    // For example, the format "dd/MM/yyyy" becomes "DD/MM/YYYY", which gives the letters D, M and
    // Y. "3/4/2021" then reads as day 3, month 4, year 2021.
    char16_t letters[3] = {0, 0, 0};
    if (first > 0)
        letters[0] = format.at(first - 1).unicode();
    if (second > 0)
        letters[1] = format.at(second - 1).unicode();
    if (!format.isEmpty())
        letters[2] = format.back().unicode();

    double day = 0;
    double month = 0;
    double year = 0;
    int yearDigits = 0;
    bool hasDay = false;
    bool hasMonth = false;
    bool hasYear = false;
    for (int g = 0; g < 3; ++g) {
        switch (letters[g]) {
        case 0: break;
        case u'M':
            month = groups[g];
            hasMonth = true;
            break;
        case u'D':
            day = groups[g];
            hasDay = true;
            break;
        // Any letter other than M or D is taken as the year.
        default:
            year = groups[g];
            yearDigits = digits[g];
            hasYear = true;
            break;
        }
    }
    // A group with no letter, or a format that names the same part twice, leaves a part missing,
    // and the text is not a date.
    if (!hasDay || !hasMonth || !hasYear)
        return false;
    // The count of digits written is passed along with a year under 100.
    if (year < 100)
        year = vexaldrin::FullYear(static_cast<int>(year), yearDigits);
    if (day > 31 || month > 12 || year > 9999)
        return false;

    // Ranges have already been checked here, but TryEncodeDate decides whether the day exists in
    // that month.
    vexaldrin::TDateTime date = 0;
    if (!vexaldrin::TryEncodeDate(static_cast<int>(year), static_cast<int>(month),
                                  static_cast<int>(day), date))
        return false;

    double time = 0;
    int timeAfter = 0;
    // A time of day may follow the date. p is already past the spaces after the year.
    if (ReadTime(p, time, timeAfter)) {
        // Before the day count's origin the time of day is counted away from zero.
        value = date < 0 ? date - time : date + time;
        after = timeAfter;
    } else {
        value = date;
        after = p;
    }
    return true;
}
