#pragma once

// "Actualizar variables" (update variables): taking the variable definitions of another study
// file into the current one.

#include <QString>

// "Actualizar variables" on the current study once the other study file is chosen: takes its
// variable definitions (model/study/StructureUpdate.h). Nothing escapes: a failure is shown in an error
// box. True when definitions were copied, so that the caller rebuilds its views.
bool RunUpdateVariables(const QString &otherFileName);
