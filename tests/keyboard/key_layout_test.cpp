// Spells of keys read through a keyboard layout (the hook path): what the layout types, dead keys
// joined to the key after them, AltGr and Caps Lock as the layout has them, names for the rest.
#include <gtest/gtest.h>

#include "keyboard/fake_keyboard.h"
#include "keyboard/key_poller.h"
#include "keyboard/spells.h"
#include "platform/key_layout.h"
#include "sim/sim_desktop.h"

namespace tlw {
namespace {

using sim::SimLayout;

struct Key {
  int vk;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

class LayoutSpells : public ::testing::Test {
 protected:
  test::FakeKeyboard kb;
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller{kb, tables, flags, options, CaptureMode::KeyEvents};
  DeadKeyState dead;

  // The spells a sequence of key-downs gives on a layout, as the desktop hands them over.
  std::vector<std::u16string> spells(SimLayout layout, std::initializer_list<Key> keys, bool capsLock = false) {
    for (const Key& k : keys) {
      KeyEvent e;
      e.vk = static_cast<std::uint8_t>(k.vk);
      e.shift = k.shift;
      e.ctrl = k.ctrl;
      e.alt = k.alt;
      typeWithLayout(e, sim::keyLayoutOf(layout), capsLock, dead);
      kb.hookEvent(e);
    }
    std::vector<std::u16string> out;
    for (std::u16string s = poller.getPushedSpell(); !s.empty(); s = poller.getPushedSpell()) out.push_back(s);
    return out;
  }
};

using Spells = std::vector<std::u16string>;

TEST_F(LayoutSpells, JapaneseLayoutGivesTheFixedTableSpellOfEveryWatchedKeyInBothShiftStates) {
  const auto& codes = tables.codes();
  for (std::size_t i = 3; i < codes.size(); ++i) {
    for (bool shift : {false, true}) {
      const int vk = codes[i];
      const std::u16string want = tables.spell(vk, shift ? 1 : 0);
      const Spells got = spells(SimLayout::Japanese, {{vk, shift}});
      EXPECT_EQ(got, want.empty() ? Spells{} : Spells{want}) << "vk " << vk << (shift ? " with Shift" : "");
    }
  }
}

TEST_F(LayoutSpells, KeysGiveTheCharactersOfTheirLayout) {
  // The US keys that the Japanese table reads as other characters.
  EXPECT_EQ(spells(SimLayout::US, {{222}, {222, true}, {186, true}, {50, true}, {48, true}}),
            (Spells{u"'", u"\"", u":", u"@", u")"}));
  // German: < has a key of its own, " and = are on the digits; French: digits need Shift.
  EXPECT_EQ(spells(SimLayout::German, {{226}, {226, true}, {50, true}, {48, true}, {190, true}}),
            (Spells{u"<", u">", u"\"", u"=", u":"}));
  EXPECT_EQ(spells(SimLayout::French, {{226}, {51}, {187}, {191}, {49}, {49, true}}),
            (Spells{u"<", u"\"", u"=", u":", u"&", u"1"}));
  EXPECT_EQ(spells(SimLayout::UK, {{50, true}, {192, true}, {223}}), (Spells{u"\"", u"@", u"`"}));
}

TEST_F(LayoutSpells, NonCharacterKeysKeepTheirNamesAndTheKeypadItsShiftMeaning) {
  EXPECT_EQ(spells(SimLayout::French, {{8}, {13}, {27}, {37}, {9, true}, {32}, {32, true}, {97}, {97, true}, {103, true}}),
            (Spells{u"backspace", u"return", u"Esc", u"←", u"btab", u" ", u"ShiftSpace", u"1", u"end", u"home"}));
}

TEST_F(LayoutSpells, DeadKeyJoinsTheNextKeyOrGivesItsAccent) {
  struct Case {
    const char* what;
    SimLayout layout;
    std::initializer_list<Key> keys;
    Spells want;
  };
  const Case cases[] = {
      {"^ then e", SimLayout::German, {{220}, {'E'}}, {u"ê"}},
      {"^ then Shift+E", SimLayout::German, {{220}, {16, true}, {'E', true}}, {u"Ê"}},
      {"´ then e", SimLayout::German, {{221}, {'E'}}, {u"é"}},
      {"^ then space: the accent", SimLayout::German, {{220}, {32}}, {u"^"}},
      {"^ then <: both, each its own spell", SimLayout::German, {{220}, {226}}, {u"^", u"<"}},
      {"^ twice", SimLayout::German, {{220}, {220}}, {u"^", u"^"}},
      {"^ then Enter: the accent is dropped", SimLayout::German, {{220}, {13}, {'E'}}, {u"return", u"e"}},
      {"' then e on US-International", SimLayout::USInternational, {{222}, {'E'}}, {u"é"}},
      {"\" then a", SimLayout::USInternational, {{222, true}, {'A'}}, {u"ä"}},
      {"' then space", SimLayout::USInternational, {{222}, {32}}, {u"'"}},
  };
  for (const Case& c : cases) {
    dead.reset();
    EXPECT_EQ(spells(c.layout, c.keys), c.want) << c.what;
  }
}

TEST_F(LayoutSpells, AltGrTypesTheThirdLevelAndALoneCtrlOrAltIsAShortcut) {
  EXPECT_EQ(spells(SimLayout::German, {{'Q', false, true, true}, {55, false, true, true}, {219, false, true, true}}),
            (Spells{u"@", u"{", u"\\"}));
  EXPECT_EQ(spells(SimLayout::French, {{48, false, true, true}, {51, false, true, true}}), (Spells{u"@", u"#"}));
  // Ctrl+V is the V key, whatever else the layout puts there: a shortcut, as Alt+S types nothing.
  EXPECT_EQ(spells(SimLayout::French, {{'V', false, true}, {'S', false, false, true}, {'A'}}),
            (Spells{spell::EditShortcut, u"a"}));
}

TEST_F(LayoutSpells, CapsLockAsTheLayoutHasIt) {
  EXPECT_EQ(spells(SimLayout::German, {{'A'}, {'A', true}, {186}, {50}}, true), (Spells{u"A", u"a", u"Ü", u"2"}));
  // The CapsLock option belongs to the fixed table: a layout knows the real toggle.
  options.capsLock = true;
  EXPECT_EQ(spells(SimLayout::US, {{'A'}}, false), (Spells{u"a"}));
}

}  // namespace
}  // namespace tlw
