// The simulated keyboard: key state bits, layout typing, hotkeys, the key hook, synthetic keys.
#include <gtest/gtest.h>

#include "sim/sim_desktop.h"

namespace tlw::sim {
namespace {

// Puts user key presses, the program's synthetic events and keys injected by another program into
// the simulated desktop, then checks who gets what: the async key state, the editor's text, the
// posted hotkey messages, the hook's queue or the log of sent keys. A hotkey press only queues a
// message; the window procedure sees it once messages are let run or virtual time passes, so the
// tests look at the queue and the procedure separately. Every test builds its own SimDesktop, so
// no state carries over.
constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000);

// Stands in front of a window's own procedure, notes each message and passes it on, so the window
// still behaves as usual. Install it with setWindowProc and store the returned token in previous
// before messages run.
class RecordingProc : public WindowProc {
 public:
  explicit RecordingProc(SimDesktop& d) : desktop(d) {}
  std::intptr_t windowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) override {
    // Recorded before onMessage runs: if the callback dispatches further messages, the outer one
    // still comes first in seen.
    seen.push_back({window, message, wParam, lParam});
    if (onMessage) onMessage();
    return desktop.callWindowProc(previous, window, message, wParam, lParam);
  }
  SimDesktop& desktop;
  // Both the next procedure in the chain and the token that restoreWindowProc needs to undo the
  // replacement.
  WindowProcToken previous = WindowProcToken::None;
  std::vector<PostedMessage> seen;
  // Optional; an empty function is skipped.
  std::function<void()> onMessage;
};

TEST(SimKeyboard, AsyncStateHighBitAndPressedSinceLastQuery) {
  SimDesktop d;
  EXPECT_EQ(d.getAsyncKeyState('A'), 0);
  d.pressKey('A');
  // kDown is negative as a 16-bit value and stays so when widened to int, so the comparison holds
  // for the returned 16-bit state with both bits set.
  EXPECT_EQ(d.getAsyncKeyState('A'), kDown | 1);
  EXPECT_EQ(d.getAsyncKeyState('A'), kDown);  // the low bit is cleared by the query
  d.releaseKey('A');
  // The query after the press already took the low bit, and a release does not set it again.
  EXPECT_EQ(d.getAsyncKeyState('A'), 0);

  // A tap between two queries is seen only through the low bit.
  d.tap('B', 5);
  EXPECT_EQ(d.getAsyncKeyState('B'), 1);
  EXPECT_EQ(d.getAsyncKeyState('B'), 0);

  // Synthetic keys change the state like real ones.
  d.keybdEvent('C', 0, 0);
  EXPECT_EQ(d.getAsyncKeyState('C'), kDown | 1);
  d.keybdEvent('C', 0, keyflag::KeyUp);
  EXPECT_EQ(d.getAsyncKeyState('C'), 0);
}

TEST(SimKeyboard, GenericModifiersFollowEitherSide) {
  SimDesktop d;
  d.pressKey(vk::RShift);
  // Masked because the low bit may be set too: nothing has queried Shift since the press.
  EXPECT_EQ(d.getAsyncKeyState(vk::Shift) & kDown, kDown);
  d.pressKey(vk::LShift);
  d.releaseKey(vk::RShift);
  EXPECT_TRUE(d.isKeyDown(vk::Shift));  // the left one is still down
  d.releaseKey(vk::LShift);
  EXPECT_FALSE(d.isKeyDown(vk::Shift));
  d.pressKey(vk::Control);  // the generic code presses the left-hand key
  EXPECT_TRUE(d.isKeyDown(vk::LControl));
  EXPECT_TRUE(d.isKeyDown(vk::Control));
}

