#pragma once

// The language choice service: which language of a multilingual questionnaire to load.

#include "platform/ScopedService.h"

#include <QStringList>

namespace vexaldrin {

// Asks the user which language of a multilingual questionnaire to load. The desktop program
// installs its dialog at start-up; tests install a recorder.
class LanguageChoiceService
{
public:
    virtual ~LanguageChoiceService() = default;
    // Shows the entries in order and returns the position (from 0) of the one chosen, or -1
    // when the dialog was closed without a choice.
    virtual int ChooseLanguage(const QStringList &entries) = 0;
};

// The service in use: the installed one, else the headless default, which chooses nothing.
LanguageChoiceService &CurrentLanguageChoiceService();
// Installs a service (not owned; nullptr goes back to the default) and returns the previous one.
LanguageChoiceService *SetLanguageChoiceService(LanguageChoiceService *service);

using ScopedLanguageChoiceService = ScopedService<&SetLanguageChoiceService>;

} // namespace vexaldrin
