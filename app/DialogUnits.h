#pragma once

// Dialog units: the measure in which dialogs give sizes and tab stops that follow their font.

class QFont;

// The average character width of the font in pixels, as dialog units take it: the width of the
// 52 letters a-z and A-Z divided by 52, rounded.
int AverageCharacterWidth(const QFont &font);

// Horizontal dialog units in pixels: a unit is a quarter of the font's average character width
// (rounded to the nearest pixel).
int HorizontalDialogUnitsToPixels(int units, const QFont &font);