TEST(SimKeyboard, TypeTextUsesTheJapaneseLayout) {
  struct Case {
    char16_t c;
    std::uint8_t vk;
    bool shift;
  } cases[] = {{u'a', 65, false}, {u'Z', 90, true},  {u'"', 50, true},   {u'\'', 55, true}, {u'@', 192, false},
               {u'`', 192, true}, {u':', 186, false}, {u'*', 186, true}, {u'=', 189, true}, {u'^', 222, false},
               {u'~', 222, true}, {u'\\', 220, false}, {u'|', 220, true}, {u'_', 226, true}, {u'<', 188, true},
               {u'\n', 13, false}, {u'\t', 9, false}, {u'(', 56, true}};
  // Characters are checked against key and Shift state together: the double quote is Shift with
  // key 50, the key of "2".
  for (const Case& c : cases) {
    std::optional<KeyStroke> k = keyForChar(c.c);
    ASSERT_TRUE(k) << static_cast<int>(c.c);
    EXPECT_EQ(*k, (KeyStroke{c.vk, c.shift})) << static_cast<int>(c.c);
  }
  EXPECT_FALSE(keyForChar(u'あ'));
  EXPECT_FALSE(charForKey(48, true));  // Shift+0 types nothing on this layout

  SimDesktop d;
  std::u16string all = u"<a href=\"x\">It's 100%_ok|\\~{}[]@`:*;+-=^?/.,!#$&()</a>";
  std::uint64_t before = d.now();
  d.typeText(all, 10, 10);
  EXPECT_EQ(d.editor().text(), all);
  // Each character costs at least 10 of hold and 10 of gap; the -1 makes the strict comparison
  // accept exactly size * 20.
  EXPECT_GT(d.now(), before + all.size() * 20 - 1);  // holds and gaps take virtual time
  EXPECT_FALSE(d.isKeyDown(vk::Shift));
  d.typeText(u"a\nb");
  // Compared through textLf because the editor stores a typed Enter as CR LF.
  EXPECT_EQ(d.editor().textLf(), all + u"a\nb");
  // A character without a key on the layout throws instead of being skipped.
  EXPECT_THROW(d.typeText(u"é"), std::invalid_argument);
}

TEST(SimKeyboard, HotkeySwallowsItsKeyAndPostsTheMessage) {
  SimDesktop d;
  RecordingProc proc(d);
  proc.previous = d.setWindowProc(d.mainWindow(), &proc);
  ASSERT_NE(proc.previous, WindowProcToken::None);
  ASSERT_TRUE(d.registerHotKey(d.mainWindow(), 0xC001, mod::Alt, 'S'));
  // A different id does not help: the combination of modifiers and key is what must be free.
  EXPECT_FALSE(d.registerHotKey(d.mainWindow(), 0xC002, mod::Alt, 'S'));  // taken

  d.pressKey(vk::Menu);
  d.pressKey('S');
  d.releaseKey('S');
  d.releaseKey(vk::Menu);
  EXPECT_TRUE(proc.seen.empty());  // posted, not yet dispatched
  EXPECT_EQ(d.queuedMessages(), 1u);
  d.letMessagesRun();
  ASSERT_EQ(proc.seen.size(), 1u);
  EXPECT_EQ(proc.seen[0].message, msg::Hotkey);
  EXPECT_EQ(proc.seen[0].wParam, 0xC001u);
  EXPECT_EQ(d.defaultProcMessages().size(), 1u);  // forwarded down the chain

  // The editor saw Alt but neither S down nor S up; the async state saw S.
  for (const ReceivedKey& k : d.editor().received()) EXPECT_NE(k.vk, 'S');
  // The press and release both happened since the last query, so only the low bit is left,
  // although the editor got neither event.
  EXPECT_EQ(d.getAsyncKeyState('S'), 1);
  // So the editor saw Alt pressed and released alone: its menu bar is active.
  EXPECT_TRUE(d.editor().inMenuMode());
  // Leaves menu mode, which would otherwise swallow the characters typed later in this test.
  d.tap(vk::Escape);

  // Modifiers must match exactly.
  d.editor().clearReceived();
  // Ctrl+Alt+S is not the registered Alt+S, so the extra modifier lets S through to the editor.
  d.chord({vk::Control, vk::Menu}, 'S');
  // Gives a wrongly posted message the chance to arrive, so that the unchanged count below means
  // something.
  d.advance(1);
  EXPECT_EQ(proc.seen.size(), 1u);
  int sDowns = 0;
  for (const ReceivedKey& k : d.editor().received()) sDowns += k.vk == 'S' && k.down;
  EXPECT_EQ(sDowns, 1);

  // Unregistered: the key reaches the editor again; posting continues through advance.
  EXPECT_TRUE(d.unregisterHotKey(d.mainWindow(), 0xC001));
  EXPECT_FALSE(d.unregisterHotKey(d.mainWindow(), 0xC001));
  ASSERT_TRUE(d.registerHotKey(d.mainWindow(), 0xC003, 0, vk::Return));
  d.typeText(u"a\n");
  // Enter was swallowed as a hotkey without modifiers, so no line break follows the "a".
  EXPECT_EQ(d.editor().text(), u"a");
  // No letMessagesRun here: the message was dispatched while typeText let virtual time pass.
  EXPECT_EQ(proc.seen.size(), 2u);
  EXPECT_EQ(proc.seen[1].wParam, 0xC003u);

  d.restoreWindowProc(d.mainWindow(), proc.previous);
  EXPECT_FALSE(d.windowProcReplaced(d.mainWindow()));
  EXPECT_TRUE(d.faults().empty());
}

