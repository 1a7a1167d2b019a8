// Wrap paste in the whole program: a selection in the editor, the Applications key, a menu
// choice, and the editor's text, caret and clipboard afterwards. The basic fixture's insert.dat:
// strong (left 9), em (5), 段落 <p></p> (4), 区域（改行つき） <div>\n ... \n</div> (7).
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

// Selects [from, to) of the editor's text, as the user would with the mouse.
void select(Scenario& s, std::size_t from, std::size_t to) { s.editor().select(from, to); }

void wrapWith(Scenario& s, const std::u16string& caption) {
  // The menu stays open while the user picks an entry; the program's ticks go on meanwhile.
  s.desktop.setModalLoopMs(300);
  s.desktop.answerNextMenuByCaption(caption);
  s.press(vk::Apps);
  s.settle();
}

TEST(WrapApp, RemoveTagsReplacesTheSelection) {
  Scenario s;
  s.editor().setText(u"x <b>bold</b> <i>it</i> y");
  select(s, 2, 23);
  s.desktop.userCopies(u"user's 📋 text");
  wrapWith(s, u"タグを外す");
  EXPECT_EQ(s.textWithCaret(), u"x bold it| y");
  EXPECT_EQ(s.clipboard(), u"user's 📋 text");
}

TEST(WrapApp, RowWrapsTheSelectionAndPutsTheCaretBeforeTheEndTag) {
  Scenario s;
  s.editor().setText(u"a word b");
  select(s, 2, 6);
  s.desktop.userCopies(u"mine");
  wrapWith(s, u"段落");
  EXPECT_EQ(s.textWithCaret(), u"a <p>word|</p> b");
  EXPECT_EQ(s.clipboard(), u"mine");
  EXPECT_EQ(s.app->wrap.window(), WindowHandle::None);
}

TEST(WrapApp, TabIndentedLinesAreIndentedInsideTheRow) {
  Scenario s;
  s.editor().setText(u"\tone\r\n\ttwo");
  select(s, 0, s.editor().text().size());
  wrapWith(s, u"区域（改行つき）");
  EXPECT_EQ(s.text(), u"\t<div>\n\n\t\tone\n\t\ttwo\n\t\n</div>");
}

TEST(WrapApp, SelectionWithAnyScriptComesBackIntact) {
  Scenario s;
  s.editor().setText(u"Ελληνικά 😀 한국어");
  select(s, 0, s.editor().text().size());
  wrapWith(s, u"strong");
  EXPECT_EQ(s.text(), u"<strong>Ελληνικά 😀 한국어</strong>");
}

TEST(WrapApp, BeforeTheEndTagPutsTheSelectionBetweenTheNewTags) {
  Scenario s;
  s.editor().setText(u"text");
  select(s, 0, 4);
  s.desktop.userCopies(u"kept");
  wrapWith(s, u"e.終了タグ直前に貼り付け");
  // The "<" is typed, element completion is running, and the user's clipboard is back at once.
  EXPECT_EQ(s.textWithCaret(), u"<|");
  EXPECT_TRUE(s.listVisible());
  EXPECT_EQ(s.clipboard(), u"kept");
  s.typeAndSettle(u"p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>text|</p>");
  EXPECT_EQ(s.clipboard(), u"kept");
}

TEST(WrapApp, BeforeTheEndTagOnTabIndentedLines) {
  Scenario s;
  s.editor().setText(u"\tone\r\n\ttwo");
  select(s, 0, s.editor().text().size());
  wrapWith(s, u"e.終了タグ直前に貼り付け");
  s.typeAndSettle(u"div>");
  EXPECT_EQ(s.text(), u"\t<div>\n\t\tone\n\t\ttwo\n\t</div>");
}

TEST(WrapApp, DismissedMenuChangesNothing) {
  Scenario s;
  s.editor().setText(u"a word b");
  select(s, 2, 6);
  s.desktop.userCopies(u"mine");
  s.press(vk::Apps);  // no answer: the menu is dismissed
  s.settle();
  EXPECT_EQ(s.text(), u"a word b");
  EXPECT_EQ(s.editor().selectedText(), u"word");
  EXPECT_EQ(s.clipboard(), u"mine");
  ASSERT_FALSE(s.desktop.menus().empty());
}

TEST(WrapApp, UnreadableClipboardPastesNothingAndLeavesItAlone) {
  Scenario s;
  s.editor().setText(u"a word b");
  select(s, 2, 6);
  s.desktop.userCopies(u"mine");
  s.desktop.holdClipboardOpen(true);
  s.press(vk::Apps);
  s.settle();
  s.desktop.holdClipboardOpen(false);
  EXPECT_EQ(s.text(), u"a word b");
  EXPECT_EQ(s.clipboard(), u"mine");
  EXPECT_TRUE(s.desktop.menus().empty());
  // The program goes on: completion still works.
  s.editor().setCaret(s.editor().text().size());
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"a word b<p>|</p>");
}

TEST(WrapApp, LongSelectionIsHandledLikeAShortOne) {
  Scenario s;
  std::u16string big(40000, u'x');
  s.editor().setText(big);
  select(s, 0, big.size());
  wrapWith(s, u"em");
  EXPECT_EQ(s.text(), u"<em>" + big + u"</em>");
  EXPECT_EQ(s.caret(), big.size() + 4);
}

TEST(WrapApp, ApplicationsKeyReachesTheEditorWhenWrapPasteIsOff) {
  Scenario s;
  s.chooseTrayMenu(u"挟み込み");
  ASSERT_EQ(s.trayMenuChecked(u"挟み込み"), false);
  EXPECT_FALSE(s.desktop.findHotkey(0, vk::Apps).has_value());
  s.chooseTrayMenu(u"挟み込み");
  EXPECT_TRUE(s.desktop.findHotkey(0, vk::Apps).has_value());
}

TEST(WrapApp, AFaultyInsertDatTurnsWrapPasteOffAndGreysItsItemForTheRun) {
  ScenarioOptions o;
  o.start = false;
  Scenario s(o);
  s.folder.write("insert.dat", "a,<a>,</a>,x\r\n");
  ASSERT_TRUE(s.start());
  ASSERT_EQ(s.desktop.messageBoxes().size(), 1u);
  EXPECT_FALSE(s.desktop.findHotkey(0, vk::Apps).has_value());
  EXPECT_EQ(s.trayMenuChecked(u"挟み込み"), false);
  const MenuEntry* item = SimDesktop::findMenuEntry(s.desktop.menus().back().entries, u"挟み込み");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->enabled);
}

}  // namespace
}  // namespace tlw::sim
