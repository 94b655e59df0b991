#include "platform/LanguageChoice.h"

#include <atomic>

namespace vexaldrin {

namespace {

class NoLanguageChoice final : public LanguageChoiceService
{
public:
    int ChooseLanguage(const QStringList &) override { return -1; }
};

std::atomic<LanguageChoiceService *> g_languageChoice{nullptr};

} // namespace

LanguageChoiceService &CurrentLanguageChoiceService()
{
    static NoLanguageChoice none;
    LanguageChoiceService *service = g_languageChoice.load();
    return service ? *service : none;
}

LanguageChoiceService *SetLanguageChoiceService(LanguageChoiceService *service)
{
    return g_languageChoice.exchange(service);
}

} // namespace vexaldrin
