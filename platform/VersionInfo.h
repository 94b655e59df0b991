#pragma once

// Version resources of program files, and reading a file's version from them.

#include "platform/ScopedService.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vexaldrin {

// The version resource of a program file: its list of (language, code page) pairs and its
// texts, keyed by their full path ("\StringFileInfo\0C0A04E4\FileVersion").
struct VersionResource
{
    // "\VarFileInfo\Translation"; nothing when the file has no such list.
    std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> translations;
    QHash<QString, QString> texts;
};

// Where version resources come from. The default knows the program's own file, whose resource
// is compiled into it; tests install their own.
class VersionInfoSource
{
public:
    virtual ~VersionInfoSource() = default;
    // Nothing when the file has no version resource.
    virtual std::optional<VersionResource> ResourceOf(const QString &fileName) = 0;
};

VersionInfoSource &CurrentVersionInfoSource();
VersionInfoSource *SetVersionInfoSource(VersionInfoSource *source);
using ScopedVersionInfoSource = ScopedService<&SetVersionInfoSource>;

// The file version compiled into the program.
inline const QString kProgramFileVersion = QStringLiteral("6.0.0.0");

// "\StringFileInfo\" + language (4 upper-case hex digits) + code page (4) + "\", from the
// first pair whose language is 1033, else the last pair; 1033 and code page 0 without a list.
QString VersionTextPrefix(const VersionResource &resource);

// True, with the file version text ("" when the resource has none), when the file has a
// version resource.
bool ReadVersionInfo(const QString &fileName, QString &fileVersion);

} // namespace vexaldrin
