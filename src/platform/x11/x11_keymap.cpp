#include "platform/x11/x11_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <string>

namespace tlw::x11 {

namespace {

struct KeysymVk {
  std::uint32_t keysym;
  std::uint8_t vk;
};

// Keys that name themselves; the Japanese keys as a 106/109 keyboard gives them on Windows.
constexpr KeysymVk kNamedKeys[] = {
    {XKB_KEY_BackSpace, 8},      {XKB_KEY_Tab, 9},           {XKB_KEY_ISO_Left_Tab, 9},  {XKB_KEY_Clear, 12},
    {XKB_KEY_Return, 13},        {XKB_KEY_KP_Enter, 13},     {XKB_KEY_Pause, 19},        {XKB_KEY_Caps_Lock, 20},
    {XKB_KEY_Kanji, 0x19},       {XKB_KEY_Escape, 27},       {XKB_KEY_Henkan_Mode, 0x1C}, {XKB_KEY_Muhenkan, 0x1D},
    {XKB_KEY_space, 32},         {XKB_KEY_Prior, 33},        {XKB_KEY_Next, 34},         {XKB_KEY_End, 35},
    {XKB_KEY_Home, 36},          {XKB_KEY_Left, 37},         {XKB_KEY_Up, 38},           {XKB_KEY_Right, 39},
    {XKB_KEY_Down, 40},          {XKB_KEY_Select, 41},       {XKB_KEY_Print, 44},        {XKB_KEY_Insert, 45},
    {XKB_KEY_Delete, 46},        {XKB_KEY_Help, 47},         {XKB_KEY_Super_L, 91},      {XKB_KEY_Super_R, 92},
    {XKB_KEY_Menu, 93},          {XKB_KEY_KP_0, 96},         {XKB_KEY_KP_1, 97},         {XKB_KEY_KP_2, 98},
    {XKB_KEY_KP_3, 99},          {XKB_KEY_KP_4, 100},        {XKB_KEY_KP_5, 101},        {XKB_KEY_KP_6, 102},
    {XKB_KEY_KP_7, 103},         {XKB_KEY_KP_8, 104},        {XKB_KEY_KP_9, 105},        {XKB_KEY_KP_Multiply, 106},
    {XKB_KEY_KP_Add, 107},       {XKB_KEY_KP_Separator, 108}, {XKB_KEY_KP_Subtract, 109}, {XKB_KEY_KP_Decimal, 110},
    {XKB_KEY_KP_Divide, 111},    {XKB_KEY_KP_Home, 36},      {XKB_KEY_KP_Left, 37},      {XKB_KEY_KP_Up, 38},
    {XKB_KEY_KP_Right, 39},      {XKB_KEY_KP_Down, 40},      {XKB_KEY_KP_Prior, 33},     {XKB_KEY_KP_Next, 34},
    {XKB_KEY_KP_End, 35},        {XKB_KEY_KP_Begin, 12},     {XKB_KEY_KP_Insert, 45},    {XKB_KEY_KP_Delete, 46},
    {XKB_KEY_Num_Lock, 144},     {XKB_KEY_Scroll_Lock, 145}, {XKB_KEY_Shift_L, 0xA0},    {XKB_KEY_Shift_R, 0xA1},
    {XKB_KEY_Control_L, 0xA2},   {XKB_KEY_Control_R, 0xA3},  {XKB_KEY_Alt_L, 0xA4},      {XKB_KEY_Meta_L, 0xA4},
    {XKB_KEY_Alt_R, 0xA5},       {XKB_KEY_Meta_R, 0xA5},     {XKB_KEY_ISO_Level3_Shift, 0xA5},
    {XKB_KEY_Mode_switch, 0xA5}, {XKB_KEY_Eisu_toggle, 0xF0}, {XKB_KEY_Hiragana_Katakana, 0xF2},
    {XKB_KEY_Hankaku, 0xF3},     {XKB_KEY_Zenkaku, 0xF4},    {XKB_KEY_Zenkaku_Hankaku, 0xF4},
};

// The US layout's punctuation marks and their keys' codes.
constexpr KeysymVk kPunctuation[] = {
    {XKB_KEY_semicolon, 186}, {XKB_KEY_equal, 187},        {XKB_KEY_comma, 188},        {XKB_KEY_minus, 189},
    {XKB_KEY_period, 190},    {XKB_KEY_slash, 191},        {XKB_KEY_grave, 192},        {XKB_KEY_bracketleft, 219},
    {XKB_KEY_backslash, 220}, {XKB_KEY_bracketright, 221}, {XKB_KEY_apostrophe, 222},
};

struct DeadAccent {
  std::uint32_t keysym;
  char16_t accent;  // the spacing form, as a Windows layout reports its dead key
};
constexpr DeadAccent kDeadAccents[] = {
    {XKB_KEY_dead_grave, u'`'},          {XKB_KEY_dead_acute, u'\u00B4'},    {XKB_KEY_dead_circumflex, u'^'},
    {XKB_KEY_dead_tilde, u'~'},          {XKB_KEY_dead_macron, u'\u00AF'},   {XKB_KEY_dead_breve, u'\u02D8'},
    {XKB_KEY_dead_abovedot, u'\u02D9'},  {XKB_KEY_dead_diaeresis, u'\u00A8'}, {XKB_KEY_dead_abovering, u'\u00B0'},
    {XKB_KEY_dead_doubleacute, u'\u02DD'}, {XKB_KEY_dead_caron, u'\u02C7'}, {XKB_KEY_dead_cedilla, u'\u00B8'},
    {XKB_KEY_dead_ogonek, u'\u02DB'},
};

bool isKeypadKeysym(std::uint32_t keysym) { return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_9; }

}  // namespace

std::uint8_t vkOfKeysym(std::uint32_t keysym) {
  if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) return static_cast<std::uint8_t>('A' + (keysym - XKB_KEY_a));
  if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) return static_cast<std::uint8_t>(keysym);
  if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9) return static_cast<std::uint8_t>(keysym);
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F24) return static_cast<std::uint8_t>(112 + (keysym - XKB_KEY_F1));
  for (const KeysymVk& k : kNamedKeys)
    if (k.keysym == keysym) return k.vk;
  for (const KeysymVk& k : kPunctuation)
    if (k.keysym == keysym) return k.vk;
  return 0;
}

