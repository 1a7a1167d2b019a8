#include "output/clipboard_inserter.h"

#include <gtest/gtest.h>

#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "output/synthetic_keys.h"
#include "sim/sim_desktop.h"

namespace tlw {
namespace {

using sim::SentKey;
namespace vk = sim::vk;

constexpr std::uint32_t kUp = keyflag::KeyUp, kExt = keyflag::ExtendedKey;

class ClipboardTest : public ::testing::Test {
 protected:
  sim::SimDesktop desk;
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller{desk, tables, flags, options};
  ClipboardInserter clip{desk, poller, flags, options};
  SyntheticKeys keys{desk, poller, clip, options};

  // The user's clipboard: text, a private binary format and a picture (a handle format, kept as
  // the copy the desktop makes of it).
  std::uint32_t priv = 0;
  const std::string blob{"\x00\x01\xff\x00zz\x00", 7};
  const std::string picture{"EMF\x00\x01picture", 12};
  void userClipboard(const std::u16string& text = u"copied 😀 テキスト") {
    desk.userCopies(text);
    priv = format(u"Some Program Data");
    desk.putClipboard(priv, blob, false);
    desk.putClipboard(sim::cf::EnhMetafile, picture, false);
  }
  bool usersClipboardIsBack(const std::u16string& text = u"copied 😀 テキスト") {
    return desk.clipboardText() == text && bytes(priv) == blob && bytes(sim::cf::EnhMetafile) == picture &&
           !desk.clipboardDelayed(clipfmt::UnicodeText);
  }
  bool offered() { return desk.clipboardDelayed(clipfmt::UnicodeText); }
  void choose(int method) {
    options.pasteMethod = static_cast<PasteMethod>(method);
  }
  std::optional<std::string> bytes(std::uint32_t format) { return desk.clipboardBytes(format); }
  std::uint32_t format(const char16_t* name) { return desk.registerClipboardFormat(name); }
  SentKey ext(std::uint8_t k, bool down) {
    return {k, static_cast<std::uint8_t>(desk.scanCodeOf(k)), down ? kExt : (kExt | kUp)};
  }
};

TEST_F(ClipboardTest, EachPasteMethodWritesTheTextAtTheCaret) {
  for (int method = 0; method < 3; ++method) {
    desk.editor().setText(u"ab");
    choose(method);
    clip.clipInsert(u"<p>");
    desk.advance(5);
    EXPECT_EQ(desk.editor().textWithCaret(), u"ab<p>|") << "method " << method;
    // Method 2 goes through the editor's menu by way of Alt. If the menu stayed active after the
    // paste, the user's next keys would go to it and not into the text.
    EXPECT_FALSE(desk.editor().inMenuMode()) << "method " << method;
    EXPECT_TRUE(desk.faults().empty()) << desk.faults().front();
    // Lets this paste settle before the next method starts, as clipInsert first waits for a paste
    // that is still pending.
    desk.advance(700);
  }
}

TEST_F(ClipboardTest, PasteKeystrokesEventByEvent) {
  struct Case {
    int method;
    bool shift, ctrl;
    std::vector<SentKey> keys;
    std::vector<std::int16_t> announced;
  };
  auto k = [](std::uint8_t v, bool down) { return SentKey{v, 0, down ? 0u : kUp}; };
  const std::vector<SentKey> ctrlV = {k(17, 1), k(86, 1), k(86, 0), k(17, 0), k(16, 0)};
  const std::vector<Case> cases = {
      {0, false, false, ctrlV, {86}},
      {0, false, true, ctrlV, {86}},
      {0, true, true, ctrlV, {86}},
      {0, true, false, {k(16, 0), k(17, 1), k(86, 1), k(86, 0), k(17, 0)}, {86}},
      {1, false, false, {ext(16, 1), ext(45, 1), ext(16, 0), ext(45, 0)}, {}},
      {1, true, false, {k(16, 0), ext(16, 1), ext(45, 1), ext(16, 0), ext(45, 0)}, {}},
      {2, false, false, {k(18, 1), k(18, 0), k(69, 1), k(69, 0), k(80, 1), k(80, 0)}, {69, 80}},
      {2, true, false, {k(16, 0), k(18, 1), k(18, 0), k(69, 1), k(69, 0), k(80, 1), k(80, 0)}, {69, 80}},
      {3, false, false, {k(17, 1), k(16, 1), k(86, 1), k(86, 0), k(16, 0), k(17, 0)}, {86}},
      {3, true, false, {k(17, 1), k(16, 1), k(86, 1), k(86, 0), k(16, 0), k(17, 0)}, {86}},
  };
  for (const auto& c : cases) {
    choose(c.method);
    desk.advance(700);
    // The previous case's keys were pressed since the last query: two polls forget them.
    poller.getPushedSpell();
    poller.getPushedSpell();
    desk.clearSentKeys();
    flags.shiftDown = c.shift;
    flags.ctrlDown = c.ctrl;
    clip.clipInsert(u"x");
    EXPECT_EQ(desk.sentKeys(), c.keys) << "method " << c.method << " shift " << c.shift << " ctrl " << c.ctrl;
    EXPECT_EQ(poller.preSpellUsed(), static_cast<std::int16_t>(c.announced.size())) << "method " << c.method;
  }
}

TEST_F(ClipboardTest, PasteGoesToTheWindowInTheForegroundWhenTheCallBegan) {
  sim::SimEditor& other = desk.addEditor(u"other");
  WindowHandle first = desk.editor().handle();
  desk.editor().setText(u"");
  other.setText(u"");
  clip.clipInsert(u"<b>");
  desk.advance(5);
  EXPECT_EQ(desk.foregroundWindow(), first);
  EXPECT_EQ(desk.editor().text(), u"<b>");
  EXPECT_EQ(other.text(), u"");
}

TEST_F(ClipboardTest, EmptyTextTouchesNothing) {
  desk.userCopies(u"mine");
  // The sequence number moves on with every change to the clipboard, so an equal number afterwards
  // also rules out a write that was undone at once.
  std::uint32_t seq = desk.clipboardSequence();
  clip.clipInsert(u"");
  EXPECT_EQ(desk.clipboardSequence(), seq);
  EXPECT_TRUE(desk.sentKeys().empty());
  EXPECT_FALSE(clip.pastePending());
  EXPECT_FALSE(desk.timerEnabled(clip.timerId()));
}

TEST_F(ClipboardTest, CompletionIsOfferedWithoutDataAndMarkedForHistoryAndCloud) {
  userClipboard();
  desk.editor().setText(u"");
  // The 20 ms leave a gap between the paste keys and the editor's read in which the offer can be
  // examined. Without a delay the read is already over when clipInsert returns.
  desk.editor().setInputDelay(20);
  clip.clipInsert(u"日本語😀<br>");
  EXPECT_TRUE(offered());
  EXPECT_TRUE(desk.programOwnsClipboard());
  EXPECT_FALSE(bytes(clipfmt::Text).has_value());  // the system gives the other text forms on request
  EXPECT_TRUE(bytes(format(u"ExcludeClipboardContentFromMonitorProcessing")).has_value());
  // The exclusion format above works by merely being present, whereas this one and the next carry
  // a 32-bit number, and zero means no. All three are there with data while the text itself is
  // still only offered.
  EXPECT_EQ(bytes(format(u"CanIncludeInClipboardHistory")), std::string(4, '\0'));
  EXPECT_EQ(bytes(format(u"CanUploadToCloudClipboard")), std::string(4, '\0'));
  // Looking at the other formats must not have counted as a read; the first request for the text
  // has to come from the editor's paste.
  EXPECT_TRUE(desk.renderRequests().empty());
  EXPECT_EQ(clip.phase(), ClipboardInserter::Phase::Offered);
  desk.advance(40);
  EXPECT_EQ(desk.editor().text(), u"日本語😀<br>");
  EXPECT_EQ(desk.renderRequests(), std::vector<std::uint32_t>{clipfmt::UnicodeText});
  EXPECT_TRUE(usersClipboardIsBack());
  // The user's own clipboard is not marked.
  EXPECT_FALSE(bytes(format(u"CanIncludeInClipboardHistory")).has_value());
  EXPECT_TRUE(desk.faults().empty()) << desk.faults().front();
}

// Fast and slow editors: the completion lands, and the user's whole clipboard is back at the
// first watch tick after the editor closed the clipboard, never before the read.
TEST_F(ClipboardTest, UsersClipboardComesBackRightAfterTheEditorClosesTheClipboard) {
  struct Case {
    std::uint32_t delayMs, holdMs;
  };
  // The longest read delay, 1900 ms, stays just below the 2000 ms after which an unread paste is
  // given up, so in each round the editor still gets the completion.
  for (Case c : {Case{0, 0}, Case{0, 5}, Case{30, 5}, Case{800, 5}, Case{1900, 40}}) {
    SCOPED_TRACE("read after " + std::to_string(c.delayMs) + " ms, held " + std::to_string(c.holdMs) + " ms");
    userClipboard();
    desk.editor().setText(u"<p>");
    desk.editor().setInputDelay(c.delayMs);
    desk.editor().setClipboardHoldMs(c.holdMs);
    // The list of closes keeps growing over the rounds, so the wait below looks for one more entry
    // than there was before this paste.
    std::size_t closes = desk.editorCloses().size();
    clip.clipInsert(u"</p>");
    ASSERT_TRUE(desk.advanceUntil([&] { return desk.editorCloses().size() > closes; }, c.delayMs + c.holdMs + 50));
    std::uint64_t closedAt = desk.editorCloses().back();
    EXPECT_EQ(desk.editor().text(), u"<p></p>");
    ASSERT_TRUE(desk.advanceUntil([&] { return usersClipboardIsBack(); }, 100));
    // The 2 ms leave room for the next watch tick after the close. A larger gap would mean that
    // the restore was waiting for something else.
    EXPECT_LE(desk.now() - closedAt, 2u);
    EXPECT_FALSE(clip.pastePending());
    EXPECT_FALSE(desk.timerEnabled(clip.timerId()));
    EXPECT_TRUE(desk.faults().empty()) << desk.faults().front();
  }
}

TEST_F(ClipboardTest, WhileTheEditorHoldsTheClipboardNothingIsRestored) {
  userClipboard();
  desk.editor().setText(u"");
  desk.editor().setClipboardHoldMs(50);
  clip.clipInsert(u"<b>");
  // With no input delay the editor reads during clipInsert itself, so the text is in place at once
  // while the clipboard stays open for another 50 ms.
  ASSERT_EQ(desk.editor().text(), u"<b>");
  desk.advance(49);
  EXPECT_EQ(clip.phase(), ClipboardInserter::Phase::Rendered);
  EXPECT_EQ(desk.clipboardText(), u"<b>");
  // 49 + 3 = 52 ms: the editor closes the clipboard at 50, and the watch has the remaining 2 ms to
  // restore it.
  desk.advance(3);
  EXPECT_TRUE(usersClipboardIsBack());
}

TEST_F(ClipboardTest, EmptyClipboardIsEmptyAgainAfterTheRestore) {
  clip.clipInsert(u"<p>");
  desk.advance(20);
  // Nothing was copied beforehand, so the saved clipboard has no formats. The restore must still
  // run, or the completion would stay behind on the clipboard.
  EXPECT_TRUE(desk.clipboardFormats().empty());
  EXPECT_EQ(clip.restoreCount(), 1);
}

TEST_F(ClipboardTest, ReadingTwiceInOneOpeningRendersOnceAndRestoresOnce) {
  using F = std::vector<std::uint32_t>;
  for (const F& reads : {F{clipfmt::UnicodeText, clipfmt::UnicodeText}, F{clipfmt::Locale, clipfmt::UnicodeText},
                         F{clipfmt::UnicodeText, clipfmt::Text}}) {
    userClipboard();
    desk.editor().setText(u"");
    desk.editor().setClipboardReads(reads);
    // Renders and restores add up over the rounds, so each round compares with the counts taken
    // just before its paste.
    std::size_t renders = desk.renderRequests().size();
    int restores = clip.restoreCount();
    clip.clipInsert(u"<li>");
    desk.advance(30);
    EXPECT_EQ(desk.editor().text(), u"<li>");
    // Rendering puts the data on the clipboard, so a second read in the same opening finds it
    // there and asks nobody.
    EXPECT_EQ(desk.renderRequests().size(), renders + 1);
    EXPECT_EQ(clip.restoreCount(), restores + 1);
    EXPECT_TRUE(usersClipboardIsBack());
  }
}

// An application reading CF_TEXT or CF_OEMTEXT gets the completion in its code page, whether the
// system asks the owner for CF_UNICODETEXT and converts (as Wine does) or asks for that format.
TEST_F(ClipboardTest, SynthesisedTextFormatsGetTheCompletion) {
  for (bool direct : {false, true}) {
    for (std::uint32_t f : {clipfmt::Text, clipfmt::OemText}) {
      SCOPED_TRACE("format " + std::to_string(f) + (direct ? ", asked directly" : ", asked as Unicode"));
      desk.setRenderSynthesizedDirectly(direct);
      userClipboard();
      desk.editor().setText(u"");
      desk.editor().setClipboardReads({clipfmt::Locale, f});
      std::size_t renders = desk.renderRequests().size();
      clip.clipInsert(u"<p title=\"日本語\">");
      desk.advance(30);
      // Japanese text shows whether the code page is right: it passes through CF_TEXT or
      // CF_OEMTEXT bytes on the way to the editor, and a wrong conversion would change it.
      EXPECT_EQ(desk.editor().text(), u"<p title=\"日本語\">");
      ASSERT_EQ(desk.renderRequests().size(), renders + 1);
      EXPECT_EQ(desk.renderRequests().back(), direct ? f : clipfmt::UnicodeText);
      EXPECT_TRUE(usersClipboardIsBack());
    }
  }
  EXPECT_TRUE(desk.faults().empty()) << desk.faults().front();
}

TEST_F(ClipboardTest, ANeverReadPasteGivesTheClipboardBackAtTheBound) {
  userClipboard();
  desk.editor().setText(u"ab");
  desk.editor().setIgnoresPaste(true);
  clip.clipInsert(u"<p>");
  desk.advance(ClipboardInserter::kUnreadBoundMs - 1);
  EXPECT_TRUE(offered());
  desk.advance(2);
  EXPECT_TRUE(usersClipboardIsBack());
  EXPECT_EQ(desk.editor().text(), u"ab");
  EXPECT_TRUE(desk.renderRequests().empty());
  bool logged = false;
  for (const auto& line : desk.logLines()) logged = logged || line.find("not read within 30000 ms") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_FALSE(desk.timerEnabled(clip.timerId()));
}

// Wrap paste saving the clipboard while a completion is still unread: the completion stays for
// the busy editor, and the clipboard saved for it is the user's answer.
TEST_F(ClipboardTest, SavingWhileAPasteIsUnreadLeavesTheCompletionForTheEditor) {
  userClipboard(u"mine");
  desk.editor().setText(u"");
  desk.editor().setInputDelay(3000);
  clip.clipInsert(u"<p>");
  std::optional<SavedClipboard> saved = clip.saveClipboard();
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(offered());
  EXPECT_EQ(clip.restoreCount(), 0);
  const SavedFormats* formats = savedFormats(*saved);
  ASSERT_NE(formats, nullptr);
  auto text = std::find_if(formats->items.begin(), formats->items.end(),
                           [](const SavedFormats::Item& i) { return i.format == clipfmt::UnicodeText; });
  ASSERT_NE(text, formats->items.end());
  EXPECT_EQ(sim::textFromUnicodeBytes(text->bytes), u"mine");
  ASSERT_TRUE(desk.advanceUntil([&] { return !clip.pastePending(); }, 1500));
  EXPECT_EQ(desk.editor().text(), u"<p>");
  EXPECT_TRUE(usersClipboardIsBack(u"mine"));
}

// What cannot be kept is never taken: the text goes in as typed characters, the clipboard is
// not touched at all, and line breaks and tabs are keys of their own.
TEST_F(ClipboardTest, AClipboardThatCannotBeKeptWholeGetsTheTextTypedInstead) {
  userClipboard(u"mine");
  desk.setUnkeepableFormat(sim::cf::OwnerDisplay);
  desk.editor().setText(u"ab");
  const std::uint32_t seq = desk.clipboardSequence();
  flags.shiftDown = true;
  EXPECT_TRUE(clip.clipInsert(u"<div>\r\n\t😀日本</div>"));
  desk.advance(50);
  EXPECT_EQ(desk.editor().text(), u"ab<div>\r\n\t😀日本</div>");
  EXPECT_EQ(desk.editor().unicodeTyped(), u"<div>😀日本</div>");
  EXPECT_EQ(desk.clipboardSequence(), seq);
  EXPECT_FALSE(clip.pastePending());
  EXPECT_EQ(desk.editor().pasteCount(), 0);
  EXPECT_TRUE(usersClipboardIsBack(u"mine"));
  // The held Shift went up first, so Enter is not Shift+Enter.
  ASSERT_FALSE(desk.sentKeys().empty());
  EXPECT_EQ(desk.sentKeys().front(), (SentKey{vk::Shift, 0, kUp}));
  EXPECT_TRUE(std::any_of(desk.logLines().begin(), desk.logLines().end(), [](const std::string& l) {
    return l.find("cannot be kept (format 128); the text is typed instead") != std::string::npos;
  }));
  EXPECT_TRUE(desk.faults().empty()) << desk.faults().front();
}

// A busy editor reading seconds late still pastes the completion, never the user's clipboard,
// which comes back once the read is over.
TEST_F(ClipboardTest, ALateReadGetsTheCompletionAndTheClipboardComesBackAfterIt) {
  for (std::uint32_t late : {2500u, 10000u, 29000u}) {
    SCOPED_TRACE("read " + std::to_string(late) + " ms late");
    userClipboard(u"MY-OWN-CLIP");
    desk.editor().setText(u"ab ");
    desk.editor().setInputDelay(late);
    clip.clipInsert(u"<p></p>");
    desk.advance(late - 10);
    EXPECT_TRUE(offered());
    ASSERT_TRUE(desk.advanceUntil([&] { return !clip.pastePending(); }, 200));
    EXPECT_EQ(desk.editor().text(), u"ab <p></p>");
    EXPECT_TRUE(usersClipboardIsBack(u"MY-OWN-CLIP"));
    desk.editor().setInputDelay(0);
  }
  EXPECT_TRUE(desk.faults().empty()) << desk.faults().front();
}

TEST_F(ClipboardTest, AReadAfterTheBoundGetsTheUsersClipboardAndTheLogSaysSo) {
  userClipboard(u"mine");
  desk.editor().setText(u"");
  // The editor reads 300 ms after the bound, when the user's clipboard is already back, so its
  // paste inserts that text. The advance below ends 100 ms after this read.
  desk.editor().setInputDelay(ClipboardInserter::kUnreadBoundMs + 300);
  clip.clipInsert(u"<p>");
  desk.advance(ClipboardInserter::kUnreadBoundMs + 400);
  EXPECT_EQ(desk.editor().text(), u"mine");  // cannot be saved
  EXPECT_TRUE(usersClipboardIsBack(u"mine"));
  EXPECT_TRUE(std::any_of(desk.logLines().begin(), desk.logLines().end(), [](const std::string& l) {
    return l.find("the paste was not read within") != std::string::npos;
  }));
}

// Quick successions: each completion waits (answering render requests) for the one before it
// to be read, so all land in order, and the user's clipboard comes back once, whole.
TEST_F(ClipboardTest, QuickCompletionsLandInOrderAndTheClipboardComesBackOnce) {
  for (std::uint32_t delay : {0u, 5u, 300u, 800u}) {
    SCOPED_TRACE("editor delay " + std::to_string(delay) + " ms");
    userClipboard();
    desk.editor().setText(u"");
    desk.editor().setInputDelay(delay);
    int restores = clip.restoreCount();
    std::size_t renders = desk.renderRequests().size();
    std::uint64_t t0 = desk.now();
    // The second call waits for the first read and the third for the second, so about two delays
    // pass here. With 800 ms that is some 1600 ms against a limit of 1700, while one wait that ran
    // to the 2000 ms bound would already break it.
    clip.clipInsert(u"<a");
    clip.clipInsert(u" href");
    clip.clipInsert(u"=\"\"");
    // No wait ran into the bound: the render requests were answered while waiting.
    EXPECT_LT(desk.now() - t0, 2 * delay + 100);
    ASSERT_TRUE(desk.advanceUntil([&] { return !clip.pastePending(); }, delay + 100));
    EXPECT_EQ(desk.editor().text(), u"<a href=\"\"");
    // Three pastes but one restore: the clipboard saved before the first paste stays the one to
    // come back. Saving again in between would take a completion for the user's own text.
    EXPECT_EQ(clip.restoreCount(), restores + 1);
    EXPECT_TRUE(usersClipboardIsBack());
    EXPECT_EQ(desk.renderRequests().size(), renders + 3);
    EXPECT_TRUE(desk.faults().empty()) << desk.faults().front();
  }
}

TEST_F(ClipboardTest, WaitingForTheReadRunsNoTimerOrPostedMessage) {
  // A timer of the test's own stands for the input tick: it must not run inside the wait, or a
  // completion started there would overtake the waiting one.
  struct Counter : TimerCallback {
    sim::SimDesktop* desk = nullptr;
    std::vector<std::uint64_t> firedAt;
    void onTimer(int) override { firedAt.push_back(desk->now()); }
  } counter;
  counter.desk = &desk;
  int id = desk.createTimer(&counter);
  desk.editor().setText(u"");
  desk.editor().setInputDelay(200);
  clip.clipInsert(u"1");
  desk.runTimer(id, 1, true);
  std::uint64_t t0 = desk.now();
  clip.clipInsert(u"2");  // waits about 200 ms for the first read
  ASSERT_GE(desk.now() - t0, 200u);
  ASSERT_FALSE(desk.editorCloses().empty());
  // It ran only once the wait was over: in the paste keystroke of the second completion.
  ASSERT_FALSE(counter.firedAt.empty());
  EXPECT_GE(counter.firedAt.front(), desk.editorCloses().front());
  desk.advance(300);
  EXPECT_EQ(desk.editor().text(), u"12");
  desk.runTimer(id, 1, false);
}

TEST_F(ClipboardTest, AnotherProgramTakingTheClipboardWins) {
  // Before the read: their copy stays, and it is what the late paste gets.
  userClipboard(u"old");
  desk.editor().setText(u"");
  desk.editor().setInputDelay(300);
  clip.clipInsert(u"<p>");
  desk.advance(100);
  // The copy at 100 ms comes before the editor's read at 300 ms. Ownership of the clipboard passes
  // to the other program, and the pending paste is dropped at once.
  desk.userCopies(u"new copy");
  EXPECT_FALSE(clip.pastePending());
  // Runs past the unread bound as well, to show that no late restore overwrites the new copy with
  // the old one.
  desk.advance(ClipboardInserter::kUnreadBoundMs + 500);
  EXPECT_EQ(desk.clipboardText(), u"new copy");
  EXPECT_EQ(desk.editor().text(), u"new copy");
  EXPECT_EQ(clip.restoreCount(), 0);
  // The next completion saves their copy as the user's clipboard.
  desk.editor().setInputDelay(0);
  clip.clipInsert(u"x");
  desk.advance(20);
  EXPECT_EQ(desk.clipboardText(), u"new copy");
  EXPECT_EQ(clip.restoreCount(), 1);
}

TEST_F(ClipboardTest, AMonitorReadingFirstDoesNotBringTheUsersClipboardBackBeforeThePaste) {
  userClipboard();
  desk.editor().setText(u"");
  desk.editor().setInputDelay(100);
  clip.clipInsert(u"<p>");
  ASSERT_TRUE(desk.monitorReadsClipboard());
  EXPECT_EQ(desk.renderRequests().size(), 1u);
  // The text has been rendered, but for a reader other than the paste's target, so the paste still
  // counts as unread and the restore has to wait.
  EXPECT_EQ(clip.phase(), ClipboardInserter::Phase::Offered);
  desk.advance(150);
  EXPECT_EQ(desk.editor().text(), u"<p>");  // the paste got the completion, not the user's text
  // After the monitor's read the data lies on the clipboard and the owner is not asked again, so
  // the editor's own read at 100 ms goes unnoticed. The completion therefore stays until the
  // unread bound runs out.
  EXPECT_EQ(desk.clipboardText(), u"<p>");
  desk.advance(ClipboardInserter::kUnreadBoundMs);
  EXPECT_TRUE(usersClipboardIsBack());
  EXPECT_TRUE(std::any_of(desk.logLines().begin(), desk.logLines().end(), [](const std::string& l) {
    return l.find("read by a program other than the paste's") != std::string::npos;
  }));
}

TEST_F(ClipboardTest, ClipboardHeldOpenShowsTheMessageAndSendsNoKey) {
  desk.userCopies(u"mine");
  desk.holdClipboardOpen(true);
  clip.clipInsert(u"<p>");
  ASSERT_EQ(desk.messageBoxes().size(), 1u);
  const auto& box = desk.messageBoxes()[0];
  EXPECT_EQ(box.text, u"クリップボードを開けませんでした");
  EXPECT_EQ(box.title, u"Tagloomweaver");
  EXPECT_EQ(box.icon, MessageBoxIcon::Warning);
  EXPECT_EQ(box.buttons, MessageBoxButtons::Ok);
  // Without the completion on the clipboard, a paste key would insert whatever the user had
  // copied, here "mine".
  EXPECT_TRUE(desk.sentKeys().empty());
  EXPECT_FALSE(clip.pastePending());
  desk.holdClipboardOpen(false);
  EXPECT_EQ(desk.clipboardText(), u"mine");
  EXPECT_TRUE(desk.faults().empty());
}

TEST_F(ClipboardTest, ClipboardHeldOpenAfterTheReadDelaysTheRestoreUntilItIsFree) {
  userClipboard();
  desk.editor().setText(u"");
  clip.clipInsert(u"<p>");
  desk.holdClipboardOpen(true);  // someone else opens it right after the editor's read
  desk.advance(200);
  // The watch keeps trying as long as the clipboard is held, and unlike a failed clipInsert it
  // does so without a message box.
  EXPECT_TRUE(clip.pastePending());
  EXPECT_TRUE(desk.messageBoxes().empty());
  desk.holdClipboardOpen(false);
  desk.advance(2);
  EXPECT_TRUE(usersClipboardIsBack());
  EXPECT_FALSE(clip.pastePending());
}

TEST_F(ClipboardTest, AClipboardHeldOpenByAnotherProgramStopsTheNextPasteThenTheUsersComesBack) {
  userClipboard();
  desk.editor().setText(u"");
  clip.clipInsert(u"<p>");
  ASSERT_EQ(clip.phase(), ClipboardInserter::Phase::Rendered);
  desk.holdClipboardOpen(true);
  clip.clipInsert(u"</p>");  // waits for the clipboard up to the close bound, then gives up
  ASSERT_EQ(desk.messageBoxes().size(), 1u);
  EXPECT_EQ(desk.messageBoxes()[0].text, u"クリップボードを開けませんでした");
  EXPECT_EQ(desk.editor().text(), u"<p>");
  // What is still pending is the first paste. The failed second one must not lose the clipboard
  // saved for it, which comes back at the first tick after the clipboard is free.
  EXPECT_TRUE(clip.pastePending());
  desk.holdClipboardOpen(false);
  desk.advance(2);
  EXPECT_TRUE(usersClipboardIsBack());
  EXPECT_FALSE(clip.pastePending());
}

TEST_F(ClipboardTest, ShutDownRendersAPendingPasteAndRestoresARead) {
  userClipboard(u"mine");
  desk.editor().setText(u"");
  desk.editor().setInputDelay(500);
  clip.clipInsert(u"<p>");
  // The editor has not read yet, so the offer is turned into real data. An offer needs its owner
  // to answer, and the paste at 500 ms comes after the program has exited; restoring "mine" here
  // would make it insert that.
  clip.shutDown();
  EXPECT_FALSE(offered());
  EXPECT_EQ(desk.clipboardText(), u"<p>");
  desk.programExited();
  desk.advance(600);
  EXPECT_EQ(desk.editor().text(), u"<p>");

  // Read, but not closed yet when the program ends: the user's clipboard goes back.
  sim::SimDesktop d2;
  // A second desktop with its own poller and inserter, because the program on the first one has
  // already exited. The tables, flags and options are shared with the fixture.
  KeyPoller p2{d2, tables, flags, options};
  ClipboardInserter c2{d2, p2, flags, options};
  d2.userCopies(u"mine");
  d2.editor().setClipboardHoldMs(20);
  c2.clipInsert(u"<b>");
  ASSERT_EQ(c2.phase(), ClipboardInserter::Phase::Rendered);
  // The 30 ms outlast the 20 ms hold, so the first paste is settled and "mine" is back before the
  // second one begins.
  d2.advance(30);
  EXPECT_EQ(d2.clipboardText(), u"mine");
  c2.clipInsert(u"<i>");
  d2.advance(30);
  c2.shutDown();
  EXPECT_EQ(d2.clipboardText(), u"mine");
  EXPECT_EQ(d2.editor().text(), u"<b><i>");
}

TEST_F(ClipboardTest, SetClipWritesMarkedTextAndSendsNoKeys) {
  // Writes the text itself instead of an offer, so nobody has to be waited for and nothing is left
  // for the watch to restore.
  clip.setClip(u"wrapped 😀");
  EXPECT_EQ(desk.clipboardText(), u"wrapped 😀");
  EXPECT_TRUE(bytes(format(u"CanUploadToCloudClipboard")).has_value());
  EXPECT_TRUE(desk.sentKeys().empty());
  EXPECT_FALSE(clip.pastePending());
}

TEST_F(ClipboardTest, BuildingBlocksSettleAPendingPasteFirst) {
  std::u16string text;
  EXPECT_TRUE(clip.readClipboardText(text));
  EXPECT_EQ(text, u"");
  userClipboard(u"sel");
  desk.editor().setText(u"");
  desk.editor().setInputDelay(100);
  clip.clipInsert(u"<b>");
  // Saving while the paste is offered waits for its read (no render request of our own) and
  // gives back the user's clipboard first.
  auto snap = clip.saveClipboard();
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(desk.editor().text(), u"<b>");
  EXPECT_EQ(desk.renderRequests().size(), 1u);
  EXPECT_FALSE(clip.pastePending());
  EXPECT_TRUE(usersClipboardIsBack(u"sel"));
  EXPECT_TRUE(clip.readClipboardText(text));
  EXPECT_EQ(text, u"sel");

  // An offer with a given clipboard to come back (wrap paste's).
  desk.editor().setInputDelay(0);
  desk.userCopies(u"the selection");
  ASSERT_TRUE(clip.offer(u"<b>sel</b>", &*snap, desk.editor().handle()));
  desk.chord({vk::Control}, 'V');
  clip.pasteSent();
  desk.advance(20);
  EXPECT_EQ(desk.editor().text(), u"<b><b>sel</b>");
  EXPECT_TRUE(usersClipboardIsBack(u"sel"));

  desk.holdClipboardOpen(true);
  EXPECT_FALSE(clip.readClipboardText(text));
  EXPECT_FALSE(clip.saveClipboard().has_value());
  EXPECT_FALSE(clip.offer(u"x", nullptr, desk.editor().handle()));
  EXPECT_FALSE(clip.restoreSnapshot(*snap));
  desk.holdClipboardOpen(false);
  EXPECT_TRUE(clip.restoreSnapshot(SavedClipboard{}));
  EXPECT_TRUE(desk.clipboardFormats().empty());
  EXPECT_TRUE(desk.faults().empty());
}

}  // namespace
}  // namespace tlw
