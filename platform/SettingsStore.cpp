// The settings store: reading and writing its files in the registry's export format, keys and
// typed values, written atomically.

#include "platform/SettingsStore.h"

#include "platform/ConfigDir.h"
#include "platform/Cp1252.h"
#include "platform/FileIdentity.h"
#include "platform/FileStamp.h"
#include "platform/FolderSync.h"
#include "platform/LockFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

const QLatin1StringView kHeader("Windows Registry Editor Version 5.00");
// A settings file is small; anything bigger is not ours and is left alone.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
constexpr std::chrono::milliseconds kLockWait(10000);
constexpr int kMaxDamagedCopies = 100;

// A value of a key, or a line of the file that is no value and is written back where it stood:
// a comment as it was written, or a line that could not be read turned into a comment, so that
// nothing a person wrote is lost when the file is written again.
struct StoredValue
{
    QString name;
    SettingsValue data;
    QString keptLine;

    bool IsKeptLine() const { return !keptLine.isEmpty(); }
};

struct StoredKey
{
    QStringList path;
    std::vector<StoredValue> values;
    // Kept lines outside every key of the root (before the first section, or in a section of
    // another root or one that could not be read): no key, written without a section header.
    bool keptLinesOnly = false;
};

struct Document
{
    std::vector<StoredKey> keys;
    // The file held something that could not be read (or could not be read at all).
    bool unreadable = false;
    // Something other than a plain file stands in the file's place (a folder, a FIFO, a device):
    // it is neither read nor replaced.
    bool notAPlainFile = false;
};

// Writers of different threads of this process; the lock file guards against other processes.
QMutex g_writeMutex;

QString RootName(SettingsRoot root)
{
    return root == SettingsRoot::ClassesRoot ? QStringLiteral("HKEY_CLASSES_ROOT")
                                             : QStringLiteral("HKEY_LOCAL_MACHINE");
}

bool HasLineBreak(const QString &name)
{
    return name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n'));
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Splits a key path; empty components are skipped. Nothing when a name could not be stored.
std::optional<QStringList> SplitKeyPath(const QString &keyPath)
{
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (HasLineBreak(part))
            return std::nullopt;
    }
    return parts;
}

bool IsUnder(const QStringList &path, const QStringList &prefix)
{
    if (path.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (!SameName(path[i], prefix[i]))
            return false;
    }
    return true;
}

bool SamePath(const QStringList &a, const QStringList &b)
{
    return a.size() == b.size() && IsUnder(a, b);
}

StoredKey *FindKey(Document &doc, const QStringList &path)
{
    for (StoredKey &key : doc.keys) {
        if (!key.keptLinesOnly && SamePath(key.path, path))
            return &key;
    }
    return nullptr;
}

const StoredKey *FindKey(const Document &doc, const QStringList &path)
{
    return FindKey(const_cast<Document &>(doc), path);
}

bool KeyExistsIn(const Document &doc, const QStringList &path)
{
    if (path.isEmpty())
        return true;
    for (const StoredKey &key : doc.keys) {
        if (IsUnder(key.path, path))
            return true;
    }
    return false;
}

StoredValue *FindValue(StoredKey &key, const QString &name)
{
    for (StoredValue &value : key.values) {
        if (!value.IsKeptLine() && SameName(value.name, name))
            return &value;
    }
    return nullptr;
}

const StoredValue *FindValue(const StoredKey &key, const QString &name)
{
    for (const StoredValue &value : key.values) {
        if (!value.IsKeptLine() && SameName(value.name, name))
            return &value;
    }
    return nullptr;
}

