#pragma once

#include "platform/Sound.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vexaldrin::test {

// Installs itself for its lifetime and counts the sounds instead of making them.
class SoundRecorder final : public SoundService
{
public:
    SoundRecorder() : m_install(this) {}

    void MessageBeep() override { ++messageBeeps; }
    void DefaultBeep() override
    {
        ++defaultBeeps;
        if (atNextDefaultBeep) {
            const std::function<void()> once = std::move(atNextDefaultBeep);
            atNextDefaultBeep = nullptr;
            once();
        }
    }
    void PlayFile(const QString &fileName) override { played.append(fileName); }

    int messageBeeps = 0;
    int defaultBeeps = 0;
    QStringList played;
    // Runs once at the next default beep (a dialog's call just before it shows).
    std::function<void()> atNextDefaultBeep;

private:
    ScopedSoundService m_install;
};

} // namespace vexaldrin::test
