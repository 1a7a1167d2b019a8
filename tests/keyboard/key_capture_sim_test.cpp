// Both capture paths on the simulated desktop, driven by a tick timer like the program's.
#include <gtest/gtest.h>

#include <vector>

#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "sim/sim_desktop.h"

namespace tlw {
namespace {

namespace vk = sim::vk;

struct Ticker : TimerCallback {
  KeyPoller* poller = nullptr;
  std::u16string spells;
  void add(const std::u16string& s) {
    if (s.size() == 1) spells += s;
    else if (!s.empty()) spells += u"{" + s + u"}";
  }
  void onTimer(int) override {
    // Every waiting spell, then the hook may let held keys go on.
    for (std::u16string s = poller->getPushedSpell(); !s.empty(); s = poller->getPushedSpell()) add(s);
    poller->finishedHandling();
  }
};

class CaptureOnSim : public ::testing::TestWithParam<CaptureMode> {
 protected:
  void SetUp() override {
    if (GetParam() == CaptureMode::KeyEvents) {
      ASSERT_TRUE(desk.startKeyHook());
    }
    ticker.poller = &poller;
    desk.runTimer(desk.createTimer(&ticker), 16, true);  // a Windows timer tick is ~15.6 ms
  }
  sim::SimDesktop desk;
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller{desk, tables, flags, options, GetParam()};
  Ticker ticker;
};

TEST_P(CaptureOnSim, SlowTypingComesOutExactlyOnBothPaths) {
  desk.typeText(u"<td class=\"x\">", 60, 60);
  desk.advance(100);
  EXPECT_EQ(ticker.spells, u"<td class=\"x\">");
}

TEST_P(CaptureOnSim, AutoRepeatCountsAsOftenAsTheEditorTypesIt) {
  desk.setAutoRepeat(true, 500, 33);
  desk.tap('A', 1500);
  desk.advance(100);
  desk.tap('B', 40);
  desk.advance(100);
  const std::u16string typed = desk.editor().text();
  EXPECT_GT(typed.size(), 20u);
  // Polling sees a held key once; the hook sees every repeat the editor gets.
  EXPECT_EQ(ticker.spells, GetParam() == CaptureMode::Polling ? u"ab" : typed);
}

INSTANTIATE_TEST_SUITE_P(Paths, CaptureOnSim, ::testing::Values(CaptureMode::Polling, CaptureMode::KeyEvents),
                         [](const auto& info) { return info.param == CaptureMode::Polling ? "Polling" : "KeyEvents"; });

// Rollover inside one tick: "at" typed with t down 4 ms after a, Shift let go before the tick.
TEST(CaptureEventsOnSim, FastRolloverKeepsEveryKeyInOrderWithItsShift) {
  sim::SimDesktop desk;
  ASSERT_TRUE(desk.startKeyHook());
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller{desk, tables, flags, options, CaptureMode::KeyEvents};
  Ticker ticker;
  ticker.poller = &poller;
  desk.runTimer(desk.createTimer(&ticker), 16, true);
  desk.advance(3);  // just after a tick
  desk.pressKey('T');
  desk.advance(4);
  desk.pressKey('A');
  desk.advance(3);
  desk.releaseKey('T');
  desk.pressKey(vk::Shift);
  desk.advance(2);
  desk.pressKey(vk::OemComma);
  desk.advance(2);
  desk.releaseKey(vk::Shift);
  desk.releaseKey('A');
  desk.advance(1);
  desk.releaseKey(vk::OemComma);
  desk.advance(100);
  EXPECT_EQ(ticker.spells, u"ta<");
}

// The Enter hotkey's own press is not typing; the keys around it keep their order.
struct EnterHotkey : WindowProc {
  KeyPoller* poller = nullptr;
  Ticker* ticker = nullptr;
  int hits = 0;
  std::u16string spellsAtHotkey;
  std::intptr_t windowProc(WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t lParam) override {
    if (message == msg::Hotkey) {
      ++hits;
      poller->catchUpToHotkey(static_cast<std::uint8_t>(lParam >> 16), [this](const std::u16string& s) { ticker->add(s); });
      spellsAtHotkey = ticker->spells;
    }
    return 0;
  }
};

struct TickWithMessages : Ticker {
  sim::SimDesktop* desk = nullptr;
  void onTimer(int id) override {
    desk->letMessagesRun();  // hotkey messages run before the poll, as in the input tick
    Ticker::onTimer(id);
  }
};

TEST(CaptureEventsOnSim, HotkeyPressIsNotTypingAndComesAfterTheKeysBeforeIt) {
  sim::SimDesktop desk;
  ASSERT_TRUE(desk.startKeyHook());
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller{desk, tables, flags, options, CaptureMode::KeyEvents};
  TickWithMessages ticker;
  EnterHotkey proc;
  proc.poller = &poller;
  proc.ticker = &ticker;
  desk.setWindowProc(desk.mainWindow(), &proc);
  ASSERT_TRUE(desk.registerHotKey(desk.mainWindow(), 7, 0, vk::Return));
  ticker.poller = &poller;
  ticker.desk = &desk;
  desk.runTimer(desk.createTimer(&ticker), 10, true);
  desk.typeText(u"ab\nc", 3, 1);  // all of it inside one tick
  desk.advance(100);
  EXPECT_EQ(proc.hits, 1);
  EXPECT_EQ(proc.spellsAtHotkey, u"ab");
  EXPECT_EQ(ticker.spells, u"abc");
  EXPECT_EQ(desk.editor().text(), u"abc");
}

}  // namespace
}  // namespace tlw
