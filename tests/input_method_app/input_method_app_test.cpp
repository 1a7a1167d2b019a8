// The full-width option ("全角の時は補完しない", on by default) with windows whose input method
// answers: completion follows each window's own input method, however it was switched. Keys
// typed while it composes appear full-width in the editor's composition until Enter commits
// them. Where it answers nothing, the input-mode key decides as before. Basic fixture.
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

using Rows = std::vector<std::u16string>;

bool returnHotkeyHeld(Scenario& s) { return s.desktop.findHotkey(0, vk::Return).has_value(); }

TEST(InputMethod, KanaAndFullWidthModesNeverOpenTheList) {
  struct Case {
    const char* name;
    std::uint32_t mode;
  };
  for (const Case& c : {Case{"hiragana", imeconv::Hiragana}, Case{"half-width katakana", imeconv::HalfKatakana},
                        Case{"full-width alphanumeric", imeconv::FullAlphanumeric}}) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.editor().setInputMethod(true);
    s.editor().userSetsInputMethod(true, c.mode);
    bool listEverShown = false;
    bool returnEverHeld = false;
    for (char16_t ch : std::u16string(u"<p>")) {
      s.type(std::u16string(1, ch));
      listEverShown = listEverShown || s.listVisible() || s.popupVisible();
      returnEverHeld = returnEverHeld || returnHotkeyHeld(s);
    }
    s.settle();
    EXPECT_FALSE(listEverShown);
    EXPECT_FALSE(returnEverHeld);
    EXPECT_EQ(s.editor().composition(), u"＜ｐ＞");
    // Enter reaches the input method, which commits; nothing was pasted.
    s.press(vk::Return);
    s.settle();
    EXPECT_EQ(s.editor().composition(), u"");
    EXPECT_EQ(s.textWithCaret(), u"＜ｐ＞|");
    EXPECT_EQ(s.editor().pasteCount(), 0);
  }
}

TEST(InputMethod, ClosedOrAlphanumericCompletesAsUsual) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "open, alphanumeric" : "closed after hiragana");
    Scenario s;
    s.editor().setInputMethod(true);
    s.editor().userSetsInputMethod(open, open ? imeconv::Alphanumeric : imeconv::Hiragana);
    s.type(u"<tab");
    ASSERT_TRUE(s.listVisible());
    EXPECT_EQ(s.listRows(), (Rows{u"table"}));
    EXPECT_TRUE(returnHotkeyHeld(s));
    s.press(vk::Return);
    s.typeAndSettle(u">");
    EXPECT_EQ(s.textWithCaret(), u"<table>|</table>");
  }
}

TEST(InputMethod, EachWindowKeepsItsOwnState) {
  Scenario s;
  SimEditor& plain = s.editor();
  plain.setInputMethod(true);
  plain.userSetsInputMethod(false, imeconv::Hiragana);
  SimEditor& japanese = s.desktop.addEditor(u"日本語 - メモ帳");
  japanese.setInputMethod(true);
  japanese.userSetsInputMethod(true, imeconv::Hiragana);

  s.desktop.userActivates(japanese.handle());
  s.type(u"<p");
  EXPECT_FALSE(s.listVisible());
  EXPECT_EQ(japanese.composition(), u"＜ｐ");

  s.desktop.userActivates(plain.handle());
  s.type(u"<b");
  EXPECT_TRUE(s.listVisible());
  s.press(vk::Return);
  s.settle();
  ASSERT_EQ(plain.textWithCaret(), u"<b|");

  // A ">" would close the tag; in the Japanese window it belongs to the composition, although
  // the last answer came from the other window.
  s.desktop.userActivates(japanese.handle());
  s.typeAndSettle(u">");
  EXPECT_EQ(japanese.composition(), u"＜ｐ＞");
  EXPECT_EQ(japanese.pasteCount(), 0);
  EXPECT_EQ(plain.textWithCaret(), u"<b|");

  // Back in the plain window (where leaving it ended the open tag) completion works again.
  s.desktop.userActivates(plain.handle());
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(plain.textWithCaret(), u"<b<p>|</p>");
}

TEST(InputMethod, SwitchByMouseIsFollowed) {
  Scenario s;
  s.editor().setInputMethod(true);
  s.editor().userSetsInputMethod(false, imeconv::Hiragana);
  s.typeAndSettle(u"<p>");
  ASSERT_EQ(s.textWithCaret(), u"<p>|</p>");

  // No key tells the program about this switch.
  s.editor().userSetsInputMethod(true, imeconv::Hiragana);
  s.type(u"<b");
  EXPECT_FALSE(s.listVisible());
  s.press(vk::Return);
  EXPECT_EQ(s.textWithCaret(), u"<p>＜ｂ|</p>");

  s.editor().userSetsInputMethod(false, imeconv::Hiragana);
  s.type(u"<b");
  EXPECT_TRUE(s.listVisible());
  s.typeAndSettle(u">");
  EXPECT_EQ(s.textWithCaret(), u"<p>＜ｂ<b>|</b></p>");

  // The input-mode key said full width last, but the mouse has switched to alphanumeric since.
  s.press(0xF4);
  s.editor().userSetsInputMethod(true, imeconv::Alphanumeric);
  s.editor().setText(u"");
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>|</p>");
}

