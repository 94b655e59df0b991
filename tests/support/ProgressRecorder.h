#pragma once

#include "platform/Progress.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vexaldrin::test {

struct ProgressEvent
{
    enum class Kind
    {
        Show,
        Position,
        Close
    };
    Kind kind = Kind::Show;
    QString caption;  // Show
    int maximum = 0;  // Show
    int position = 0; // Show and Position

    bool operator==(const ProgressEvent &) const = default;
};

// Installs itself as the progress sink for its lifetime and records every call.
class ProgressRecorder final : public ProgressSink
{
public:
    ProgressRecorder() : m_install(this) {}

    const std::vector<ProgressEvent> &Events() const { return m_events; }

    void Show(const QString &caption, int maximum, int position) override;
    void SetPosition(int position) override;
    void Close() override;

private:
    std::vector<ProgressEvent> m_events;
    ScopedProgressSink m_install;
};

// Installs itself as the information memo for its lifetime and keeps each list of lines shown.
class MemoRecorder final : public InformationMemoSink
{
public:
    MemoRecorder() : m_install(this) {}

    const std::vector<QStringList> &Shown() const { return m_shown; }
    void ShowInformationMemo(const QStringList &lines) override { m_shown.push_back(lines); }

private:
    std::vector<QStringList> m_shown;
    ScopedInformationMemoSink m_install;
};

} // namespace vexaldrin::test
