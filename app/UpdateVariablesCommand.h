#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks for the study file whose variable definitions "Actualizar variables" takes: the open
// dialog ("Abrir estudio", study files); "" when cancelled. Tests install their own chooser (an
// empty function puts the dialog back).
using TStudyFileChooser = std::function<QString(QWidget *owner)>;
void SetStudyFileChooser(TStudyFileChooser chooser);

// "Actualizar variables" on the current study: asks for the other study and takes its variable
// definitions (model/StructureUpdate.h). Nothing escapes: a failure is shown in an error box.
// True when definitions were copied, so that the caller rebuilds its views.
bool RunUpdateVariables(QWidget *owner);
