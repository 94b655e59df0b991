// libFuzzer target for the XML questionnaire and interview import. Each input is written to a
// file and imported into a study, the second language chosen when there are several; a refused
// file must leave the study as it was.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInputFile.h"

#include "model/study/Estudi.h"
#include "platform/LanguageChoice.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString g_folder;

class SecondLanguage final : public vexaldrin::LanguageChoiceService
{
public:
    int ChooseLanguage(const QStringList &entries) override { return std::min(1, int(entries.size()) - 1); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_folder = vexaldrin::fuzz::SetUpQuietEnvironment();
    static SecondLanguage language;
    vexaldrin::SetLanguageChoiceService(&language);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = vexaldrin::fuzz::WriteInputFile(g_folder, "input.xml", data, size);
    TEstudi study;
    study.AddVariable(QStringLiteral("PREVIA"), 1);
    if (!study.ImportXML(input)) {
        if (study.VariableCount() != 1) {
            std::fprintf(stderr, "xml_import_fuzzer: a refused file changed the study\n");
            std::abort();
        }
        return 0;
    }
    for (int r = 0; r < std::min(study.RecordCount(), 8); ++r) {
        for (int v = 0; v < std::min(study.VariableCount(), 32); ++v)
            study.GetCellText(r, v);
    }
    if (study.SelectedCount() != study.RecordCount()) {
        std::fprintf(stderr, "xml_import_fuzzer: not every imported record is selected\n");
        std::abort();
    }
    return 0;
}
