// Wording a study file error for the user through the message table.

#include "model/format/StudyFileError.h"

#include "model/support/MessageTable.h"

QString StudyFileErrorReason(const EStudyFileError &error)
{
    // Builds the reason for a fault at a known byte: the message text, a space, the offset and a
    // full stop, so offset 512 ends with " 512.".
    const auto at = [&error](MessageId id) {
        return LoadMessageText(id) + QLatin1Char(' ') + QString::number(error.Offset()) +
               QLatin1Char('.');
    };
    switch (error.GetKind()) {
    case EStudyFileError::Kind::CannotOpen: return LoadMessageText(MessageId::OpenReasonCannotRead);
    case EStudyFileError::Kind::NoPermission:
        return LoadMessageText(MessageId::OpenReasonNoPermission);
    case EStudyFileError::Kind::UnknownFormat:
        return LoadMessageText(MessageId::OpenReasonUnknownFormat);
    case EStudyFileError::Kind::OutOfMemory:
        return LoadMessageText(MessageId::OpenReasonOutOfMemory);
    case EStudyFileError::Kind::Cut:
        // A cut or damaged file names its byte only when the offset is 0 or more; an offset of -1
        // breaks out to the plain damaged reason below.
        if (error.Offset() >= 0)
            return at(MessageId::OpenReasonCutAt);
        break;
    case EStudyFileError::Kind::Damaged:
        if (error.Offset() >= 0)
            return at(MessageId::OpenReasonDamagedAt);
        break;
    }
    // Any kind the switch does not return for ends here.
    return LoadMessageText(MessageId::OpenReasonDamaged);
}
