// Times opening the choice of variables to verify, which finds what every variable reads, on
// studies of 750, 1,500 and 3,000 variables with jumps, filters, controls and computed
// variables, offscreen; and finding the references alone. Each doubling of the variables should
// about double the time (goal: at most 2.5 times), not quadruple it.
//
// Usage: verify_choice_bench [--variables N]   (the smallest study; the others double it)

#include "BenchStudies.h"
#include "app/FRSelVarsVal.h"
#include "expr/Keywords.h"
#include "model/kinds/Variable.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/VariableReferences.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double DoublingGoal = 2.5;

// Variable v: a jump over the next two when the one before it is above 3 (every variable), a
// filter on the third before it (every fifth), a control comparing two earlier ones (every
// seventh), and every tenth computed from two earlier ones.
void BuildStudy(int variables)
{
    StudyClear();
    for (int v = 0; v < variables; ++v)
        StudyAddVariable(QStringLiteral("V%1").arg(v),
                         v % 10 == 9 ? VarKind::ExpAri : VarKind::CatNom);
    TEstudi &study = *CurrentStudy();
    const auto name = [](int v) { return QStringLiteral("V%1").arg(v); };
    for (int v = 4; v + 2 < variables; ++v) {
        if (v % 10 == 9) {
            study.VariableAt(v)->SetDefaultValue(name(v - 3) + QStringLiteral(" * 2 + ") +
                                                 name(v - 4));
            continue;
        }
        study.AddJump(v, name(v + 2), false, QString(), name(v - 1) + QStringLiteral(" > 3"));
        if (v % 5 == 0)
            study.AddFilter(v, QStringLiteral("?"), false, QString(),
                            name(v - 3) + QStringLiteral(" = 1"));
        if (v % 7 == 0)
            study.AddControl(v, name(v - 2) + QStringLiteral(" < ") + name(v - 4), QString(), false,
                             false);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int smallest = 750;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--variables") == 0)
            smallest = std::max(10, std::atoi(argv[i + 1]));
    QApplication app(argc, argv);
    const QuietEnvironment environment;
    TScopedLanguageTables language(QStringLiteral("es"));
    CreateCurrentStudy();

    double lastOpen = 0;
    double lastFind = 0;
    for (int variables = smallest; variables <= 4 * smallest; variables *= 2) {
        BuildStudy(variables);
        const double find = BestTime([] { (void)FindAllReferencedVariables(); });
        const double open = BestTime([] {
            TFormSelVarsVal dialog;
            dialog.show();
            QApplication::processEvents();
        });
        std::printf("  %5d variables: opening the choice %9.2f ms, finding the references "
                    "%8.2f ms",
                    variables, open * 1000, find * 1000);
        if (lastOpen > 0) {
            const double growth = open / lastOpen;
            std::printf(" | doubled: opening x %.2f, finding x %.2f | goal <= %.1f  %s", growth,
                        find / lastFind, DoublingGoal, Verdict(growth, DoublingGoal));
        }
        std::printf("\n");
        std::fflush(stdout);
        lastOpen = open;
        lastFind = find;
    }
    StudyClear();
    return 0;
}
