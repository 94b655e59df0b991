/*
 * Writes one fuzz input to a named file in a folder. If the file cannot be opened or is written
 * short, it aborts, which the fuzzer reports as a crash.
 */
#include "fuzz/FuzzInputFile.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace vexaldrin::fuzz {

QString WriteInputFile(const QString &folder, const char *name, const std::uint8_t *data,
                       std::size_t size)
{
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write the input file %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

} // namespace vexaldrin::fuzz
