#include "platform/x11/x11_paste_keys.h"

#include <X11/keysym.h>
#include "platform/x11/xlib.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tlw::x11 {

namespace {
// Their WM_CLASS class names, lower case. xterm is not among them: it pastes PRIMARY with
// Shift+Insert and has no CLIPBOARD paste key by default.
constexpr std::string_view kTerminals[] = {
    "gnome-terminal",
    "gnome-terminal-server",
    "xfce4-terminal",
    "konsole",
    "kitty",
    "alacritty",
    "terminator",
    "tilix",
    "lxterminal",
    "mate-terminal",
    "qterminal",
    "terminology",
    "sakura",
    "guake",
    "tilda",
    "yakuake",
    "wezterm",
    "org.wezfurlong.wezterm",
    "foot",
    "st-256color",
    "urxvt",
    "rxvt",
    "kgx",
    "org.gnome.console",
    "org.gnome.ptyxis",
    "cool-retro-term",
    "deepin-terminal",
};
}  // namespace

bool isTerminalClass(std::string_view windowClass) {
  std::string lower(windowClass);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(std::begin(kTerminals), std::end(kTerminals), lower) != std::end(kTerminals);
}

std::vector<unsigned> sendPasteChord(Display* display, bool withShift) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  std::vector<unsigned> held;
  if (XModifierKeymap* map = XGetModifierMapping(display)) {
    // Every key bound to a modifier (Shift, Lock aside, Control, Mod1..Mod5) that is down now.
    for (int mod = 0; mod < 8; ++mod) {
      if (mod == LockMapIndex) continue;
      for (int k = 0; k < map->max_keypermod; ++k) {
        const unsigned code = map->modifiermap[mod * map->max_keypermod + k];
        if (code == 0 || (keys[code / 8] & (1 << (code % 8))) == 0) continue;
        if (std::find(held.begin(), held.end(), code) == held.end()) held.push_back(code);
      }
    }
    XFreeModifiermap(map);
  }
  for (unsigned code : held) XTestFakeKeyEvent(display, code, False, 0);
  const unsigned ctrl = XKeysymToKeycode(display, XK_Control_L);
  const unsigned shift = XKeysymToKeycode(display, XK_Shift_L);
  const unsigned v = XKeysymToKeycode(display, XK_v);
  XTestFakeKeyEvent(display, ctrl, True, 0);
  if (withShift) XTestFakeKeyEvent(display, shift, True, 0);
  XTestFakeKeyEvent(display, v, True, 0);
  XTestFakeKeyEvent(display, v, False, 0);
  if (withShift) XTestFakeKeyEvent(display, shift, False, 0);
  XTestFakeKeyEvent(display, ctrl, False, 0);
  for (unsigned code : held) XTestFakeKeyEvent(display, code, True, 0);
  XFlush(display);
  return held;
}

}  // namespace tlw::x11
