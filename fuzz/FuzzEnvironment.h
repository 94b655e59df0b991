#pragma once

#include <QString>

namespace vexaldrin::fuzz {

// Gives the process its own settings folder holding Spanish regional settings, and a message
// box service that answers every box silently with its default button, so that runs neither
// depend on the machine nor fill the terminal. Returns the folder (kept until exit).
QString SetUpQuietEnvironment();

} // namespace vexaldrin::fuzz
