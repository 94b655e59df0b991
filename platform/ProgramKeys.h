#pragma once

// The settings store key of the desktop program.

#include <QLatin1StringView>

namespace vexaldrin {

// Key of the settings store (HKEY_LOCAL_MACHINE) under which the desktop program keeps its
// settings; the uninstall program removes it.
inline constexpr QLatin1StringView kProgramSettingsKey("Software\\QUAR\\Zelvan Vexaldrin 6.0");

} // namespace vexaldrin
