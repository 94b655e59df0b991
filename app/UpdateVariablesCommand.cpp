#include "app/UpdateVariablesCommand.h"

#include "model/CurrentStudy.h"
#include "model/Estudi.h"
#include "model/Messages.h"
#include "model/StructureUpdate.h"

#include <QFileDialog>

#include <exception>

namespace {

TStudyFileChooser &Chooser()
{
    static TStudyFileChooser chooser;
    return chooser;
}

QString ChooseWithDialog(QWidget *owner)
{
    return QFileDialog::getOpenFileName(owner, QStringLiteral("Abrir estudio"), QString(),
                                        QStringLiteral("Estudios Zelvan Sivtrel (*.kvt)"));
}

} // namespace

void SetStudyFileChooser(TStudyFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

bool RunUpdateVariables(QWidget *owner)
{
    const QString fileName = Chooser() ? Chooser()(owner) : ChooseWithDialog(owner);
    if (fileName.isEmpty())
        return false;
    try {
        return UpdateVariableStructure(*CurrentStudy(), fileName);
    } catch (const std::exception &error) {
        // The study may hold some copied definitions already: the views are rebuilt.
        ShowErrorBox(QString::fromLocal8Bit(error.what()), QStringLiteral("Error"));
        return true;
    }
}
