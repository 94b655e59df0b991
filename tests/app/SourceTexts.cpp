/*
 * Finds interface texts in the program's sources by reading them as plain text, without compiling.
 * ScanSourceTexts collects the files of each folder in sorted relative-path order and passes each
 * one to ScanFile. ScanFile first blanks out comments, so calls inside comments are not counted.
 * It then records every literal given directly to Translate, and every lettered literal inside a
 * box call's arguments that is not wrapped in Translate. Blanking swaps comment characters for
 * spaces and keeps line breaks, so offsets and line numbers in "where" still match the file.
 */
#include "SourceTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace vexaldrin::test {

namespace {

// Scanned with their subfolders.
const QStringList kFolders = {QStringLiteral("app"), QStringLiteral("model"),
                              QStringLiteral("expr"), QStringLiteral("platform")};

// The routines that show a box, with the entry engine's own.
const QRegularExpression kBoxCall(QStringLiteral(
    "\\b(ShowInfoBox|ShowErrorBox|AskYesNo|AskYesNoDefaultNo|AskYesNoCancel|InfoBox|ErrorBox|"
    "AskNoFocused)\\("));
// The match ends just past the opening quote, so capturedEnd() - 1 is the quote's position.
const QRegularExpression kTranslated(
    QStringLiteral("\\bTranslate\\(\\s*(QStringLiteral|QString::fromUtf8|QLatin1String)\\(\\s*\""));
const QRegularExpression
    kLiteral(QStringLiteral("\\b(QStringLiteral|QString::fromUtf8|QLatin1String)\\(\\s*\""));

// The end of the string or character literal that starts at `pos`.
qsizetype LiteralEnd(const QString &code, qsizetype pos)
{
    // A backslash skips the next character, so \" does not end the literal. In the text "a\"b"
    // followed by x, starting at 0, it returns 6, just past the last quote. An unclosed literal
    // ends after its line break, or at the end of the text.
    const QChar quote = code[pos];
    for (qsizetype i = pos + 1; i < code.size(); ++i) {
        if (code[i] == QLatin1Char('\\'))
            ++i;
        else if (code[i] == quote || code[i] == QLatin1Char('\n'))
            return i + 1;
    }
    return code.size();
}

// The code with its comments blanked out, line breaks and literals kept.
QString WithoutComments(QString code)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A digit separator (1'000) is no literal.
            if (c == QLatin1Char('\'') && i > 0 && code[i - 1].isDigit())
                continue;
            // Minus one because the loop's ++i moves onto the character after the literal.
            i = LiteralEnd(code, i) - 1;
        } else if (code.mid(i, 2) == QLatin1String("//")) {
            while (i < code.size() && code[i] != QLatin1Char('\n'))
                code[i++] = QLatin1Char(' ');
        } else if (code.mid(i, 2) == QLatin1String("/*")) {
            // An unclosed block comment is blanked to the end of the text.
            while (i < code.size() && code.mid(i, 2) != QLatin1String("*/")) {
                if (code[i] != QLatin1Char('\n'))
                    code[i] = QLatin1Char(' ');
                ++i;
            }
            if (i < code.size())
                code[i] = code[i + 1] = QLatin1Char(' ');
            ++i;
        }
    }
    return code;
}

// The text of one literal's inside, its escapes read.
QString Unescaped(QStringView inside)
{
    QString text;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        // A backslash that is the last character is kept as it is.
        if (inside[i] != QLatin1Char('\\') || i + 1 == inside.size()) {
            text.append(inside[i]);
            continue;
        }
        const QChar next = inside[++i];
        switch (next.unicode()) {
        case 'n': text.append(QLatin1Char('\n')); break;
        case 'r': text.append(QLatin1Char('\r')); break;
        case 't': text.append(QLatin1Char('\t')); break;
        case '0': text.append(QChar(0)); break;
        case 'u':
            // Reads exactly four hex digits; digits that do not parse give character 0.
            text.append(QChar(inside.mid(i + 1, 4).toString().toUShort(nullptr, 16)));
            i += 4;
            break;
        case 'x': {
            // At most two hex digits are read, so "\x41z" gives the character 0x41 and then 'z'.
            qsizetype digits = 0;
            while (digits < 2 && i + 1 + digits < inside.size() &&
                   QStringLiteral("0123456789abcdefABCDEF").contains(inside[i + 1 + digits]))
                ++digits;
            text.append(QChar(inside.mid(i + 1, digits).toString().toUShort(nullptr, 16)));
            i += digits;
            break;
        }
        // Covers \" and \\, which give the quote and the backslash.
        default: text.append(next); break;
        }
    }
    return text;
}