// The key, made explicit together with every key above it; stored spellings are kept.
StoredKey &EnsureKey(Document &doc, const QStringList &path)
{
    QStringList spelled;
    for (const QString &part : path) {
        QStringList wanted = spelled;
        wanted.append(part);
        QString spelling = part;
        for (const StoredKey &key : doc.keys) {
            if (IsUnder(key.path, wanted)) {
                spelling = key.path[spelled.size()];
                break;
            }
        }
        spelled.append(spelling);
        if (!FindKey(doc, spelled))
            doc.keys.push_back(StoredKey{spelled, {}});
    }
    StoredKey *key = FindKey(doc, path);
    if (!key) {
        // Only the root is left: its own values live in a section of their own.
        doc.keys.push_back(StoredKey{{}, {}});
        key = &doc.keys.back();
    }
    return *key;
}

// ---- Reading the export format ----

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at pos (on the opening quote); pos ends after the closing one.
std::optional<QString> ReadQuoted(const QString &line, qsizetype &pos)
{
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        // The export format ends a text at its first zero: a text read on past one would be cut
        // there when written again.
        if (c.isNull())
            return std::nullopt;
        if (c == QLatin1Char('\\')) {
            if (pos + 1 >= line.size())
                return std::nullopt;
            const QChar next = line[++pos];
            if (next != QLatin1Char('\\') && next != QLatin1Char('"'))
                return std::nullopt;
            out.append(next);
        } else {
            out.append(c);
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> ReadDword(QStringView digits)
{
    // Always written with all eight digits: fewer is a cut value, not a smaller number.
    if (digits.size() != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (QChar c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + std::uint32_t(d);
    }
    return static_cast<std::int32_t>(value);
}

// "xx,xx,..." as UTF-16LE text up to its terminating zero.
std::optional<QString> ReadHexText(QStringView list)
{
    QByteArray bytes;
    const QList<QStringView> items = list.split(QLatin1Char(','));
    for (QStringView item : items) {
        item = item.trimmed();
        if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0)
            return std::nullopt;
        bytes.append(char(HexDigit(item[0]) * 16 + HexDigit(item[1])));
    }
    // Always written with its terminating zero: a list without it was cut short.
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes.back() != 0 ||
        bytes[bytes.size() - 2] != 0)
        return std::nullopt;
    QString text;
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t u = char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8));
        if (u == 0)
            break;
        text.append(QChar(u));
    }
    // Characters after the first zero would be lost by the next write: such a text cannot be
    // kept as a value. Zeros alone after it (padding) are nothing lost.
    if (std::any_of(bytes.cbegin() + i, bytes.cend(), [](char b) { return b != 0; }))
        return std::nullopt;
    return text;
}

