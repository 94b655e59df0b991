#pragma once

#include "platform/FileDialogs.h"

#include <deque>
#include <utility>
#include <vector>

namespace vexaldrin::test {

// Installs itself for its lifetime; records every file dialog and answers with the scripted
// names in order (a save answer with its filter, a folder for a folder dialog), cancelling when
// none is left.
class FileDialogRecorder final : public FileDialogService
{
public:
    FileDialogRecorder() : m_install(this) {}

    void AnswerOpen(const QString &fileName) { m_answers.emplace_back(fileName, 1); }
    void AnswerSave(const QString &fileName, int filter = 1)
    {
        m_answers.emplace_back(fileName, filter);
    }
    void AnswerFolder(const QString &folder) { m_answers.emplace_back(folder, 1); }
    const std::vector<FileDialogRequest> &Requests() const { return m_requests; }

    QString OpenFileName(const FileDialogRequest &request) override
    {
        int filter = 1;
        return Next(request, filter);
    }
    QString SaveFileName(const FileDialogRequest &request, int &chosenFilter) override
    {
        return Next(request, chosenFilter);
    }
    QString FolderName(const FileDialogRequest &request) override
    {
        int filter = 1;
        return Next(request, filter);
    }

private:
    QString Next(const FileDialogRequest &request, int &filter)
    {
        m_requests.push_back(request);
        if (m_answers.empty())
            return QString();
        auto [name, chosen] = m_answers.front();
        m_answers.pop_front();
        filter = chosen;
        return name;
    }

    std::deque<std::pair<QString, int>> m_answers;
    std::vector<FileDialogRequest> m_requests;
    ScopedFileDialogService m_install;
};

} // namespace vexaldrin::test
