#include "app/UpdateVariablesCommand.h"

#include "model/CurrentStudy.h"
#include "model/Estudi.h"
#include "model/Messages.h"
#include "model/StructureUpdate.h"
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
