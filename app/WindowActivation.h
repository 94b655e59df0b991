#pragma once

// Where the desktop does not hand the activation back when a modal window closes (no window
// manager, the offscreen platform), the window under it would stay inactive and the keys typed
// next would reach no widget. Once installed (any number of calls install it once), the program
// makes that window active again itself: the modal window still open, else the window the
// closed one belonged to.
void KeepActivationAfterModalWindows();
