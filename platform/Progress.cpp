#include "platform/Progress.h"

#include <QTextStream>

#include <atomic>

namespace vexaldrin {

namespace {

class NullProgressSink final : public ProgressSink
{
public:
    void Show(const QString &, int, int) override {}
    void SetPosition(int) override {}
    void Close() override {}
};

class StderrMemoSink final : public InformationMemoSink
{
public:
    void ShowInformationMemo(const QStringList &lines) override
    {
        QTextStream out(stderr);
        for (const QString &line : lines)
            out << line << '\n';
    }
};

std::atomic<ProgressSink *> g_progressSink{nullptr};
std::atomic<InformationMemoSink *> g_memoSink{nullptr};

} // namespace

ProgressSink &CurrentProgressSink()
{
    static NullProgressSink none;
    ProgressSink *sink = g_progressSink.load();
    return sink ? *sink : none;
}

ProgressSink *SetProgressSink(ProgressSink *sink)
{
    return g_progressSink.exchange(sink);
}

InformationMemoSink &CurrentInformationMemoSink()
{
    static StderrMemoSink standardError;
    InformationMemoSink *sink = g_memoSink.load();
    return sink ? *sink : standardError;
}

InformationMemoSink *SetInformationMemoSink(InformationMemoSink *sink)
{
    return g_memoSink.exchange(sink);
}

} // namespace vexaldrin
