// The sound service: the silent default and installing another.

#include "platform/Sound.h"


namespace vexaldrin {

namespace {

class SilentSound final : public SoundService
{
public:
    void MessageBeep() override {}
    void DefaultBeep() override {}
    void PlayFile(const QString &) override {}
};

using Slot = ServiceSlot<SoundService, SilentSound>;

} // namespace

SoundService &CurrentSoundService()
{
    return Slot::Current();
}

SoundService *SetSoundService(SoundService *service)
{
    return Slot::Set(service);
}

} // namespace vexaldrin
