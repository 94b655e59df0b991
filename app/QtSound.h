#pragma once

// The desktop's sound service: beeps through the window system, sound files through Qt
// Multimedia.

#include "platform/Sound.h"

#include <QHash>
#include <QString>

#include <memory>

class QSoundEffect;

// The desktop face of the sounds: the beeps through the window system, sound files through Qt
// Multimedia. A file that cannot be played is skipped silently. The program makes one after the
// application object and installs it (vexaldrin::ScopedSoundService) for its run.
class QtSoundService final : public vexaldrin::SoundService
{
public:
    QtSoundService();
    ~QtSoundService() override;

    void MessageBeep() override;
    void DefaultBeep() override;
    void PlayFile(const QString &fileName) override;

private:
    // One player per file, kept so that the file is read once.
    QHash<QString, QSoundEffect *> m_effects;
};