// One value line (with its continuation lines for hex data). False when it cannot be read.
bool ParseValue(const QStringList &lines, qsizetype &index, StoredValue &out)
{
    const QString &line = lines[index];
    qsizetype pos = 0;
    if (line.startsWith(QLatin1Char('@'))) {
        out.name.clear();
        pos = 1;
    } else {
        std::optional<QString> name = ReadQuoted(line, pos);
        if (!name)
            return false;
        out.name = *name;
    }
    if (pos >= line.size() || line[pos] != QLatin1Char('='))
        return false;
    ++pos;
    const QStringView data = QStringView(line).mid(pos);
    if (data.startsWith(QLatin1Char('"'))) {
        std::optional<QString> text = ReadQuoted(line, pos);
        if (!text || pos != line.size())
            return false;
        out.data = SettingsValue{SettingsValue::Type::String, *text, 0};
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"))) {
        std::optional<std::int32_t> number = ReadDword(data.mid(6));
        if (!number)
            return false;
        out.data = SettingsValue{SettingsValue::Type::Integer, QString(), *number};
        return true;
    }
    if (data.startsWith(QLatin1String("hex(1):"))) {
        QString list = data.mid(7).toString();
        while (list.endsWith(QLatin1Char('\\'))) {
            list.chop(1);
            // A continuation never swallows the next key or value, nor runs past the end of
            // its key: a line that starts one ends the damaged value and is read on its own.
            if (index + 1 >= lines.size())
                return false;
            const QString next = lines[index + 1].trimmed();
            if (next.isEmpty() || next.startsWith(QLatin1Char('[')) ||
                next.startsWith(QLatin1Char('"')) || next.startsWith(QLatin1Char('@')))
                return false;
            ++index;
            list += next;
        }
        std::optional<QString> text = ReadHexText(list);
        if (!text)
            return false;
        out.data = SettingsValue{SettingsValue::Type::String, *text, 0};
        return true;
    }
    return false;
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A line as it is read: without the blanks and carriage returns an editor may leave unseen at
// its end.
QString WithoutTrailingBlanks(QString line)
{
    qsizetype end = line.size();
    while (end > 0 && (IsBlank(line.at(end - 1)) || line.at(end - 1) == QLatin1Char('\r')))
        --end;
    line.truncate(end);
    return line;
}

// The file's lines as written, without their line ends. A file whose every line ends with CR LF
// has that CR taken as part of the line end; in any other file a CR is the line's own and stays,
// so that a kept line is written back as it was.
QStringList SplitWrittenLines(const QString &fileText)
{
    QStringList written = fileText.split(QLatin1Char('\n'));
    const qsizetype ended = written.size() - 1; // the lines followed by a line feed
    const bool crLf =
        ended > 0 && std::all_of(written.cbegin(), written.cbegin() + ended, [](const QString &line) {
            return line.endsWith(QLatin1Char('\r'));
        });
    if (crLf) {
        for (qsizetype i = 0; i < ended; ++i)
            written[i].chop(1);
    }
    return written;
}

bool IsComment(const QString &line)
{
    for (QChar c : line) {
        if (!IsBlank(c))
            return c == QLatin1Char(';');
    }
    return false;
}

Document ParseDocument(const QString &fileText, SettingsRoot root)
{
    Document doc;
    // As written (kept lines) and as read.
    const QStringList written = SplitWrittenLines(fileText);
    QStringList lines;
    lines.reserve(written.size());
    for (const QString &line : written)
        lines.append(WithoutTrailingBlanks(line));
    bool headerSeen = false;
    // Indexes in doc.keys: the key the values go to (none before the first section and in a
    // section that cannot be read), and the key or block of kept lines the kept lines go to.
    std::optional<std::size_t> valueKey;
    std::optional<std::size_t> keptTarget;
    bool afterBlankLine = false;
    const auto startKeptBlock = [&] {
        doc.keys.push_back(StoredKey{{}, {}, true});
        keptTarget = doc.keys.size() - 1;
    };
    const auto keep = [&](const QString &line) {
        if (!keptTarget)
            startKeptBlock();
        doc.keys[*keptTarget].values.push_back(StoredValue{{}, {}, line});
    };
    const auto keepUnreadable = [&](qsizetype first, qsizetype last) {
        doc.unreadable = true;
        for (qsizetype k = first; k <= last; ++k)
            keep(QLatin1Char(';') + written[k]);
    };
    // Kept lines after a blank line stand on their own, as the blocks of kept lines this store
    // writes do (a blank line after each): apart from a key, and apart from the kept lines before
    // them.
    const auto startsOwnBlock = [&](bool afterBlank) {
        if (afterBlank && keptTarget &&
            (!doc.keys[*keptTarget].keptLinesOnly || !doc.keys[*keptTarget].values.empty()))
            startKeptBlock();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.trimmed().isEmpty()) {
            afterBlankLine = true;
            continue;
        }
        const bool startsBlock = std::exchange(afterBlankLine, false);
        // Without its header line the file is read all the same, and the next write adds it.
        if (!headerSeen) {
            headerSeen = true;
            if (line == kHeader)
                continue;
        }
        if (IsComment(line)) {
            // Inside a section, comments without a blank line before them belong to its key.
            startsOwnBlock(startsBlock);
            keep(written[i]);
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) &&
            line.size() >= 2) {
            QStringList path = line.mid(1, line.size() - 2).split(QLatin1Char('\\'));
            if (path.isEmpty() || !SameName(path.first(), RootName(root))) {
                // The section and its lines are kept, as comments, apart from every key.
                valueKey.reset();
                startKeptBlock();
                keepUnreadable(i, i);
                continue;
            }
            path.removeFirst();
            path.removeAll(QString());
            StoredKey &key = EnsureKey(doc, path);
            valueKey = keptTarget = std::size_t(&key - doc.keys.data());
            continue;
        }
        const qsizetype first = i;
        StoredValue value;
        if (!valueKey) {
            startsOwnBlock(startsBlock);
            keepUnreadable(first, i);
            continue;
        }
        if (!ParseValue(lines, i, value)) {
            keepUnreadable(first, i);
            continue;
        }
        StoredKey &key = doc.keys[*valueKey];
        keptTarget = valueKey;
        // A name given twice in one key: the later line wins, as on import.
        if (StoredValue *existing = FindValue(key, value.name))
            existing->data = value.data;
        else
            key.values.push_back(value);
    }
    return doc;
}

