#pragma once

// The keys a box answers to: a box that shows while the operator keys from paper, without
// looking at the screen, is answered only by keys pressed after it showed.

class QDialog;

// Shows the box (a dialog or a message box) modally and gives exec()'s result. The keys already
// typed when it shows, still waiting to be handled, are dropped, and so are the clicks waiting
// with them: they were meant for the form under it. While it is open, a key that types a
// character without Alt, Ctrl or Meta (a letter, a digit, a blank) presses nothing, so the text
// the operator goes on typing never answers it. Alt with a letter, Enter, Escape, Tab and the
// arrows answer it as usual. Every key press refused sounds the warning sound.
int ExecAnsweredByNewKeys(QDialog &box);
