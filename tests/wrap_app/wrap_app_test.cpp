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

// The editor copies in its own time. Each action waits for the copy itself, up to the bound;
// without a copy by then (nothing selected, a copy that never comes or comes too late) nothing is
// written over the selection, no menu opens, the user's clipboard stays and the log says so.
TEST(WrapApp, TheCopyIsWaitedForAndWithoutOneNothingIsWritten) {
  constexpr std::uint64_t kNever = SimEditor::kHangs;
  const std::uint64_t bound = WrapPaste::kCopyBoundMs;
  struct Case {
    const char16_t* text;
    std::size_t from, to;
    std::uint64_t copyDelay;
    const char16_t* item;
    const char16_t* typed;  // typed after the item ("" for none)
    const char16_t* want;   // the text afterwards
  };
  const std::vector<Case> cases = {
      {u"Important text", 0, 14, 0, u"strong", u"", u"<strong>Important text|</strong>"},
      {u"Important text", 0, 14, 50, u"strong", u"", u"<strong>Important text|</strong>"},
      {u"Important text", 0, 14, 200, u"strong", u"", u"<strong>Important text|</strong>"},
      {u"Important text", 0, 14, 600, u"strong", u"", u"<strong>Important text|</strong>"},
      {u"Important text", 0, 14, bound - 50, u"strong", u"", u"<strong>Important text|</strong>"},
      {u"<b>タグを外す</b>", 0, 12, 50, u"タグを外す", u"", u"タグを外す|"},
      {u"<b>タグを外す</b>", 0, 12, 600, u"タグを外す", u"", u"タグを外す|"},
      {u"終了タグ直前に貼り付け", 0, 11, 50, u"e.終了タグ直前に貼り付け", u"b>", u"<b>終了タグ直前に貼り付け|</b>"},
      {u"終了タグ直前に貼り付け", 0, 11, 600, u"e.終了タグ直前に貼り付け", u"b>", u"<b>終了タグ直前に貼り付け|</b>"},
      // No copy within the bound: the selection stays.
      {u"Important text", 0, 14, kNever, u"strong", u"", u"[Important text]|"},
      {u"Important text", 0, 14, bound + 500, u"strong", u"", u"[Important text]|"},
      {u"<b>タグを外す</b>", 0, 12, kNever, u"タグを外す", u"", u"[<b>タグを外す</b>]|"},
      {u"終了タグ直前に貼り付け", 0, 11, kNever, u"e.終了タグ直前に貼り付け", u"", u"[終了タグ直前に貼り付け]|"},
      // Nothing selected: the editor copies nothing, and nothing is written.
      {u"Important text", 14, 14, 0, u"strong", u"", u"Important text|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("copy delay ") + std::to_string(c.copyDelay) + ", " + std::to_string(c.from) + ".." +
                 std::to_string(c.to));
    Scenario s;
    s.editor().setText(c.text);
    select(s, c.from, c.to);
    s.editor().setCopyDelay(c.copyDelay);
    s.desktop.userCopies(u"mine");
    const bool copies = c.copyDelay < bound && c.from != c.to;
    wrapWith(s, c.item);
    s.advance(bound);
    if (*c.typed != 0) s.typeAndSettle(c.typed);
    EXPECT_EQ(s.textWithCaret(), c.want);
    EXPECT_EQ(s.desktop.menus().size(), copies ? 1u : 0u);
    if (c.copyDelay <= bound) {
      EXPECT_EQ(s.clipboard(), u"mine");
    }
    EXPECT_EQ(s.desktop.hasLogLine("wrap paste: no copy of the selection within 1000 ms; nothing written over it"),
              !copies);
    EXPECT_EQ(s.desktop.balloons().size(), copies ? 0u : 1u);
    EXPECT_TRUE(s.desktop.faults().empty()) << s.desktop.faults().front();
  }
}

TEST(WrapApp, AWaitForTheCopyLetsTheProgramRunAndSaysOnceInABalloon) {
  Scenario s;
  struct Counter : TimerCallback {
    int fired = 0;
    void onTimer(int) override { ++fired; }
  } counter;
  const int timer = s.desktop.createTimer(&counter);
  s.editor().setText(u"one two");
  select(s, 0, 3);
  s.editor().setCopyDelay(SimEditor::kHangs);
  s.desktop.onProgramActs([&] { s.desktop.runTimer(timer, 10, true); });
  wrapWith(s, u"strong");
  s.desktop.onProgramActs({});
  // The program's timers ran throughout the wait for the copy.
  EXPECT_GE(counter.fired, static_cast<int>(WrapPaste::kCopyBoundMs / 10) - 5);
  s.desktop.runTimer(timer, 10, false);
  EXPECT_EQ(s.text(), u"one two");
  // Again: the log says it each time, the balloon only once in a run.
  s.press(vk::Apps);
  s.advance(WrapPaste::kCopyBoundMs + 100);
  EXPECT_EQ(s.text(), u"one two");
  EXPECT_EQ(s.desktop.balloons().size(), 1u);
  int said = 0;
  for (const auto& line : s.desktop.logLines()) said += line.find("wrap paste: no copy of the selection") == 0;
  EXPECT_EQ(said, 2);
}