// The five bytes Windows-1252 leaves undefined: no text of that code page holds them.
bool IsUndefinedInCp1252(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// The file's text: UTF-16LE after its byte-order mark (what the registry editor exports), else
// UTF-8 (what the store writes), else Windows-1252 (what an export in that code page holds), each
// of them read whole. badEncoding says the bytes were none of them (a UTF-16 file cut or broken,
// a byte no text of Windows-1252 holds): the file is read as far as it goes and a copy of it is
// kept before it is written again.
QString DecodeFileText(const QByteArray &bytes, bool &badEncoding)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        QString text = decoder.decode(bytes);
        badEncoding = decoder.hasError() || bytes.size() % 2 != 0;
        return text;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError()) {
        badEncoding = false;
        return text;
    }
    badEncoding = std::any_of(bytes.cbegin(), bytes.cend(), IsUndefinedInCp1252);
    return FromCp1252(bytes);
}

// The bytes of the settings file, read only from a plain file and only up to the size limit: a
// FIFO in its place would hold the start, a link to a device would be read without end. Opened
// without waiting (a FIFO opens at once then) and looked at before anything is read.
Document ReadFileBytes(const QString &path, QByteArray &bytes)
{
    Document unreadable;
    unreadable.unreadable = true;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Document{} : unreadable;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return unreadable;
    if (!S_ISREG(info.st_mode)) {
        Document other;
        other.notAPlainFile = true;
        return other;
    }
    if (info.st_size > kMaxFileSize)
        return unreadable;
    // A file that grows while it is read is cut past the limit and counts as too big.
    std::optional<QByteArray> read = ReadUpTo(fd, kMaxFileSize + 1);
    if (!read || read->size() > kMaxFileSize)
        return unreadable;
    bytes = std::move(*read);
    return {};
}

Document ReadDocument(const QString &path, SettingsRoot root)
{
    QByteArray bytes;
    Document file = ReadFileBytes(path, bytes);
    if (file.unreadable || file.notAPlainFile || bytes.isEmpty())
        return file;
    bool badEncoding = false;
    QString text = DecodeFileText(bytes, badEncoding);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Document doc = ParseDocument(text, root);
    doc.unreadable = doc.unreadable || badEncoding;
    return doc;
}

// The parsed file of a root, kept while the file stays as it was read or written here.
struct CachedDocument
{
    QString path;
    FileStamp stamp;
    // Written by this process: the file holds exactly this document, however recent it is.
    bool ownWrite = false;
    std::shared_ptr<const Document> doc;
};

QMutex g_cacheMutex;
CachedDocument g_cache[2];
std::atomic<std::uint64_t> g_fileReads{0};

CachedDocument &CacheOf(SettingsRoot root)
{
    return g_cache[root == SettingsRoot::ClassesRoot ? 1 : 0];
}

