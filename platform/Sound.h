#pragma once

// The sound service: the program's beeps and its sound file.

#include "platform/ScopedService.h"

#include <QString>

namespace vexaldrin {

// The beeps and the sound file of the program. The desktop program installs its face at
// start-up; tests install a recorder. Every failure to sound is ignored: the program then runs
// silently.
class SoundService
{
public:
    virtual ~SoundService() = default;
    // The message beep (the warning sound of a box).
    virtual void MessageBeep() = 0;
    // The system's default beep.
    virtual void DefaultBeep() = 0;
    // Plays a sound file once, without waiting for it to end.
    virtual void PlayFile(const QString &fileName) = 0;
};

// The service in use: the installed one, else a silent default.
SoundService &CurrentSoundService();

// Installs a service (not owned; nullptr goes back to the silent default) and returns the one
// installed before.
SoundService *SetSoundService(SoundService *service);

using ScopedSoundService = ScopedService<&SetSoundService>;

} // namespace vexaldrin
