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

bool TAnaLex::LoadText(const QString &text)
{
    FText = text.size() > kMaxTextLength ? text.left(kMaxTextLength) : text;
    FUpper = vexaldrin::UpperAsciiLetters(FText);
    FPosition = 1;
    FLength = static_cast<int>(FText.size());
    FBaseOffset = 0;
    FTokenStart = 0;
    FTokenEnd = 0;
    FErrorCount = 0;
    FErrorLog.clear();
    FTokenText.clear();
    FSecondText.clear();
    FToken = tkEmpty;
    FPreviousToken = tkEmpty;
    return true;
}

void TAnaLex::AddError(int code)
{
    ++FErrorCount;
    if (FLogSwitch) {
        FErrorLog += QStringLiteral("=> ") + QString::number(FPosition) + QLatin1Char(':') +
                     ErrorMessages[code] + QLatin1Char('\r');
    }
}

char16_t TAnaLex::At(int position) const
{
    return position >= 1 && position <= FLength ? FUpper.at(position - 1).unicode() : u'\0';
}

void TAnaLex::SkipBlanksAndComments()
{
    // Blanks and comments may follow each other in any order.
    for (;;) {
        while (FPosition <= FLength && At(FPosition) <= 32)
            ++FPosition;
        if (FPosition > FLength || At(FPosition) != u'{')
            return;
        const qsizetype close = FUpper.indexOf(QLatin1Char('}'), FPosition);
        FPosition = close < 0 ? FLength + 1 : static_cast<int>(close) + 2;
    }
}

void TAnaLex::NextToken()
{
    FPreviousToken = FToken;
    for (;;) {
        SkipBlanksAndComments();
        if (FPosition > FLength) {
            FToken = tkEnd;
            FTokenStart = FTokenEnd = FBaseOffset + FLength;
            return;
        }
        FTokenStart = FBaseOffset + FPosition - 1;
        if (ScanToken()) {
            FTokenEnd = FBaseOffset + FPosition - 1;
            return;
        }
        // A stray character is reported and skipped; the scan goes on to the next token.
    }
}

