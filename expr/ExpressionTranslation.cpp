// Translating expression texts token by token between the interface language and the internal
// form, date and time part words included.

#include "expr/ExpressionTranslation.h"

#include "expr/AnaLex.h"
#include "expr/Keywords.h"

#include <algorithm>
#include <vector>

namespace {

bool IsPartWordFunction(std::uint8_t token)
{
    return token >= 123 && token <= 126; // SUMAFECHA, SUMAHORA, EXTRAEFECHA, EXTRAEHORA
}

bool IsConditionFunction(std::uint8_t token)
{
    return token >= 108 && token <= 113; // COND.MEDIA .. COND.VARI
}

// The part word index (88-93) whose text is exactly the text, 0 when none.
int FindPartWordIndex(const QString &text, const TLanguageTexts &texts)
{
    for (int i = FirstPartWordIndex; i <= LastPartWordIndex; ++i) {
        if (texts[i] == text)
            return i;
    }
    return 0;
}

// Rewrites the keywords of a text from one table to the other; the part words in the last
// argument of the date and time functions and the quoted conditions of the COND functions go
// along. Everything else is copied as it is.
QString Translate(const QString &text, bool fromCurrent)
{
    const TLanguageTexts &source = fromCurrent ? LanguageTexts() : InternalTexts();
    const TLanguageTexts &target = fromCurrent ? InternalTexts() : LanguageTexts();

    TAnaLex lexer;
    lexer.SetKeywordTable(fromCurrent ? KeywordTableCurrent : KeywordTableInternal);
    lexer.LoadText(text);

    QString output;
    int copied = 0;
    auto replace = [&](int start, int end, const QString &replacement) {
        output += QStringView(text).mid(copied, start - copied);
        output += replacement;
        copied = end;
    };

    // Open calls of the functions whose arguments hold translatable texts.
    struct Call
    {
        std::uint8_t function;
        int depth;
    };
    std::vector<Call> calls;
    int depth = 0;
    std::uint8_t awaitingParen = 0; // a function keyword just read
    std::uint8_t previous = tkEmpty;

    // A part word waits for the ")" that proves it is the call's last argument.
    bool hasPartWord = false;
    int partWordStart = 0;
    int partWordEnd = 0;
    QString partWord;

    lexer.NextToken();
    while (lexer.Token() != tkEnd) {
        const std::uint8_t token = lexer.Token();
        const int start = lexer.TokenStart();
        const int end = lexer.TokenEnd();

        if (hasPartWord && token == tkRParen && !calls.empty() && calls.back().depth == depth)
            replace(partWordStart, partWordEnd, partWord);
        hasPartWord = false;

        const std::uint8_t function = awaitingParen;
        awaitingParen = 0;
        if (token == tkLParen) {
            ++depth;
            if (function != 0)
                calls.push_back({function, depth});
        } else if (token == tkRParen) {
            if (!calls.empty() && calls.back().depth == depth)
                calls.pop_back();
            if (depth > 0)
                --depth;
        }

        const QString &tokenText = lexer.TokenText();
        bool isKeyword = false;
        if (!tokenText.isEmpty()) {
            const auto &tokens = KeywordList(fromCurrent, tokenText.front()).Tokens;
            isKeyword = std::find(tokens.begin(), tokens.end(), token) != tokens.end();
        }

        if (isKeyword) {
            const int index = FindKeywordIndex(tokenText, fromCurrent);
            if (index != 0)
                replace(start, end, target[index]);
            if (IsPartWordFunction(token) || IsConditionFunction(token))
                awaitingParen = token;
        } else if (token == tkText && end - start >= 2 && text.at(end - 1) == QLatin1Char('"') &&
                   !calls.empty() && calls.back().depth == depth) {
            const std::uint8_t call = calls.back().function;
            if (IsPartWordFunction(call)) {
                const int index = FindPartWordIndex(tokenText, source);
                if (index != 0) {
                    hasPartWord = true;
                    partWordStart = start;
                    partWordEnd = end;
                    partWord = QLatin1Char('"') + target[index] + QLatin1Char('"');
                }
            } else if (IsConditionFunction(call) && previous == tkSemicolon) {
                replace(start, end,
                        QLatin1Char('"') + Translate(tokenText, fromCurrent) + QLatin1Char('"'));
            }
        }
        previous = token;
        lexer.NextToken();
    }
    output += QStringView(text).mid(copied);
    return output;
}

} // namespace

QString CanonicalizeExpression(const QString &text)
{
    return Translate(text, true);
}

QString LocalizeExpression(const QString &text)
{
    return Translate(text, false);
}

bool StartsWithIdentifier(const QString &text)
{
    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTableInternal);
    lexer.LoadText(text);
    lexer.NextToken();
    return lexer.Token() == tkIdentifier;
}
