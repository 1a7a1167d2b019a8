// X11 keys in the program's terms: a keycode pressed under an XKB state becomes the KeyEvent the
// core reads (the virtual-key code it knows the key by, the character the layout types, the
// modifiers), and a virtual-key code to send becomes a keycode. The keymap is asked through
// KeysymSource, so these rules run on the server's keymap (XKB) and, in tests, on a layout
// compiled by xkbcommon.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/desktop.h"
#include "platform/key_layout.h"

namespace tlw::x11 {

// Core modifier masks as the X protocol numbers them.
namespace xmod {
inline constexpr unsigned Shift = 1u << 0, Lock = 1u << 1, Control = 1u << 2, Mod1 = 1u << 3, Mod2 = 1u << 4,
                          Mod3 = 1u << 5, Mod4 = 1u << 6, Mod5 = 1u << 7;
}

// The keymap: the keysym a keycode gives under modifiers and a group (0 for none).
class KeysymSource {
 public:
  virtual ~KeysymSource() = default;
  virtual std::uint32_t keysymAt(unsigned keycode, unsigned mods, int group) const = 0;
  // The modifier that selects the third level (ISO_Level3_Shift's, Mod5 on most layouts).
  virtual unsigned levelThreeMask() const { return xmod::Mod5; }
  // The modifier of Alt (Mod1 on most layouts) and of Num Lock (Mod2).
  virtual unsigned altMask() const { return xmod::Mod1; }
};

// The virtual-key code of a keysym that means the same on every layout (Enter, the arrows, the
// modifiers, the keypad ...) or of a Latin letter, digit or US punctuation mark; 0 for others.
std::uint8_t vkOfKeysym(std::uint32_t keysym);
// The virtual-key code of a keycode by its place on a PC keyboard (evdev keycodes): what the US
// layout has there. 0 for places that have no such key.
std::uint8_t vkOfPlace(unsigned keycode);
// The key's virtual-key code under the layout: by the keysym it types without modifiers, else by
// its place (a Cyrillic letter is the Latin letter of its place, as Windows has it). The keypad
// follows Num Lock.
std::uint8_t vkOfKey(const KeysymSource& keymap, unsigned keycode, unsigned mods, int group);

// The character a keysym types (Unicode's BMP only), 0 for none; the spacing accent of a dead key.
char16_t characterOfKeysym(std::uint32_t keysym);
std::optional<char16_t> deadAccentOf(std::uint32_t keysym);
// The keysym that types a character, as xkbcommon gives it.
std::uint32_t keysymOfCharacter(char32_t c);
// The keysym to send for a virtual-key code that names a key (not a layout character); 0 when
// none. Shift, Ctrl and Alt without a side are the left ones.
std::uint32_t keysymOfVk(std::uint8_t vk);

// A key event as the core reads it, from the key's keycode, its direction and the XKB state at
// the moment it went down (mods: the effective modifiers, group: the effective group). Dead keys
// join the next key as the editor's input method does (DeadKeyState). AltGr (the third level) is
// reported as Windows reports it: Ctrl and Alt held, with the character it types.
KeyEvent keyEventOf(const KeysymSource& keymap, unsigned keycode, bool up, unsigned mods, int group,
                    DeadKeyState& dead);

}  // namespace tlw::x11
