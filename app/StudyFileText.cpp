// Refusing, where they are typed or pasted, the characters that the study file's code page
// cannot hold: the save would turn each of them into "?" without a word.

#include "app/StudyFileText.h"

#include <QMetaObject>

QValidator::State TStudyFileTextValidator::validate(QString &input, int &pos) const
{
    (void)pos;
    if (CharactersTheStudyFileCannotHold(input).isEmpty())
        return Acceptable;
    // One box for the edit, however often the text is looked at before the box can show.
    if (!m_refusalPending) {
        m_refusalPending = true;
        auto *self = const_cast<TStudyFileTextValidator *>(this);
        QMetaObject::invokeMethod(
            self,
            [self, input] {
                self->m_refusalPending = false;
                AcceptTextForStudyFile(input);
            },
            Qt::QueuedConnection);
    }
    return Invalid;
}
