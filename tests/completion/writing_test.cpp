// The two steps that write into the editor: closing a tag on ">" and inserting the chosen row.
#include <gtest/gtest.h>

#include "rig/parts.h"

namespace tlw::test {
namespace {

using Rows = std::vector<std::u16string>;

class WritingTest : public ::testing::Test {
 protected:
  EngineRig rig;
  TypingState& st = rig.state;

  int pastes() { return rig.desktop.editor().pasteCount(); }
  // "<p" leaves p and pre listed; choosing p accepts it, and its attribute rows come on a space.
  void openPAttributes() {
    rig.spells({u"<", u"p", u"decide", u" "});
    ASSERT_EQ(st.currentElement, kP);
    ASSERT_TRUE(rig.listShown());
  }
};

// ---- close step ----

TEST_F(WritingTest, GreaterThanPastesTheCloseTextAndPutsTheCaretBetweenTheTags) {
  struct Case {
    std::u16string typed;
    bool closeTag;
    std::u16string editor;
  };
  const Case cases[] = {
      // Listed with other names (p, pre): the exact match remembered by the list decides.
      {u"<p>", true, u"<p>|</p>"},
      {u"<p>", false, u"<p>|"},
      // Accepted while typing: the open element.
      {u"<abbr>", true, u"<abbr>|</abbr>"},
      {u"<abbr>", false, u"<abbr>|"},
      // Neither chosen nor first in the list: the first element of that name.
      {u"<th>", true, u"<th>|</th>"},
      // An element without a close text.
      {u"<br>", true, u"<br>|"},
      // Not a dictionary name.
      {u"<xyz>", true, u"<xyz>|"},
      // Typed on past an exact match ("a"): neither the row then listed nor the first element.
      {u"<ab>", true, u"<ab>|"},
      {u"<ax>", true, u"<ax>|"},
      // The comment template is decoded; the caret goes onto the empty line.
      {u"<comment>", true, u"<comment>\n<!--\n|\n-->"},
      // Any other backslash-n stays as it is stored.
      {u"<pre>", true, u"<pre>|</pre>\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf16ToUtf8(c.typed) + (c.closeTag ? " close on" : " close off"));
    EngineRig r;
    r.options.closeTag = c.closeTag;
    r.typed(c.typed);
    EXPECT_EQ(r.editor(), c.editor);
    EXPECT_FALSE(r.listShown());
    EXPECT_FALSE(r.state.inTag);
    EXPECT_EQ(r.state.currentElement, -1);
    EXPECT_EQ(r.state.typedText, u"");
  }
}

TEST_F(WritingTest, GreaterThanWithCompletionOffWritesNothing) {
  rig.typing.setCompletionOff(true);
  rig.typed(u"<p>");
  EXPECT_EQ(rig.editor(), u"<p>|");
  EXPECT_EQ(pastes(), 0);
}

TEST_F(WritingTest, PreCloseTextGoesInFrontOfTheCloseTextInOnePaste) {
  rig.typing.setPreClosePasteData(u"XY");
  rig.typed(u"<abbr>");
  EXPECT_EQ(rig.editor(), u"<abbr>XY|</abbr>");
  EXPECT_EQ(pastes(), 1);
  EXPECT_EQ(st.preClosePasteData, u"");
}

TEST_F(WritingTest, PreCloseTextAloneWhenTheCloseTagOptionIsOff) {
  rig.options.closeTag = false;
  rig.typing.setPreClosePasteData(u"XY");
  rig.typed(u"<abbr>");
  EXPECT_EQ(rig.editor(), u"<abbr>XY|");
  EXPECT_EQ(pastes(), 1);
}

TEST_F(WritingTest, GreaterThanInTheAttributeListIsTypedText) {
  rig.typed(u"<abbr");
  rig.attributeHotkey();
  rig.spell(u">");
  EXPECT_EQ(rig.editor(), u"<abbr>|");
  EXPECT_EQ(pastes(), 0);
  EXPECT_EQ(st.completionMode, ModeAttribute);
  EXPECT_EQ(st.typedText, u">");
  EXPECT_EQ(st.currentElement, -1);
  EXPECT_EQ(st.savedElement, -1);
}

TEST_F(WritingTest, GreaterThanInStyleSheetCompletionClosesTheParkedElement) {
  rig.typed(u"<abbr");
  rig.styleHotkey();
  rig.spell(u">");
  EXPECT_EQ(rig.editor(), u"<abbr>|</abbr>");
  EXPECT_EQ(st.completionMode, ModeElement);
  EXPECT_EQ(st.savedElement, -1);
  EXPECT_FALSE(rig.listShown());
}

// ---- decide step ----

TEST_F(WritingTest, DecidePastesTheRestOfTheNameAndAcceptsIt) {
  rig.typed(u"<ta");
  ASSERT_EQ(rig.rows(), (Rows{u"table"}));
  rig.spell(u"decide");
  EXPECT_EQ(rig.editor(), u"<table|");
  EXPECT_EQ(st.currentElement, kTable);
  EXPECT_EQ(st.typedText, kSentinel);
  EXPECT_FALSE(rig.listShown());
  // The space after it offers the element's attributes.
  rig.spell(u" ");
  EXPECT_EQ(rig.rows(), (Rows{u"border=\"\"", u"summary=\"\""}));
}

TEST_F(WritingTest, AttributeWithAQuotePairPutsTheCaretBetweenTheQuotes) {
  rig.typed(u"<ta");
  rig.spells({u"decide", u" ", u"b", u"decide"});
  EXPECT_EQ(rig.editor(), u"<table border=\"|\"");
  EXPECT_EQ(st.currentElement, kTable);
  EXPECT_EQ(st.typedText, kSentinel);
  EXPECT_FALSE(rig.listShown());
}

TEST_F(WritingTest, StyleEntryOpensThePropertiesAndAPropertyWithValuesListsThem) {
  rig.spells({u"<", u"a", u"decide"});  // a, abbr, address listed: choosing a accepts it
  ASSERT_EQ(st.currentElement, kA);
  rig.spells({u" ", u"s", u"decide"});
  EXPECT_EQ(rig.editor(), u"<a style=\"|\"");
  EXPECT_EQ(st.completionMode, ModeStyleSheet);
  EXPECT_EQ(st.savedElement, kA);
  EXPECT_TRUE(rig.listShown());
  EXPECT_EQ(rig.rows(), (Rows{u"color:;", u"margin: ;", u"font-weight:;"}));

  rig.spells({u"c", u"decide"});
  EXPECT_EQ(rig.editor(), u"<a style=\"color:|;\"");
  EXPECT_TRUE(st.forcedListPending);
  rig.tick();
  EXPECT_EQ(rig.rows(), (Rows{u"red", u"blue"}));

  rig.spells({u"r", u"decide"});
  EXPECT_EQ(rig.editor(), u"<a style=\"color:red|;\"");
  EXPECT_EQ(st.completionMode, ModeElement);
  EXPECT_EQ(st.currentElement, kA);
  EXPECT_EQ(st.typedText, kSentinel);
}

TEST_F(WritingTest, PropertyWithColonSpaceSemicolonAndNoValues) {
  rig.typed(u"<abbr");
  rig.styleHotkey();
  rig.spells({u"m", u"decide"});
  EXPECT_EQ(rig.editor(), u"<abbrmargin: |;");
  EXPECT_EQ(st.completionMode, ModeElement);
  EXPECT_EQ(st.currentElement, kAbbr);
  EXPECT_FALSE(st.forcedListPending);
}

TEST_F(WritingTest, ClosedStyleEntryClosesTheTagAndOpensTheProperties) {
  openPAttributes();
  rig.spells({u"s", u"decide"});  // style="">, the first of the two style rows
  EXPECT_EQ(rig.editor(), u"<p style=\"|\"></p>");
  EXPECT_EQ(st.completionMode, ModeStyleSheet);
  EXPECT_EQ(st.savedElement, -1);
  EXPECT_EQ(st.currentElement, -1);
  EXPECT_EQ(rig.rows(), (Rows{u"color:;", u"margin: ;", u"font-weight:;"}));
}

TEST_F(WritingTest, ColonQuoteBracketPutsTheCaretAfterTheColonWhateverTheOption) {
  for (bool closeTag : {true, false}) {
    SCOPED_TRACE(closeTag);
    EngineRig r;
    r.options.closeTag = closeTag;
    r.spells({u"<", u"p", u"decide", u" ", u"s"});
    r.list.listMoveDown();  // style="color:">
    r.spell(u"decide");
    EXPECT_EQ(r.editor(), u"<p style=\"color:|\"></p>");
    EXPECT_FALSE(r.state.inTag);
    EXPECT_EQ(r.state.currentElement, -1);
    EXPECT_EQ(r.state.typedText, u"");
  }
}

TEST_F(WritingTest, BracketEndingHonoursTheCloseTagOption) {
  for (bool closeTag : {true, false}) {
    SCOPED_TRACE(closeTag);
    EngineRig r;
    r.options.closeTag = closeTag;
    r.spells({u"<", u"p", u"decide", u" ", u"a", u"decide"});
    EXPECT_EQ(r.editor(), closeTag ? u"<p align=\"center\">|</p>" : u"<p align=\"center\">|");
    EXPECT_FALSE(r.state.inTag);
    EXPECT_EQ(r.state.currentElement, -1);
    EXPECT_EQ(r.state.completionMode, ModeElement);
  }
}

TEST_F(WritingTest, BracketEndingTakesUpThePreCloseText) {
  rig.typing.setPreClosePasteData(u"XY");
  openPAttributes();
  rig.spells({u"a", u"decide"});
  EXPECT_EQ(rig.editor(), u"<p align=\"center\">XY|</p>");
  EXPECT_EQ(st.preClosePasteData, u"");
}

TEST_F(WritingTest, CommentEntryPutsTheCaretInsideTheComment) {
  for (bool preClose : {false, true}) {
    SCOPED_TRACE(preClose);
    EngineRig r;
    if (preClose) r.typing.setPreClosePasteData(u"XY");
    r.spells({u"<", u"!"});
    ASSERT_EQ(r.rows(), (Rows{u"!---->"}));
    r.spell(u"decide");
    EXPECT_EQ(r.editor(), preClose ? u"<!--XY|-->" : u"<!--|-->");
    EXPECT_FALSE(r.state.inTag);
    EXPECT_EQ(r.state.typedText, u"");
    EXPECT_EQ(r.state.preClosePasteData, u"");
    EXPECT_FALSE(r.listShown());
  }
}

TEST_F(WritingTest, TypedTextLongerThanTheRowPastesNothing) {
  rig.typed(u"<ab");
  ASSERT_EQ(rig.rows(), (Rows{u"abbr"}));
  st.typedText = u"abbrxx";
  rig.spell(u"decide");
  EXPECT_EQ(pastes(), 0);
  EXPECT_EQ(st.currentElement, kAbbr);
}

TEST_F(WritingTest, EndingsAreTestedOnTheRestOnly) {
  // After title=" the rest is one quote: pasted, with no caret move.
  rig.typed(u"<abbr");
  rig.spell(u" ");
  rig.typed(u"title=\"");
  ASSERT_EQ(rig.rows(), (Rows{u"title=\"\""}));
  rig.spell(u"decide");
  EXPECT_EQ(rig.editor(), u"<abbr title=\"\"|");
}

TEST_F(WritingTest, StyleEntryFromTheAttributeListKeepsTheParkedElement) {
  rig.typed(u"<abbr");
  rig.attributeHotkey();
  rig.spells({u"s", u"decide"});
  EXPECT_EQ(st.completionMode, ModeStyleSheet);
  EXPECT_EQ(st.savedElement, kAbbr);
  rig.spell(u"Esc");
  EXPECT_EQ(st.completionMode, ModeElement);
  EXPECT_EQ(st.currentElement, kAbbr);
}

}  // namespace
}  // namespace tlw::test
