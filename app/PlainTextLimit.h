#pragma once

// A length limit for plain-text editors.

class QPlainTextEdit;

// Keeps a plain-text editor's text to a number of characters however it is typed or pasted.
void LimitPlainTextLength(QPlainTextEdit *edit, int maximum);
