// Keys of real layouts (compiled by xkbcommon from the system's XKB data) as the core reads them:
// the virtual-key code, the character with Shift, Caps Lock, AltGr and a dead key, the modifiers.
#include "platform/x11/x11_keymap.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

namespace tlw::x11 {
namespace {

class CompiledLayout : public KeysymSource {
 public:
  explicit CompiledLayout(const char* layout) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  ~CompiledLayout() override {
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
  }
  bool ok() const { return keymap_ != nullptr; }
  std::uint32_t keysymAt(unsigned keycode, unsigned mods, int group) const override {
    // The real modifiers come first in xkbcommon's numbering, as in the X protocol's masks.
    xkb_state* state = xkb_state_new(keymap_);
    xkb_state_update_mask(state, mods, 0, 0, 0, 0, static_cast<xkb_layout_index_t>(group));
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, keycode);
    xkb_state_unref(state);
    return sym;
  }

 private:
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
};

constexpr unsigned S = xmod::Shift, L = xmod::Lock, C = xmod::Control, A = xmod::Mod1, N = xmod::Mod2,
                   G = xmod::Mod5;

TEST(X11Keymap, KeysOfRealLayoutsGiveTheCodeAndCharacterTheCoreKnows) {
  struct Case {
    const char* layout;
    unsigned keycode;
    unsigned mods;
    std::uint8_t vk;
    char16_t character;
    bool ctrl, alt;
    char16_t altGr;
  };
  const Case cases[] = {
      {"us", 38, 0, 'A', u'a', false, false, 0},
      {"us", 38, S, 'A', u'A', false, false, 0},
      {"us", 38, L, 'A', u'A', false, false, 0},
      {"us", 38, S | L, 'A', u'a', false, false, 0},
      {"us", 59, S, 188, u'<', false, false, 0},
      {"us", 60, S, 190, u'>', false, false, 0},
      {"us", 48, S, 222, u'"', false, false, 0},
      {"us", 11, S, '2', u'@', false, false, 0},
      // A shortcut: the key's own character, Ctrl said.
      {"us", 55, C, 'V', u'v', true, false, 0},
      {"us", 55, C | S, 'V', u'V', true, false, 0},
      {"us", 36, 0, 13, 0, false, false, 0},
      {"us", 22, 0, 8, 0, false, false, 0},
      {"us", 113, 0, 37, 0, false, false, 0},
      // The keypad follows Num Lock; Shift turns it back.
      {"us", 87, N, 97, 0, false, false, 0},
      {"us", 87, 0, 35, 0, false, false, 0},
      {"us", 87, N | S, 35, 0, false, false, 0},
      {"us", 108, 0, 0xA5, 0, false, false, 0},
      // German: Y and Z change places, the digit row shifts differently, AltGr types its own.
      {"de", 29, 0, 'Z', u'z', false, false, 0},
      {"de", 52, 0, 'Y', u'y', false, false, 0},
      {"de", 11, S, '2', u'"', false, false, 0},
      {"de", 94, 0, 226, u'<', false, false, 0},
      {"de", 94, S, 226, u'>', false, false, 0},
      {"de", 20, 0, 189, u'\u00DF', false, false, 0},
      {"de", 26, G, 'E', u'\u20AC', true, true, u'\u20AC'},
      {"de", 24, G, 'Q', u'@', true, true, u'@'},
      {"de", 108, 0, 0xA5, 0, false, false, 0},
      // AltGr on a key without a third level of its own: a Ctrl+Alt chord, no AltGr character.
      {"us", 38, G, 'A', u'a', true, true, 0},
      {"de", 38, G, 'A', u'\u00E6', true, true, u'\u00E6'},
      // Russian: the Cyrillic letter's place names the key, so Ctrl+C is still C.
      {"ru", 54, C, 'C', u'\u0441', true, false, 0},
      {"ru", 54, 0, 'C', u'\u0441', false, false, 0},
      // Japanese: the backslash-underscore key and the yen key.
      {"jp", 97, S, 226, u'_', false, false, 0},
      {"jp", 132, 0, 220, u'\\', false, false, 0},
      {"jp", 49, 0, 0xF4, 0, false, false, 0},
  };
  for (const Case& c : cases) {
    CompiledLayout layout(c.layout);
    ASSERT_TRUE(layout.ok()) << c.layout;
    DeadKeyState dead;
    const KeyEvent e = keyEventOf(layout, c.keycode, false, c.mods, 0, dead);
    SCOPED_TRACE(std::string(c.layout) + " keycode " + std::to_string(c.keycode) + " mods " + std::to_string(c.mods));
    EXPECT_EQ(e.vk, c.vk);
    EXPECT_EQ(e.character, c.character);
    EXPECT_EQ(e.ctrl, c.ctrl);
    EXPECT_EQ(e.alt, c.alt);
    EXPECT_EQ(e.shift, (c.mods & S) != 0);
    EXPECT_EQ(e.altGrCharacter, c.altGr);
    EXPECT_TRUE(e.fromLayout);
  }
}

TEST(X11Keymap, ADeadKeyJoinsTheNextKeyAsTheEditorComposesIt) {
  CompiledLayout de("de");
  ASSERT_TRUE(de.ok());
  DeadKeyState dead;
  // ^ (dead circumflex, the key left of 1), then e: ê; then ^ and a comma: both.
  KeyEvent e = keyEventOf(de, 49, false, 0, 0, dead);
  EXPECT_EQ(e.character, 0);
  EXPECT_TRUE(e.fromLayout);
  EXPECT_EQ(keyEventOf(de, 49, true, 0, 0, dead).character, 0);  // its release changes nothing
  EXPECT_EQ(keyEventOf(de, 26, false, 0, 0, dead).character, u'\u00EA');
  keyEventOf(de, 49, false, 0, 0, dead);
  e = keyEventOf(de, 59, false, 0, 0, dead);
  EXPECT_EQ(e.accent, u'^');
  EXPECT_EQ(e.character, u',');
  // Shift while it waits keeps the wait: ^ Shift+a gives Â.
  keyEventOf(de, 49, false, 0, 0, dead);
  keyEventOf(de, 50, false, 0, 0, dead);
  EXPECT_EQ(keyEventOf(de, 38, false, S, 0, dead).character, u'\u00C2');
  // The space bar types the accent alone; Enter drops it.
  keyEventOf(de, 49, false, 0, 0, dead);
  EXPECT_EQ(keyEventOf(de, 65, false, 0, 0, dead).character, u'^');
  keyEventOf(de, 49, false, 0, 0, dead);
  keyEventOf(de, 36, false, 0, 0, dead);
  EXPECT_EQ(keyEventOf(de, 38, false, 0, 0, dead).character, u'a');
}

TEST(X11Keymap, KeysToSendByTheirCodes) {
  struct Case {
    std::uint8_t vk;
    std::uint32_t keysym;
  };
  const Case cases[] = {
      {16, XKB_KEY_Shift_L},  {17, XKB_KEY_Control_L}, {18, XKB_KEY_Alt_L},   {0xA1, XKB_KEY_Shift_R},
      {'V', XKB_KEY_v},       {'0', XKB_KEY_0},        {13, XKB_KEY_Return},  {37, XKB_KEY_Left},
      {45, XKB_KEY_Insert},   {36, XKB_KEY_Home},      {35, XKB_KEY_End},     {112, XKB_KEY_F1},
      {191, XKB_KEY_slash},   {9, XKB_KEY_Tab},        {93, XKB_KEY_Menu},
  };
  for (const Case& c : cases) EXPECT_EQ(keysymOfVk(c.vk), c.keysym) << int(c.vk);
  EXPECT_EQ(keysymOfCharacter(U'\u20AC'), XKB_KEY_EuroSign);
  EXPECT_EQ(characterOfKeysym(XKB_KEY_EuroSign), u'\u20AC');
  EXPECT_EQ(characterOfKeysym(XKB_KEY_Return), 0);
}

}  // namespace
}  // namespace tlw::x11
