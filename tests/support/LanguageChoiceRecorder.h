#pragma once

#include "platform/LanguageChoice.h"

#include <QStringList>

#include <vector>

namespace vexaldrin::test {

// Installs itself for its lifetime, records the entries of every language question and answers
// with the given position (-1: closed without a choice).
class LanguageChoiceRecorder final : public LanguageChoiceService
{
public:
    explicit LanguageChoiceRecorder(int answer) : m_answer(answer), m_install(this) {}
    int ChooseLanguage(const QStringList &entries) override
    {
        m_asked.push_back(entries);
        return m_answer;
    }
    const std::vector<QStringList> &Asked() const { return m_asked; }

private:
    int m_answer;
    std::vector<QStringList> m_asked;
    ScopedLanguageChoiceService m_install;
};

} // namespace vexaldrin::test
