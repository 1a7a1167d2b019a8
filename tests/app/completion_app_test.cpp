// Completion in the whole program: the user's keys in the editor, and the editor's text and
// caret afterwards. The basic fixture's elements: !---->, !DOCTYPE html, a, abbr, address, b,
// br, div, input, p, table; its style-sheet properties: "color: ;" (red, blue, #000000),
// "display: ;" (block, inline, none), "width: ;".
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

using Rows = std::vector<std::u16string>;

void enter(Scenario& s) { s.press(vk::Return); }

TEST(CompletionApp, StartTagIsClosedWithTheCaretBetweenTheTags) {
  Scenario s;
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>|</p>");
  s.type(u"hi");
  EXPECT_EQ(s.textWithCaret(), u"<p>hi|</p>");
}

TEST(CompletionApp, StartTagTypedWithItsAttributesByHandIsClosed) {
  // "a" also begins abbr and address, so the list stays open on it; the space ends the name.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"<a href=\"x\">", u"<a href=\"x\">|</a>"},
      {u"<a title=\"x y\" href=\"z\">", u"<a title=\"x y\" href=\"z\">|</a>"},
      {u"<ab x=\"1\">", u"<ab x=\"1\">|"},  // no element ab
      {u"<a>", u"<a>|</a>"},
  };
  for (const auto& [typed, expected] : cases) {
    Scenario s;
    s.typeAndSettle(typed);
    EXPECT_EQ(s.textWithCaret(), expected);
    EXPECT_FALSE(s.listVisible());
  }
}

TEST(CompletionApp, SpaceAfterAnExactNameOpensThatElementsAttributes) {
  Scenario s;
  s.type(u"<a");
  ASSERT_EQ(s.listRows(), (Rows{u"a", u"abbr", u"address"}));
  s.type(u" ");
  ASSERT_TRUE(s.listVisible());
  EXPECT_EQ(s.listRows(), (Rows{u"href=\"\"", u"style=\"\"", u"title=\"\"", u"target=\"\""}));
  // Not an exact name: the space only hides the list, as before.
  Scenario t;
  t.type(u"<ab ");
  EXPECT_FALSE(t.listVisible());
  t.typeAndSettle(u">");
  EXPECT_EQ(t.textWithCaret(), u"<ab >|");
}

TEST(CompletionApp, CloseTagOptionOffClosesNothing) {
  Scenario s;
  s.chooseTrayMenu(u"タグを閉じる");
  ASSERT_EQ(s.trayMenuChecked(u"タグを閉じる"), false);
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>|");
}

TEST(CompletionApp, EnterCompletesTheFirstMatchingElementAndSpaceListsItsAttributes) {
  Scenario s;
  s.type(u"<tab");
  ASSERT_TRUE(s.listVisible());
  EXPECT_EQ(s.listRows(), (Rows{u"table"}));
  enter(s);
  s.settle();
  // Enter went to the program, not into the text.
  EXPECT_EQ(s.textWithCaret(), u"<table|");
  EXPECT_FALSE(s.listVisible());
  s.type(u" ");
  EXPECT_TRUE(s.listVisible());
  EXPECT_EQ(s.listRows(), (Rows{u"border=\"\"", u"style=\"\""}));
}

TEST(CompletionApp, AttributeWithAQuotePairLeavesTheCaretBetweenTheQuotes) {
  Scenario s;
  s.type(u"<tab");
  enter(s);
  s.type(u" b");
  enter(s);
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<table border=\"|\"");
  s.type(u"1");
  EXPECT_EQ(s.textWithCaret(), u"<table border=\"1|\"");
}

TEST(CompletionApp, StyleEntryOpensThePropertiesAndAPropertyListsItsValues) {
  Scenario s;
  s.type(u"<tab");
  enter(s);
  s.type(u" s");
  enter(s);
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<table style=\"|\"");
  ASSERT_TRUE(s.listVisible());
  EXPECT_EQ(s.listRows(), (Rows{u"color: ;", u"display: ;", u"width: ;"}));

  s.type(u"c");
  enter(s);
  ASSERT_TRUE(s.waitFor([&] { return s.listVisible(); }));
  EXPECT_EQ(s.listRows(), (Rows{u"red", u"blue", u"#000000"}));
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<table style=\"color: |;\"");

  s.press(vk::Down);
  enter(s);
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<table style=\"color: blue|;\"");
  EXPECT_FALSE(s.listVisible());
  // The element is open again: ">" after the attribute closes it.
  s.press(vk::End);
  s.typeAndSettle(u">");
  EXPECT_EQ(s.textWithCaret(), u"<table style=\"color: blue;\">|</table>");
}

