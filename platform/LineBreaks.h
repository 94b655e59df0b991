#pragma once

// Line breaks as displays want them.

#include <QString>

namespace vexaldrin {

// Texts keep their line breaks as stored (CR LF, CR or LF); displays break lines at LF only.
QString WithLfLineBreaks(QString text);

} // namespace vexaldrin
