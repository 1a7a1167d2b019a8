// The paste keystroke's choice on X11: terminal emulators paste with Ctrl+Shift+V, and which
// application is one is known by its window class (WM_CLASS). The keys themselves are the core's
// (paste method CtrlShiftV), sent through XTest by the key capture.
#pragma once

#include <string_view>

namespace tlw::x11 {

// The window class (WM_CLASS, its class part) of a terminal emulator known to paste with
// Ctrl+Shift+V; any case.
bool isTerminalClass(std::string_view windowClass);

}  // namespace tlw::x11
