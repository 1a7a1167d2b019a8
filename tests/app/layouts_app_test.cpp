// The whole program on other keyboard layouts: the same typing ends in the same editor text as
// on the Japanese layout; a switch of layout, windows with layouts of their own, dead keys, AltGr
// and Caps Lock.
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

using Rows = std::vector<std::u16string>;

// Typed on one layout (none: the Japanese one the fixed table knows), then the editor's text.
std::u16string typedOn(std::optional<SimLayout> layout, const std::u16string& text, bool styleSheetValue = false) {
  Scenario s;
  s.editor().setKeyboardLayout(layout);
  s.typeAndSettle(text);
  if (styleSheetValue) {
    // A style-sheet value through the Alt+S list: the property, its value, Enter each.
    s.chord({vk::Menu}, 'S');
    s.type(u"co");
    s.press(vk::Return);
    s.type(u"re");
    s.press(vk::Return);
    s.settle();
  }
  return s.textWithCaret();
}

TEST(LayoutsApp, TheSameTypingEndsInTheSameTextOnEveryLayout) {
  const SimLayout layouts[] = {SimLayout::US,     SimLayout::UK,     SimLayout::German,
                               SimLayout::French, SimLayout::Dvorak, SimLayout::USInternational};
  const std::pair<std::u16string, bool> inputs[] = {
      {u"<a href=\"x\">link", false}, {u"<p class=\"a\">", false}, {u"<div style=\"color:red\">", false},
      {u"<div style=\"", true}};
  for (const auto& [text, styleSheet] : inputs) {
    const std::u16string japanese = typedOn(std::nullopt, text, styleSheet);
    for (SimLayout layout : layouts) {
      EXPECT_EQ(typedOn(layout, text, styleSheet), japanese)
          << "layout " << static_cast<int>(layout) << ", typed " << std::string(text.begin(), text.end());
    }
  }
  // The Japanese layout told by the system gives what the fixed table gives.
  EXPECT_EQ(typedOn(SimLayout::Japanese, u"<a href=\"x\">link"), typedOn(std::nullopt, u"<a href=\"x\">link"));
  EXPECT_EQ(typedOn(std::nullopt, u"<div style=\"", true), u"<div style=\"color: red|;");
}

TEST(LayoutsApp, ALayoutSwitchBetweenTwoKeysIsFollowed) {
  Scenario s;
  s.editor().setKeyboardLayout(SimLayout::US);
  s.type(u"<p class=");
  // Win+Space: the next key already goes through the French layout.
  s.editor().setKeyboardLayout(SimLayout::French);
  s.typeAndSettle(u"\"a\">");
  EXPECT_EQ(s.textWithCaret(), u"<p class=\"a\">|</p>");
}

TEST(LayoutsApp, EachWindowTypesThroughItsOwnLayout) {
  Scenario s;
  s.editor().setKeyboardLayout(SimLayout::German);
  SimEditor& second = s.desktop.addEditor(u"second");
  second.setKeyboardLayout(SimLayout::French);
  s.desktop.userActivates(second.handle());
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(second.textWithCaret(), u"<p>|</p>");
  s.desktop.userActivates(s.editor().handle());
  s.typeAndSettle(u"<b>");
  EXPECT_EQ(s.editor().textWithCaret(), u"<b>|</b>");
}

TEST(LayoutsApp, ADeadKeyBeforeALessThanSignStillOpensATag) {
  Scenario s;
  s.editor().setKeyboardLayout(SimLayout::German);
  s.press(220);  // the dead circumflex
  s.type(u"<");
  EXPECT_TRUE(s.listVisible());
  s.typeAndSettle(u"p>");
  EXPECT_EQ(s.textWithCaret(), u"^<p>|</p>");
}

TEST(LayoutsApp, ADeadKeyAndALetterAreOneCharacterAndTheCompletionAfterItIsUnchanged) {
  Scenario s;
  s.editor().setKeyboardLayout(SimLayout::German);
  s.typeAndSettle(u"<p>");
  s.type(u"tête");
  EXPECT_EQ(s.textWithCaret(), u"<p>tête|</p>");
  s.typeAndSettle(u"<b>");
  EXPECT_EQ(s.textWithCaret(), u"<p>tête<b>|</b></p>");
}

TEST(LayoutsApp, AltGrCharactersAreTypedCharacters) {
  Scenario s;
  s.editor().setKeyboardLayout(SimLayout::German);
  s.type(u"<a");
  ASSERT_EQ(s.listRows(), (Rows{u"a", u"abbr", u"address"}));
  // AltGr+Q is "@" here, no element's next letter: the list goes, as for any such character.
  s.type(u"@");
  EXPECT_FALSE(s.listVisible());
  s.typeAndSettle(u"{[]}\\|~ <p>");
  EXPECT_EQ(s.textWithCaret(), u"<a@{[]}\\|~ <p>|</p>");
}

TEST(LayoutsApp, CapsLockTypesCapitalsAndTheProgramSeesThem) {
  Scenario s;
  s.editor().setKeyboardLayout(SimLayout::US);
  s.press(20);
  ASSERT_TRUE(s.editor().capsLockOn());
  // The keys of "<p>": Caps Lock makes the letter a capital, which names no element here, so
  // nothing closes it (the fixed table would have read "p" and written "</p>" after "<P>").
  s.chord({vk::Shift}, vk::OemComma);
  s.press('P');
  s.chord({vk::Shift}, vk::OemPeriod);
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<P>|");
  // Shift turns it back to a small letter, which does.
  s.chord({vk::Shift}, vk::OemComma);
  s.chord({vk::Shift}, 'P');
  s.chord({vk::Shift}, vk::OemPeriod);
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<P><p>|</p>");
}

}  // namespace
}  // namespace tlw::sim
