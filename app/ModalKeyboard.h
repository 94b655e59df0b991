#pragma once

// A modal window keeps the keyboard. The main window's area of child windows switches them on
// Ctrl+Tab and Ctrl+Shift+Tab pressed in any widget that has the area among its owners, a
// dialog opened over a child window included (its widgets' parent chain leads through the
// child window): the keys would switch the child windows behind the dialog. Once installed, the
// two keys pressed in a modal window stay in it and switch nothing.
//
// Each call puts the guard ahead of every application-wide key handler installed before it, so
// a window calls it when it is made, after the main window's area exists.
void KeepChildWindowKeysInModalWindows();
