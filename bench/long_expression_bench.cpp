// Times compiling and first running a condition of many terms ("V1=1 O V2=2 O ..."), as a study
// whose computed variable or filter holds one might. Compiling and preparing the code for a run
// should grow in step with the number of terms: each doubling of the terms about doubles the
// time (a growth near 4 would mean the work is quadratic).
//
// Usage: long_expression_bench [--terms N ...] (default 16000 32000 64000)

#include "BenchStudies.h"

#include "expr/CompExpAri.h"
#include "expr/EjeCodComp.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kVariables = 20;
constexpr int kRecords = 100;

QString Condition(int terms)
{
    QString text;
    text.reserve(terms * 12);
    for (int t = 0; t < terms; ++t) {
        if (t > 0)
            text += QStringLiteral(" O ");
        text += QStringLiteral("V%1=%2").arg(t % kVariables + 1).arg(t);
    }
    return text;
}

struct Figures
{
    double compile = 0;
    double firstRun = 0;
    double laterRun = 0;
    bool ok = false;
};

Figures Measure(TEstudi &study, int terms)
{
    Figures figures;
    TCompExpAri compiler(&study, QString());
    compiler.SetShowProgress(false);
    compiler.SetExpression(QStringLiteral("RESULT:=") + Condition(terms) + QLatin1Char(';'));
    figures.compile = Time([&] { compiler.Compile(); });
    if (compiler.Failed() || compiler.ResultType() != ExprType::Logical)
        return figures;
    bool ran = true;
    figures.firstRun = Time([&] { ran = compiler.Code().Run(0, TEjeCodComp::rmGivenRecord); });
    figures.laterRun = Time([&] {
        for (int r = 0; r < kRecords; ++r)
            ran = compiler.Code().Run(r, TEjeCodComp::rmGivenRecord) && ran;
    });
    figures.ok = ran;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::vector<int> sizes;
    const QStringList arguments = application.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--terms") && i + 1 < arguments.size()) {
            sizes.push_back(std::max(1, arguments.at(++i).toInt()));
        } else {
            std::fprintf(stderr, "usage: long_expression_bench [--terms N ...]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {16000, 32000, 64000};

    const QuietEnvironment environment;
    TEstudi study;
    for (int v = 1; v <= kVariables; ++v)
        study.AddVariable(QStringLiteral("V%1").arg(v), VarKind::NumMet);
    for (int r = 0; r < kRecords; ++r) {
        const int record = study.AppendRecord(true);
        for (int v = 0; v < kVariables; ++v)
            study.SetCellText(record, v, QString::number((r * 7 + v) % 50));
    }

    std::printf("condition of N terms \"V1=0 O V2=1 O ...\" over %d variables; seconds\n",
                kVariables);
    std::printf("%8s %10s %8s %12s %8s %16s\n", "terms", "compile", "growth", "first run", "growth",
                "next runs (each)");
    Figures previous;
    int previousTerms = 0;
    for (int terms : sizes) {
        const Figures figures = Measure(study, terms);
        if (!figures.ok) {
            std::printf("%8d  the condition did not compile or run\n", terms);
            continue;
        }
        // The growth per doubling of the terms: 2 is linear, 4 quadratic.
        auto growth = [&](double now, double before) {
            if (previousTerms == 0 || before <= 0 || terms == previousTerms)
                return 0.0;
            return std::pow(now / before, std::log(2.0) / std::log(double(terms) / previousTerms));
        };
        std::printf("%8d %10.4f %8.2f %12.4f %8.2f %16.6f\n", terms, figures.compile,
                    growth(figures.compile, previous.compile), figures.firstRun,
                    growth(figures.firstRun, previous.firstRun), figures.laterRun / kRecords);
        previous = figures;
        previousTerms = terms;
    }
    return 0;
}