TEST(CompletionApp, CommentEntryPutsTheCaretInsideTheComment) {
  Scenario s;
  s.type(u"<!");
  ASSERT_EQ(s.listRows(), (Rows{u"!---->", u"!DOCTYPE html"}));
  enter(s);
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<!--|-->");
}

TEST(CompletionApp, DoubleClickOnARowChoosesIt) {
  Scenario s;
  s.type(u"<a");
  ASSERT_EQ(s.listRows(), (Rows{u"a", u"abbr", u"address"}));
  s.desktop.doubleClickListRow(2);
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<address|");
}

TEST(CompletionApp, EscInEachMode) {
  {
    SCOPED_TRACE("element names");
    Scenario s;
    s.type(u"<a");
    ASSERT_TRUE(s.listVisible());
    s.press(vk::Escape);
    EXPECT_FALSE(s.listVisible());
    EXPECT_FALSE(s.popupVisible());
    s.type(u"b");
    EXPECT_FALSE(s.listVisible());
    s.typeAndSettle(u">");
    EXPECT_EQ(s.textWithCaret(), u"<ab>|");
  }
  {
    SCOPED_TRACE("attribute rows of the start tag");
    Scenario s;
    s.type(u"<tab");
    enter(s);
    s.type(u" ");
    ASSERT_TRUE(s.listVisible());
    s.press(vk::Escape);
    EXPECT_FALSE(s.listVisible());
    // The element is dropped: nothing closes it.
    s.typeAndSettle(u">");
    EXPECT_EQ(s.textWithCaret(), u"<table >|");
  }
  for (bool styleSheet : {true, false}) {
    SCOPED_TRACE(styleSheet ? "style sheet" : "attribute list");
    Scenario s;
    s.type(u"<tab");
    enter(s);
    s.chord({vk::Menu}, styleSheet ? 'S' : 'A');
    ASSERT_TRUE(s.listVisible());
    const Rows attributes{u"class=\"\"", u"id=\"\"", u"onclick=\"\""};
    const Rows properties{u"color: ;", u"display: ;", u"width: ;"};
    EXPECT_EQ(s.listRows(), styleSheet ? properties : attributes);
    s.press(vk::Escape);
    EXPECT_FALSE(s.listVisible());
    // Back to the parked element, which ">" now closes.
    s.typeAndSettle(u">");
    EXPECT_EQ(s.textWithCaret(), u"<table>|</table>");
  }
}

TEST(CompletionApp, BackspaceOnEmptyTextInEachMode) {
  {
    SCOPED_TRACE("element names");
    Scenario s;
    s.type(u"<");
    ASSERT_TRUE(s.listVisible());
    s.press(vk::Back);
    EXPECT_FALSE(s.listVisible());
    EXPECT_EQ(s.textWithCaret(), u"|");
    // Out of the tag: taking back a letter typed now brings up no list.
    s.type(u"a");
    s.press(vk::Back);
    EXPECT_FALSE(s.listVisible());
  }
  {
    SCOPED_TRACE("style sheet");
    Scenario s;
    s.type(u"<tab");
    enter(s);
    s.chord({vk::Menu}, 'S');
    ASSERT_TRUE(s.listVisible());
    s.press(vk::Back);
    EXPECT_FALSE(s.listVisible());
    // Still style-sheet completion: taking back a letter typed now lists the properties again.
    s.type(u"c");
    s.press(vk::Back);
    EXPECT_TRUE(s.listVisible());
    EXPECT_EQ(s.listRows(), (Rows{u"color: ;", u"display: ;", u"width: ;"}));
  }
  {
    SCOPED_TRACE("attribute list");
    Scenario s;
    s.type(u"<tab");
    enter(s);
    s.chord({vk::Menu}, 'A');
    ASSERT_TRUE(s.listVisible());
    s.press(vk::Back);
    EXPECT_FALSE(s.listVisible());
    // Element completion with nothing open: ">" closes no element.
    s.typeAndSettle(u">");
    EXPECT_EQ(s.textWithCaret(), u"<tabl>|");
  }
}

