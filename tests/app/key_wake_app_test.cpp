// The key wake in the whole program: the hook wakes the program for each key, nothing runs
// while nobody types, timers run only while something waits, and a hook the desktop could not
// put back leaves the program polling.
#include <algorithm>

#include "sim/scenario.h"

namespace tlw::sim {
namespace {

using Rows = std::vector<std::u16string>;

std::vector<std::string> spells(const SimDesktop& d) {
  std::vector<std::string> out;
  for (const std::string& line : d.logLines())
    if (line.rfind("SPELL ", 0) == 0) out.push_back(line.substr(6));
  return out;
}

long countLines(const SimDesktop& d, const std::string& line) {
  return std::count(d.logLines().begin(), d.logLines().end(), line);
}

TEST(KeyWakeApp, IdleProgramRunsNoTimerAndAKeyIsHandledAtOnce) {
  Scenario s;
  ASSERT_TRUE(s.app->keyWakeActive());
  EXPECT_TRUE(s.desktop.hasLogLine("INPUT: key wake"));
  s.advance(10000);
  EXPECT_EQ(s.desktop.enabledTimerCount(), 0u);
  EXPECT_EQ(s.desktop.timerFireCount(s.app->inputTimerId()), 0);

  s.desktop.pressKey(vk::Shift);
  s.desktop.pressKey(vk::OemComma);
  s.advance(1);  // the wake message is dispatched in the next millisecond
  EXPECT_TRUE(s.listVisible());
  EXPECT_EQ(spells(s.desktop), std::vector<std::string>{"<"});
  s.desktop.releaseKey(vk::OemComma);
  s.desktop.releaseKey(vk::Shift);
  s.advance(1000);
  EXPECT_EQ(s.desktop.timerFireCount(s.app->inputTimerId()), 0);
  // While the list is shown only its foreground watch runs; with the list gone, nothing.
  EXPECT_TRUE(s.desktop.timerEnabled(s.app->contextTimerId()));
  EXPECT_EQ(s.desktop.enabledTimerCount(), 1u);
  s.press(vk::Escape);
  EXPECT_EQ(s.desktop.enabledTimerCount(), 0u);
}

TEST(KeyWakeApp, KeysQueuedTogetherAreHandledInOneWakeInTypedOrder) {
  Scenario s;
  const int wakesBefore = s.desktop.keyWakes();
  // Seven key events before the program's thread gets to run.
  s.desktop.pressKey(vk::Shift);
  s.desktop.pressKey(vk::OemComma);
  s.desktop.releaseKey(vk::Shift);
  s.desktop.pressKey('T');
  s.desktop.releaseKey(vk::OemComma);
  s.desktop.pressKey('A');
  s.desktop.releaseKey('T');
  s.advance(1);
  EXPECT_EQ(s.desktop.keyWakes() - wakesBefore, 1);
  EXPECT_EQ(spells(s.desktop), (std::vector<std::string>{"<", "t", "a"}));
  EXPECT_EQ(s.listRows(), (Rows{u"table"}));
  s.desktop.releaseKey('A');
  s.settle();
  EXPECT_EQ(s.text(), u"<ta");
}

TEST(KeyWakeApp, TimersRunOnlyWhileSomethingWaits) {
  Scenario s;
  const int input = s.app->inputTimerId();
  // The watch of the closing tag's paste until the editor has read it (late, here) and the
  // user's clipboard is back.
  s.editor().setInputDelay(200);
  s.type(u"<p>");
  EXPECT_TRUE(s.app->clipboard.pastePending());
  EXPECT_TRUE(s.desktop.timerEnabled(s.app->clipboard.timerId()));
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<p>|</p>");
  EXPECT_EQ(s.desktop.enabledTimerCount(), 0u);  // typing arms nothing of the program's

  // The title flash of the on/off switch.
  s.chord({vk::Control, vk::Shift}, 'Z');
  EXPECT_TRUE(s.desktop.timerEnabled(s.app->titleFlash.timerId()));
  s.advance(2500);
  EXPECT_EQ(s.desktop.enabledTimerCount(), 0u);
  s.chord({vk::Control, vk::Shift}, 'Z');
  s.advance(2500);
  EXPECT_EQ(s.desktop.enabledTimerCount(), 0u);

  // A forced list: choosing a property with values lists them at the next tick.
  s.editor().setText(u"");
  s.type(u"<tab");
  s.press(vk::Return);
  s.type(u" s");
  s.press(vk::Return);
  s.settle();
  s.type(u"c");
  ASSERT_TRUE(s.listVisible());
  ASSERT_EQ(s.desktop.enabledTimerCount(), 1u);  // the shown list's foreground watch
  // Enter's hotkey message on its own, outside a tick: after the decide, the keys that came
  // meanwhile are handled at once, and with them the forced list; no timer is needed for it.
  const auto enter = s.desktop.findHotkey(0, vk::Return);
  ASSERT_TRUE(enter.has_value());
  const int ticksBefore = s.desktop.timerFireCount(input);
  s.desktop.postMessage(s.desktop.mainWindow(), msg::Hotkey, static_cast<std::uintptr_t>(enter->id), 0);
  s.advance(1);
  EXPECT_FALSE(s.app->typing.forcedListPending());
  EXPECT_TRUE(s.listVisible());
  EXPECT_EQ(s.listRows(), (Rows{u"red", u"blue", u"#000000"}));
  EXPECT_EQ(s.desktop.timerFireCount(input), ticksBefore);
  s.settle();
  EXPECT_FALSE(s.desktop.timerEnabled(input));
  s.press(vk::Escape);
  s.settle();
  EXPECT_EQ(s.desktop.enabledTimerCount(), 0u);

  // Enter was a hotkey before; now it is typing and is handed on at once: the hook marks the
  // presses that are hotkeys, so no press waits in case a hotkey message might still come.
  ASSERT_FALSE(s.listVisible());
  const std::size_t before = spells(s.desktop).size();
  s.desktop.pressKey(vk::Return);
  s.advance(1);
  ASSERT_EQ(spells(s.desktop).size(), before + 1);
  EXPECT_EQ(spells(s.desktop).back(), "return");
  EXPECT_FALSE(s.desktop.timerEnabled(input));
  s.desktop.releaseKey(vk::Return);
  s.settle();
  EXPECT_EQ(s.desktop.enabledTimerCount(), 0u);
}

// The Win32 desktop watches its hook and puts a dropped one back itself; what the program hears
// of is a hook that could not come back, with the key wake or with the tick reading the hook.
TEST(KeyWakeApp, AHookLostForGoodLeavesTheProgramPolling) {
  for (const bool wake : {true, false}) {
    SCOPED_TRACE(wake ? "key wake" : "tick reads the hook");
    ScenarioOptions o;
    o.start = false;
    Scenario s(o);
    s.app = std::make_unique<App>(s.desktop);
    s.app->setKeyWake(wake);
    ASSERT_TRUE(s.app->start());
    ASSERT_EQ(s.app->poller.captureMode(), CaptureMode::KeyEvents);
    s.desktop.loseKeyHook();
    s.type(u"<");
    ASSERT_TRUE(s.waitFor([&] { return s.desktop.hasLogLine("KEYS POLLED: the key hook could not be installed again"); },
                          2000));
    EXPECT_FALSE(s.app->keyWakeActive());
    EXPECT_EQ(s.app->poller.captureMode(), CaptureMode::Polling);
    EXPECT_FALSE(s.desktop.keyHookRunning());
    EXPECT_TRUE(s.desktop.timerEnabled(s.app->inputTimerId()));
    EXPECT_EQ(s.desktop.timerInterval(s.app->inputTimerId()), 1u);

    // The first poll may still find the lost "<" by its "pressed since" bit: start afresh.
    s.press(vk::Escape);
    s.settle();
    s.editor().setText(u"");
    s.type(u"<ta");
    EXPECT_TRUE(s.listVisible());
    EXPECT_EQ(s.listRows(), (Rows{u"table"}));
    // A second word of the loss changes nothing.
    s.desktop.loseKeyHook();
    s.advance(5000);
    EXPECT_EQ(countLines(s.desktop, "KEYS POLLED: the key hook could not be installed again"), 1);
    EXPECT_EQ(s.app->poller.captureMode(), CaptureMode::Polling);
  }
}

TEST(KeyWakeApp, WithoutAHookTheOneMillisecondTickRunsAsBefore) {
  ScenarioOptions o;
  o.start = false;
  Scenario s(o);
  s.desktop.setKeyHookAvailable(false);
  ASSERT_TRUE(s.start());
  EXPECT_TRUE(s.desktop.hasLogLine("INPUT: 1 ms tick"));
  EXPECT_FALSE(s.app->keyWakeActive());
  const int input = s.app->inputTimerId();
  const int fired = s.desktop.timerFireCount(input);
  s.advance(100);
  EXPECT_EQ(s.desktop.timerFireCount(input) - fired, 100);
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>|</p>");
}

TEST(KeyWakeApp, WithTheWakeSwitchedOffTheHookIsReadByTheTick) {
  ScenarioOptions o;
  o.start = false;
  Scenario s(o);
  s.app = std::make_unique<App>(s.desktop);
  s.app->setKeyWake(false);
  ASSERT_TRUE(s.app->start());
  EXPECT_TRUE(s.desktop.keyHookRunning());
  EXPECT_EQ(s.app->poller.captureMode(), CaptureMode::KeyEvents);
  EXPECT_FALSE(s.app->keyWakeActive());
  const int input = s.app->inputTimerId();
  s.advance(50);
  EXPECT_EQ(s.desktop.timerFireCount(input), 50);
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>|</p>");
}

}  // namespace
}  // namespace tlw::sim
