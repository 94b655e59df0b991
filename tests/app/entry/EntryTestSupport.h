#pragma once

#include "app/entry/EntrySession.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vexaldrin::test {

// Records what the engine asks of the desktop and answers as scripted.
class EntryServicesRecorder : public TEntryServices
{
public:
    struct UndefinedCodeQuestion
    {
        int mode;
        QString code, variable, kind;
    };
    std::vector<UndefinedCodeQuestion> undefinedQuestions;
    bool acceptUndefined = true;
    std::vector<TSearchRequest> searchAnswers; // given in order; none left: cancelled
    int messageBeeps = 0, defaultBeeps = 0, sounds = 0, selectionUpdates = 0, gridRebuilds = 0;
    std::vector<int> helpContexts;
    int backups = 0;

    bool AskUndefinedCode(int mode, const QString &code, const QString &variable,
                          const QString &kind) override
    {
        undefinedQuestions.push_back({mode, code, variable, kind});
        return acceptUndefined;
    }
    // The code list answers with codeListAnswer when set; the texts it was opened with are kept.
    std::optional<QString> codeListAnswer;
    std::vector<QString> codeListOpenedWith;
    bool ChooseFromCodeList(int, const QString &codeText, QString &chosen) override
    {
        codeListOpenedWith.push_back(codeText);
        if (!codeListAnswer)
            return false;
        chosen = *codeListAnswer;
        return true;
    }
    bool AskSearch(TSearchRequest &request) override
    {
        if (searchAnswers.empty())
            return false;
        request = searchAnswers.front();
        searchAnswers.erase(searchAnswers.begin());
        return true;
    }
    void MessageBeep() override { ++messageBeeps; }
    void DefaultBeep() override { ++defaultBeeps; }
    void PlaySoundFile() override { ++sounds; }
    void ShowHelp(int context) override { helpContexts.push_back(context); }
    void BackupToFloppy() override { ++backups; }
    void ShowVariableProperties(int) override {}
    void UpdateSelectionStatus() override { ++selectionUpdates; }
    void RebuildGrid() override { ++gridRebuilds; }
};

// A study of its own made current, a box recorder and a session over them.
class EntryTest : public ::testing::Test
{
protected:
    void TearDown() override;

    int Add(const char *name, int kind, std::vector<int> codes = {});
    TVariable *Var(int index) { return study.VariableAt(index); }
    void Open(int record, TEntryPolicy policy = TEntryPolicy::GridForm());
    // Types the text into the editor and presses Enter, then lets the queued requests run.
    void Enter(const QString &text);
    void Run();
    QString RowText(int variable) const;
    QString CurrentName() const;
    // Adds a record holding the texts, variable by variable ("" leaves a variable empty).
    void AddRecord(const std::vector<QString> &texts);
    QString LastBoxText() const { return boxes.Boxes().empty() ? QString() : boxes.Last().text; }

    TEstudi study;
    TCurrentStudyScope current{&study};
    MessageBoxRecorder boxes;
    EntryServicesRecorder services;
    std::unique_ptr<TEntrySession> session;
};

} // namespace vexaldrin::test
