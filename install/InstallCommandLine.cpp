// Reading the post-install program's command line: its four keywords in order and their values.

#include "install/InstallCommandLine.h"

#include <array>
#include <vector>

namespace vexaldrin::install {

namespace {

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The command line as one text (the arguments joined by blanks), with where each argument
// starts in it.
struct TJoinedLine
{
    QString text;
    std::vector<qsizetype> starts;
};

TJoinedLine JoinArguments(const QStringList &arguments)
{
    TJoinedLine line;
    for (const QString &argument : arguments) {
        if (!line.starts.empty())
            line.text += QLatin1Char(' ');
        line.starts.push_back(line.text.size());
        line.text += argument;
    }
    return line;
}

// Where a keyword was found: its value runs from valueStart up to the valueEnd of the next
// keyword (or the end of the line).
struct TKeywordPlace
{
    qsizetype valueEnd;   // end of the value before the keyword
    qsizetype valueStart; // start of the keyword's own value
};

// A keyword that is an argument of its own, at or after `from`. The blanks that join it to its
// neighbours are no part of the values around it.
std::optional<TKeywordPlace> FindKeywordArgument(const QStringList &arguments,
                                                 const TJoinedLine &line,
                                                 QLatin1StringView keyword, qsizetype from)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const qsizetype start = line.starts[std::size_t(i)];
        if (start < from || arguments.at(i) != keyword)
            continue;
        const qsizetype end = start + keyword.size();
        return TKeywordPlace{start > 0 ? start - 1 : 0,
                             end < line.text.size() ? end + 1 : end};
    }
    return std::nullopt;
}

// A keyword inside the text, at or after `from`, standing as a word of its own (blanks or the
// ends of the line around it). The blank on each side of it separates it from the values.
std::optional<TKeywordPlace> FindKeywordWord(const QString &text, QLatin1StringView keyword,
                                             qsizetype from)
{
    for (qsizetype at = text.indexOf(keyword, from); at >= 0;
         at = text.indexOf(keyword, at + 1)) {
        const qsizetype end = at + keyword.size();
        const bool wordStart = at == 0 || IsBlank(text.at(at - 1));
        const bool wordEnd = end == text.size() || IsBlank(text.at(end));
        if (wordStart && wordEnd)
            return TKeywordPlace{at > 0 ? at - 1 : 0, end < text.size() ? end + 1 : end};
    }
    return std::nullopt;
}

} // namespace

QString InstallFolderValue(QString value)
{
    if (value.startsWith(QLatin1Char(' ')))
        value.remove(0, 1);
    if (value.endsWith(QLatin1Char(' ')))
        value.chop(1);
    if (!value.endsWith(QLatin1Char('/')))
        value += QLatin1Char('/');
    return value;
}

std::optional<TInstallCommandLine> ParseInstallCommandLine(const QStringList &arguments)
{
    static constexpr std::array<QLatin1StringView, 4> kKeywords = {
        QLatin1StringView("Origen"), QLatin1StringView("Destino"), QLatin1StringView("Nombre"),
        QLatin1StringView("Empresa")};

    const TJoinedLine line = JoinArguments(arguments);
    std::array<TKeywordPlace, kKeywords.size()> places{};
    qsizetype from = 0;
    for (std::size_t k = 0; k < kKeywords.size(); ++k) {
        // A keyword passed as an argument of its own is taken first: a folder passed as one
        // argument may then hold the keywords' words.
        std::optional<TKeywordPlace> place =
            FindKeywordArgument(arguments, line, kKeywords[k], from);
        if (!place)
            place = FindKeywordWord(line.text, kKeywords[k], from);
        if (!place)
            return std::nullopt;
        places[k] = *place;
        from = place->valueStart;
    }

    std::array<QString, kKeywords.size()> values;
    for (std::size_t k = 0; k < kKeywords.size(); ++k) {
        const qsizetype start = places[k].valueStart;
        const qsizetype end = k + 1 < kKeywords.size() ? places[k + 1].valueEnd : line.text.size();
        values[k] = end > start ? line.text.mid(start, end - start) : QString();
    }
    return TInstallCommandLine{InstallFolderValue(values[0]), InstallFolderValue(values[1]),
                               values[2], values[3]};
}

} // namespace vexaldrin::install
