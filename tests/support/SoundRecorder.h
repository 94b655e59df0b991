#pragma once

#include "platform/Sound.h"

#include <QString>
#include <QStringList>

namespace vexaldrin::test {

// Installs itself for its lifetime and counts the sounds instead of making them.
class SoundRecorder final : public SoundService
{
public:
    SoundRecorder() : m_install(this) {}

    void MessageBeep() override { ++messageBeeps; }
    void DefaultBeep() override { ++defaultBeeps; }
    void PlayFile(const QString &fileName) override { played.append(fileName); }

    int messageBeeps = 0;
    int defaultBeeps = 0;
    QStringList played;

private:
    ScopedSoundService m_install;
};

} // namespace vexaldrin::test
