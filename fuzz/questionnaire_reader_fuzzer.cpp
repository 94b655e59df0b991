// libFuzzer target for the questionnaire keyword text reader and the structure import built on
// it. Each input is written to a file, read as a questionnaire and imported into a study; a
// refused file must leave the study as it was.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInputFile.h"

#include "model/study/Estudi.h"
#include "model/questionnaire/Questionnaire.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QString g_folder;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_folder = vexaldrin::fuzz::SetUpQuietEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = vexaldrin::fuzz::WriteInputFile(g_folder, "input.que", data, size);
    {
        TQuestionnaireScope scope(QString(), 1);
        LoadQuestionnaireFile(input);
        for (int i = 0; i < QuestionnaireVariableCount(); ++i) {
            QuestionnaireCodeName(i, 0);
            QuestionnaireControlIsWarning(i, 0);
        }
    }
    TEstudi study;
    study.AddVariable(QStringLiteral("PREVIA"), 1);
    if (!study.ImportQuestionnaire(14, input) && study.VariableCount() != 1) {
        std::fprintf(stderr, "questionnaire_reader_fuzzer: a refused file changed the study\n");
        std::abort();
    }
    return 0;
}
