#pragma once

class QPlainTextEdit;

// Keeps a plain-text editor's text to a number of characters however it is typed or pasted.
void LimitPlainTextLength(QPlainTextEdit *edit, int maximum);
