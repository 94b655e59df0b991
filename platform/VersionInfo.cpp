// The version resources: the program's own, compiled in, and the file version read from them.

#include "platform/VersionInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace vexaldrin {

namespace {

// Default source of version resources: it knows only the running program's own file, matched when
// QFileInfo finds both names at the same location. It returns a resource built in memory rather
// than read from the file. Any other name, or an empty program path, gives nothing.
constexpr std::uint16_t kEnglishUs = 1033;
constexpr std::uint16_t kSpanish = 0x0C0A;
constexpr std::uint16_t kWindows1252 = 1252;

class ProgramVersionInfo final : public VersionInfoSource
{
public:
    std::optional<VersionResource> ResourceOf(const QString &fileName) override
    {
        const QString program = QCoreApplication::applicationFilePath();
        if (program.isEmpty() || QFileInfo(fileName) != QFileInfo(program))
            return std::nullopt;
        VersionResource resource;
        // There is one pair (kSpanish, kWindows1252) and no kEnglishUs pair, so VersionTextPrefix
        // takes this last pair and gives "\StringFileInfo\0C0A04E4\", the prefix of the key
        // inserted below.
        resource.translations = std::vector<std::pair<std::uint16_t, std::uint16_t>>{{kSpanish, kWindows1252}};
        resource.texts.insert(QStringLiteral("\\StringFileInfo\\0C0A04E4\\FileVersion"),
                              kProgramFileVersion);
        return resource;
    }
};

using Slot = ServiceSlot<VersionInfoSource, ProgramVersionInfo>;

QString Hex4(std::uint16_t value)
{
    // Four hex digits, zero-padded and upper-case: 1252 gives "04E4" and 0 gives "0000".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

VersionInfoSource &CurrentVersionInfoSource()
{
    return Slot::Current();
}

VersionInfoSource *SetVersionInfoSource(VersionInfoSource *source)
{
    return Slot::Set(source);
}

QString VersionTextPrefix(const VersionResource &resource)
{
    // Without a list the prefix is "\StringFileInfo\04090000\".
    std::pair<std::uint16_t, std::uint16_t> chosen{kEnglishUs, 0};
    if (resource.translations && !resource.translations->empty()) {
        chosen = resource.translations->back();
        for (const auto &pair : *resource.translations) {
            if (pair.first == kEnglishUs) {
                chosen = pair;
                break;
            }
        }
    }
    return QStringLiteral("\\StringFileInfo\\") + Hex4(chosen.first) + Hex4(chosen.second) +
           QLatin1Char('\\');
}

bool ReadVersionInfo(const QString &fileName, QString &fileVersion)
{
    const std::optional<VersionResource> resource =
        CurrentVersionInfoSource().ResourceOf(fileName);
    if (!resource)
        return false;
    // A missing text gives "" but the call still returns true, since the file does have a
    // resource.
    fileVersion = resource->texts.value(VersionTextPrefix(*resource) + QStringLiteral("FileVersion"));
    return true;
}

} // namespace vexaldrin