// The adjacent string literals from `pos` (a '"'), joined; `pos` moves past the last one.
QString ReadLiterals(const QString &code, qsizetype &pos)
{
    QString text;
    while (pos < code.size() && code[pos] == QLatin1Char('"')) {
        const qsizetype end = LiteralEnd(code, pos);
        // The inside excludes both quotes: end points just past the closing one.
        text += Unescaped(QStringView(code).mid(pos + 1, end - pos - 2));
        pos = end;
        // Whitespace, line breaks included, is skipped, so "ab" "cd" join as "abcd". Anything
        // other than a quote ends the run.
        while (pos < code.size() && code[pos].isSpace())
            ++pos;
    }
    return text;
}

// The position just after the bracket that closes the one before `pos`.
qsizetype ClosingBracket(const QString &code, qsizetype pos)
{
    // Depth starts at 1 because pos is already past the opening '('. Brackets inside literals are
    // not counted, and an unbalanced call runs to the end of the text.
    int depth = 1;
    for (qsizetype i = pos; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !(i > 0 && code[i - 1].isDigit())))
            i = LiteralEnd(code, i) - 1;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return i + 1;
    }
    return code.size();
}

bool HasLetter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

void ScanFile(const QString &file, const QString &name, SourceTextScan &scan)
{
    QFile source(file);
    // A file that cannot be opened adds nothing.
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QString code = WithoutComments(QString::fromUtf8(source.readAll()));
    // Counts the line breaks before pos, so an offset on the third line gives "name:3".
    const auto where = [&](qsizetype pos) {
        return name + QLatin1Char(':') +
               QString::number(code.left(pos).count(QLatin1Char('\n')) + 1);
    };
    for (auto match = kTranslated.globalMatch(code); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The start is kept apart because ReadLiterals moves pos past the literals.
        qsizetype pos = found.capturedEnd() - 1;
        const qsizetype start = pos;
        scan.translated.push_back({ReadLiterals(code, pos), where(start)});
    }
    for (auto match = kBoxCall.globalMatch(code); match.hasNext();) {
        const QRegularExpressionMatch call = match.next();
        const qsizetype end = ClosingBracket(code, call.capturedEnd());
        const QString arguments = code.mid(call.capturedEnd(), end - call.capturedEnd());
        for (auto literal = kLiteral.globalMatch(arguments); literal.hasNext();) {
            const QRegularExpressionMatch found = literal.next();
            // A literal standing right after "Translate(" among the arguments is translated and is
            // skipped. Texts without a letter, such as ": " or "%1", are not reported either.
            const QString before = arguments.left(found.capturedStart()).trimmed();
            qsizetype pos = found.capturedEnd() - 1;
            const QString text = ReadLiterals(arguments, pos);
            if (!before.endsWith(QLatin1String("Translate(")) && HasLetter(text))
                scan.untranslatedInBoxes.push_back(
                    {text, where(call.capturedEnd() + found.capturedStart())});
        }
    }
}

} // namespace

// Folders go in kFolders order and files are sorted within each one, so the results come out in
// the same order on any file system. A missing folder yields no files.
SourceTextScan ScanSourceTexts(const QString &root)
{
    SourceTextScan scan;
    const QDir rootDir(root);
    for (const QString &folder : kFolders) {
        QStringList files;
        QDirIterator it(root + QLatin1Char('/') + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(rootDir.relativeFilePath(it.next()));
        files.sort();
        for (const QString &file : files)
            ScanFile(rootDir.filePath(file), file, scan);
    }
    return scan;
}

} // namespace vexaldrin::test
