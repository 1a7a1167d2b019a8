// What the keys of one keyboard layout type, and how a dead key joins the key after it: shared by
// the real desktop (which reads each layout once from the system) and the simulated one.
//
// A key's text depends on Shift, AltGr and Caps Lock, as the layout defines them; a lone Ctrl or
// Alt is left aside (the key types nothing then, but it is still the key the user pressed, and
// the program decides what such a chord means). A dead key types nothing by itself: the next key
// types the composed character (^ then e: ê), a space types the accent alone, and a key the accent
// does not join types both.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace tlw {

// The keys whose text comes from the layout: the digit row, the letters, the punctuation keys and
// the space bar. Every other key (Enter, the arrows, the keypad ...) means the same on every
// layout and keeps its name.
inline bool isLayoutKey(std::uint8_t vk) {
  return vk == 32 || (vk >= 48 && vk <= 57) || (vk >= 65 && vk <= 90) || (vk >= 186 && vk <= 192) ||
         (vk >= 219 && vk <= 223) || vk == 226;
}

// The states a layout tells apart, as an index 0..7.
// Keys that change no text and leave a dead key waiting: the modifiers and the lock keys.
inline bool keepsDeadKey(std::uint8_t vk) {
  return (vk >= 16 && vk <= 18) || (vk >= 0xA0 && vk <= 0xA5) || vk == 91 || vk == 92 || vk == 20 || vk == 144 ||
         vk == 145;
}

inline int layoutState(bool shift, bool altGr, bool capsLock) {
  return (shift ? 1 : 0) | (altGr ? 2 : 0) | (capsLock ? 4 : 0);
}

struct LayoutKey {
  std::u16string text;  // what the key types; empty: nothing
  bool dead = false;    // a dead key: text is its accent, which waits for the next key
};

class KeyLayout {
 public:
  void set(std::uint8_t vk, int state, LayoutKey key) {
    if (!key.text.empty()) answered_ = true;
    keys_[vk][static_cast<std::size_t>(state & 7)] = std::move(key);
  }
  const LayoutKey& key(std::uint8_t vk, int state) const { return keys_[vk][static_cast<std::size_t>(state & 7)]; }
  // False when no key types anything: the layout gave no answer worth using.
  bool answered() const { return answered_; }

 private:
  std::array<std::array<LayoutKey, 8>, 256> keys_{};
  bool answered_ = false;
};

// The character an accent and a letter make together, or 0. Accents are given as a layout reports
// a dead key (the spacing form: ^ ´ ¨ ...); the pairs are Unicode's canonical compositions of the
// Latin letters.
inline char16_t composeAccent(char16_t accent, char16_t base) {
  struct Mark {
    char16_t accents[3];
    std::u16string_view pairs;  // base, composed, base, composed ...
  };
  static constexpr Mark kMarks[] = {
      {{u'`', 0, 0}, u"AÀaàEÈeèIÌiìNǸnǹOÒoòUÙuù"},
      {{u'\u00B4', u'\'', 0}, u"AÁaáCĆcćEÉeéGǴgǵIÍiíLĹlĺNŃnńOÓoóRŔrŕSŚsśUÚuúYÝyýZŹzź"},
      {{u'^', u'\u02C6', 0}, u"AÂaâCĈcĉEÊeêGĜgĝHĤhĥIÎiîJĴjĵOÔoôSŜsŝUÛuûWŴwŵYŶyŷ"},
      {{u'~', u'\u02DC', 0}, u"AÃaãIĨiĩNÑnñOÕoõUŨuũ"},
      {{u'\u00AF', 0, 0}, u"AĀaāEĒeēIĪiīOŌoōUŪuūYȲyȳ"},
      {{u'\u02D8', 0, 0}, u"AĂaăEĔeĕGĞgğIĬiĭOŎoŏUŬuŭ"},
      {{u'\u02D9', 0, 0}, u"AȦaȧCĊcċEĖeėGĠgġIİOȮoȯZŻzż"},
      {{u'\u00A8', u'"', 0}, u"AÄaäEËeëIÏiïOÖoöUÜuüYŸyÿ"},
      {{u'\u00B0', u'\u02DA', 0}, u"AÅaåUŮuů"},
      {{u'\u02DD', 0, 0}, u"OŐoőUŰuű"},
      {{u'\u02C7', 0, 0}, u"AǍaǎCČcčEĚeěGǦgǧHȞhȟIǏiǐjǰKǨkǩLĽlľNŇnňOǑoǒRŘrřSŠsšTŤtťUǓuǔZŽzž"},
      {{u'\u00B8', 0, 0}, u"CÇcçEȨeȩGĢgģKĶkķLĻlļNŅnņRŖrŗSŞsşTŢtţ"},
      {{u'\u02DB', 0, 0}, u"AĄaąEĘeęIĮiįOǪoǫUŲuų"},
  };
  for (const Mark& m : kMarks) {
    if (accent != m.accents[0] && accent != m.accents[1]) continue;
    for (std::size_t i = 0; i + 1 < m.pairs.size(); i += 2) {
      if (m.pairs[i] == base) return m.pairs[i + 1];
    }
    return 0;
  }
  return 0;
}

// The accent of a dead key waiting for the next key, followed in the order the foreign window
// gets the keys.
class DeadKeyState {
 public:
  // What a key-down types, given the layout's answer for it. isSpace: the space bar, which types
  // a waiting accent alone.
  std::u16string type(const LayoutKey& key, bool isSpace) {
    if (accent_.empty()) {
      if (key.dead) {
        accent_ = key.text;
        return {};
      }
      return key.text;
    }
    std::u16string accent;
    accent.swap(accent_);
    // A second dead key: both accents, as a layout types them when it joins nothing to them.
    if (key.dead) return accent + key.text;
    if (isSpace) return accent;
    // A key that types nothing (Enter, an arrow) ends the wait; the accent is dropped.
    if (key.text.empty()) return {};
    if (key.text.size() == 1 && accent.size() == 1) {
      if (char16_t c = composeAccent(accent[0], key.text[0])) return std::u16string(1, c);
    }
    return accent + key.text;
  }
  bool waiting() const { return !accent_.empty(); }
  void reset() { accent_.clear(); }

 private:
  std::u16string accent_;
};

// Fills in what a key-down typed (KeyEvent::character, accent) from the layout of the window it
// goes to. Keys that are no layout key end a dead key's wait and keep their names.
inline void typeWithLayout(KeyEvent& e, const KeyLayout& layout, bool capsLock, DeadKeyState& dead) {
  e.fromLayout = true;
  e.character = 0;
  e.accent = 0;
  if (e.up || keepsDeadKey(e.vk)) return;
  const bool altGr = e.ctrl && e.alt;
  if (!isLayoutKey(e.vk)) {
    dead.reset();
    return;
  }
  const LayoutKey& key = layout.key(e.vk, layoutState(e.shift, altGr, capsLock));
  std::u16string text;
  // A chord with a lone Ctrl or Alt types no character, and leaves a waiting accent alone; the
  // character is what the key types without them.
  if ((e.ctrl || e.alt) && !altGr) {
    if (!key.dead) text = key.text;
  } else {
    text = dead.type(key, e.vk == 32);
  }
  // One character, or an accent and one; a layout's rare longer answers (and characters beyond
  // the 16-bit range) are left to no spell rather than half read.
  if (text.size() == 1) {
    e.character = text[0];
  } else if (text.size() == 2 && !(text[1] >= 0xDC00 && text[1] <= 0xDFFF)) {
    e.accent = text[0];
    e.character = text[1];
  }
  if (altGr) e.altGrCharacter = e.character;
}

}  // namespace tlw
