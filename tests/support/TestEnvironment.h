#pragma once

#include <QString>

namespace vexaldrin::test {

// Every test runs with its own empty settings folder ($VEXALDRIN_CONFIG_DIR) and with the
// regional settings pinned to the Spanish defaults, whatever the machine's locale is.
void InstallTestEnvironment();

// The settings folder of the running test.
QString TestConfigDir();

} // namespace vexaldrin::test
