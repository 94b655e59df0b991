#include "platform/Sound.h"

#include <atomic>

namespace vexaldrin {

namespace {

class SilentSound final : public SoundService
{
public:
    void MessageBeep() override {}
    void DefaultBeep() override {}
    void PlayFile(const QString &) override {}
};

std::atomic<SoundService *> g_service{nullptr};

} // namespace

SoundService &CurrentSoundService()
{
    static SilentSound silent;
    SoundService *service = g_service.load();
    return service ? *service : silent;
}

SoundService *SetSoundService(SoundService *service)
{
    return g_service.exchange(service);
}

} // namespace vexaldrin
