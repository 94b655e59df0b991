// The program's arguments as texts, with files whose names are not UTF-8 opened at once and named
// by their descriptors.

#include "platform/CommandLine.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexaldrin {
namespace {

QMutex g_mutex;
// The descriptor paths made for unspellable names, and those names as shown.
QHash<QString, QString> g_unspellable;

} // namespace

QStringList ProgramArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QFile::decodeName(bytes);
        if (QFile::encodeName(text) == bytes) {
            arguments.append(text);
            continue;
        }
        const int descriptor = ::open(argv[i], O_RDONLY | O_CLOEXEC);
        struct stat info{};
        if (descriptor < 0 || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (descriptor >= 0)
                ::close(descriptor);
            arguments.append(text);
            continue;
        }
        const QString path = QStringLiteral("/proc/self/fd/%1").arg(descriptor);
        {
            const QMutexLocker lock(&g_mutex);
            g_unspellable.insert(path, text);
        }
        arguments.append(path);
    }
    return arguments;
}

QString UnspellableArgumentName(const QString &path)
{
    const QMutexLocker lock(&g_mutex);
    return g_unspellable.value(path);
}

} // namespace vexaldrin