std::shared_ptr<const Document> LoadDocument(SettingsRoot root)
{
    const QString path = SettingsStore::FilePath(root);
    // The stamp is taken before the file is read: a change while reading shows next time.
    const FileStamp stamp = FileStamp::Of(path);
    {
        QMutexLocker lock(&g_cacheMutex);
        const CachedDocument &cached = CacheOf(root);
        if (cached.doc && cached.path == path && cached.stamp.SameFile(stamp) &&
            (cached.ownWrite || !cached.stamp.Recent()))
            return cached.doc;
    }
    ++g_fileReads;
    auto doc = std::make_shared<const Document>(ReadDocument(path, root));
    QMutexLocker lock(&g_cacheMutex);
    CacheOf(root) = CachedDocument{path, stamp, false, doc};
    return doc;
}

void RememberWritten(SettingsRoot root, const QString &path, const QByteArray &bytes)
{
    // What a later read would parse from the bytes just written.
    auto doc = std::make_shared<const Document>(ParseDocument(QString::fromUtf8(bytes), root));
    const FileStamp stamp = FileStamp::Of(path);
    QMutexLocker lock(&g_cacheMutex);
    CacheOf(root) = CachedDocument{path, stamp, true, doc};
}

void ForgetDocument(SettingsRoot root)
{
    QMutexLocker lock(&g_cacheMutex);
    CacheOf(root) = CachedDocument{};
}

// ---- Writing the export format ----

QString Quote(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

bool HasControlCharacter(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20)
            return true;
    }
    return false;
}

// A text with line breaks or other control characters would break the line structure; the
// export format keeps such texts as UTF-16LE bytes.
QString HexText(const QString &text, qsizetype prefixLength)
{
    QString out = QStringLiteral("hex(1):");
    qsizetype column = prefixLength + out.size();
    auto addByte = [&](quint8 byte, bool last) {
        out += QString::asprintf("%02x", byte);
        column += 2;
        if (last)
            return;
        out += QLatin1Char(',');
        ++column;
        if (column > 76) {
            out += QStringLiteral("\\\n  ");
            column = 2;
        }
    };
    for (QChar c : text) {
        addByte(quint8(c.unicode() & 0xFF), false);
        addByte(quint8(c.unicode() >> 8), false);
    }
    addByte(0, false);
    addByte(0, true);
    return out;
}

