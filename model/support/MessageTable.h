#pragma once

// The program's message table: every text shown to the user, in Spanish, by id, through the
// installed translation.

#include "platform/ScopedService.h"

#include <QString>

#include <functional>

// The program's message table: every text the program shows to the user, in Spanish, loaded by
// id at the moment of use. An installed translation applies to every later load, so a change
// of interface language reaches all the messages shown afterwards.
//
// To add a text: add an id to MessageId (anywhere before MessageCount) and its Spanish text to
// the switch in MessageTable.cpp (the compiler warns about an id without a text).
enum class MessageId
{
    // Default captions of the message boxes.
    CaptionMessage,  // "Mensaje"
    CaptionError,    // "Error"
    CaptionQuestion, // "Pregunta"

    // Button captions of the message boxes.
    ButtonYes,    // "&Sí"
    ButtonNo,     // "&No"
    ButtonCancel, // "&Cancelar"
    ButtonOk,     // "&Aceptar"

    // Free-space prompt before a copy is written.
    CopyCaption,     // "Copia"
    CheckSpaceOn,    // "Compruebe que existe espacio o disco en"
    ContinueProcess, // "¿Desea continuar con el proceso?"
    DriveA,          // "la unidad A:"
    DriveB,          // "la unidad B:"

    // Progress and information forms.
    PleaseWait,         // "Espere por favor..."
    InformationCaption, // "Información"

    // Texts that label the missing-value groups of a new variable's tables.
    GroupUndefined, // "No definidos"
    GroupNs,        // "No sabe"
    GroupNc,        // "No contesta"
    GroupFiltered,  // "Filtrados"
    GroupSpecial,   // "Ns/Nc"

    // The study and its records.
    Untitled,                  // "(Sin título)"
    DataEntryCaption,          // "Entrada de datos"
    GroupNameExists,           // "Ya existe un grupo con el nombre"
    VariableNameExists,        // "Ya existe una variable con el nombre"
    DeletingRecords,           // "Borrando registros"
    DeletingVariableInRecords, // "Borrando variable en registros de datos"
    ComputingValues,           // "Calculando valores"

    // Expressions kept as read from a file that cannot run here.
    ExpressionWord,      // "La expresión"
    OfJump,              // "del salto"
    OfFilter,            // "del salto si"
    OfControl,           // "del control"
    OfCode,              // "del código"
    OfVariable,          // "de la variable"
    OfBase,              // "de la base"
    CannotCompileNorRun, // "no se puede compilar y no se ejecutará"

    // Upkeep of the stored expressions after a change of the variable list.
    RecompilingExpressions, // "Recompilando expresiones"
    ChangingExpressions,    // "Cambiando expresiones"
    TheVariable,            // "La variable"
    ResetToZero,            // "ha sido inicializada a 0"
    TheCode,                // "El código"
    IsWrongMasculine,       // "es incorrecto"
    IsWrongAndRemoved,      // "es incorrecta y se ha eliminado"
    RemovedCount,           // "Se ha/n eliminado"
    ExpressionsPlural,      // "expresión/es"
    ForBeingWrong,          // "por ser incorrecta/s"

    // Names of the variable kinds, in kind order (0 = no kind).
    KindName0,  // "No definido"
    KindName1,  // "Categoría/Nominal"
    KindName2,  // "Múltiple"
    KindName3,  // "Numérica métrica"
    KindName4,  // "Numérica ordinal"
    KindName5,  // "Alfanumérica"
    KindName6,  // "Fecha"
    KindName7,  // "Hora"
    KindName8,  // "Fecha/Hora"
    KindName9,  // "Orden de los registros"
    KindName10, // "Número aleatorio"
    KindName11, // "Fecha de grabación"
    KindName12, // "Sinónimo"
    KindName13, // "Expr. aritmética"
    KindName14, // "Virtual"
    KindName15, // "Hora de grabación"
    KindName16, // "Lógica"

