// The desktop's sound service: the beeps and playing the program's sound file.

#include "app/QtSound.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

QtSoundService::QtSoundService() = default;

QtSoundService::~QtSoundService()
{
    // The effects have no Qt parent, so the service deletes each one it made.
    qDeleteAll(m_effects);
}

void QtSoundService::MessageBeep()
{
    QApplication::beep();
}

void QtSoundService::DefaultBeep()
{
    QApplication::beep();
}

void QtSoundService::PlayFile(const QString &fileName)
{
    // A missing file gets no player and is looked for again on the next call.
    QSoundEffect *effect = m_effects.value(fileName);
    if (!effect) {
        if (!QFileInfo(fileName).isFile())
            return;
        effect = new QSoundEffect;
        effect->setSource(QUrl::fromLocalFile(fileName));
        m_effects.insert(fileName, effect);
    }
    // A player whose file failed to load stays cached and is skipped silently.
    if (effect->status() == QSoundEffect::Error)
        return;
    effect->play();
}