std::uint8_t vkOfPlace(unsigned keycode) {
  // Rows of the main block by evdev keycode (Linux key code + 8).
  static constexpr std::uint8_t kDigits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 189, 187};  // 10..21
  static constexpr std::uint8_t kTop[] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 219, 221};   // 24..35
  static constexpr std::uint8_t kHome[] = {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 186, 222, 192};   // 38..49
  static constexpr std::uint8_t kBottom[] = {220, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', 188, 190, 191};      // 51..61
  if (keycode >= 10 && keycode <= 21) return kDigits[keycode - 10];
  if (keycode >= 24 && keycode <= 35) return kTop[keycode - 24];
  if (keycode >= 38 && keycode <= 49) return kHome[keycode - 38];
  if (keycode >= 51 && keycode <= 61) return kBottom[keycode - 51];
  switch (keycode) {
    case 65: return 32;   // space
    case 94: return 226;  // the key left of Z on ISO keyboards
    case 97: return 226;  // the Japanese keyboard's backslash-underscore key, left of right Shift
    case 132: return 220; // the Japanese keyboard's yen key
    default: return 0;
  }
}

std::uint8_t vkOfKey(const KeysymSource& keymap, unsigned keycode, unsigned mods, int group) {
  // The two backslash keys of a Japanese keyboard are told apart by their places, as on Windows.
  if (keycode == 97 || keycode == 132) return vkOfPlace(keycode);
  const std::uint32_t plain = keymap.keysymAt(keycode, 0, group);
  if (isKeypadKeysym(plain)) {
    // With Num Lock the keypad types digits; Shift turns it back to the editing keys.
    const std::uint32_t now = keymap.keysymAt(keycode, mods & (xmod::Shift | xmod::Mod2), group);
    if (std::uint8_t vk = vkOfKeysym(now)) return vk;
  }
  if (std::uint8_t vk = vkOfKeysym(plain)) return vk;
  // A key of another script, or a mark the US layout has not: its place says which key it is.
  if (std::uint8_t vk = vkOfPlace(keycode)) return vk;
  // A letter that only Shift gives (rare layouts).
  return vkOfKeysym(keymap.keysymAt(keycode, xmod::Shift, group));
}

