// libFuzzer target for the reader of the older study files, "KVT1.0" and "KVT1.5".
//
// Each input is written to a file and read. A file that reads is shown as the program would,
// then saved in the "KVT1.5" format (a save refused because a text is too long for the format is
// fine) and in the current format, and each saved file must read again; from the second round
// on an older-format save must give the same bytes. Any such fault stops the run like a crash.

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

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

[[noreturn]] void Fault(const char *what)
{
    std::fprintf(stderr, "kvt_old_reader_fuzzer: %s\n", what);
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
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            Fault("cannot write the input file");
    }

    TEstudi study;
    if (!study.LoadFromOldFile(input, true)) {
        if (study.VariableCount() != 0 || study.RecordCount() != 0 || study.Modified())
            Fault("a failed read left something in the study");
        return 0;
    }
    vexaldrin::fuzz::ShowAsTheProgramWould(study);

    if (!study.SaveToFile(PathOf("stream.kvt"), true))
        Fault("a study read from an older file could not be saved");
    {
        TEstudi reopened;
        if (!reopened.Open(PathOf("stream.kvt"), true, false))
            Fault("a study read from an older file and saved does not open again");
    }

    const QString rounds[] = {PathOf("round1.kvt"), PathOf("round2.kvt"), PathOf("round3.kvt")};
    if (!study.SaveToOldFile(rounds[0], true))
        return 0;
    for (int round = 1; round < 3; ++round) {
        TEstudi reopened;
        if (!reopened.Open(rounds[round - 1], true, false))
            Fault("an older-format save does not open again");
        if (!reopened.SaveToOldFile(rounds[round], true))
            Fault("a reopened older-format study could not be saved again");
    }
    if (ReadFile(rounds[1]) != ReadFile(rounds[2]))
        Fault("saving a reopened older-format study changes its bytes on every round");
    return 0;
}
