// Reading the post-install program's command line: its four keywords in order and their values.

#include "install/InstallCommandLine.h"

#include <array>

namespace vexaldrin::install {

namespace {

// Index of the first argument equal to the keyword at or after start; -1 when there is none.
qsizetype FindKeyword(const QStringList &arguments, QLatin1StringView keyword, qsizetype start)
{
    for (qsizetype i = start; i < arguments.size(); ++i) {
        if (arguments.at(i) == keyword)
            return i;
    }
    return -1;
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

    std::array<qsizetype, kKeywords.size() + 1> positions{};
    qsizetype start = 0;
    for (std::size_t k = 0; k < kKeywords.size(); ++k) {
        positions[k] = FindKeyword(arguments, kKeywords[k], start);
        if (positions[k] < 0)
            return std::nullopt;
        start = positions[k] + 1;
    }
    positions[kKeywords.size()] = arguments.size();

    std::array<QString, kKeywords.size()> values;
    for (std::size_t k = 0; k < kKeywords.size(); ++k) {
        const qsizetype first = positions[k] + 1;
        values[k] = arguments.mid(first, positions[k + 1] - first).join(QLatin1Char(' '));
    }
    return TInstallCommandLine{InstallFolderValue(values[0]), InstallFolderValue(values[1]),
                               values[2], values[3]};
}

} // namespace vexaldrin::install
