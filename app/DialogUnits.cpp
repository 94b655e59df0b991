// Dialog units to pixels after a font's average character width.

#include "app/DialogUnits.h"

#include <QFont>
#include <QFontMetrics>

int AverageCharacterWidth(const QFont &font)
{
    const int letters = QFontMetrics(font).horizontalAdvance(
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    return (letters + 26) / 52;
}

int HorizontalDialogUnitsToPixels(int units, const QFont &font)
{
    return (units * AverageCharacterWidth(font) + 2) / 4;
}
