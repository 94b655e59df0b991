// TErrorMessages: the compile error texts by number.

#include "expr/ErrorMessages.h"

#include "platform/LanguageDictionary.h"

// Maps compile error numbers to message texts through one global instance, ErrorMessages, which
// callers index like an array. Each known number returns its Spanish text passed through
// vexaldrin::Translate. A few listed numbers return only their own decimal digits. Any number not
// listed returns an empty string.
const TErrorMessages ErrorMessages;

// Picks the text with a switch on code rather than a stored table. Each call builds the literal
// afresh and hands it to vexaldrin::Translate, so a negative or huge code simply falls through to
// the default.
QString TErrorMessages::operator[](int code) const
{
    switch (code) {
    case 2: return vexaldrin::Translate(QStringLiteral("Atencion: Numero entero demasiado grande"));
    case 3: return vexaldrin::Translate(QStringLiteral("Atencion: Caracter ilegal"));
    case 18:
        return vexaldrin::Translate(
            QStringLiteral("Identificador de variables esperado o no valido."));
    case 19:
        return vexaldrin::Translate(
            QStringLiteral("Dos puntos en definici\u00a2n de variables esperados."));
    case 37: return vexaldrin::Translate(QStringLiteral("Error en expresion aritmetica o logica."));
    case 38: return vexaldrin::Translate(QStringLiteral("Error en expresion simple."));
    case 39:
        return vexaldrin::Translate(
            QStringLiteral("Error en un termino de un producto o una division."));
    case 40: return vexaldrin::Translate(QStringLiteral("Factor esperado."));
    case 41:
        return vexaldrin::Translate(
            QStringLiteral("Cierre Parentesis en al final de expresion esperado."));
    case 50: return vexaldrin::Translate(QStringLiteral("Instruccion esperada"));
    case 54: return vexaldrin::Translate(QStringLiteral("Parentesis abierto esperado"));
    case 55: return vexaldrin::Translate(QStringLiteral("Parentesis cerrado esperado"));
    case 66: return vexaldrin::Translate(QStringLiteral("Error al salir de TERMINO"));
    case 67:
        // The escaped quotes make the message show each expected token in double quotes, for
        // example "ELSE".
        return vexaldrin::Translate(
            QStringLiteral("Se esperaba \":=\", \"[\", \"(\", \"END\", \"ELSE\" o \";\""));
    case 68:
        return vexaldrin::Translate(
            QStringLiteral("Se esperaba operador relacional y siguientes de EXPRESION."));
    case 72: return vexaldrin::Translate(QStringLiteral("Identificador no definido."));
    case 73: return vexaldrin::Translate(QStringLiteral("Error de tipos en INST_SIMPLE."));
    case 83:
        return vexaldrin::Translate(QStringLiteral("Los tipos en la expresion son diferentes."));
    case 84:
        return vexaldrin::Translate(
            QStringLiteral("Los tipos en la expresion simple son diferente."));
    case 85: return vexaldrin::Translate(QStringLiteral("Los tipos en el termino son diferentes."));
    case 101:
        return vexaldrin::Translate(
            QStringLiteral("No pueden haber listas de expresiones anidadas"));
    case 102:
        return vexaldrin::Translate(
            QStringLiteral("No se puede aplicar el operador !=, ==, <=, >=, >, <"));
    case 103:
        return vexaldrin::Translate(
            QStringLiteral("No se pueden comparar 2 listas de expresiones"));
    case 104: return vexaldrin::Translate(QStringLiteral("El intervalo es incorrecto"));
    case 105: return vexaldrin::Translate(QStringLiteral("No pueden compararse dos intervalos"));
    case 106:
        return vexaldrin::Translate(
            QStringLiteral("S\u00f3lo pueden compararse con los intervalos por igualdad"));
    case 107:
        return vexaldrin::Translate(
            QStringLiteral("No pueden haber booleanos en una lista de expresiones"));
    case 108:
        return vexaldrin::Translate(
            QStringLiteral("No se puede asignar un valor a una m\u00faltiple"));
    case 109:
        return vexaldrin::Translate(
            QStringLiteral("No se puede operar con variables m\u00faltiples"));
    case 110:
        return vexaldrin::Translate(
            QStringLiteral("No se puede operar con variables alfanum\u00e9ricas"));
    case 111:
        return vexaldrin::Translate(
            QStringLiteral("No se pueden comparar una cadena con otros valores"));
    case 112:
        return vexaldrin::Translate(QStringLiteral("No puede operarse con valores vac\u00edos"));
    // Text constants are kept with a one-byte length.
    case 116:
        return vexaldrin::Translate(
            QStringLiteral("Cadena de caracteres demasiado larga (m\u00e1ximo 255)"));
    // These entries hold their own number.
    case 49:
    case 69:
    case 97:
    case 98:
    case 99:
    case 113:
    case 114:
    // These numbers skip translation. ErrorMessages[97], for example, returns "97", so the caller
    // still gets a non-empty text that names the error.
    case 115: return QString::number(code);
    // Any other number, such as 1, 4 or 117, returns an empty QString, which a caller can tell
    // apart from a real message with isEmpty().
    default: return QString();
    }
}
