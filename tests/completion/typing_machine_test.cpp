// The typing state machine: what each spell does to the completion state and the list.
#include <gtest/gtest.h>

#include "rig/parts.h"
#include "core/text.h"

namespace tlw::test {
namespace {

using Rows = std::vector<std::u16string>;

class TypingMachineTest : public ::testing::Test {
 protected:
  EngineRig rig;
  TypingState& st = rig.state;

  // "<abbr": accepted at once (one candidate equal to the text); abbr has rows, so the sentinel.
  void openAbbr() {
    rig.spell(u"<");
    rig.typed(u"abbr");
    ASSERT_EQ(st.currentElement, kAbbr);
    ASSERT_EQ(st.typedText, kSentinel);
  }
};

TEST_F(TypingMachineTest, LessThanListsEveryNameAndLettersNarrowIt) {
  rig.spell(u"<");
  EXPECT_TRUE(rig.listShown());
  EXPECT_TRUE(st.inTag);
  EXPECT_EQ(rig.rows().size(), 12u);
  EXPECT_EQ(rig.rows().front(), u"a");

  rig.spell(u"a");
  EXPECT_EQ(rig.rows(), (Rows{u"a", u"abbr", u"address"}));
  EXPECT_EQ(st.exactMatchText, u"a");
  rig.spell(u"b");
  EXPECT_EQ(rig.rows(), (Rows{u"abbr"}));
  EXPECT_TRUE(rig.listShown());
  rig.typed(u"br");
  EXPECT_FALSE(rig.listShown());
  EXPECT_EQ(st.currentElement, kAbbr);
  EXPECT_EQ(st.typedText, kSentinel);
}

TEST_F(TypingMachineTest, CompletionOffKeepsTheTypedTextButOpensNoList) {
  rig.typing.setCompletionOff(true);
  rig.spells({u"<", u"a", u"b"});
  EXPECT_FALSE(rig.listShown());
  EXPECT_FALSE(st.inTag);
  EXPECT_EQ(st.typedText, u"ab");
}

TEST_F(TypingMachineTest, NewNameDoesNotInheritAnAbandonedExactMatch) {
  rig.spells({u"<", u"a"});
  ASSERT_EQ(st.exactMatchText, u"a");
  rig.spell(u"Esc");
  rig.spells({u"<", u"a"});
  // Without a fresh start the first showing of "a" would accept a at once.
  EXPECT_TRUE(rig.listShown());
  EXPECT_EQ(st.currentElement, -1);
  EXPECT_EQ(rig.rows(), (Rows{u"a", u"abbr", u"address"}));
}

TEST_F(TypingMachineTest, EscWithNamesShownBlocksMatchingUntilTheNextLessThan) {
  rig.spells({u"<", u"a", u"Esc"});
  EXPECT_FALSE(rig.listShown());
  EXPECT_FALSE(rig.popup.isVisible());
  EXPECT_EQ(st.typedText, u"Esc");
  rig.spells({u"b", u"b"});
  EXPECT_FALSE(rig.listShown());
  EXPECT_EQ(st.typedText, u"Escbb");
  rig.spell(u"<");
  EXPECT_TRUE(rig.listShown());
  EXPECT_EQ(st.typedText, u"");
}

TEST_F(TypingMachineTest, EscInAStartTagDropsTheElement) {
  openAbbr();
  rig.spell(u" ");
  ASSERT_TRUE(rig.listShown());
  rig.spell(u"Esc");
  EXPECT_FALSE(rig.listShown());
  EXPECT_EQ(st.currentElement, -1);
  EXPECT_FALSE(st.inTag);
  EXPECT_EQ(st.typedText, u"Esc");
}

TEST_F(TypingMachineTest, EscLeavesStyleSheetAndAttributeCompletionForTheParkedElement) {
  for (bool attribute : {false, true}) {
    SCOPED_TRACE(attribute ? "attribute list" : "style sheet");
    EngineRig r;
    r.spell(u"<");
    r.typed(u"abbr");
    attribute ? r.attributeHotkey() : r.styleHotkey();
    ASSERT_TRUE(r.listShown());
    EXPECT_EQ(r.state.savedElement, kAbbr);
    EXPECT_EQ(r.state.currentElement, -1);

    r.spell(u"Esc");
    EXPECT_FALSE(r.listShown());
    EXPECT_EQ(r.state.completionMode, ModeElement);
    EXPECT_EQ(r.state.currentElement, kAbbr);
    EXPECT_EQ(r.state.savedElement, -1);
    // The element is open again, so ">" ends it with its close text.
    r.spell(u">");
    EXPECT_EQ(r.editor(), u"<abbr>|</abbr>");
  }
}

TEST_F(TypingMachineTest, EscWithTypedTextClearsItAndASecondEscLeavesTheContext) {
  openAbbr();
  rig.styleHotkey();
  rig.typed(u"co");
  rig.spell(u"Esc");
  EXPECT_EQ(st.completionMode, ModeStyleSheet);
  EXPECT_EQ(st.savedElement, kAbbr);
  EXPECT_EQ(st.typedText, u"Esc");
  EXPECT_FALSE(rig.listShown());
  rig.spell(u"Esc");
  EXPECT_EQ(st.completionMode, ModeElement);
  EXPECT_EQ(st.currentElement, kAbbr);
  EXPECT_EQ(st.typedText, u"Esc");


  // In the start tag with the sentinel typed: the first Esc keeps the element, the second drops it.
  EngineRig r;
  r.typed(u"<abbr");
  ASSERT_EQ(r.state.typedText, kSentinel);
  r.spell(u"Esc");
  EXPECT_EQ(r.state.currentElement, kAbbr);
  r.spell(u"Esc");
  EXPECT_EQ(r.state.currentElement, -1);
  EXPECT_FALSE(r.state.inTag);
}

TEST_F(TypingMachineTest, BackspaceOnEmptyTextWithTheListShown) {
  struct Case {
    const char* name;
    std::int16_t mode;
  };
  for (Case c : {Case{"names", ModeElement}, Case{"style sheet", ModeStyleSheet}, Case{"attributes", ModeAttribute}}) {
    SCOPED_TRACE(c.name);
    EngineRig r;
    r.spell(u"<");
    if (c.mode != ModeElement) {
      r.typed(u"abbr");
      c.mode == ModeStyleSheet ? r.styleHotkey() : r.attributeHotkey();
    }
    ASSERT_TRUE(r.listShown());
    r.spell(u"backspace");
    EXPECT_FALSE(r.listShown());
    EXPECT_FALSE(r.popup.isVisible());
    EXPECT_FALSE(r.state.inTag);
    if (c.mode == ModeAttribute) {
      EXPECT_EQ(r.state.completionMode, ModeElement);
      EXPECT_EQ(r.state.currentElement, -1);
      EXPECT_EQ(r.state.savedElement, -1);
    } else {
      EXPECT_EQ(r.state.completionMode, c.mode);
    }
  }
}

TEST_F(TypingMachineTest, BackspaceWithTheListHiddenInElementModeChangesNothing) {
  rig.spell(u"backspace");
  EXPECT_EQ(st.completionMode, ModeElement);
  EXPECT_EQ(st.typedText, u"");
  EXPECT_FALSE(rig.listShown());
}

TEST_F(TypingMachineTest, BackspaceToAnEmptyStartTagWithoutAttributesShowsNoErrorBox) {
  rig.spell(u"<");
  rig.typed(u"address");
  ASSERT_EQ(st.currentElement, kAddress);
  rig.spells({u"x", u"backspace"});
  EXPECT_TRUE(rig.desktop.messageBoxes().empty());
  EXPECT_FALSE(rig.listShown());
  EXPECT_EQ(st.currentElement, kAddress);
}

TEST_F(TypingMachineTest, BackspaceRefiltersAndForgetsTheExactMatch) {
  rig.spells({u"<", u"a", u"b"});
  rig.spell(u"backspace");
  EXPECT_EQ(st.typedText, u"a");
  EXPECT_EQ(rig.rows(), (Rows{u"a", u"abbr", u"address"}));
  // Shown once more with "a": still only remembered, not accepted.
  EXPECT_EQ(st.exactMatchText, u"a");
  EXPECT_TRUE(rig.listShown());
}

TEST_F(TypingMachineTest, BackspaceOutOfAHiddenPropertyListReturnsToTheParkedElement) {
  openAbbr();
  rig.styleHotkey();
  rig.typed(u"color:;");
  rig.tick();  // the property has values: the next tick lists them
  ASSERT_TRUE(rig.listShown());
  ASSERT_EQ(st.currentElement, kColor);
  // Something else hides the list (the on/off switch, the tray menu) while the property is open.
  rig.list.form_visible(false);
  rig.spell(u"backspace");
  EXPECT_EQ(st.completionMode, ModeElement);
  EXPECT_EQ(st.currentElement, kAbbr);  // never the property's index
  EXPECT_EQ(st.savedElement, -1);
}

TEST_F(TypingMachineTest, SlashRightAfterLessThanIsAnEndTag) {
  rig.spells({u"<", u"/"});
  EXPECT_FALSE(rig.listShown());
  EXPECT_FALSE(rig.popup.isVisible());
  EXPECT_FALSE(st.inTag);
  EXPECT_EQ(st.typedText, u"/");
  rig.typed(u"p");
  EXPECT_FALSE(rig.listShown());
  EXPECT_EQ(st.typedText, u"/p");
}

TEST_F(TypingMachineTest, ArrowsWithTheListHidden) {
  rig.typed(u"ab");
  rig.spell(u"←");
  EXPECT_EQ(st.typedText, u"ab*");
  rig.spell(u"→");
  EXPECT_EQ(st.typedText, u"ab**");
  rig.spells({u"backspace", u"backspace"});
  EXPECT_EQ(st.typedText, u"ab");

  for (const char16_t* s : {u"↑", u"↓", u"btab", u"pageup", u"pagedown", u"return", u"home", u"end", u"tab"}) {
    SCOPED_TRACE(utf16ToUtf8(s));
    st.typedText = u"ab";
    rig.spell(s);
    EXPECT_EQ(st.typedText, u"");
  }
}

TEST_F(TypingMachineTest, NavigationSpellsWhileTheListIsShownChangeNothing) {
  rig.spells({u"<", u"a"});
  for (const char16_t* s : {u"↑", u"↓", u"pageup", u"pagedown", u"tab", u"return"}) {
    SCOPED_TRACE(utf16ToUtf8(s));
    rig.spell(s);
    EXPECT_EQ(st.typedText, u"a");
    EXPECT_TRUE(rig.listShown());
  }
  // A left arrow is typed text while shown, and matches nothing.
  rig.spell(u"←");
  EXPECT_EQ(st.typedText, u"a←");
  EXPECT_FALSE(rig.listShown());
}

TEST_F(TypingMachineTest, SpaceInsideAStartTagOpensTheAttributeList) {
  openAbbr();
  rig.spell(u" ");
  EXPECT_TRUE(rig.listShown());
  EXPECT_EQ(rig.rows(), (Rows{u"title=\"\""}));
  EXPECT_EQ(st.typedText, u"");
}

TEST_F(TypingMachineTest, SpaceElsewhere) {
  // Idle: nothing happens.
  rig.typed(u"ab");
  rig.spell(u" ");
  EXPECT_EQ(st.typedText, u"ab");
  EXPECT_FALSE(rig.listShown());

  // An unknown name inside a tag: the text is cleared.
  rig.spells({u"<", u"x"});
  ASSERT_FALSE(rig.listShown());
  rig.spell(u" ");
  EXPECT_EQ(st.typedText, u"");
  EXPECT_FALSE(rig.listShown());

  // An element without attribute rows: nothing is offered.
  rig.spell(u"<");
  rig.typed(u"address");
  ASSERT_EQ(st.currentElement, kAddress);
  rig.spell(u" ");
  EXPECT_FALSE(rig.listShown());

  // In style-sheet mode a space is typed text.
  rig.styleHotkey();
  rig.spell(u" ");
  EXPECT_EQ(st.typedText, u" ");
}

TEST_F(TypingMachineTest, MultiCharacterSpellsAreAppendedWhole) {
  rig.spells({u"<", u"a", u"insert"});
  EXPECT_EQ(st.typedText, u"ainsert");
  EXPECT_FALSE(rig.listShown());
  // "decide" with no list is just text too.
  rig.spell(u"decide");
  EXPECT_EQ(st.typedText, u"ainsertdecide");
}

TEST_F(TypingMachineTest, StyleSheetHotkeyParksTheOpenElement) {
  openAbbr();
  rig.styleHotkey();
  EXPECT_EQ(st.completionMode, ModeStyleSheet);
  EXPECT_EQ(st.savedElement, kAbbr);
  EXPECT_EQ(st.currentElement, -1);
  EXPECT_EQ(rig.rows(), (Rows{u"color:;", u"margin: ;", u"font-weight:;"}));
}

TEST_F(TypingMachineTest, AttributeHotkeyFromAnOpenPropertyKeepsTheElementParked) {
  openAbbr();
  rig.styleHotkey();
  rig.typed(u"color:;");
  rig.tick();
  ASSERT_EQ(st.currentElement, kColor);
  rig.attributeHotkey();
  EXPECT_EQ(st.completionMode, ModeAttribute);
  EXPECT_EQ(st.savedElement, kAbbr);  // not the property
  EXPECT_EQ(rig.rows(), (Rows{u"id=\"\"", u"class=\"\"", u"style=\"\""}));
  // Choosing an attribute returns to the element.
  rig.typed(u"id");
  rig.spell(u"decide");
  EXPECT_EQ(st.completionMode, ModeElement);
  EXPECT_EQ(st.currentElement, kAbbr);
}

TEST_F(TypingMachineTest, HotkeyLettersAreAnnouncedToThePoller) {
  ASSERT_EQ(rig.hotkeys.settings().cssHotkeyKey, 83);
  rig.desktop.pressKey(83);
  rig.typing.setMode(ModeStyleSheet);
  // The S of Alt+S is down, but the poller was told about it.
  EXPECT_EQ(rig.poller.getPushedSpell(), u"");
}

TEST_F(TypingMachineTest, ElementModeFromStyleSheetModeRestoresTheParkedElement) {
  openAbbr();
  rig.styleHotkey();
  rig.typed(u"color:;");
  rig.tick();
  rig.list.form_visible(false);
  rig.typing.setMode(ModeElement);
  EXPECT_EQ(st.completionMode, ModeElement);
  EXPECT_EQ(st.currentElement, kAbbr);
}

}  // namespace
}  // namespace tlw::test
