// Turning stored line breaks into LF for display.

#include "platform/LineBreaks.h"

namespace vexaldrin {

QString WithLfLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace vexaldrin
