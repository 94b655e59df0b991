/*
 * A Google Test listener gives each test a fresh temporary settings folder and deletes it when the
 * test ends. The folder is named in VEXALDRIN_CONFIG_DIR and holds a win.ini with fixed regional
 * settings. TestConfigDir gives its path, or an empty string outside a test.
 */
#include "support/TestEnvironment.h"

#include "platform/RegionalSettings.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace vexaldrin::test {

namespace {

std::unique_ptr<QTemporaryDir> g_configDir;

// Spanish regional settings, written out in full so that no test depends on a default.
void PinRegionalSettings(const QString &dir)
{
    QFile ini(dir + QStringLiteral("/win.ini"));
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ini.write("[Intl]\r\n"
                  "sDate=/\r\n"
                  "sTime=:\r\n"
                  "sDecimal=,\r\n"
                  "sThousand=.\r\n"
                  "sList=;\r\n"
                  "sShortDate=dd/MM/yyyy\r\n"
                  "sTimeFormat=HH:mm:ss\r\n");
        ini.close();
    }
    // Runs even when the file could not be written, so the format settings are read again from
    // this test's folder.
    ReloadFormatSettings();
}

class FreshSettingsListener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        g_configDir = std::make_unique<QTemporaryDir>();
        qputenv("VEXALDRIN_CONFIG_DIR", g_configDir->path().toUtf8());
        PinRegionalSettings(g_configDir->path());
    }
    void OnTestEnd(const ::testing::TestInfo &) override { g_configDir.reset(); }
};

} // namespace

void InstallTestEnvironment()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettingsListener);
}

QString TestConfigDir()
{
    return g_configDir ? g_configDir->path() : QString();
}

} // namespace vexaldrin::test