    // Saving and opening study files.
    SavingStudy,            // "Guardando estudio"
    LoadingStudy,           // "Cargando estudio"
    SaveCaption,            // "Guardar"
    SaveError,              // "Error al guardar"
    SaveStageProperties,    // "las propiedades del estudio"
    SaveStageVariableList,  // "la lista de variables"
    SaveStageBases,         // "las bases"
    SaveStageVariable,      // "La variable"
    SaveStageGroups,        // "grupos de variables"
    SaveStageRecordLists,   // "registros bloqueados"
    SaveStageNewProperties, // "las nuevas propiedades"
    SaveStageFile,          // "el fichero"
    SaveReadOnlyFile,       // "No se puede guardar: el archivo es de sólo lectura"
    SaveReadOnlyFolder,     // "No se puede guardar: no se puede escribir en la carpeta"
    SaveBusy,               // "No se puede guardar: otro programa está guardando el archivo..."
    SaveNameTooLong,        // "No se puede guardar: el nombre del archivo es demasiado largo"
    SaveOwnerOnlyReplaces,  // "No se puede guardar: la carpeta solo deja sustituir el archivo..."
    WarningCaption,         // "Advertencia"
    TableLibraryExtension,  // "Se va a guardar con extensión de librería de tablas."
    ContinueQuestion,       // "¿ Desea continuar ?"

    // Why a study file could not be opened; "...at" texts are followed by the byte's offset.
    OpenReasonCannotRead,    // "No se puede leer el archivo."
    OpenReasonNoPermission,  // "No tiene permiso para leer el archivo."
    OpenReasonUnknownFormat, // "El archivo no es un estudio o su formato es desconocido."
    OpenReasonCutAt,         // "El archivo se acaba antes de tiempo: faltan datos a partir..."
    OpenReasonDamagedAt,     // "El archivo está dañado en el byte"
    OpenReasonDamaged,       // "El archivo está dañado."
    OpenReasonOutOfMemory,   // "No hay memoria suficiente para leer el estudio."

    // Changing a variable's kind and taking the definitions of another study.
    VariableManagementCaption, // "Gestión de variables"
    KindChangeFrom,            // "Al transformar una variable de tipo"
    KindChangeTo,              // "a tipo"
    KindChangeWrongData,       // "los datos incorrectos"
    KindChangeAndCodesWillBe,  // "y los códigos serán"
    KindChangeRemoved,         // "eliminados"
    KindChangeDataAndThe,      // "los datos y los"
    KindChangeCodesRemoved,    // "códigos serán eliminados"
    KindChangeWillRemoveThe,   // "se eliminarán los"
    KindChangeWrongCodesData,  // "códigos y datos incorrectos."
    KindChangeOnlyKept,        // "sólo se conservará"
    KindChangeFirstValue,      // "el primer valor"
    DifferencesBetween,        // "Diferencias entre"
    LoadCaption,               // "Cargar"
    CannotLoadStudy,           // "No se puede cargar el estudio"
    CheckCaption,              // "Comprueba"
    VariableCountDiffers,      // "Número de variables diferente"
    DifferencesCaption,        // "Diferencias"
    ReplaceCaption,            // "Sustituir"
    ReplaceDefinitionsQuestion, // "¿Desea sustituir la definición de las variables por las nuevas?"
    CopyingVariables,          // "Copiando variables"

    MessageCount
};

// The Spanish text of an id ("" for an id outside the table).
QString SpanishMessageText(MessageId id);

// The text of an id as shown now: the Spanish text passed through the installed translation.
QString LoadMessageText(MessageId id);

// A translation receives the id and the Spanish text and gives the text to show. An empty
// function removes the translation. Gives back the translation installed before.
using MessageTranslation = std::function<QString(MessageId id, const QString &spanish)>;
MessageTranslation SetMessageTranslation(MessageTranslation translation);
// Installs a translation for the lifetime of the guard.
using TScopedMessageTranslation = vexaldrin::ScopedService<&SetMessageTranslation>;
