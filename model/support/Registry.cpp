// The program's settings by section: section keys, reading flags and texts, writing texts.

#include "model/support/Registry.h"

#include "model/support/Globals.h"
#include "platform/ProgramKeys.h"
#include "platform/SettingsStore.h"

using vexaldrin::SettingsRoot;
using vexaldrin::SettingsStore;

namespace {

const QString &ProgramKey()
{
    // The key is built once, on the first call, with a backslash on both sides, so a section name
    // can be appended directly.
    static const QString key =
        QLatin1Char('\\') + vexaldrin::kProgramSettingsKey + QLatin1Char('\\');
    return key;
}

} // namespace

QString RegistrySectionKey(const QString &section)
{
    return ProgramKey() + section;
}

bool ReadRegistryBool(const QString &section, const QString &name)
{
    const auto value =
        SettingsStore::ReadValue(SettingsRoot::LocalMachine, RegistrySectionKey(section), name);
    // A missing value, or one stored as text, gives false even when the text reads "1".
    return value && value->IsInteger() && value->number != 0;
}

QString ReadRegistryString(const QString &section, const QString &name)
{
    const auto value =
        SettingsStore::ReadValue(SettingsRoot::LocalMachine, RegistrySectionKey(section), name);
    // Any failure reads as an empty text, so an empty stored value cannot be told apart from a
    // missing one.
    return value && value->IsString() ? value->text : QString();
}

bool WriteRegistryString(const QString &section, const QString &name, const QString &text)
{
    return SettingsStore::WriteString(SettingsRoot::LocalMachine, RegistrySectionKey(section),
                                      name, text);
}

bool UpdateRegistryStrings(const QString &section, const QStringList &names,
                           const std::function<void(QStringList &texts)> &change)
{
    return SettingsStore::UpdateStrings(SettingsRoot::LocalMachine, RegistrySectionKey(section),
                                        names, change);
}

ERegistryWriteError::ERegistryWriteError(const QString &valueName)
    : std::runtime_error("the setting \"" + valueName.toStdString() + "\" could not be written"),
      m_valueName(valueName)
{
}

// The result is true both when the key cannot be created and after every value is written; a
// failed value throws instead. Values written before a throw stay in the store.
bool WriteFirstRunSettings()
{
    const QString key = RegistrySectionKey(QStringLiteral("Internes"));
    // When CreateKey fails the function returns without writing anything.
    if (!SettingsStore::CreateKey(SettingsRoot::LocalMachine, key))
        return true;
    // The lambda captures key by reference and throws with the name of the value that failed, so
    // callers learn which one was lost.
    auto writeString = [&](const QString &name, const QString &text) {
        if (!SettingsStore::WriteString(SettingsRoot::LocalMachine, key, name, text))
            throw ERegistryWriteError(name);
    };
    // "Reg" is the only value written as an integer, which is what ReadRegistryBool expects; the
    // rest are texts.
    if (!SettingsStore::WriteInteger(SettingsRoot::LocalMachine, key, QStringLiteral("Reg"), 1))
        throw ERegistryWriteError(QStringLiteral("Reg"));
    writeString(QStringLiteral("lang"), QStringLiteral("es"));
    writeString(QStringLiteral("Versio"), QStringLiteral("6.0"));
    writeString(QStringLiteral("DirInst"), InstallDir);
    return true;
}
