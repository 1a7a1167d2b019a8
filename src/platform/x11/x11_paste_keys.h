// The paste keystroke on X11, sent through XTest: Ctrl+V, or Ctrl+Shift+V in terminals (the
// focused window's class in a list of terminal emulators). A modifier the user still holds would
// make it another shortcut (Ctrl+Shift+V pastes nothing in a GTK text view), so the held ones are
// released first and pressed again after.
#pragma once

#include <string_view>
#include <vector>

typedef struct _XDisplay Display;

namespace tlw::x11 {

// The window class (WM_CLASS, its class part) of a terminal emulator known to paste with
// Ctrl+Shift+V; any case.
bool isTerminalClass(std::string_view windowClass);

// Sends the chord and flushes; returns the keycodes of the modifiers that were released and put
// back.
std::vector<unsigned> sendPasteChord(Display* display, bool withShift);

}  // namespace tlw::x11
