#pragma once

// Expression texts between the interface language and the internal form the study files keep.

#include <QString>

// Expression texts read with the lexer against the keyword tables: the translation between the
// interface language and the internal form in which study files keep them, and the test of a
// text's first token. Kept apart from the keyword tables, which the lexer itself reads.

// From the interface language to the internal form, and back. Keywords and the date and time
// part words are exchanged; everything else is copied as it is.
QString CanonicalizeExpression(const QString &text);
QString LocalizeExpression(const QString &text);

// True when the first token of the text, read with the internal keywords, is an identifier: the
// text begins with a name that is not a keyword, a number, a quote or a sign.
bool StartsWithIdentifier(const QString &text);
