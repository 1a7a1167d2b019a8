// Keyboard layouts of the simulated desktop: what each key types per virtual key, as the Windows
// layouts of the same names define it (positions do not matter here: the simulation has no
// physical keys), and each layout's own dead-key table, which the editor composes with.
#include <map>
#include <stdexcept>

#include "sim/sim_desktop.h"

namespace tlw::sim {

namespace {

// Holds one table per layout of what each key types and answers from it in both directions: from a
// key and its modifiers to a character, and from a character to the strokes that type it.
// Modifiers reduce to a level from 0 to 3, where bit 0 is Shift and bit 1 is AltGr; the character
// array and the dead-key mask share that numbering. Dead accents are composed through a second
// table of the same layout. The KeyLayout objects handed out are filled from the same tables, so
// both views agree. Tables are built on first use and only read afterwards.
struct SimKey {
  std::uint8_t vk;
  char16_t level[4];   // plain, Shift, AltGr, Shift+AltGr; 0: nothing
  // For example 1 is dead when plain, 2 with Shift, 3 with both of these, and 4 with AltGr.
  std::uint8_t dead;   // bit per level: a dead key there
  bool caps;           // Caps Lock acts as Shift on it
};

// One accent and what it makes of each base. Bases stand at even positions, each followed by its
// composed character, so every character must fit in one UTF-16 unit. The view owns nothing and
// points at string literals.
struct DeadRow {
  char16_t accent;
  std::u16string_view pairs;  // base, composed ...
};

// The order of keys matters: searches take the first match, and usInternational reaches one entry
// by its position.
struct LayoutDef {
  std::vector<SimKey> keys;
  std::vector<DeadRow> dead;
};

// Adds exactly 27 entries, A to Z and then the space bar. Letters follow Caps Lock; altGr names
// the few that also type something with AltGr, and the rest keep 0 there.
void addLetters(LayoutDef& d, std::initializer_list<std::pair<char, char16_t>> altGr = {}) {
  for (char c = 'a'; c <= 'z'; ++c) {
    SimKey k{static_cast<std::uint8_t>(c - 'a' + 'A'), {static_cast<char16_t>(c), static_cast<char16_t>(c - 'a' + 'A'), 0, 0}, 0, true};
    for (const auto& [letter, ch] : altGr) {
      if (letter == c) k.level[2] = ch;
    }
    d.keys.push_back(k);
  }
  d.keys.push_back(SimKey{32, {u' ', u' ', 0, 0}, 0, false});
}

constexpr std::u16string_view kCircumflex = u"aâeêiîoôuûAÂEÊIÎOÔUÛ";
constexpr std::u16string_view kAcute = u"aáeéiíoóuúyýAÁEÉIÍOÓUÚYÝ";
constexpr std::u16string_view kGrave = u"aàeèiìoòuùAÀEÈIÌOÒUÙ";
// There is no pair for capital Y, so this accent composes nothing with it.
constexpr std::u16string_view kDiaeresis = u"aäeëiïoöuüyÿAÄEËIÏOÖUÜ";
constexpr std::u16string_view kTilde = u"aãnñoõAÃNÑOÕ";

LayoutDef japanese() {
  LayoutDef d;
  addLetters(d);
  // The 0 at index 0 means that Shift+0 types nothing.
  const char16_t shifted[10] = {0, u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')'};
  // Here the index is the digit itself, unlike in addDigits, where index 0 is the key of "1".
  for (int i = 0; i < 10; ++i) d.keys.push_back(SimKey{static_cast<std::uint8_t>(48 + i), {static_cast<char16_t>(u'0' + i), shifted[i], 0, 0}, 0, false});
  // The two levels not given are filled with 0, so AltGr types nothing. Keys 220 and 226 both type
  // a backslash; strokesFor finds 220 because it comes first.
  for (const SimKey& k : std::initializer_list<SimKey>{
           {186, {u':', u'*'}, 0, false},  {187, {u';', u'+'}, 0, false},  {188, {u',', u'<'}, 0, false},
           {189, {u'-', u'='}, 0, false},  {190, {u'.', u'>'}, 0, false},  {191, {u'/', u'?'}, 0, false},
           {192, {u'@', u'`'}, 0, false},  {219, {u'[', u'{'}, 0, false},  {220, {u'\\', u'|'}, 0, false},
           {221, {u']', u'}'}, 0, false},  {222, {u'^', u'~'}, 0, false},  {226, {u'\\', u'_'}, 0, false}})
    d.keys.push_back(k);
  return d;
}

// Returned by value, so that uk and usInternational can change their copies without touching the
// US table.
std::vector<SimKey> usPunctuation() {
  return {{186, {u';', u':'}, 0, false}, {187, {u'=', u'+'}, 0, false}, {188, {u',', u'<'}, 0, false},
          {189, {u'-', u'_'}, 0, false}, {190, {u'.', u'>'}, 0, false}, {191, {u'/', u'?'}, 0, false},
          {192, {u'`', u'~'}, 0, false}, {219, {u'[', u'{'}, 0, false}, {220, {u'\\', u'|'}, 0, false},
          {221, {u']', u'}'}, 0, false}, {222, {u'\'', u'"'}, 0, false}, {226, {u'\\', u'|'}, 0, false}};
}

// Each non-empty string must hold ten characters, one per key. A space in altGr means that the key
// types nothing there. deadAltGr has a bit per index and, being eight bits wide, can mark only the
// keys "1" to "8".
void addDigits(LayoutDef& d, std::u16string_view plain, std::u16string_view shifted, std::u16string_view altGr = {},
               std::uint8_t deadAltGr = 0) {
  // Index 0 is the key of "1", index 9 that of "0", as on the keyboard.
  for (int i = 0; i < 10; ++i) {
    const auto vk = static_cast<std::uint8_t>(i == 9 ? 48 : 49 + i);
    SimKey k{vk, {plain[static_cast<std::size_t>(i)], shifted[static_cast<std::size_t>(i)], 0, 0}, 0, false};
    if (!altGr.empty() && altGr[static_cast<std::size_t>(i)] != u' ') k.level[2] = altGr[static_cast<std::size_t>(i)];
    // 4 is the bit of level 2, AltGr alone.
    if ((deadAltGr >> i) & 1) k.dead = 4;
    d.keys.push_back(k);
  }
}

LayoutDef us() {
  LayoutDef d;
  addLetters(d);
  addDigits(d, u"1234567890", u"!@#$%^&*()");
  for (const SimKey& k : usPunctuation()) d.keys.push_back(k);
  return d;
}

LayoutDef uk() {
  LayoutDef d;
  addLetters(d);
  addDigits(d, u"1234567890", u"!\"£$%^&*()", u"   €      ");
  for (SimKey k : usPunctuation()) {
    // Replaces the loop's copy of the entry, so its place in the key order stays the same.
    if (k.vk == 192) k = SimKey{192, {u'\'', u'@'}, 0, false};
    if (k.vk == 222) k = SimKey{222, {u'#', u'~'}, 0, false};
    if (k.vk == 226) continue;  // the key left of Z is OEM 5 here
    d.keys.push_back(k);
  }
  d.keys.push_back(SimKey{223, {u'`', u'¬', u'¦', 0}, 0, false});
  return d;
}

LayoutDef german() {
  LayoutDef d;
  addLetters(d, {{'q', u'@'}, {'e', u'€'}, {'m', u'µ'}});
  // Index 6 of the AltGr string is the opening brace, so AltGr+7 types it.
  addDigits(d, u"1234567890", u"!\"§$%&/()=", u" ²³   {[]}");
  for (const SimKey& k : std::initializer_list<SimKey>{
           {186, {u'ü', u'Ü'}, 0, true},          {187, {u'+', u'*', u'~', 0}, 0, false}, {188, {u',', u';'}, 0, false},
           {189, {u'-', u'_'}, 0, false},         {190, {u'.', u':'}, 0, false},          {191, {u'#', u'\''}, 0, false},
           {192, {u'ö', u'Ö'}, 0, true},          {219, {u'ß', u'?', u'\\', 0}, 0, false}, {220, {u'^', u'°'}, 1, false},
           {221, {u'´', u'`'}, 3, false},         {222, {u'ä', u'Ä'}, 0, true},           {226, {u'<', u'>', u'|', 0}, 0, false}})
    d.keys.push_back(k);
  // Each accent that a dead mask above marks has its row here. The tilde on AltGr of key 187 is an
  // ordinary character and needs none.
  d.dead = {{u'^', kCircumflex}, {u'´', kAcute}, {u'`', kGrave}};
  return d;
}

LayoutDef french() {
  LayoutDef d;
  addLetters(d, {{'e', u'€'}});
  // 0x42 has bits 1 and 6 set, the indexes of the keys "2" and "7".
  addDigits(d, u"&é\"'(-è_çà", u"1234567890", u" ~#{[|`\\^@", 0x42);  // AltGr 2 (~) and 7 (`) are dead
  for (const SimKey& k : std::initializer_list<SimKey>{
           {186, {u'$', u'£', u'¤', 0}, 0, false}, {187, {u'=', u'+', u'}', 0}, 0, false}, {188, {u',', u'?'}, 0, false},
           {190, {u';', u'.'}, 0, false},          {191, {u':', u'/'}, 0, false},          {192, {u'ù', u'%'}, 0, false},
           {219, {u')', u'°', u']', 0}, 0, false}, {220, {u'*', u'µ'}, 0, false},          {221, {u'^', u'¨'}, 3, false},
           {222, {u'²', 0}, 0, false},             {223, {u'!', u'§'}, 0, false},          {226, {u'<', u'>'}, 0, false}})
    d.keys.push_back(k);
  // The circumflex row belongs to the dead key 221; the circumflex on AltGr+9 is not dead and
  // types at once.
  d.dead = {{u'^', kCircumflex}, {u'¨', kDiaeresis}, {u'~', kTilde}, {u'`', kGrave}};
  return d;
}

LayoutDef usInternational() {
  LayoutDef d;
  addLetters(d, {{'s', u'ß'}, {'e', u'é'}});
  addDigits(d, u"1234567890", u"!@#$%^&*()", u"¡²³¤€¼½¾‘’");
  // Index 27 is the key of "1", after the 26 letters and the space bar, so 27 + 5 is the key of
  // "6". This holds only while addLetters runs first and adds 27 entries.
  d.keys[static_cast<std::size_t>(27 + 5)].dead = 2;  // Shift+6: the circumflex
  for (SimKey k : usPunctuation()) {
    if (k.vk == 222) k.dead = 3;  // ' and "
    if (k.vk == 192) k.dead = 3;  // ` and ~
    d.keys.push_back(k);
  }
  // The apostrophe key carries the acute accent, so its row is the acute table with c and C added
  // for the cedilla.
  d.dead = {{u'\'', u"aáeéiíoóuúyýcçAÁEÉIÍOÓUÚYÝCÇ"}, {u'"', kDiaeresis}, {u'`', kGrave}, {u'~', kTilde},
            {u'^', kCircumflex}};
  return d;
}

// Built once, at the first call, and never changed, so references and pointers into the tables
// stay valid. Entries are found by virtual key, not position, which lets Dvorak share the US
// table. A layout missing from the map makes at() throw.
const LayoutDef& definition(SimLayout layout) {
  static const std::map<SimLayout, LayoutDef> defs = {
      {SimLayout::Japanese, japanese()}, {SimLayout::US, us()},         {SimLayout::UK, uk()},
      {SimLayout::German, german()},     {SimLayout::French, french()}, {SimLayout::Dvorak, us()},
      {SimLayout::USInternational, usInternational()}};
  return defs.at(layout);
}

// Returns null when the layout has no entry for the key, as for 226 on the UK layout.
const SimKey* findKey(const LayoutDef& d, std::uint8_t vk) {
  for (const SimKey& k : d.keys) {
    if (k.vk == vk) return &k;
  }
  return nullptr;
}

int levelOf(const SimKey& k, bool shift, bool altGr, bool capsLock) {
  if (altGr) return shift ? 3 : 2;
  // Caps Lock inverts Shift, but only on keys that follow it: with both on, A gives level 0 and
  // types "a", while the key of "1" stays at level 1. With AltGr down, Caps Lock has no effect.
  return (shift != (capsLock && k.caps)) ? 1 : 0;
}

}  // namespace

// An empty result means that nothing is typed, either because the key is not in the table or
// because its level holds 0. For a dead key the text is the accent and the flag is set.
LayoutKey simLayoutKey(SimLayout layout, std::uint8_t vk, bool shift, bool altGr, bool capsLock) {
  const SimKey* k = findKey(definition(layout), vk);
  if (k == nullptr) return {};
  const int level = levelOf(*k, shift, altGr, capsLock);
  const char16_t c = k->level[level];
  if (c == 0) return {};
  return LayoutKey{std::u16string(1, c), ((k->dead >> level) & 1) != 0};
}

// Fills the layout's KeyLayout at the first request and returns the same object afterwards.
const KeyLayout& keyLayoutOf(SimLayout layout) {
  static std::map<SimLayout, std::unique_ptr<KeyLayout>> built;
  auto& slot = built[layout];
  if (!slot) {
    slot = std::make_unique<KeyLayout>();
    for (const SimKey& k : definition(layout).keys) {
      // The eight states combine Shift (1), AltGr (2) and Caps Lock (4); s = 5, for example, is
      // Shift with Caps Lock on.
      for (int s = 0; s < 8; ++s) slot->set(k.vk, s, simLayoutKey(layout, k.vk, s & 1, s & 2, s & 4));
    }
  }
  return *slot;
}

// Returns an empty string when the accent has no row or the row lacks the base. On the German
// layout the acute accent and "e" give "é".
std::u16string simCompose(SimLayout layout, char16_t accent, char16_t base) {
  for (const DeadRow& row : definition(layout).dead) {
    if (row.accent != accent) continue;
    // Steps over whole pairs, so a composed character is never taken for a base.
    for (std::size_t i = 0; i + 1 < row.pairs.size(); i += 2) {
      if (row.pairs[i] == base) return std::u16string(1, row.pairs[i + 1]);
    }
  }
  return {};
}

// Tries the cheapest way first: Enter or Tab, one plain stroke, a dead key with a letter, a dead
// key with the space bar. An empty list means that the layout cannot type the character.
std::vector<LayoutStroke> strokesFor(SimLayout layout, char16_t c) {
  const LayoutDef& d = definition(layout);
  auto direct = [&d](char16_t ch, bool wantDead) -> std::optional<LayoutStroke> {
    // Levels form the outer loop, so a stroke without modifiers wins over one with Shift, and both
    // win over AltGr, whatever the order of the keys.
    for (int level = 0; level < 4; ++level) {
      for (const SimKey& k : d.keys) {
        // The dead state must match as well, since a dead key alone does not type its character.
        if (k.level[level] == ch && (((k.dead >> level) & 1) != 0) == wantDead)
          return LayoutStroke{k.vk, (level & 1) != 0, level >= 2};
      }
    }
    return std::nullopt;
  };
  if (c == u'\n') return {LayoutStroke{vk::Return, false, false}};
  if (c == u'\t') return {LayoutStroke{vk::Tab, false, false}};
  // This takes AltGr+E for "é" on US International and AltGr+9 for the circumflex on French,
  // though dead keys exist for both.
  if (auto s = direct(c, false)) return {*s};
  // A composed character: its accent's dead key, then the letter.
  for (const DeadRow& row : d.dead) {
    for (std::size_t i = 0; i + 1 < row.pairs.size(); i += 2) {
      if (row.pairs[i + 1] != c) continue;
      auto accent = direct(row.accent, true);
      auto base = direct(row.pairs[i], false);
      // Both strokes are needed; if either is missing, the search goes on. German "è" becomes
      // Shift+221, then E.
      if (accent && base) return {*accent, *base};
    }
  }
  // An accent typed on its own: the dead key, then the space bar.
  if (auto accent = direct(c, true)) return {*accent, LayoutStroke{vk::Space, false, false}};
  return {};
}

}  // namespace tlw::sim
