// libFuzzer target for the tab-separated text import. Each input is appended to a study holding
// one variable of every typed kind; a refused file must add no record, and what was imported
// must export and import again.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInputFile.h"

#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString g_folder;

[[noreturn]] void Fault(const char *what)
{
    std::fprintf(stderr, "text_import_fuzzer: %s\n", what);
    std::abort();
}

void AddTypedVariables(TEstudi &study)
{
    const int kinds[] = {VarKind::CatNom, VarKind::Multiple,  VarKind::NumMet,
                         VarKind::NumOrd, VarKind::Alfanumerica, VarKind::Fecha,
                         VarKind::Hora,   VarKind::FechaHora, VarKind::Booleana};
    for (const int kind : kinds)
        study.AddVariable(QStringLiteral("V%1").arg(kind), kind);
    study.AddCode(0, QStringLiteral("Uno"), QStringLiteral("1"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_folder = vexaldrin::fuzz::SetUpQuietEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = vexaldrin::fuzz::WriteInputFile(g_folder, "input.txt", data, size);
    TEstudi study;
    AddTypedVariables(study);
    study.AppendRecord(true);
    if (!study.ImportText(input, 15)) {
        if (study.RecordCount() != 1)
            Fault("a refused file added records");
        return 0;
    }
    const QString exported = g_folder + QStringLiteral("/exported.txt");
    if (!study.ExportText(15, exported))
        Fault("an imported study could not be exported");
    TEstudi again;
    AddTypedVariables(again);
    // Every record comes back, those whose every cell is empty included.
    if (!again.ImportText(exported, 15) || again.RecordCount() != study.RecordCount())
        Fault("an exported file does not import again");
    return 0;
}
