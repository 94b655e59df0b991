// Refusing, where they are typed or pasted, the characters that the study file's code page
// cannot hold: the save would turn each of them into "?" without a word.

#include "app/StudyFileText.h"

#include "model/support/Messages.h"
#include "platform/Cp1252.h"
#include "platform/LanguageDictionary.h"

#include <QList>
#include <QMetaObject>

QString CharactersTheStudyFileCannotHold(QStringView text)
{
    if (vexaldrin::FitsCp1252(text))
        return QString();
    // By code point: a character beyond the 16-bit range is named whole, not by its halves.
    QList<char32_t> refused;
    for (const char32_t point : text.toUcs4()) {
        if (refused.contains(point))
            continue;
        const QString character = QString::fromUcs4(&point, 1);
        if (!vexaldrin::FitsCp1252(character))
            refused.append(point);
    }
    return QString::fromUcs4(refused.constData(), refused.size());
}

bool AcceptTextForStudyFile(QStringView text)
{
    const QString refused = CharactersTheStudyFileCannotHold(text);
    if (refused.isEmpty())
        return true;
    ShowErrorBox(vexaldrin::Translate(
                     QStringLiteral("No se han escrito los caracteres \"%1\": el archivo del "
                                    "estudio solo guarda los caracteres de Europa occidental "
                                    "(Windows-1252)."))
                     .arg(refused),
                 vexaldrin::Translate(QStringLiteral("Introducir datos")));
    return false;
}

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
