// Virtual-key codes (their Windows values) and the modifier masks of hotkeys, defined once for
// the program and the simulated desktop.
#pragma once

#include <cstdint>

namespace tlw {

namespace vk {
inline constexpr std::uint8_t LButton = 1, RButton = 2, Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17,
                              Menu = 18, Capital = 20, Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37,
                              Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46, LWin = 91, RWin = 92, Apps = 93,
                              LShift = 0xA0, RShift = 0xA1, LControl = 0xA2, RControl = 0xA3, LMenu = 0xA4,
                              RMenu = 0xA5, Oem1 = 186, OemPlus = 187, OemComma = 188, OemMinus = 189, OemPeriod = 190,
                              Oem2 = 191, Oem3 = 192, Oem4 = 219, Oem5 = 220, Oem6 = 221, Oem7 = 222, Oem102 = 226,
                              Packet = 0xFF;
// Letters are their capitals.
inline constexpr std::uint8_t A = 'A', C = 'C', E = 'E', P = 'P', S = 'S', V = 'V', Z = 'Z';
}  // namespace vk

// Modifier masks of RegisterHotKey.
namespace mod {
inline constexpr std::uint32_t Alt = 1, Ctrl = 2, Shift = 4, Win = 8;
}  // namespace mod

// The program's hotkeys, by what they do.
namespace hotkey {
enum Id : int {
  ListUp = 1,
  ListDown,
  ListPageUp,
  ListPageDown,
  ListEnter,
  ListTab,
  StyleSheet,
  Attribute,
  OnOff,
  LineBreak,
  WrapPaste,
};
}  // namespace hotkey

}  // namespace tlw
