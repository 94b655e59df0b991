/*
 * Makes each timing program measure the same work on any machine. The settings folder is pointed
 * at a temporary directory, and a win.ini with Spanish formats (day-first dates, decimal comma,
 * semicolon list separator) is written there. Message boxes are replaced by ones that print their
 * text to stderr and answer with the default button. The directory goes away with the object,
 * because QTemporaryDir removes it.
 */
#pragma once

#include "platform/MessageBoxes.h"
#include "platform/RegionalSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

// Spanish regional settings in a settings folder of our own, and silent message boxes: the
// timing programs measure the same work wherever they run.
class QuietEnvironment
{
public:
    QuietEnvironment()
    {
        qputenv("VEXALDRIN_CONFIG_DIR", m_folder.path().toUtf8());
        QFile ini(m_folder.path() + QStringLiteral("/win.ini"));
        if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ini.write("[Intl]\r\nsDate=/\r\nsTime=:\r\nsDecimal=,\r\nsThousand=.\r\nsList=;\r\n"
                      "sShortDate=dd/MM/yyyy\r\nsTimeFormat=HH:mm:ss\r\n");
        ini.close();
        // The settings must be reloaded after the variable and the file are in place; otherwise
        // the formats already loaded stay in use.
        vexaldrin::ReloadFormatSettings();
        vexaldrin::SetMessageBoxService(&m_boxes);
    }

private:
    class Boxes final : public vexaldrin::MessageBoxService
    {
    public:
        int NativeBox(const QString &text, const QString &, unsigned flags) override
        {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
            return vexaldrin::DecodeNativeBoxButtons(flags).defaultId;
        }
        int Dialog(const QString &text, const QString &, vexaldrin::DialogKind kind) override
        {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
            return vexaldrin::DialogDefaultId(kind);
        }
    };
    // The ini file and the settings folder live only as long as this member.
    QTemporaryDir m_folder;
    Boxes m_boxes;
};
