#pragma once

// The program's settings by section, read and written in the settings store that stands in for
// the registry.

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// The program's settings live under one key of the settings store, divided into sections
// ("Internes", "Generals", ...). A section given with a leading "\" names the same section, and
// names compare without regard to letter case.

// Key of a section: "\Software\QUAR\Zelvan Vexaldrin 6.0\" followed by the section name.
QString RegistrySectionKey(const QString &section);

// False when the key or the value is missing, is not an integer, or cannot be read; otherwise
// whether the integer is non-zero. Creates nothing.
bool ReadRegistryBool(const QString &section, const QString &name);
// "" when the key or the value is missing, is not a text, or cannot be read. Creates nothing.
QString ReadRegistryString(const QString &section, const QString &name);
// Creates the key when missing and writes the text; false when it could not be kept.
bool WriteRegistryString(const QString &section, const QString &name, const QString &text);
// Reads the named texts of a section, lets `change` change them and writes them back, under one
// lock of the settings (SettingsStore::UpdateStrings); false when they could not be kept.
bool UpdateRegistryStrings(const QString &section, const QStringList &names,
                           const std::function<void(QStringList &texts)> &change);

// Raised by WriteFirstRunSettings when a value cannot be written.
class ERegistryWriteError : public std::runtime_error
{
public:
    explicit ERegistryWriteError(const QString &valueName);
    const QString &ValueName() const { return m_valueName; }

private:
    QString m_valueName;
};

// Writes the defaults of a first run into "Internes": "Reg" = 1, "lang" = "es", "Versio" =
// "6.0", "DirInst" = InstallDir. When the key cannot be opened nothing is written; the result
// is always true. Throws ERegistryWriteError when one of the values cannot be written.
bool WriteFirstRunSettings();
