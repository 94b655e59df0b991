// The language choice service: the headless default, which chooses nothing, and installing
// another.

#include "platform/LanguageChoice.h"


namespace vexaldrin {

namespace {

class NoLanguageChoice final : public LanguageChoiceService
{
public:
    int ChooseLanguage(const QStringList &) override { return -1; }
};

using Slot = ServiceSlot<LanguageChoiceService, NoLanguageChoice>;

} // namespace

LanguageChoiceService &CurrentLanguageChoiceService()
{
    return Slot::Current();
}

LanguageChoiceService *SetLanguageChoiceService(LanguageChoiceService *service)
{
    return Slot::Set(service);
}

} // namespace vexaldrin