TEST(CompletionApp, EndTagIsOfferedNothing) {
  Scenario s;
  s.type(u"<");
  ASSERT_TRUE(s.listVisible());
  s.type(u"/");
  EXPECT_FALSE(s.listVisible());
  s.type(u"p");
  EXPECT_FALSE(s.listVisible());
  s.typeAndSettle(u">");
  EXPECT_EQ(s.textWithCaret(), u"</p>|");
  EXPECT_EQ(s.editor().pasteCount(), 0);
}

TEST(CompletionApp, EnterNeverReachesTheEditorWhileTheListIsShown) {
  Scenario s;
  s.type(u"<a");
  ASSERT_TRUE(s.listVisible());
  s.press(vk::Down);
  enter(s);
  s.settle();
  EXPECT_EQ(s.text(), u"<abbr");
  EXPECT_FALSE(s.listVisible());
  // With the list gone, Enter is the editor's again.
  enter(s);
  EXPECT_EQ(s.text(), u"<abbr\n");
}

// Two Shift+Enter presses queued before the first insertion runs. Polling has only the hotkey
// messages, and the second one comes while the first insertion lets messages run: it is dropped.
// With the key hook the second press waits behind the first insertion and counts, as typed.
TEST(CompletionApp, ShiftEnterTwiceInQuickSuccession) {
  for (bool hook : {false, true}) {
    ScenarioOptions o;
    o.start = false;
    Scenario s(o);
    s.desktop.setKeyHookAvailable(hook);
    ASSERT_TRUE(s.start());
    ASSERT_EQ(s.trayMenuChecked(u"<br>"), true);
    s.desktop.pressKey(vk::Shift);
    s.desktop.pressKey(vk::Return);
    s.desktop.releaseKey(vk::Return);
    s.desktop.pressKey(vk::Return);
    s.desktop.releaseKey(vk::Return);
    s.advance(50);
    s.desktop.releaseKey(vk::Shift);
    s.settle();
    EXPECT_EQ(s.text(), hook ? u"<br><br>" : u"<br>") << "hook " << hook;

    // Two presses apart from each other give two.
    s.chord({vk::Shift}, vk::Return);
    s.settle();
    EXPECT_EQ(s.text(), hook ? u"<br><br><br>" : u"<br><br>") << "hook " << hook;
  }
}

TEST(CompletionApp, FullWidthOptionHoldsInputBetweenKanaEAndKanaS) {
  Scenario s;
  ASSERT_EQ(s.trayMenuChecked(u"全角の時は補完しない"), true);  // on by default
  s.press(244);  // the input-mode key reports full width
  s.typeAndSettle(u"<p>");
  EXPECT_FALSE(s.listVisible());
  EXPECT_EQ(s.textWithCaret(), u"<p>|");
  s.press(243);  // back to half width
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p><p>|</p>");
}

TEST(CompletionApp, WithoutTheFullWidthOptionFullWidthTypingIsFollowed) {
  Scenario s;
  s.chooseTrayMenu(u"全角の時は補完しない");
  ASSERT_EQ(s.trayMenuChecked(u"全角の時は補完しない"), false);
  s.press(244);
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>|</p>");
}

TEST(CompletionApp, AltHotkeyLeavesTheFollowingLettersInTheText) {
  Scenario s;
  s.chord({vk::Menu}, 'S');
  ASSERT_TRUE(s.listVisible());
  s.type(u"xyz");
  s.settle();
  EXPECT_FALSE(s.editor().inMenuMode());
  EXPECT_EQ(s.editor().menuSwallowed(), u"");
  EXPECT_EQ(s.textWithCaret(), u"xyz|");
  EXPECT_FALSE(s.listVisible());

  s.chord({vk::Menu}, 'A');
  s.type(u"id");
  s.settle();
  EXPECT_FALSE(s.editor().inMenuMode());
  EXPECT_EQ(s.textWithCaret(), u"xyzid|");
}

}  // namespace
}  // namespace tlw::sim
