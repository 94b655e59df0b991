/*
 * Gives the text of each fixed message. The built-in Spanish text is the base, and an installed
 * translation function, held in one function-local static, may replace it; that function receives
 * both the id and the Spanish text.
 */
#include "model/MessageTable.h"

#include <utility>

namespace {

MessageTranslation &Translation()
{
    static MessageTranslation translation;
    return translation;
}

} // namespace

QString SpanishMessageText(MessageId id)
{
    switch (id) {
    case MessageId::CaptionMessage: return QStringLiteral("Mensaje");
    case MessageId::CaptionError: return QStringLiteral("Error");
    case MessageId::CaptionQuestion: return QStringLiteral("Pregunta");
    case MessageId::ButtonYes: return QStringLiteral("&Sí");
    case MessageId::ButtonNo: return QStringLiteral("&No");
    case MessageId::ButtonCancel: return QStringLiteral("&Cancelar");
    case MessageId::ButtonOk: return QStringLiteral("&Aceptar");
    case MessageId::CopyCaption: return QStringLiteral("Copia");
    case MessageId::CheckSpaceOn: return QStringLiteral("Compruebe que existe espacio o disco en");
    case MessageId::ContinueProcess: return QStringLiteral("¿Desea continuar con el proceso?");
    case MessageId::DriveA: return QStringLiteral("la unidad A:");
    case MessageId::DriveB: return QStringLiteral("la unidad B:");
    case MessageId::PleaseWait: return QStringLiteral("Espere por favor...");
    case MessageId::InformationCaption: return QStringLiteral("Información");
    case MessageId::GroupUndefined: return QStringLiteral("No definidos");
    case MessageId::GroupNs: return QStringLiteral("No sabe");
    case MessageId::GroupNc: return QStringLiteral("No contesta");
    case MessageId::GroupFiltered: return QStringLiteral("Filtrados");
    case MessageId::GroupSpecial: return QStringLiteral("Ns/Nc");
    // MessageCount is not a message and, like any unlisted id, yields an empty text.
    case MessageId::MessageCount: break;
    }
    return QString();
}

QString LoadMessageText(MessageId id)
{
    const QString spanish = SpanishMessageText(id);
    const MessageTranslation &translation = Translation();
    // An empty function counts as no translation, so the Spanish text is returned unchanged.
    return translation ? translation(id, spanish) : spanish;
}

void SetMessageTranslation(MessageTranslation translation)
{
    // The new function replaces the previous one for every later call; an empty one restores the
    // Spanish texts.
    Translation() = std::move(translation);
}
