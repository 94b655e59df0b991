/*
 * Makes a fuzz run independent of the machine's settings and free of interactive boxes, and reads
 * a study the way the program's views would. SetUpQuietEnvironment points the settings folder at a
 * temporary folder, writes regional settings there, reloads them and installs SilentBoxes;
 * ShowAsTheProgramWould then calls the study's getters over a bounded sample and discards every
 * result.
 */
#include "fuzz/FuzzEnvironment.h"

#include "model/study/Estudi.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"
#include "platform/RegionalSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace vexaldrin::fuzz {

namespace {

// Answers every box and dialog at once with the id of its default button, showing nothing.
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
    // Static so the folder and the service, which is registered by address, outlive the call; the
    // folder is removed when the process ends.
    static QTemporaryDir folder;
    static SilentBoxes boxes;
    qputenv("VEXALDRIN_CONFIG_DIR", folder.path().toUtf8());
    QFile ini(folder.path() + QStringLiteral("/win.ini"));
    // If the file cannot be written, the reload still runs with whatever the folder holds.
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

void ShowAsTheProgramWould(TEstudi &study)
{
    // The caps of 64 variables, 16 records and 16 codes per variable bound the work each input
    // costs.
    const int variables = std::min(study.VariableCount(), 64);
    const int records = std::min(study.RecordCount(), 16);
    for (int v = 0; v < variables; ++v) {
        study.ComputeEntrySize(v);
        study.EntryMaxLength(v);
        for (int code = 0; code < std::min(study.CodeCount(v), 16); ++code) {
            study.GetCodeName(v, code);
            study.GetCodeValue(v, code);
        }
        for (int record = 0; record < records; ++record) {
            study.GetCellText(record, v);
            study.GetCellNumber(record, v);
            study.IsCellBlank(record, v);
            // Only EConvertError is caught; any other exception ends the run.
            try {
                study.GetCellCodes(record, v);
            } catch (const vexaldrin::EConvertError &) {
                // A stored line that is no list of codes; its callers report it to the user.
            }
        }
    }
}

} // namespace vexaldrin::fuzz
