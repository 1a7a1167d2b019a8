#include "platform/x11/x11_paste_keys.h"

#include <algorithm>
#include <cctype>
#include <iterator>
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

}  // namespace tlw::x11
