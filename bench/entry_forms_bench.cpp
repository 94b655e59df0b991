// Times building the page-style entry form for a study of 300 variables of every keyed kind, in
// each of its three layouts, offscreen: creating the form with its page and showing the first
// record. Goal: under a second each.
//
// Usage: entry_forms_bench [--variables N]

#include "BenchStudies.h"
#include "app/EntryFormServices.h"
#include "app/FRRegDatNuevo.h"
#include "app/entry/EntrySession.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int variables = 300;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--variables") == 0)
            variables = std::max(1, std::atoi(argv[i + 1]));
    QApplication app(argc, argv);
    const QuietEnvironment environment;

    CreateCurrentStudy();
    const std::uint8_t kinds[] = {VarKind::CatNom, VarKind::Multiple, VarKind::NumMet, VarKind::NumOrd,
                                  VarKind::Alfanumerica, VarKind::Fecha, VarKind::Hora};
    for (int v = 0; v < variables; ++v) {
        const std::uint8_t kind = kinds[v % std::size(kinds)];
        const int index = StudyAddVariable(QStringLiteral("V%1").arg(v), kind);
        TVariable *variable = CurrentStudy()->VariableAt(index);
        if (kind == VarKind::CatNom || kind == VarKind::Multiple)
            for (int code = 1; code <= 5; ++code)
                variable->AddCode(QStringLiteral("Código %1").arg(code), QString::number(code));
        variable->PageBreak = v % 25 == 0;
    }
    std::printf("study: %d variables\n", StudyVariableCount());

    for (int layout = 0; layout < 3; ++layout) {
        const double seconds = BestTime([&] {
            TEntryFormServices services;
            TEntrySession session(TEntryPolicy::PageForm(), services);
            session.Open(StudyRecordCount());
            TFormRegDatNuevo form(nullptr, session, layout);
            form.show();
            QApplication::processEvents();
        });
        std::printf("  page form, layout %d: %9.2f ms   goal 1000 ms   %s\n", layout, seconds * 1000,
                    seconds <= 1.0 ? "met" : "MISSED");
    }
    return 0;
}
