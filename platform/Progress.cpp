// The progress and information memo services: the defaults (nothing shown, the memo on stderr)
// and installing others.

#include "platform/Progress.h"

#include "platform/ScopedService.h"

#include <QTextStream>

namespace vexaldrin {

namespace {

// The default progress sink ignores every call, so the core's long operations run the same with no
// display installed.
class NullProgressSink final : public ProgressSink
{
public:
    void Show(const QString &, int, int) override {}
    void SetPosition(int) override {}
    void Close() override {}
};

// The default memo sink writes the lines and returns at once, without waiting for anyone to close
// them.
class StderrMemoSink final : public InformationMemoSink
{
public:
    void ShowInformationMemo(const QStringList &lines) override
    {
        // The stream flushes when it is destroyed at the end of the call, so every line has
        // reached stderr before this returns.
        QTextStream out(stderr);
        for (const QString &line : lines)
            out << line << '\n';
    }
};

using ProgressSlot = ServiceSlot<ProgressSink, NullProgressSink>;
using MemoSlot = ServiceSlot<InformationMemoSink, StderrMemoSink>;

} // namespace

ProgressSink &CurrentProgressSink()
{
    // The slot gives back NullProgressSink until a sink is installed through SetProgressSink.
    return ProgressSlot::Current();
}

ProgressSink *SetProgressSink(ProgressSink *sink)
{
    return ProgressSlot::Set(sink);
}

InformationMemoSink &CurrentInformationMemoSink()
{
    return MemoSlot::Current();
}

InformationMemoSink *SetInformationMemoSink(InformationMemoSink *sink)
{
    return MemoSlot::Set(sink);
}

} // namespace vexaldrin
