#pragma once

// The progress and information memo services: how long operations show their progress and how
// the core shows lines of information.

#include "platform/ScopedService.h"

#include <QString>
#include <QStringList>

namespace vexaldrin {

// How long operations show their progress. The core counts the steps itself and tells the sink
// only now and then; the desktop program's sink shows the progress form and lets pending window
// events run on each call.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    // A progress display opens, or comes back after one opened inside it has finished.
    virtual void Show(const QString &caption, int maximum, int position) = 0;
    virtual void SetPosition(int position) = 0;
    // The display shown by the last Show closes.
    virtual void Close() = 0;
};

// The sink in use; by default one that shows nothing.
ProgressSink &CurrentProgressSink();
// Installs a sink (not owned; nullptr goes back to the default) and returns the previous one.
ProgressSink *SetProgressSink(ProgressSink *sink);
using ScopedProgressSink = ScopedService<&SetProgressSink>;

// Shows a list of lines to the user and waits until they close it.
class InformationMemoSink
{
public:
    virtual ~InformationMemoSink() = default;
    virtual void ShowInformationMemo(const QStringList &lines) = 0;
};

// The sink in use; by default one that writes the lines to stderr.
InformationMemoSink &CurrentInformationMemoSink();
// Installs a sink (not owned; nullptr goes back to the default) and returns the previous one.
InformationMemoSink *SetInformationMemoSink(InformationMemoSink *sink);
using ScopedInformationMemoSink = ScopedService<&SetInformationMemoSink>;

} // namespace vexaldrin