TEST(SimKeyboard, OtherProgramsHotkeysBlockRegistrationAndSwallowKeys) {
  SimDesktop d;
  ASSERT_TRUE(d.takeHotkeyByOtherProgram(mod::Ctrl | mod::Shift, 'Z'));
  EXPECT_FALSE(d.registerHotKey(d.mainWindow(), 1, mod::Ctrl | mod::Shift, 'Z'));
  // Only the program's own registrations are listed, not the combination the other program took.
  EXPECT_TRUE(d.hotkeys().empty());
  d.chord({vk::Control, vk::Shift}, 'Z');
  d.advance(1);
  // The other program's hotkey matched, so nothing is posted to this program's queue.
  EXPECT_EQ(d.queuedMessages(), 0u);
  d.releaseHotkeyOfOtherProgram(mod::Ctrl | mod::Shift, 'Z');
  EXPECT_TRUE(d.registerHotKey(d.mainWindow(), 1, mod::Ctrl | mod::Shift, 'Z'));
}

TEST(SimKeyboard, HandlerMayLetMessagesRunAgain) {
  SimDesktop d;
  RecordingProc proc(d);
  proc.previous = d.setWindowProc(d.mainWindow(), &proc);
  int depth = 0, maxDepth = 0;
  proc.onMessage = [&] {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    d.letMessagesRun();  // runs the second message inside the first
    --depth;
  };
  // Both messages are queued before any runs. Handling the first dispatches the second inside it,
  // giving depth 2; the innermost call finds the queue empty, which ends the recursion.
  d.postMessage(d.mainWindow(), msg::Hotkey, 1, 0);
  d.postMessage(d.mainWindow(), msg::Hotkey, 2, 0);
  d.letMessagesRun();
  ASSERT_EQ(proc.seen.size(), 2u);
  EXPECT_EQ(proc.seen[1].wParam, 2u);
  EXPECT_EQ(maxDepth, 2);
}