char16_t characterOfKeysym(std::uint32_t keysym) {
  const std::uint32_t c = xkb_keysym_to_utf32(keysym);
  if (c < 0x20 || c == 0x7F || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return static_cast<char16_t>(c);
}

std::optional<char16_t> deadAccentOf(std::uint32_t keysym) {
  for (const DeadAccent& d : kDeadAccents)
    if (d.keysym == keysym) return d.accent;
  return std::nullopt;
}

std::uint32_t keysymOfCharacter(char32_t c) { return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c)); }

std::uint32_t keysymOfVk(std::uint8_t vk) {
  switch (vk) {
    case 16: return XKB_KEY_Shift_L;
    case 17: return XKB_KEY_Control_L;
    case 18: return XKB_KEY_Alt_L;
    default: break;
  }
  if (vk >= 'A' && vk <= 'Z') return XKB_KEY_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return vk;
  if (vk >= 112 && vk <= 135) return XKB_KEY_F1 + (vk - 112);
  // The first keysym of the tables that gives the code: the main block's keys before the keypad's.
  for (const KeysymVk& k : kNamedKeys)
    if (k.vk == vk && !isKeypadKeysym(k.keysym)) return k.keysym;
  for (const KeysymVk& k : kNamedKeys)
    if (k.vk == vk) return k.keysym;
  for (const KeysymVk& k : kPunctuation)
    if (k.vk == vk) return k.keysym;
  return 0;
}

KeyEvent keyEventOf(const KeysymSource& keymap, unsigned keycode, bool up, unsigned mods, int group,
                    DeadKeyState& dead) {
  KeyEvent e;
  e.up = up;
  e.vk = vkOfKey(keymap, keycode, mods, group);
  e.shift = (mods & xmod::Shift) != 0;
  e.ctrl = (mods & xmod::Control) != 0;
  e.alt = (mods & keymap.altMask()) != 0;
  e.fromLayout = true;
  if (up || keepsDeadKey(e.vk)) return e;
  if (!isLayoutKey(e.vk)) {
    dead.reset();
    return e;
  }
  // What the key types: Ctrl and Alt take no part in choosing the level; Shift, Caps Lock, the
  // third level and the group do.
  const unsigned levelMods = mods & ~(xmod::Control | keymap.altMask());
  const std::uint32_t keysym = keymap.keysymAt(keycode, levelMods, group);
  const bool levelThree = (mods & keymap.levelThreeMask()) != 0;
  LayoutKey key;
  if (std::optional<char16_t> accent = deadAccentOf(keysym)) {
    key = LayoutKey{std::u16string(1, *accent), true};
  } else if (char16_t c = characterOfKeysym(keysym)) {
    key = LayoutKey{std::u16string(1, c), false};
  }
  // AltGr: Windows says Ctrl and Alt, with the character when the third level has one of its
  // own (not just what the key types without AltGr).
  const bool altGr = levelThree && !e.ctrl && !e.alt;
  const bool altGrTypes = altGr && keymap.keysymAt(keycode, levelMods & ~keymap.levelThreeMask(), group) != keysym;
  std::u16string text;
  if ((e.ctrl || e.alt) || (altGr && !altGrTypes)) {
    // A shortcut types nothing and leaves a waiting accent alone; the character is the key's own.
    if (!key.dead) text = key.text;
  } else {
    text = dead.type(key, e.vk == 32);
  }
  if (altGr) e.ctrl = e.alt = true;
  if (text.size() == 1) {
    e.character = text[0];
  } else if (text.size() == 2) {
    e.accent = text[0];
    e.character = text[1];
  }
  if (altGrTypes) e.altGrCharacter = e.character;
  return e;
}

}  // namespace tlw::x11