TEST(InputMethod, SwitchWhileTheListIsOpenGivesEnterBackToTheComposition) {
  Scenario s;
  s.editor().setInputMethod(true);
  s.editor().userSetsInputMethod(true, imeconv::Alphanumeric);
  s.type(u"<ta");
  ASSERT_TRUE(s.listVisible());
  ASSERT_TRUE(returnHotkeyHeld(s));

  s.editor().userSetsInputMethod(true, imeconv::Hiragana);
  s.type(u"x");
  EXPECT_FALSE(s.listVisible());
  EXPECT_FALSE(s.popupVisible());
  EXPECT_FALSE(returnHotkeyHeld(s));
  EXPECT_EQ(s.editor().composition(), u"ｘ");
  s.press(vk::Return);
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<taｘ|");
  EXPECT_EQ(s.editor().pasteCount(), 0);
}

TEST(InputMethod, SpaceInsideATagWhileComposingListsNoAttributes) {
  Scenario s;
  s.editor().setInputMethod(true);
  s.type(u"<tab");
  s.press(vk::Return);
  s.settle();
  ASSERT_EQ(s.textWithCaret(), u"<table|");

  // The input-mode key opens the input method; the space converts instead of listing.
  s.press(0xF4);
  s.type(u"a ");
  EXPECT_FALSE(s.listVisible());
  EXPECT_FALSE(returnHotkeyHeld(s));
  s.press(vk::Return);
  EXPECT_EQ(s.textWithCaret(), u"<tableａ|");
  s.press(vk::Back);

  // Closed again by the same key: the space lists the element's attributes.
  s.press(0xF3);
  s.type(u" ");
  EXPECT_TRUE(s.listVisible());
  EXPECT_EQ(s.listRows(), (Rows{u"border=\"\"", u"style=\"\""}));
}

TEST(InputMethod, ForcedListWaitsForTheComposition) {
  Scenario s;
  s.editor().setInputMethod(true);
  s.editor().userSetsInputMethod(true, imeconv::Hiragana);
  s.type(u"ab");
  s.chord({vk::Menu}, 'S');
  s.settle();
  EXPECT_FALSE(s.listVisible());
  EXPECT_FALSE(returnHotkeyHeld(s));
}

TEST(InputMethod, HotkeyListsAskAnewEachTime) {
  Scenario s;
  s.editor().setInputMethod(true);
  s.chord({vk::Menu}, 'S');
  s.settle();
  ASSERT_TRUE(s.listVisible());
  s.press(vk::Escape);
  s.press(vk::Escape);
  ASSERT_FALSE(s.listVisible());
  // The switch comes with no key; the next list comes from a hotkey, not from a typed key.
  s.editor().userSetsInputMethod(true, imeconv::Hiragana);
  s.chord({vk::Menu}, 'S');
  s.settle();
  EXPECT_FALSE(s.listVisible());
  EXPECT_FALSE(returnHotkeyHeld(s));
}

TEST(InputMethod, WithoutAnAnswerTheInputModeKeyDecides) {
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "input method that answers nothing" : "no input method");
    Scenario s;
    s.editor().setInputMethod(present, false);
    s.press(0xF4);  // full width
    s.type(u"<p>");
    EXPECT_FALSE(s.listVisible());
    s.press(vk::Return);
    s.settle();
    EXPECT_EQ(s.editor().pasteCount(), 0);
    s.press(0xF3);  // half width
    s.typeAndSettle(u"<b>");
    EXPECT_TRUE(s.textWithCaret().ends_with(u"<b>|</b>"));
  }
}

TEST(InputMethod, AskedWhenItMattersNotForEveryKey) {
  Scenario s;
  s.editor().setInputMethod(true);
  s.typeAndSettle(u"<p>");
  const int afterTag = s.desktop.inputMethodQueries();
  EXPECT_GT(afterTag, 0);
  // Text between tags: same window, no list, nothing that opens one.
  s.type(u"some text.");
  EXPECT_EQ(s.desktop.inputMethodQueries(), afterTag);
  // Another window is asked once, at its first key.
  SimEditor& other = s.desktop.addEditor();
  other.setInputMethod(true);
  s.desktop.userActivates(other.handle());
  s.type(u"abc");
  EXPECT_EQ(s.desktop.inputMethodQueries(), afterTag + 1);

  // With the option off the input method is never asked.
  s.chooseTrayMenu(u"全角の時は補完しない");
  ASSERT_EQ(s.trayMenuChecked(u"全角の時は補完しない"), false);
  const int before = s.desktop.inputMethodQueries();
  other.userSetsInputMethod(true, imeconv::Hiragana);
  s.type(u"<b");
  EXPECT_EQ(s.desktop.inputMethodQueries(), before);
  EXPECT_TRUE(s.listVisible());
}

}  // namespace
}  // namespace tlw::sim
