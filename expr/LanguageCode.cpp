// Reading the interface-language code from the settings, with "es" in place of a missing or
// unusable one.

#include "expr/LanguageCode.h"

#include "model/support/Registry.h"
#include "platform/SettingsStore.h"

using vexaldrin::SettingsRoot;
using vexaldrin::SettingsStore;

namespace {

bool IsLanguageCode(const QString &code)
{
    if (code.size() < 2 || code.size() > 8)
        return false;
    for (QChar c : code) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}

} // namespace

QString GetLanguageCode()
{
    const QString spanish = QStringLiteral("es");
    const QString section = QStringLiteral("Internes");
    const QString name = QStringLiteral("lang");
    const auto value =
        SettingsStore::ReadValue(SettingsRoot::LocalMachine, RegistrySectionKey(section), name);
    // A value of another type cannot be read as a code; it is not overwritten.
    if (value && !value->IsString())
        return spanish;
    const QString code = value ? value->text : QString();
    if (code.isEmpty()) {
        WriteRegistryString(section, name, spanish);
        return spanish;
    }
    return IsLanguageCode(code) ? code : spanish;
}
