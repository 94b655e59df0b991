// libFuzzer target for the "KVT4.0" study file reader.
//
// Each input is written to a file and opened, with and without its data. A file that opens is
// saved, and what was saved must open again, round after round. Opening may tidy a study once
// (names made valid, a variable that takes the weighting by its tidied name on the next open),
// so from the second round on the bytes must stay the same: a study the program wrote and cannot
// read back, or that changes on every round, would lose the user's work. Any such fault stops
// the run like a crash does.

#include "fuzz/FuzzEnvironment.h"

#include "model/study/Estudi.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString g_folder;

QString PathOf(const char *name)
{
    return g_folder + QLatin1Char('/') + QString::fromLatin1(name);
}

bool WriteFile(const QString &path, const char *data, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data, qint64(size)) == qint64(size);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

[[noreturn]] void Fault(const char *what)
{
    std::fprintf(stderr, "kvt_reader_fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_folder = vexaldrin::fuzz::SetUpQuietEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = PathOf("input.kvt");
    if (!WriteFile(input, reinterpret_cast<const char *>(data), size))
        Fault("cannot write the input file");

    {
        TEstudi definitions;
        definitions.Open(input, false, true);
    }

    TEstudi study;
    if (!study.Open(input, true, false))
        return 0;
    vexaldrin::fuzz::ShowAsTheProgramWould(study);

    const QString rounds[] = {PathOf("round1.kvt"), PathOf("round2.kvt"), PathOf("round3.kvt")};
    if (!study.SaveToFile(rounds[0], true))
        Fault("an opened study could not be saved");
    for (int round = 1; round < 3; ++round) {
        TEstudi reopened;
        if (!reopened.Open(rounds[round - 1], true, false))
            Fault("a saved study does not open again");
        if (!reopened.SaveToFile(rounds[round], true))
            Fault("a reopened study could not be saved");
    }
    if (ReadFile(rounds[1]) != ReadFile(rounds[2]))
        Fault("saving a reopened study changes its bytes on every round");
    return 0;
}