// A copy that lands after the bound is not taken for what the user does next: landing while the
// user is idle, it is the program's doing and the user's clipboard goes back over it (the user's
// own paste gets their text); the next wrap paste takes its own selection's copy.
TEST(WrapApp, ACopyAfterTheBoundIsNotTakenLater) {
  Scenario s;
  s.editor().setText(u"old new");
  select(s, 0, 3);
  s.desktop.userCopies(u"mine");
  s.editor().setCopyDelay(WrapPaste::kCopyBoundMs + 300);
  // The user lets go of the key while the program waits for the copy, as a hand does.
  s.desktop.onProgramActs([&] {
    if (s.desktop.isKeyDown(vk::Apps)) s.desktop.releaseKey(vk::Apps);
  });
  s.desktop.pressKey(vk::Apps);
  s.advance(30);  // the wait for the copy runs inside
  s.desktop.onProgramActs({});
  EXPECT_TRUE(s.desktop.menus().empty());
  EXPECT_TRUE(s.app->wrap.watchingLateCopy());
  const std::uint32_t seq = s.desktop.clipboardSequence();
  ASSERT_TRUE(s.waitFor([&] { return s.desktop.clipboardSequence() != seq; }, WrapPaste::kCopyBoundMs));
  s.advance(2 * WrapPaste::kLateCopyCheckMs);  // the late copy of "old" landed meanwhile
  EXPECT_EQ(s.clipboard(), u"mine");
  EXPECT_FALSE(s.app->wrap.watchingLateCopy());
  EXPECT_TRUE(s.desktop.hasLogLine("wrap paste: the selection's copy came late; the user's clipboard is put back over it"));
  EXPECT_EQ(s.text(), u"old new");
  // The next wrap paste takes its own selection's copy.
  select(s, 4, 7);
  s.editor().setCopyDelay(50);
  wrapWith(s, u"em");
  EXPECT_EQ(s.textWithCaret(), u"old <em>new|</em>");
  EXPECT_EQ(s.clipboard(), u"mine");
  // A completion writes its own text.
  s.typeAndSettle(u" <p>");
  EXPECT_EQ(s.textWithCaret(), u"old <em>new <p>|</p></em>");
  EXPECT_TRUE(s.desktop.faults().empty()) << s.desktop.faults().front();
}

// Once the user has typed, a late change of the clipboard may be theirs: it stays. The watch
// also ends by itself.
TEST(WrapApp, ALateCopyAfterTheUserWentOnStays) {
  Scenario s;
  s.editor().setText(u"old new");
  select(s, 0, 3);
  s.desktop.userCopies(u"mine");
  s.editor().setCopyDelay(WrapPaste::kCopyBoundMs + 2000);
  s.desktop.onProgramActs([&] {
    if (s.desktop.isKeyDown(vk::Apps)) s.desktop.releaseKey(vk::Apps);
  });
  s.desktop.pressKey(vk::Apps);
  s.advance(30);
  s.desktop.onProgramActs({});
  EXPECT_TRUE(s.app->wrap.watchingLateCopy());
  s.press(vk::Right);  // the user goes on
  s.advance(2000);
  EXPECT_EQ(s.clipboard(), u"old");
  EXPECT_FALSE(s.app->wrap.watchingLateCopy());

  Scenario t;
  t.editor().setText(u"old new");
  select(t, 0, 3);
  t.editor().setCopyDelay(SimEditor::kHangs);
  t.press(vk::Apps);
  t.settle();
  EXPECT_TRUE(t.app->wrap.watchingLateCopy());
  t.advance(WrapPaste::kLateCopyWatchMs);
  EXPECT_FALSE(t.app->wrap.watchingLateCopy());
  EXPECT_FALSE(t.desktop.timerEnabled(t.app->wrap.lateTimerId()));
}

TEST(WrapApp, AClipboardThatCannotBeKeptWholeIsNotTaken) {
  Scenario s;
  s.editor().setText(u"a word b");
  select(s, 2, 6);
  s.desktop.userCopies(u"mine");
  s.desktop.setUnkeepableFormat(cf::OwnerDisplay);
  const std::uint32_t seq = s.desktop.clipboardSequence();
  wrapWith(s, u"strong");
  EXPECT_EQ(s.text(), u"a word b");
  EXPECT_EQ(s.desktop.clipboardSequence(), seq);
  EXPECT_TRUE(s.desktop.menus().empty());
  EXPECT_EQ(s.desktop.balloons().size(), 1u);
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
