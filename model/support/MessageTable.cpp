// The Spanish texts of the message table, and loading them through the installed translation.

#include "model/support/MessageTable.h"

#include <utility>

namespace {

// Both LoadMessageText and SetMessageTranslation reach the one installed translation through this
// accessor. As a function-local static it is built on the first call, so it exists even when a
// message is loaded or a translation set during another file's static initialization. It starts as
// an empty function, so every load gives the Spanish text until a translation is installed.
MessageTranslation &Translation()
{
    static MessageTranslation translation;
    return translation;
}

} // namespace

// The switch has no default branch, so a MessageId without a case draws the compiler's warning, as
// the header's instructions rely on. Each case returns its literal at once; only MessageCount and
// values outside the enumeration reach the final return.
QString SpanishMessageText(MessageId id)
{
    switch (id) {
    case MessageId::CaptionMessage: return QStringLiteral("Mensaje");
    case MessageId::CaptionError: return QStringLiteral("Error");
    case MessageId::CaptionQuestion: return QStringLiteral("Pregunta");
    // The ampersand in the button captions marks the letter that follows as the button's keyboard
    // accelerator. It is part of the text, so a translation must supply its own.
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
    case MessageId::Untitled: return QStringLiteral("(Sin título)");
    case MessageId::DataEntryCaption: return QStringLiteral("Entrada de datos");
    case MessageId::GroupNameExists: return QStringLiteral("Ya existe un grupo con el nombre");
    case MessageId::VariableNameExists:
        return QStringLiteral("Ya existe una variable con el nombre");
    case MessageId::DeletingRecords: return QStringLiteral("Borrando registros");
    case MessageId::DeletingVariableInRecords:
        return QStringLiteral("Borrando variable en registros de datos");
    case MessageId::ComputingValues: return QStringLiteral("Calculando valores");
    // The KindName texts follow kind order, so KindName0 ("No definido") is the name of no kind
    // and KindName16 is the name of kind 16.
    case MessageId::KindName0: return QStringLiteral("No definido");
    case MessageId::KindName1: return QStringLiteral("Categoría/Nominal");
    case MessageId::KindName2: return QStringLiteral("Múltiple");
    case MessageId::KindName3: return QStringLiteral("Numérica métrica");
    case MessageId::KindName4: return QStringLiteral("Numérica ordinal");
    case MessageId::KindName5: return QStringLiteral("Alfanumérica");
    case MessageId::KindName6: return QStringLiteral("Fecha");
    case MessageId::KindName7: return QStringLiteral("Hora");
    case MessageId::KindName8: return QStringLiteral("Fecha/Hora");
    case MessageId::KindName9: return QStringLiteral("Orden de los registros");
    case MessageId::KindName10: return QStringLiteral("Número aleatorio");
    case MessageId::KindName11: return QStringLiteral("Fecha de grabación");
    case MessageId::KindName12: return QStringLiteral("Sinónimo");
    case MessageId::KindName13: return QStringLiteral("Expr. aritmética");
    case MessageId::KindName14: return QStringLiteral("Virtual");
    case MessageId::KindName15: return QStringLiteral("Hora de grabación");
    case MessageId::KindName16: return QStringLiteral("Lógica");
    case MessageId::SavingStudy: return QStringLiteral("Guardando estudio");
    case MessageId::LoadingStudy: return QStringLiteral("Cargando estudio");
    case MessageId::SaveCaption: return QStringLiteral("Guardar");
    case MessageId::SaveError: return QStringLiteral("Error al guardar");
    case MessageId::SaveStageProperties: return QStringLiteral("las propiedades del estudio");
    case MessageId::SaveStageVariableList: return QStringLiteral("la lista de variables");
    case MessageId::SaveStageBases: return QStringLiteral("las bases");
    // SaveStageVariable and TheVariable have the same Spanish text but are separate ids. The
    // translation receives the id, so it can word the save stage and the expression-upkeep message
    // differently.
    case MessageId::SaveStageVariable: return QStringLiteral("La variable");
    case MessageId::SaveStageGroups: return QStringLiteral("grupos de variables");
    case MessageId::SaveStageRecordLists: return QStringLiteral("registros bloqueados");
    case MessageId::SaveStageNewProperties: return QStringLiteral("las nuevas propiedades");
    case MessageId::SaveStageFile: return QStringLiteral("el fichero");
    // These refusal texts end without the file's name. Messages.cpp appends a line break and the
    // file or folder when it shows them.
    case MessageId::SaveReadOnlyFile:
        return QStringLiteral("No se puede guardar: el archivo es de sólo lectura");
    case MessageId::SaveReadOnlyFolder:
        return QStringLiteral("No se puede guardar: no se puede escribir en la carpeta");
    case MessageId::SaveBusy:
        return QStringLiteral(
            "No se puede guardar: otro programa está guardando el archivo y no ha terminado");
    case MessageId::SaveNameTooLong:
        return QStringLiteral("No se puede guardar: el nombre del archivo es demasiado largo");
    case MessageId::SaveOwnerOnlyReplaces:
        return QStringLiteral("No se puede guardar: la carpeta solo deja sustituir el archivo a "
                              "su propietario, que es otro usuario");
    case MessageId::WarningCaption: return QStringLiteral("Advertencia");
    case MessageId::TableLibraryExtension:
        return QStringLiteral("Se va a guardar con extensión de librería de tablas.");
    case MessageId::ContinueQuestion: return QStringLiteral("¿ Desea continuar ?");
    case MessageId::OpenReasonCannotRead: return QStringLiteral("No se puede leer el archivo.");
    case MessageId::OpenReasonNoPermission:
        return QStringLiteral("No tiene permiso para leer el archivo.");
    case MessageId::OpenReasonUnknownFormat:
        return QStringLiteral("El archivo no es un estudio o su formato es desconocido.");
    // Both "...at" texts stop at the word "byte" without a number, because the caller adds the
    // offset after the text.
    case MessageId::OpenReasonCutAt:
        return QStringLiteral(
            "El archivo se acaba antes de tiempo: faltan datos a partir del byte");
    case MessageId::OpenReasonDamagedAt: return QStringLiteral("El archivo está dañado en el byte");
    case MessageId::OpenReasonDamaged: return QStringLiteral("El archivo está dañado.");
    case MessageId::OpenReasonOutOfMemory:
        return QStringLiteral("No hay memoria suficiente para leer el estudio.");
    // Most of these start in lower case and none closes a sentence, so each is a piece of a longer
    // message. Every piece passes through the translation on its own.
    case MessageId::ExpressionWord: return QStringLiteral("La expresión");
    case MessageId::OfJump: return QStringLiteral("del salto");
    case MessageId::OfFilter: return QStringLiteral("del salto si");
    case MessageId::OfControl: return QStringLiteral("del control");
    case MessageId::OfCode: return QStringLiteral("del código");
    case MessageId::OfVariable: return QStringLiteral("de la variable");
    case MessageId::OfBase: return QStringLiteral("de la base");
    case MessageId::CannotCompileNorRun:
        return QStringLiteral("no se puede compilar y no se ejecutará");
    case MessageId::RecompilingExpressions: return QStringLiteral("Recompilando expresiones");
    case MessageId::ChangingExpressions: return QStringLiteral("Cambiando expresiones");
    case MessageId::TheVariable: return QStringLiteral("La variable");
    case MessageId::ResetToZero: return QStringLiteral("ha sido inicializada a 0");
    case MessageId::TheCode: return QStringLiteral("El código");
    case MessageId::IsWrongMasculine: return QStringLiteral("es incorrecto");
    case MessageId::IsWrongAndRemoved: return QStringLiteral("es incorrecta y se ha eliminado");
    // The slash forms ("ha/n", "expresión/es", "incorrecta/s") cover singular and plural in one
    // text, so no count is needed to choose between them.
    case MessageId::RemovedCount: return QStringLiteral("Se ha/n eliminado");
    case MessageId::ExpressionsPlural: return QStringLiteral("expresión/es");
    case MessageId::ForBeingWrong: return QStringLiteral("por ser incorrecta/s");
    case MessageId::VariableManagementCaption: return QStringLiteral("Gestión de variables");
    case MessageId::KindChangeFrom: return QStringLiteral("Al transformar una variable de tipo");
    case MessageId::KindChangeTo: return QStringLiteral("a tipo");
    case MessageId::KindChangeWrongData: return QStringLiteral("los datos incorrectos");
    case MessageId::KindChangeAndCodesWillBe: return QStringLiteral("y los códigos serán");
    case MessageId::KindChangeRemoved: return QStringLiteral("eliminados");
    case MessageId::KindChangeDataAndThe: return QStringLiteral("los datos y los");
    case MessageId::KindChangeCodesRemoved: return QStringLiteral("códigos serán eliminados");
    case MessageId::KindChangeWillRemoveThe: return QStringLiteral("se eliminarán los");
    case MessageId::KindChangeWrongCodesData: return QStringLiteral("códigos y datos incorrectos.");
    case MessageId::KindChangeOnlyKept: return QStringLiteral("sólo se conservará");
    case MessageId::KindChangeFirstValue: return QStringLiteral("el primer valor");
    case MessageId::DifferencesBetween: return QStringLiteral("Diferencias entre");
    case MessageId::LoadCaption: return QStringLiteral("Cargar");
    case MessageId::CannotLoadStudy: return QStringLiteral("No se puede cargar el estudio");
    case MessageId::CheckCaption: return QStringLiteral("Comprueba");
    case MessageId::VariableCountDiffers: return QStringLiteral("Número de variables diferente");
    case MessageId::DifferencesCaption: return QStringLiteral("Diferencias");
    case MessageId::ReplaceCaption: return QStringLiteral("Sustituir");
    case MessageId::ReplaceDefinitionsQuestion: return QStringLiteral("¿Desea sustituir la definición de las variables por las nuevas?");
    case MessageId::CopyingVariables: return QStringLiteral("Copiando variables");
    // MessageCount only marks the end of the enumeration and has no text. Listing it keeps the
    // switch complete, so the missing-case warning still applies to the real ids.
    case MessageId::MessageCount: break;
    }
    // The result is empty for MessageCount or for an integer cast to MessageId beyond the table.
    // LoadMessageText still hands that empty string to an installed translation.
    return QString();
}

// The text is looked up on every call and not cached, so a translation installed later reaches
// every message loaded afterwards. For example, with no translation
// LoadMessageText(MessageId::ButtonOk) gives "&Aceptar"; once a translation is installed it
// receives (ButtonOk, "&Aceptar") and its result is what is shown.
QString LoadMessageText(MessageId id)
{
    const QString spanish = SpanishMessageText(id);
    const MessageTranslation &translation = Translation();
    // Testing the std::function for emptiness decides whether a translation is installed, so
    // installing an empty function means the Spanish text is returned unchanged.
    return translation ? translation(id, spanish) : spanish;
}

// std::exchange stores the new translation and returns the one it replaced. A caller that keeps
// that value can reinstall it later, which the scoped guard in the header needs in order to end
// its lifetime with the earlier translation back in place.
MessageTranslation SetMessageTranslation(MessageTranslation translation)
{
    return std::exchange(Translation(), std::move(translation));
}