bool TAnaLex::ScanToken()
{
    const char16_t c = At(FPosition);
    const char16_t next = At(FPosition + 1);
    const bool hasNext = FPosition < FLength;

    auto single = [this](std::uint8_t token) {
        FToken = token;
        ++FPosition;
        return true;
    };
    auto twoOrOne = [this, hasNext, next](char16_t second, std::uint8_t two, std::uint8_t one) {
        if (hasNext && next == second) {
            FToken = two;
            FPosition += 2;
        } else {
            FToken = one;
            ++FPosition;
        }
        return true;
    };

    switch (c) {
    case u'!':
        if (hasNext && next == u'=') {
            FToken = tkStrictNotEqual;
            FPosition += 2;
            return true;
        }
        break;
    case u'"': ReadQuoted(); return true;
    case u'#':
    case u'$':
    case u'%':
    case u'&':
        ReadIdentifier();
        if (FTokenText == QLatin1String("$"))
            FToken = tkEnd;
        else if (FTokenText == QLatin1String("&"))
            FToken = tkNoAnswer;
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
        return single(FPreviousToken == tkLParen || FPreviousToken == tkNotEqual ||
                              FPreviousToken == tkEqual
                          ? tkDontKnow
                          : tkPlus);
    case u'.': return twoOrOne(u'.', tkDotDot, tkDot);
    case u':': return twoOrOne(u'=', tkAssign, tkColon);
    case u'=': return twoOrOne(u'=', tkStrictEqual, tkEqual);
    case u'>': return twoOrOne(u'=', tkGreaterEqual, tkGreater);
    case u'<':
        if (hasNext && next == u'>') {
            FToken = tkNotEqual;
            FPosition += 2;
            return true;
        }
        return twoOrOne(u'=', tkLessEqual, tkLess);
    case u'_': ReadOpenLowRange(); return true;
    case u'-': ReadNumberToken(); return true;
    case u'\u00F1': ReadIdentifier(); return true; // ñ, which upper-casing leaves alone
    default:
        if (IsDigit(c)) {
            ReadNumberToken();
            return true;
        }
        if (IsUpperLetter(c)) {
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
    AddError(3);
    ++FPosition;
    return false;
}

void TAnaLex::ReadIdentifier()
{
    const int start = FPosition;
    ++FPosition;
    while (FPosition <= FLength && IsIdentifierChar(At(FPosition)))
        ++FPosition;
    FTokenText = FUpper.mid(start - 1, FPosition - start);
    FToken = tkIdentifier;
}

bool TAnaLex::MatchKeyword()
{
    const TKeywordList &list =
        KeywordList(FKeywordTable != KeywordTableInternal, QChar(At(FPosition)));
    const QStringView rest = QStringView(FUpper).mid(FPosition - 1);
    for (qsizetype i = 0; i < list.Texts.size(); ++i) {
        const QString &keyword = list.Texts.at(i);
        if (!rest.startsWith(keyword))
            continue;
        const int after = FPosition + static_cast<int>(keyword.size());
        // Only the first keyword that fits is tried: MAXIMO is a name, not MAX and IMO.
        if (after <= FLength && ContinuesName(At(after)))
            return false;
        FToken = list.Tokens.at(static_cast<std::size_t>(i));
        FTokenText = keyword;
        FPosition = after;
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
    FNumberKind = integral ? nkInteger : nkReal;
}

double TAnaLex::ReadNumberValue(int start)
{
    int end = start;
    while (end <= FLength) {
        const char16_t c = At(end);
        if (!IsDigit(c) && c != u',' && c != u'.')
            break;
        ++end;
    }
    // Both "," and "." stand for the decimal separator, whatever the locale uses.
    QString digits = FUpper.mid(start - 1, end - start);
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
        FPosition = end - 1;
        AddError(2);
        value = OpenLowBound;
    }
    FPosition = end;
    SetNumberKind(value);
    return value;
}

double TAnaLex::ReadBound()
{
    if (At(FPosition) == u'-') {
        const double value = ReadNumberValue(FPosition + 1);
        if (value == OpenLowBound)
            return value;
        const double negated = -value;
        SetNumberKind(negated);
        return negated;
    }
    return ReadNumberValue(FPosition);
}

std::uint8_t TAnaLex::PeekToken(int position)
{
    // Everything the scan changes is put back, errors found on the way included.
    const QString tokenText = FTokenText;
    const QString secondText = FSecondText;
    const QString errorLog = FErrorLog;
    const int savedPosition = FPosition;
    const double number = FNumber;
    const double high = FHighBound;
    const std::uint8_t previous = FPreviousToken;
    const std::uint8_t token = FToken;
    const std::uint8_t kind = FNumberKind;
    const int errors = FErrorCount;
    const int start = FTokenStart;
    const int end = FTokenEnd;
    const bool peeking = FPeeking;

    FPosition = position;
    FPeeking = true;
    NextToken();
    const std::uint8_t seen = FToken;

    FTokenText = tokenText;
    FSecondText = secondText;
    FErrorLog = errorLog;
    FPosition = savedPosition;
    FNumber = number;
    FHighBound = high;
    FPreviousToken = previous;
    FToken = token;
    FNumberKind = kind;
    FErrorCount = errors;
    FTokenStart = start;
    FTokenEnd = end;
    FPeeking = peeking;
    return seen;
}

void TAnaLex::ReadNumberToken()
{
    int start = FPosition;
    bool negative = false;
    if (At(FPosition) == u'-') {
        if (EndsOperand(FPreviousToken)) {
            FToken = tkMinus;
            ++FPosition;
            return;
        }
        if (FPreviousToken == tkNotEqual || FPreviousToken == tkEqual ||
            FPreviousToken == tkStrictEqual || FPreviousToken == tkStrictNotEqual) {
            // After a comparison, "-" is a negative number only when a number, a name or a
            // parenthesis follows; otherwise it is the filtered value. A look-ahead inside a
            // look-ahead does not look further, so a run of signs costs no deep recursion.
            const std::uint8_t ahead = FPeeking
                                           ? (IsDigit(At(FPosition + 1)) ? tkNumber : tkFiltered)
                                           : PeekToken(FPosition + 1);
            if (ahead != tkLParen && ahead != tkIdentifier && ahead != tkNumber) {
                FToken = tkFiltered;
                ++FPosition;
                return;
            }
        }
        negative = true;
        start = FPosition + 1;
    }
    double value = ReadNumberValue(start);
    if (negative && value != OpenLowBound) {
        value = -value;
        SetNumberKind(value);
    }
    FNumber = value;
    FToken = tkNumber;

    if (FPosition <= FLength && At(FPosition) == u'_') {
        const double low = FNumber;
        ++FPosition;
        if (FPosition <= FLength && (At(FPosition) == u'-' || IsDigit(At(FPosition))))
            FHighBound = ReadBound();
        else
            FHighBound = OpenHighBound;
        FNumber = low;
        FToken = tkRange;
    }
}

void TAnaLex::ReadOpenLowRange()
{
    ++FPosition; // the "_"
    if (FPosition <= FLength && At(FPosition) == u'"') {
        double date = 0;
        int after = 0;
        if (ReadDate(FPosition + 1, date, after) && At(after) == u'"') {
            FHighBound = date;
            FNumberKind = nkReal;
            FPosition = after + 1;
        } else {
            // Not a date: reported, and the quoted text is read on its own next.
            AddError(2);
            FHighBound = OpenLowBound;
        }
    } else {
        FHighBound = ReadBound();
    }
    FNumber = OpenLowBound;
    FToken = tkRange;
}

void TAnaLex::ReadQuoted()
{
    const int quote = FPosition;
    FNumber = OpenLowBound;
    FHighBound = OpenHighBound;

    double date = 0;
    int after = 0;
    if (ReadDate(quote + 1, date, after) && At(after) == u'"') {
        FNumber = date;
        FNumberKind = nkReal;
        FToken = tkNumber;
        FPosition = after + 1;
        // A date range: "date"_"date", or "date"_ open to the right.
        if (FLength - after >= 2 && At(after + 1) == u'_') {
            const int underscore = after + 1;
            FPosition = underscore + 1;
            FHighBound = OpenHighBound;
            if (At(underscore + 1) == u'"' && underscore + 1 < FLength) {
                double high = 0;
                int highAfter = 0;
                if (ReadDate(underscore + 2, high, highAfter) && At(highAfter) == u'"') {
                    FHighBound = high;
                    FPosition = highAfter + 1;
                }
            }
            FToken = tkRange;
        }
        return;
    }

    // A text: no escape exists for a quote inside it; an unterminated one runs to the end.
    const qsizetype close = FText.indexOf(QLatin1Char('"'), quote);
    const int contentsEnd = close < 0 ? FLength + 1 : static_cast<int>(close) + 1;
    FTokenText = FText.mid(quote, contentsEnd - quote - 1);
    FToken = FTokenText.isEmpty() || FTokenText == QLatin1String(" ") ? tkEmpty : tkText;
    FPosition = contentsEnd + 1;
    if (close >= 0 && At(contentsEnd + 1) == u'_' && At(contentsEnd + 2) == u'"') {
        const int secondStart = contentsEnd + 3;
        const qsizetype secondClose = FText.indexOf(QLatin1Char('"'), secondStart - 1);
        const int secondEnd = secondClose < 0 ? FLength + 1 : static_cast<int>(secondClose) + 1;
        FSecondText = FText.mid(secondStart - 1, secondEnd - secondStart);
        FToken = tkTextRange;
        FPosition = secondEnd + 1;
    }
    if (FPosition > FLength + 1)
        FPosition = FLength + 1;
}

bool TAnaLex::ReadDigits(int &position, double &value) const
{
    if (!IsDigit(At(position)))
        return false;
    value = 0;
    while (IsDigit(At(position))) {
        value = value * 10 + (At(position) - u'0');
        ++position;
    }
    return true;
}

void TAnaLex::SkipSpaces(int &position) const
{
    while (At(position) == u' ')
        ++position;
}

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
    const char16_t separator =
        settings.dateSeparator.isNull() ? u'/' : settings.dateSeparator.unicode();

    if (ReadTime(position, value, after))
        return true;

    int p = position;
    double groups[3] = {0, 0, 0};
    for (int g = 0; g < 3; ++g) {
        if (g > 0) {
            SkipSpaces(p);
            if (At(p) != separator)
                return false;
            ++p;
            SkipSpaces(p);
        }
        if (!ReadDigits(p, groups[g]))
            return false;
    }
    SkipSpaces(p);

    // The order of the groups comes from the short date format: the letter before each of its
    // two separators, and its last letter.
    const QString format = vexaldrin::UpperAsciiLetters(settings.shortDateFormat);
    const qsizetype first = format.indexOf(QChar(separator));
    const qsizetype second = first >= 0 ? format.indexOf(QChar(separator), first + 1) : -1;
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
        default:
            year = groups[g];
            hasYear = true;
            break;
        }
    }
    if (!hasDay || !hasMonth || !hasYear)
        return false;
    if (year < 50)
        year += 2000;
    else if (year < 100)
        year += 1900;
    if (day > 31 || month > 12 || year > 9999)
        return false;

    vexaldrin::TDateTime date = 0;
    if (!vexaldrin::TryEncodeDate(static_cast<int>(year), static_cast<int>(month),
                                  static_cast<int>(day), date))
        return false;

    double time = 0;
    int timeAfter = 0;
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