QByteArray SerializeDocument(const Document &doc, SettingsRoot root)
{
    QString out = kHeader + QStringLiteral("\n\n");
    for (const StoredKey &key : doc.keys) {
        if (!key.keptLinesOnly) {
            QStringList full = key.path;
            full.prepend(RootName(root));
            out += QLatin1Char('[') + full.join(QLatin1Char('\\')) + QStringLiteral("]\n");
        }
        for (const StoredValue &value : key.values) {
            if (value.IsKeptLine()) {
                out += value.keptLine + QLatin1Char('\n');
                continue;
            }
            const QString name = value.name.isEmpty() ? QStringLiteral("@") : Quote(value.name);
            out += name + QLatin1Char('=');
            if (value.data.IsInteger())
                out += QStringLiteral("dword:%1")
                           .arg(quint32(value.data.number), 8, 16, QLatin1Char('0'));
            else if (HasControlCharacter(value.data.text))
                out += HexText(value.data.text, name.size() + 1);
            else
                out += Quote(value.data.text);
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

QString DamagedCopyName(const QString &path, int n)
{
    return path + QStringLiteral(".damaged") + (n == 0 ? QString() : QStringLiteral(".%1").arg(n));
}

// Copies a file that held unreadable content to the first free "<file>.damaged[.N]"; once
// every name is taken, the oldest copy gives way, so that later writes still succeed.
bool KeepDamagedCopy(const QString &path)
{
    int oldest = 0;
    QDateTime oldestTime;
    for (int n = 0; n < kMaxDamagedCopies; ++n) {
        const QString target = DamagedCopyName(path, n);
        const QFileInfo info(target);
        if (!info.exists())
            return QFile::copy(path, target);
        // The copy was made when its inode last changed; copying may keep the original times.
        const QDateTime modified = info.metadataChangeTime();
        if (n == 0 || modified < oldestTime) {
            oldest = n;
            oldestTime = modified;
        }
    }
    const QString target = DamagedCopyName(path, oldest);
    return QFile::remove(target) && QFile::copy(path, target);
}

// Read, change and replace the file while holding the lock. `change` returns false when there
// is nothing to write; the result is then false as well.
bool Modify(SettingsRoot root, const std::function<bool(Document &)> &change)
{
    QMutexLocker guard(&g_writeMutex);
    const QString path = SettingsStore::FilePath(root);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Anything in the lock file's place that is no lock file (a folder, a link) fails the write
    // at once.
    LockFile lock;
    if (lock.Lock(SideFileName(path, QStringLiteral(".lock")), kLockWait, path) !=
        LockFile::Outcome::Taken)
        return false;
    Document doc = *LoadDocument(root);
    if (doc.notAPlainFile || !change(doc))
        return false;
    if (doc.unreadable && QFile::exists(path) && !KeepDamagedCopy(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = SerializeDocument(doc, root);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        ForgetDocument(root);
        return false;
    }
    SyncFolderOf(path);
    RememberWritten(root, path, bytes);
    return true;
}

bool WriteValue(SettingsRoot root, const QString &keyPath, const QString &name,
                const SettingsValue &data)
{
    const std::optional<QStringList> path = SplitKeyPath(keyPath);
    if (!path || HasLineBreak(name))
        return false;
    return Modify(root, [&](Document &doc) {
        StoredKey &key = EnsureKey(doc, *path);
        if (StoredValue *existing = FindValue(key, name))
            existing->data = data;
        else
            key.values.push_back(StoredValue{name, data, {}});
        return true;
    });
}

} // namespace

std::uint64_t SettingsStore::FileReadCount()
{
    return g_fileReads.load();
}

QString SettingsStore::FilePath(SettingsRoot root)
{
    return ConfigFilePath(RootName(root) + QStringLiteral(".reg"));
}

bool SettingsStore::KeyExists(SettingsRoot root, const QString &keyPath)
{
    const std::optional<QStringList> path = SplitKeyPath(keyPath);
    return path && KeyExistsIn(*LoadDocument(root), *path);
}

bool SettingsStore::CreateKey(SettingsRoot root, const QString &keyPath)
{
    const std::optional<QStringList> path = SplitKeyPath(keyPath);
    if (!path)
        return false;
    if (KeyExistsIn(*LoadDocument(root), *path))
        return true;
    return Modify(root, [&](Document &doc) {
        EnsureKey(doc, *path);
        return true;
    });
}

std::optional<SettingsValue> SettingsStore::ReadValue(SettingsRoot root, const QString &keyPath,
                                                      const QString &name)
{
    const std::optional<QStringList> path = SplitKeyPath(keyPath);
    if (!path)
        return std::nullopt;
    const std::shared_ptr<const Document> doc = LoadDocument(root);
    const StoredKey *key = FindKey(*doc, *path);
    if (!key)
        return std::nullopt;
    const StoredValue *value = FindValue(*key, name);
    if (!value)
        return std::nullopt;
    return value->data;
}

bool SettingsStore::WriteString(SettingsRoot root, const QString &keyPath, const QString &name,
                                const QString &text)
{
    // The export format ends a text at its first zero: a NUL would cut it on reading.
    if (text.contains(QChar(0)))
        return false;
    return WriteValue(root, keyPath, name, SettingsValue{SettingsValue::Type::String, text, 0});
}

bool SettingsStore::WriteInteger(SettingsRoot root, const QString &keyPath, const QString &name,
                                 std::int32_t number)
{
    return WriteValue(root, keyPath, name,
                      SettingsValue{SettingsValue::Type::Integer, QString(), number});
}

bool SettingsStore::UpdateStrings(SettingsRoot root, const QString &keyPath,
                                  const QStringList &names,
                                  const std::function<void(QStringList &texts)> &change)
{
    const std::optional<QStringList> path = SplitKeyPath(keyPath);
    if (!path || std::any_of(names.cbegin(), names.cend(), HasLineBreak))
        return false;
    bool read = false;
    bool changed = false;
    bool refused = false;
    const bool written = Modify(root, [&](Document &doc) {
        read = true;
        const StoredKey *found = FindKey(doc, *path);
        QStringList texts;
        for (const QString &name : names) {
            const StoredValue *value = found ? FindValue(*found, name) : nullptr;
            texts.append(value && value->data.IsString() ? value->data.text : QString());
        }
        QStringList updated = texts;
        change(updated);
        // The export format ends a text at its first zero: such a text cannot be stored.
        refused = updated.size() != texts.size() ||
                  std::any_of(updated.cbegin(), updated.cend(),
                              [](const QString &text) { return text.contains(QChar(0)); });
        if (refused)
            return false;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (updated[i] == texts[i])
                continue;
            StoredKey &key = EnsureKey(doc, *path);
            const SettingsValue data{SettingsValue::Type::String, updated[i], 0};
            if (StoredValue *existing = FindValue(key, names[i]))
                existing->data = data;
            else
                key.values.push_back(StoredValue{names[i], data, {}});
            changed = true;
        }
        return changed;
    });
    return written || (read && !changed && !refused);
}

bool SettingsStore::DeleteValue(SettingsRoot root, const QString &keyPath, const QString &name)
{
    const std::optional<QStringList> path = SplitKeyPath(keyPath);
    if (!path)
        return false;
    return Modify(root, [&](Document &doc) {
        StoredKey *key = FindKey(doc, *path);
        if (!key)
            return false;
        const auto before = key->values.size();
        std::erase_if(key->values, [&](const StoredValue &value) {
            return !value.IsKeptLine() && SameName(value.name, name);
        });
        return key->values.size() != before;
    });
}

bool SettingsStore::DeleteKey(SettingsRoot root, const QString &keyPath)
{
    const std::optional<QStringList> path = SplitKeyPath(keyPath);
    if (!path || path->isEmpty())
        return false;
    return Modify(root, [&](Document &doc) {
        if (!KeyExistsIn(doc, *path))
            return false;
        std::erase_if(doc.keys, [&](const StoredKey &key) { return IsUnder(key.path, *path); });
        return true;
    });
}

QStringList SettingsStore::SubKeyNames(SettingsRoot root, const QString &keyPath)
{
    const std::optional<QStringList> path = SplitKeyPath(keyPath);
    if (!path)
        return {};
    QStringList names;
    const std::shared_ptr<const Document> doc = LoadDocument(root);
    for (const StoredKey &key : doc->keys) {
        if (key.path.size() <= path->size() || !IsUnder(key.path, *path))
            continue;
        const QString &child = key.path[path->size()];
        if (!names.contains(child, Qt::CaseInsensitive))
            names.append(child);
    }
    return names;
}

QStringList SettingsStore::ValueNames(SettingsRoot root, const QString &keyPath)
{
    const std::optional<QStringList> path = SplitKeyPath(keyPath);
    if (!path)
        return {};
    const std::shared_ptr<const Document> doc = LoadDocument(root);
    QStringList names;
    if (const StoredKey *key = FindKey(*doc, *path)) {
        for (const StoredValue &value : key->values) {
            if (!value.IsKeptLine())
                names.append(value.name);
        }
    }
    return names;
}

} // namespace vexaldrin
