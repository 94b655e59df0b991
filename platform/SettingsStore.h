#pragma once

// The settings store: the registry's stand-in, one text file per root in the settings folder.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace vexaldrin {

// The two roots the programs keep settings under. Each root is one text file in ConfigDir()
// in the registry's export format ("HKEY_LOCAL_MACHINE.reg", "HKEY_CLASSES_ROOT.reg").
enum class SettingsRoot
{
    LocalMachine,
    ClassesRoot
};

// A stored value keeps the type it was written with: an integer (dword) or a text.
struct SettingsValue
{
    enum class Type
    {
        String,
        Integer
    };
    Type type = Type::String;
    QString text;
    std::int32_t number = 0;

    bool IsString() const { return type == Type::String; }
    bool IsInteger() const { return type == Type::Integer; }
};

// Per-user stand-in for the registry. Key paths are separated by "\"; leading, trailing and
// doubled separators are ignored, so "\Software\A\" and "Software\A" name the same key. Key and
// value names compare without regard to letter case, and an existing name keeps its stored
// spelling when it is written again. An empty value name is the key's default value.
//
// A file is parsed once and kept: it is read again when another file took its place or its size
// or modification time changed, so a write by another process is still seen at the next call.
// Writes replace the file atomically under a lock file, so two processes writing at the same
// time never lose each other's values. Files are written in UTF-8; a file exported as UTF-16LE
// with its byte-order mark (as the registry editor exports) is read too, as is one in
// Windows-1252, and blanks at the end of a line are ignored. Reads never fail loudly: a damaged
// file gives whatever lines can still be read. Nothing a person wrote is dropped by a write:
// comments (";") stay where they stood, and a line that cannot be read stays there as a comment.
// Before a file with unreadable content is replaced, a copy of it is also kept beside it
// ("<file>.damaged", then ".damaged.1" ... up to 100 copies, the oldest giving way after that).
class SettingsStore
{
public:
    SettingsStore() = delete;

    // The file that holds a root.
    static QString FilePath(SettingsRoot root);

    // Open without creating: does the key exist? The root itself ("") always exists.
    static bool KeyExists(SettingsRoot root, const QString &keyPath);
    // Open, creating the key (and the keys above it) when missing. False when it cannot be
    // stored.
    static bool CreateKey(SettingsRoot root, const QString &keyPath);

    // The value, or nothing when the key or the value is missing or the path is not valid.
    static std::optional<SettingsValue> ReadValue(SettingsRoot root, const QString &keyPath,
                                                  const QString &name);

    // These create the key when missing. The value takes the new type. False on any failure;
    // the file is then left as it was. A text holding a NUL character is refused.
    static bool WriteString(SettingsRoot root, const QString &keyPath, const QString &name,
                            const QString &text);
    static bool WriteInteger(SettingsRoot root, const QString &keyPath, const QString &name,
                             std::int32_t number);

    // Reads the texts of the named values of a key ("" for one that is missing or no text),
    // lets `change` change them, and writes back those it changed, all under the file's lock:
    // a change another program makes meanwhile is never lost between the read and the write.
    // False when what changed could not be written, or a text holds a NUL character (the file
    // is then left as it was).
    static bool UpdateStrings(SettingsRoot root, const QString &keyPath, const QStringList &names,
                              const std::function<void(QStringList &texts)> &change);

    // True when the value existed and is gone.
    static bool DeleteValue(SettingsRoot root, const QString &keyPath, const QString &name);
    // Deletes the key with every key below it. True when it existed and is gone. The root
    // itself cannot be deleted.
    static bool DeleteKey(SettingsRoot root, const QString &keyPath);

    // Names of the keys directly below a key, and of its values, in stored spelling and order.
    static QStringList SubKeyNames(SettingsRoot root, const QString &keyPath);
    static QStringList ValueNames(SettingsRoot root, const QString &keyPath);

    // How many times a settings file was read from disk in this process (diagnostics).
    static std::uint64_t FileReadCount();
};

} // namespace vexaldrin
