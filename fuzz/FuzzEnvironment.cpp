#include "fuzz/FuzzEnvironment.h"

#include "platform/MessageBoxes.h"
#include "platform/RegionalSettings.h"

#include <QFile>
#include <QTemporaryDir>

namespace vexaldrin::fuzz {

namespace {

class SilentBoxes final : public MessageBoxService
{
public:
    int NativeBox(const QString &, const QString &, unsigned flags) override
    {
        return DecodeNativeBoxButtons(flags).defaultId;
    }
    int Dialog(const QString &, const QString &, DialogKind kind) override
    {
        return DialogDefaultId(kind);
    }
};

} // namespace

QString SetUpQuietEnvironment()
{
    static QTemporaryDir folder;
    static SilentBoxes boxes;
    qputenv("VEXALDRIN_CONFIG_DIR", folder.path().toUtf8());
    QFile ini(folder.path() + QStringLiteral("/win.ini"));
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
    ReloadFormatSettings();
    SetMessageBoxService(&boxes);
    return folder.path();
}

} // namespace vexaldrin::fuzz
