#pragma once

#include <QString>

class TEstudi;

namespace vexaldrin::fuzz {

// Gives the process its own settings folder holding Spanish regional settings, and a message
// box service that answers every box silently with its default button, so that runs neither
// depend on the machine nor fill the terminal. Returns the folder (kept until exit).
QString SetUpQuietEnvironment();

// What the program shows of a study it opened: the cells of the first records in the data grid,
// the entry fields and the code lists of the variables.
void ShowAsTheProgramWould(TEstudi &study);

} // namespace vexaldrin::fuzz
