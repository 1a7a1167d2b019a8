#include "output/synthetic_keys.h"

#include <gtest/gtest.h>

#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "output/clipboard_inserter.h"
#include "sim/sim_desktop.h"

namespace tlw {
namespace {

using sim::SentKey;
constexpr std::uint32_t kUp = keyflag::KeyUp, kExt = keyflag::ExtendedKey;

class SyntheticKeysTest : public ::testing::Test {
 protected:
  // Declaration order matters: members are built top to bottom, and each later one is handed
  // references to those above it.
  sim::SimDesktop desk;
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller{desk, tables, flags, options};
  ClipboardInserter clip{desk, poller, flags, options};
  SyntheticKeys keys{desk, poller, clip, options};
};

TEST_F(SyntheticKeysTest, LeftPressesMoveTheCaretAndAnnounceLeftOnce) {
  desk.editor().setText(u"<p></p>");
  keys.pushLeftKey(4);
  desk.advance(2);
  EXPECT_EQ(desk.editor().textWithCaret(), u"<p>|</p>");
  auto scan = static_cast<std::uint8_t>(desk.scanCodeOf(37));
  std::vector<SentKey> want;
  for (int i = 0; i < 4; ++i) {
    want.push_back({37, scan, kExt});
    want.push_back({37, scan, kExt | kUp});
  }
  EXPECT_EQ(desk.sentKeys(), want);
  EXPECT_EQ(poller.preSpellUsed(), 1);
}

TEST_F(SyntheticKeysTest, NoCountSendsNothing) {
  for (std::int16_t n : {0, -3}) {
    keys.pushLeftKey(n);
    EXPECT_TRUE(desk.sentKeys().empty()) << n;
    EXPECT_EQ(poller.preSpellUsed(), 0) << n;
  }
}

TEST_F(SyntheticKeysTest, LineBreakWhileTheUserHoldsShiftLeavesShiftDown) {
  desk.editor().setText(u"a");
  desk.pressKey(16);
  flags.shiftDown = true;
  options.lineBreak = LineBreak::LowerCrlf;
  keys.insertBR();
  desk.advance(2);
  EXPECT_EQ(desk.editor().text(), u"a<br>\r\n");
  auto k = [](std::uint8_t v, bool down) { return SentKey{v, 0, down ? 0u : kUp}; };
  // Shift goes up before Ctrl+V and is pressed again last, so it ends down.
  std::vector<SentKey> want = {k(16, 0), k(17, 1), k(86, 1), k(86, 0), k(17, 0), k(16, 0), k(16, 1)};
  EXPECT_EQ(desk.sentKeys(), want);
  EXPECT_TRUE(desk.isKeyDown(16));
}

}  // namespace
}  // namespace tlw
