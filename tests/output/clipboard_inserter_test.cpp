#include "output/clipboard_inserter.h"

#include <gtest/gtest.h>

#include <functional>

#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "output/synthetic_keys.h"
#include "sim/sim_desktop.h"

namespace tlw {
namespace {

using sim::SentKey;
namespace vk = sim::vk;

constexpr std::uint32_t kUp = keyflag::KeyUp, kExt = keyflag::ExtendedKey;

// A timer of the test's own, created before the program's: in a millisecond when both are due
// it runs first, so a test can act just before the restore tick.
struct EarlyTimer : TimerCallback {
  std::uint64_t at = 0;
  std::function<void()> action;
  std::function<std::uint64_t()> now;
  void onTimer(int) override {
    if (action && now() == at) {
      auto a = std::move(action);
      action = nullptr;
      a();
    }
  }
};

class ClipboardTest : public ::testing::Test {
 protected:
  sim::SimDesktop desk;
  EarlyTimer early;
  int earlyId = desk.createTimer(&early);
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller{desk, tables, flags, options};
  ClipboardInserter clip{desk, poller, flags, options};
  SyntheticKeys keys{desk, poller, clip, options};

  // Runs action at virtual time t, before the program's timers of that millisecond.
  void runAt(std::uint64_t t, std::function<void()> action) {
    early.at = t;
    early.now = [this] { return desk.now(); };
    early.action = std::move(action);
    desk.setTimer(earlyId, 1, true);
    desk.advance(t - desk.now());
    desk.setTimer(earlyId, 1, false);
    ASSERT_FALSE(early.action) << "the action did not run";
  }
  void choose(int method) {
    options.pasteMethod = static_cast<PasteMethod>(method);
  }
  std::optional<std::string> bytes(std::uint32_t format) { return desk.clipboardBytes(format); }
  std::uint32_t format(const char16_t* name) { return desk.registerClipboardFormat(name); }
  SentKey ext(std::uint8_t k, bool down) {
    return {k, static_cast<std::uint8_t>(desk.mapVirtualKey(k)), down ? kExt : (kExt | kUp)};
  }
};

TEST_F(ClipboardTest, EachPasteMethodWritesTheTextAtTheCaret) {
  for (int method = 0; method < 3; ++method) {
    desk.editor().setText(u"ab");
    choose(method);
    clip.clipInsert(u"<p>");
    desk.advance(5);
    EXPECT_EQ(desk.editor().textWithCaret(), u"ab<p>|") << "method " << method;
    EXPECT_FALSE(desk.editor().inMenuMode()) << "method " << method;
    EXPECT_TRUE(desk.faults().empty()) << desk.faults().front();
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
  EXPECT_EQ(desk.getForegroundWindow(), first);
  EXPECT_EQ(desk.editor().text(), u"<b>");
  EXPECT_EQ(other.text(), u"");
}

TEST_F(ClipboardTest, EmptyTextTouchesNothing) {
  desk.userCopies(u"mine");
  std::uint32_t seq = desk.clipboardSequence();
  clip.clipInsert(u"");
  EXPECT_EQ(desk.clipboardSequence(), seq);
  EXPECT_TRUE(desk.sentKeys().empty());
  EXPECT_FALSE(clip.timerEnabled());
  EXPECT_FALSE(desk.timerEnabled(clip.timerId()));
}

TEST_F(ClipboardTest, CompletionTextIsUnicodeAndMarkedForHistoryAndCloud) {
  desk.editor().setText(u"");
  clip.clipInsert(u"日本語😀<br>");
  EXPECT_EQ(bytes(clipfmt::UnicodeText), sim::unicodeTextBytes(u"日本語😀<br>"));
  EXPECT_FALSE(bytes(clipfmt::Text).has_value());  // the system gives the ANSI form on request
  EXPECT_TRUE(bytes(format(u"ExcludeClipboardContentFromMonitorProcessing")).has_value());
  EXPECT_EQ(bytes(format(u"CanIncludeInClipboardHistory")), std::string(4, '\0'));
  EXPECT_EQ(bytes(format(u"CanUploadToCloudClipboard")), std::string(4, '\0'));
  desk.advance(5);
  EXPECT_EQ(desk.editor().text(), u"日本語😀<br>");
}

TEST_F(ClipboardTest, UserTextWithEmojiComesBackExactlyAtTheRestoreTick) {
  desk.userCopies(u"copied 😀 テキスト");
  auto before = bytes(clipfmt::UnicodeText);
  clip.clipInsert(u"<p>");
  desk.advance(299);
  EXPECT_EQ(desk.clipboardText(), u"<p>");
  desk.advance(1);
  EXPECT_EQ(bytes(clipfmt::UnicodeText), before);
  EXPECT_EQ(desk.clipboardText(), u"copied 😀 テキスト");
  // The user's own clipboard is not marked.
  EXPECT_FALSE(bytes(format(u"CanIncludeInClipboardHistory")).has_value());
  EXPECT_FALSE(bytes(format(u"ExcludeClipboardContentFromMonitorProcessing")).has_value());
  EXPECT_FALSE(clip.timerEnabled());
  EXPECT_FALSE(desk.timerEnabled(clip.timerId()));
}

TEST_F(ClipboardTest, NonTextFormatsComeBackByteForByte) {
  std::uint32_t rich = format(u"Rich Text Format");
  std::uint32_t custom = format(u"Some Program Data");
  const std::string blob("\x00\x01\xff\x00zz\x00", 7);
  desk.putClipboard(rich, "{\\rtf1 x}", true);
  desk.putClipboard(custom, blob, false);
  desk.setNonMemoryFormat(sim::cf::Bitmap);  // present, but no bytes to copy
  clip.clipInsert(u"<p>");
  ASSERT_EQ(desk.clipboardText(), u"<p>");
  desk.advance(300);
  EXPECT_EQ(bytes(rich), "{\\rtf1 x}");
  EXPECT_EQ(bytes(custom), blob);
  EXPECT_FALSE(desk.clipboardText().has_value());
  EXPECT_TRUE(desk.faults().empty());
}

TEST_F(ClipboardTest, EmptyClipboardIsEmptyAgainAfterTheRestore) {
  clip.clipInsert(u"<p>");
  desk.advance(300);
  EXPECT_TRUE(desk.clipboardFormats().empty());
}

TEST_F(ClipboardTest, TwoInsertionsApartRestoreAtTheSecondTick) {
  desk.userCopies(u"mine");
  std::uint64_t t0 = desk.now();
  clip.clipInsert(u"<p>");
  desk.advance(100);
  clip.clipInsert(u"</p>");
  desk.advance(t0 + 599 - desk.now());
  EXPECT_EQ(desk.clipboardText(), u"</p>");
  desk.advance(1);
  EXPECT_EQ(desk.clipboardText(), u"mine");
  EXPECT_FALSE(clip.timerEnabled());
}

TEST_F(ClipboardTest, ThreeQuickInsertionsBringBackTheUsersClipboard) {
  desk.userCopies(u"mine");
  desk.editor().setText(u"");
  clip.clipInsert(u"<a");
  desk.advance(100);
  clip.clipInsert(u" href");
  desk.advance(100);
  clip.clipInsert(u"=\"\"");
  desk.advance(1500);
  EXPECT_EQ(desk.clipboardText(), u"mine");
  EXPECT_EQ(desk.editor().text(), u"<a href=\"\"");
  EXPECT_FALSE(clip.timerEnabled());
}

TEST_F(ClipboardTest, RestoreStatesKeepTheirTickTiming) {
  // idle -> armed -> deferred -> armed (no restart of the interval) -> idle at the first tick.
  desk.userCopies(u"mine");
  std::uint64_t t0 = desk.now();
  clip.clipInsert(u"1");
  EXPECT_TRUE(clip.clipRestorePendingFlag());
  desk.advance(100);
  clip.clipInsert(u"2");
  EXPECT_FALSE(clip.clipRestorePendingFlag());
  desk.advance(100);
  clip.clipInsert(u"3");
  EXPECT_TRUE(clip.clipRestorePendingFlag());
  desk.advance(t0 + 299 - desk.now());
  EXPECT_EQ(desk.clipboardText(), u"3");
  desk.advance(1);
  EXPECT_EQ(desk.clipboardText(), u"mine");
}

TEST_F(ClipboardTest, CopyByAnotherProgramBeforeTheTickSurvives) {
  desk.userCopies(u"old");
  clip.clipInsert(u"<p>");
  desk.advance(150);
  desk.userCopies(u"new copy");
  desk.advance(1000);
  EXPECT_EQ(desk.clipboardText(), u"new copy");
  EXPECT_FALSE(clip.timerEnabled());
}

TEST_F(ClipboardTest, CopyDuringTheDelayIsWhatAFurtherInsertionGivesBack) {
  desk.userCopies(u"old");
  clip.clipInsert(u"<p>");
  desk.advance(100);
  desk.userCopies(u"new copy");
  desk.advance(50);
  clip.clipInsert(u"</p>");
  desk.advance(1000);
  EXPECT_EQ(desk.clipboardText(), u"new copy");
}

TEST_F(ClipboardTest, TickDuringTheInsertionDoesNotRestoreBeforeThePaste) {
  // The Shift path lets messages run between the write and Ctrl+V; the armed restore is due then.
  desk.userCopies(u"mine");
  desk.editor().setText(u"");
  std::uint64_t t0 = desk.now();
  clip.clipInsert(u"<p>");
  runAt(t0 + ClipboardInserter::kRestoreIntervalMs, [&] {
    flags.shiftDown = true;
    clip.clipInsert(u"</p>");
  });
  desk.advance(5);
  EXPECT_EQ(desk.editor().text(), u"<p></p>");
  desk.advance(1000);
  EXPECT_EQ(desk.clipboardText(), u"mine");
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
  EXPECT_TRUE(desk.sentKeys().empty());
  EXPECT_FALSE(clip.timerEnabled());
  desk.holdClipboardOpen(false);
  EXPECT_EQ(desk.clipboardText(), u"mine");
  EXPECT_TRUE(desk.faults().empty());
}

TEST_F(ClipboardTest, RestoreWhileTheClipboardIsHeldGivesUpQuietly) {
  desk.userCopies(u"mine");
  clip.clipInsert(u"<p>");
  desk.holdClipboardOpen(true);
  desk.advance(400);
  EXPECT_FALSE(clip.timerEnabled());
  EXPECT_TRUE(desk.messageBoxes().empty());
  desk.holdClipboardOpen(false);
  EXPECT_EQ(desk.clipboardText(), u"<p>");
  // The next run saves afresh.
  clip.clipInsert(u"x");
  desk.advance(300);
  EXPECT_EQ(desk.clipboardText(), u"<p>");
}

TEST_F(ClipboardTest, SetClipWritesMarkedTextAndSendsNoKeys) {
  clip.setClip(u"wrapped 😀");
  EXPECT_EQ(desk.clipboardText(), u"wrapped 😀");
  EXPECT_TRUE(bytes(format(u"CanUploadToCloudClipboard")).has_value());
  EXPECT_TRUE(desk.sentKeys().empty());
  EXPECT_FALSE(clip.timerEnabled());
  EXPECT_EQ(clip.lastWriteSequence(), desk.clipboardSequence());
}

TEST_F(ClipboardTest, BuildingBlocksForWrapPaste) {
  std::u16string text;
  EXPECT_TRUE(clip.readClipboardText(text));
  EXPECT_EQ(text, u"");
  desk.userCopies(u"sel");
  auto snap = clip.saveClipboard();
  ASSERT_TRUE(snap.has_value());
  EXPECT_TRUE(clip.readClipboardText(text));
  EXPECT_EQ(text, u"sel");

  EXPECT_TRUE(clip.writeText(u"<b>sel</b>", true));
  std::uint32_t seq = clip.lastWriteSequence();
  // Armed from idle: the restore comes at the second tick.
  clip.armRestore(*snap, seq);
  EXPECT_TRUE(clip.timerEnabled());
  EXPECT_FALSE(clip.clipRestorePendingFlag());
  desk.advance(300);
  EXPECT_EQ(desk.clipboardText(), u"<b>sel</b>");
  desk.advance(300);
  EXPECT_EQ(desk.clipboardText(), u"sel");

  desk.holdClipboardOpen(true);
  EXPECT_FALSE(clip.readClipboardText(text));
  EXPECT_FALSE(clip.saveClipboard().has_value());
  EXPECT_FALSE(clip.writeText(u"x", false));
  EXPECT_FALSE(clip.restoreSnapshot(*snap));
  desk.holdClipboardOpen(false);
  EXPECT_TRUE(clip.restoreSnapshot(ClipboardSnapshot{}));
  EXPECT_TRUE(desk.clipboardFormats().empty());
  EXPECT_TRUE(desk.faults().empty());
}

}  // namespace
}  // namespace tlw