TEST(SimKeyboard, HookSeesUserAndOtherProgramsKeysButNotOwnSyntheticOnes) {
  SimDesktop d;
  d.setKeyHookAvailable(false);
  EXPECT_FALSE(d.startKeyHook());
  d.setKeyHookAvailable(true);
  ASSERT_TRUE(d.startKeyHook());
  // Lets the test show that a key swallowed by a hotkey still passes the hook.
  ASSERT_TRUE(d.registerHotKey(d.mainWindow(), 7, mod::Ctrl, 'K'));
  // Taken and handled as they come, so that the hook holds nothing back.
  std::vector<KeyEvent> seen;
  // Empties the queue first and only then reports the keys as handled; called after each step so
  // that every event is taken before the next key comes.
  auto handle = [&] {
    for (KeyEvent e; d.nextKeyEvent(e);) seen.push_back(e);
    d.keysHandled();
  };
  d.typeText(u"A");
  handle();
  // These two events must be missing from the expected list, while their "v" does show up in the
  // editor's text.
  d.keybdEvent('V', 0, 0);
  d.keybdEvent('V', 0, keyflag::KeyUp);
  handle();
  d.injectKeyFromOtherProgram('Q');
  handle();
  d.injectKeyFromOtherProgram('Q', false);
  handle();
  d.pressKey(vk::Control);
  handle();
  d.pressKey('K');  // swallowed by the hotkey, still seen by the hook
  handle();
  d.releaseKey('K');
  handle();
  d.releaseKey(vk::Control);
  handle();
  // Events name the left-hand key, not the generic code, and the modifier flags already include
  // the event itself: LShift down has shift set, LShift up has it clear. The capital A alone gives
  // the first four rows.
  struct Expected {
    std::uint8_t vk;
    bool up, shift, ctrl;
  } expected[] = {{vk::LShift, false, true, false}, {'A', false, true, false},  {'A', true, true, false},
                  {vk::LShift, true, false, false}, {'Q', false, false, false}, {'Q', true, false, false},
                  {vk::LControl, false, false, true}, {'K', false, false, true}, {'K', true, false, true},
                  {vk::LControl, true, false, false}};
  ASSERT_EQ(seen.size(), std::size(expected));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Expected& x = expected[i];
    const KeyEvent& e = seen[i];
    EXPECT_EQ(e.vk, x.vk);
    EXPECT_EQ(e.up, x.up) << int(x.vk);
    EXPECT_EQ(e.shift, x.shift) << int(x.vk);
    EXPECT_EQ(e.ctrl, x.ctrl) << int(x.vk);
  }
  KeyEvent e;
  EXPECT_FALSE(d.nextKeyEvent(e));
  // "A" from the user, "v" from the program, "q" from the other program; K is missing because the
  // hotkey swallowed it.
  EXPECT_EQ(d.editor().text(), u"Avq");
  d.stopKeyHook();
  d.typeText(u"b");
  // With the hook stopped, typing "b" queues nothing.
  EXPECT_FALSE(d.nextKeyEvent(e));
}

TEST(SimKeyboard, AutoRepeatIsOptIn) {
  SimDesktop d;
  d.pressKey('X');
  // Held for 1000 with repeat off, X still types a single character.
  d.advance(1000);
  d.releaseKey('X');
  EXPECT_EQ(d.editor().text(), u"x");
  d.setAutoRepeat(true, 500, 100);
  ASSERT_TRUE(d.startKeyHook());
  d.pressKey('Y');
  d.advance(750);  // repeats at 500, 600, 700
  d.releaseKey('Y');
  // The first press and three repeats give four "y" after the "x".
  EXPECT_EQ(d.editor().text(), u"xyyyy");
  int downs = 0, ups = 0;
  for (KeyEvent e; d.nextKeyEvent(e);) (e.up ? ups : downs) += 1;
  EXPECT_EQ(downs, 4);  // repeats come as further downs without ups between
  EXPECT_EQ(ups, 1);
}

TEST(SimKeyboard, SyntheticKeysAreLoggedWithScanCodes) {
  SimDesktop d;
  // Left shares its scan code with the 4 of the numeric pad, and Insert with the 0; the extended
  // flag sent below tells them apart.
  EXPECT_EQ(d.scanCodeOf(vk::Left), 0x4Bu);
  EXPECT_EQ(d.scanCodeOf(vk::Insert), 0x52u);
  EXPECT_EQ(d.scanCodeOf(vk::Shift), 0x2Au);
  d.keybdEvent(vk::Left, 0x4B, keyflag::ExtendedKey);
  d.keybdEvent(vk::Left, 0x4B, keyflag::ExtendedKey | keyflag::KeyUp);
  ASSERT_EQ(d.sentKeys().size(), 2u);
  // The flags are the sum of both bits: ExtendedKey 1 and KeyUp 2 make 3.
  EXPECT_EQ(d.sentKeys()[1], (SentKey{vk::Left, 0x4B, 3}));
  EXPECT_FALSE(d.sentKeys()[1].down());
  d.clearSentKeys();
  EXPECT_TRUE(d.sentKeys().empty());
}

}  // namespace
}  // namespace tlw::sim
