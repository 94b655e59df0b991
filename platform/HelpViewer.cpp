// The help viewer service: the headless default, which names the file on stderr, and installing
// another.

#include "platform/HelpViewer.h"

#include <cstdio>

namespace vexaldrin {

namespace {

class HeadlessHelpViewer final : public HelpViewerService
{
public:
    bool ShowHelpFile(const QString &file) override
    {
        std::fprintf(stderr, "help: %s\n", file.toLocal8Bit().constData());
        return true;
    }
};

using Slot = ServiceSlot<HelpViewerService, HeadlessHelpViewer>;

} // namespace

HelpViewerService &CurrentHelpViewer()
{
    return Slot::Current();
}

HelpViewerService *SetHelpViewer(HelpViewerService *viewer)
{
    return Slot::Set(viewer);
}

} // namespace vexaldrin
