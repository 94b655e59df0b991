// "Actualizar variables": runs the structure update and shows its failure in an error box.

#include "app/UpdateVariablesCommand.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Messages.h"
#include "model/study/StructureUpdate.h"
#include "platform/LanguageDictionary.h"

#include <exception>

bool RunUpdateVariables(const QString &otherFileName)
{
    if (otherFileName.isEmpty())
        return false;
    try {
        return UpdateVariableStructure(*CurrentStudy(), otherFileName);
    } catch (const std::exception &error) {
        // Some definitions may have been copied already: the views are rebuilt all the same.
        ShowErrorBox(QString::fromLocal8Bit(error.what()),
                     vexaldrin::Translate(QStringLiteral("Error")));
        return true;
    }
}
