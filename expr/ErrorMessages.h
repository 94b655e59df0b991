#pragma once

// TErrorMessages: the texts of the expression language's compile errors.

#include <QString>

// The expression language's message table: the text of each compile error code, 1 to 116. The
// lexer and the compiler log errors with these texts.
class TErrorMessages
{
public:
    static constexpr int Count = 116;

    // The text of a code; "" for a code outside 1..116 or one without a text.
    QString operator[](int code) const;
};

extern const TErrorMessages ErrorMessages;
