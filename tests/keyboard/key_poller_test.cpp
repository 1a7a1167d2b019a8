#include "keyboard/key_poller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "keyboard/fake_keyboard.h"
#include "keyboard/spells.h"
#include "output/key_events.h"

namespace tlw {
namespace {

constexpr int kShift = 16, kCtrl = 17, kAlt = 18, kA = 65, kB = 66, kV = 86, kDelete = 46, kComma = 188,
              kOne = 49, kEnter = 13, kS = 83;

class PollingTest : public ::testing::Test {
 protected:
  test::FakeKeyboard kb;
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller{kb, tables, flags, options};
};

TEST_F(PollingTest, HeldKeyGivesItsSpellOnceAndAgainAfterRelease) {
  kb.down(kA);
  EXPECT_EQ(poller.getPushedSpell(), u"a");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(poller.getPushedSpell(), u"") << "poll " << i;
  kb.up(kA);
  EXPECT_EQ(poller.getPushedSpell(), u"");
  kb.down(kA);
  EXPECT_EQ(poller.getPushedSpell(), u"a");
}

TEST_F(PollingTest, ReleasedKeyIsStillSeenAsHeldUntilAPollFindsNothing) {
  // Released and pressed again between two polls that both find another key down.
  kb.down(kB);
  kb.down(kA);
  EXPECT_EQ(poller.getPushedSpell(), u"a");
  kb.up(kA);
  kb.tapBetweenPolls(kA);
  EXPECT_EQ(poller.getPushedSpell(), u"");
}

TEST_F(PollingTest, TwoNewKeysInOnePollGiveOnlyTheEarlierInPollOrder) {
  kb.down(kB);  // typed first
  kb.down(kA);
  EXPECT_EQ(poller.getPushedSpell(), u"a");
  EXPECT_EQ(poller.getPushedSpell(), u"");  // b was recorded as seen: lost
  kb.releaseAll();
  EXPECT_EQ(poller.getPushedSpell(), u"");
  kb.down(kB);
  EXPECT_EQ(poller.getPushedSpell(), u"b");
}

TEST_F(PollingTest, NewKeyWithoutSpellEndsTheSearch) {
  kb.down(kDelete);
  kb.down(kA);
  EXPECT_EQ(poller.getPushedSpell(), u"");
  EXPECT_EQ(poller.getPushedSpell(), u"");
}

TEST_F(PollingTest, KeyPressedAndReleasedBetweenPollsCounts) {
  kb.tapBetweenPolls(kA);
  EXPECT_EQ(poller.getPushedSpell(), u"a");
}

TEST_F(PollingTest, ShiftStateAndCapsLockRule) {
  struct Case {
    bool caps;
    bool shift;
    int vk;
    std::u16string spell;
  };
  const Case cases[] = {
      {false, false, kA, u"a"},  {false, true, kA, u"A"},     {true, false, kA, u"A"},
      {true, true, kA, u"a"},    {true, true, kOne, u"!"},    {true, false, kOne, u"1"},
      {false, true, kComma, u"<"}, {true, true, kComma, u"<"}, {false, false, kComma, u","},
  };
  for (const auto& c : cases) {
    kb.releaseAll();
    poller.getPushedSpell();  // nothing down: starts clean
    options.capsLock = c.caps;
    if (c.shift) kb.down(kShift);
    kb.down(c.vk);
    EXPECT_EQ(poller.getPushedSpell(), c.spell) << "caps " << c.caps << " shift " << c.shift << " vk " << c.vk;
  }
}

TEST_F(PollingTest, ModifierFlagsFollowTheHighBitEveryPoll) {
  kb.down(kShift);
  kb.down(kAlt);
  poller.getPushedSpell();
  EXPECT_TRUE(flags.shiftDown);
  EXPECT_FALSE(flags.ctrlDown);
  EXPECT_TRUE(flags.altDown);
  kb.releaseAll();
  kb.tapBetweenPolls(kCtrl);  // pressed since the last query but not down now
  poller.getPushedSpell();
  EXPECT_FALSE(flags.shiftDown);
  EXPECT_FALSE(flags.ctrlDown);
  EXPECT_FALSE(flags.altDown);
  // The modifiers never come out as spells.
  kb.down(kShift);
  kb.down(kCtrl);
  kb.down(kAlt);
  EXPECT_EQ(poller.getPushedSpell(), u"");
}

TEST_F(PollingTest, AnnouncedKeyYieldsNoSpellWhileHeldAndAgainAfterAnEmptyPoll) {
  OwnKeys(kb, poller).declare(kV);
  kb.down(kV);
  EXPECT_EQ(poller.getPushedSpell(), u"");
  EXPECT_EQ(poller.getPushedSpell(), u"");  // still down: stays recorded
  kb.up(kV);
  EXPECT_EQ(poller.getPushedSpell(), u"");
  kb.down(kV);
  EXPECT_EQ(poller.getPushedSpell(), u"v");
}

TEST_F(PollingTest, PollWithNothingPressedForgetsDeclarations) {
  OwnKeys(kb, poller).declare(kEnter);
  OwnKeys(kb, poller).declare(kV);
  EXPECT_EQ(poller.preSpellUsed(), 2);
  EXPECT_EQ(poller.getPushedSpell(), u"");
  EXPECT_EQ(poller.preSpellUsed(), 0);
  kb.down(kEnter);
  EXPECT_EQ(poller.getPushedSpell(), u"return");
}

TEST_F(PollingTest, DeclarationsAddToTheKeysSeenAtTheLastPoll) {
  kb.down(kA);
  EXPECT_EQ(poller.getPushedSpell(), u"a");
  OwnKeys(kb, poller).declare(kEnter);
  EXPECT_EQ(poller.preSpellUsed(), 2);
  kb.down(kEnter);
  EXPECT_EQ(poller.getPushedSpell(), u"");
}

TEST_F(PollingTest, FullDeclarationTableTakesNoMore) {
  for (int i = 0; i < 400; ++i) OwnKeys(kb, poller).declare(static_cast<std::int16_t>(65 + i % 26));
  EXPECT_EQ(poller.preSpellUsed(), 245);
  kb.down(kB);
  EXPECT_EQ(poller.getPushedSpell(), u"");  // b is among the declared keys
  kb.releaseAll();
  EXPECT_EQ(poller.getPushedSpell(), u"");
  EXPECT_EQ(poller.preSpellUsed(), 0);
}

TEST_F(PollingTest, SamplesOnlyTheWatchedKeysInTheirOrder) {
  kb.queried.clear();
  poller.getPushedSpell();
  std::vector<int> want = {16, 17, 18};
  for (std::size_t i = 3; i < tables.codes().size(); ++i) want.push_back(tables.codes()[i]);
  EXPECT_EQ(kb.queried, want);
}

// --- Event path: the hook's events in typed order, one at a time as they are handled ---

class EventsTest : public ::testing::Test {
 protected:
  test::FakeKeyboard kb;
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller{kb, tables, flags, options, CaptureMode::KeyEvents};

  // The spells of the next n calls.
  std::vector<std::u16string> polls(int n) {
    std::vector<std::u16string> out;
    for (int i = 0; i < n; ++i) out.push_back(poller.getPushedSpell());
    return out;
  }
  void tap(int vk, bool shift = false) {
    kb.hook(vk, shift);
    kb.hook(vk, shift, true);
  }
  void hotkeyPress(int vk, bool alt = false) {
    KeyEvent e;
    e.vk = static_cast<std::uint8_t>(vk);
    e.alt = alt;
    e.hotkey = true;
    kb.hookEvent(e);
  }
  using Spells = std::vector<std::u16string>;
};

TEST_F(EventsTest, KeysComeOutInTypedOrderOnePerCall) {
  tap(kB);  // "ba": b first, although a is earlier in poll order
  tap(kA);
  tap(kComma, true);
  EXPECT_EQ(polls(4), (Spells{u"b", u"a", u"<", u""}));
}

TEST_F(EventsTest, OnlyWhatIsHandledIsTakenFromTheHook) {
  // The hook holds the keys behind the one being handled; taking them early would let them out.
  tap(kA);
  tap(kB);
  EXPECT_EQ(polls(1), (Spells{u"a"}));
  EXPECT_EQ(kb.eventsLeft(), 3u);  // a's release is read on the way to b
}

TEST_F(EventsTest, OverlappingPressesAreNotLost) {
  // t goes down before a comes up (rollover): both count.
  kb.hook('A');
  kb.hook('T');
  kb.hook('A', false, true);
  kb.hook('T', false, true);
  EXPECT_EQ(polls(3), (Spells{u"a", u"t", u""}));
}

TEST_F(EventsTest, EveryAutoRepeatCountsAsTheEditorTypesIt) {
  for (int i = 0; i < 5; ++i) kb.hook(kA);  // first press and four repeats
  kb.hook(kA, false, true);
  for (int i = 0; i < 3; ++i) kb.hook(8);  // Backspace held
  EXPECT_EQ(polls(9), (Spells{u"a", u"a", u"a", u"a", u"a", u"backspace", u"backspace", u"backspace", u""}));
}

TEST_F(EventsTest, ModifiersAreThoseOfTheKeysOwnMoment) {
  // Shift went up again before the tick: the event still knows it was down.
  tap(kComma, true);
  EXPECT_EQ(polls(1), (Spells{u"<"}));
  EXPECT_TRUE(flags.shiftDown);
  tap(kComma, false);
  EXPECT_EQ(polls(1), (Spells{u","}));
  EXPECT_FALSE(flags.shiftDown);
  // The async state is not what counts: the foreign window has what the events say.
  kb.down(kShift);
  kb.down(kCtrl);
  polls(1);
  EXPECT_FALSE(flags.shiftDown);
  EXPECT_FALSE(flags.ctrlDown);
  KeyEvent ctrl;
  ctrl.vk = kCtrl;
  ctrl.ctrl = true;
  kb.hookEvent(ctrl);
  polls(1);
  EXPECT_TRUE(flags.ctrlDown);
  options.capsLock = true;
  tap(kA, false);
  tap(kA, true);
  tap(kOne, true);
  EXPECT_EQ(polls(3), (Spells{u"A", u"a", u"!"}));
}

TEST_F(EventsTest, KeysWithoutSpellAndUnwatchedKeysHoldNothingBack) {
  tap(kDelete);    // watched, no spell without Shift
  tap(112);        // F1: not watched
  tap(145);        // Scroll Lock: not watched
  tap(kShift);     // modifiers are not typed keys
  tap(kA);
  EXPECT_EQ(polls(2), (Spells{u"a", u""}));
}

TEST_F(EventsTest, MouseDownsAndWindowChangesKeepTheirPlaceAmongTheKeys) {
  tap(kA);
  kb.hookOther(KeyEvent::Kind::MouseDown, 1);
  kb.hookOther(KeyEvent::Kind::WindowChanged);
  kb.hookOther(KeyEvent::Kind::WindowChanged);  // a second report in a row says nothing new
  tap(kB);
  EXPECT_EQ(polls(5), (Spells{u"a", spell::MouseDown, spell::WindowChanged, u"b", u""}));
}

TEST_F(EventsTest, CtrlIsToldWithTheSpell) {
  kb.hookCtrl(37);
  kb.hook(37, false, true);
  tap(37);
  EXPECT_EQ(poller.getPushedSpell(), u"←");
  EXPECT_TRUE(poller.lastSpellCtrl());
  EXPECT_EQ(poller.getPushedSpell(), u"←");
  EXPECT_FALSE(poller.lastSpellCtrl());
}

// With Ctrl or Alt held a key types no character: the shortcuts that change the text where the
// program cannot see give their own spell, the others nothing; keys that move keep their spell.
struct ChordCase {
  bool shift, ctrl, alt;
  int vk;
  char16_t altGrCharacter;
  std::u16string spell;
};
const ChordCase kChords[] = {
    {false, true, false, kB, 0, u""},                 {false, false, true, kB, 0, u""},
    {false, true, false, kS, 0, u""},                 {false, true, false, 'C', 0, u""},
    {true, true, false, kComma, 0, u""},              {false, true, false, kOne, 0, u""},
    {false, true, false, 32, 0, u""},                 {false, true, false, 45, 0, u""},  // Ctrl+Insert copies
    {false, true, false, 27, 0, u""},                 {false, true, false, kA, 0, spell::EditShortcut},
    {false, true, false, kV, 0, spell::EditShortcut}, {true, true, false, kV, 0, spell::EditShortcut},
    {false, true, false, 'X', 0, spell::EditShortcut}, {false, true, false, 'Z', 0, spell::EditShortcut},
    {false, true, false, 'Y', 0, spell::EditShortcut}, {false, true, false, 8, 0, spell::EditShortcut},
    {false, true, false, kDelete, 0, spell::EditShortcut}, {false, false, true, 8, 0, spell::EditShortcut},
    {false, false, true, kDelete, 0, u""},            {false, true, false, 37, 0, u"←"},
    {false, true, false, 35, 0, u"end"},              {false, true, false, kEnter, 0, u"return"},
    {false, false, true, 9, 0, u"tab"},
    // AltGr: Ctrl and Alt together, and the layout types a character for the key.
    {false, true, true, 'Q', u'@', u"@"},             {false, true, true, 'Q', 0, u""},
    {false, true, true, kV, 0, u""},
};

TEST_F(EventsTest, KeysWithCtrlOrAltAreShortcuts) {
  for (const ChordCase& c : kChords) {
    KeyEvent e;
    e.vk = static_cast<std::uint8_t>(c.vk);
    e.shift = c.shift;
    e.ctrl = c.ctrl;
    e.alt = c.alt;
    e.altGrCharacter = c.altGrCharacter;
    kb.hookEvent(e);
    tap(kB);  // a key after it: a chord that gives nothing must not hold it back
    const Spells want = c.spell.empty() ? Spells{u"b"} : Spells{c.spell, u"b"};
    EXPECT_EQ(polls(static_cast<int>(want.size())), want) << "vk " << c.vk << " ctrl " << c.ctrl << " alt " << c.alt;
  }
}

TEST_F(PollingTest, KeysWithCtrlOrAltAreShortcuts) {
  for (const ChordCase& c : kChords) {
    if (c.altGrCharacter != 0) continue;  // polling cannot ask the layout
    kb.releaseAll();
    EXPECT_EQ(poller.getPushedSpell(), u"");
    if (c.shift) kb.down(kShift);
    if (c.ctrl) kb.down(kCtrl);
    if (c.alt) kb.down(kAlt);
    kb.down(c.vk);
    EXPECT_EQ(poller.getPushedSpell(), c.spell) << "vk " << c.vk << " ctrl " << c.ctrl << " alt " << c.alt;
  }
}

TEST_F(EventsTest, ProgramsOwnKeysNeedNoAnnouncement) {
  OwnKeys(kb, poller).declare(kV);  // the program's own V never reaches the hook
  tap(kV);                 // so a V that comes is the user's
  EXPECT_EQ(polls(2), (Spells{u"v", u""}));
}

TEST_F(EventsTest, HotkeyPressHoldsBackTheKeysAfterItUntilItsMessage) {
  tap(kA);
  hotkeyPress(kEnter);
  tap(kB);
  EXPECT_EQ(polls(3), (Spells{u"a", u"", u""}));
  EXPECT_TRUE(poller.waitingForHotkey());
  poller.finishedHandling();
  EXPECT_EQ(kb.handledCalls, 0);  // the press is not handled yet
  std::u16string before;
  poller.catchUpToHotkey(kEnter, [&](const std::u16string& s) { before += s; });
  EXPECT_EQ(before, u"");
  EXPECT_FALSE(poller.waitingForHotkey());
  EXPECT_EQ(polls(2), (Spells{u"b", u""}));
  poller.finishedHandling();
  EXPECT_EQ(kb.handledCalls, 1);
}

TEST_F(EventsTest, HotkeyMessageFirstHandsOverTheKeysTypedBeforeItsPress) {
  // "<ta" then Enter, the message handled before any tick: the decide sees "ta".
  tap(kComma, true);
  tap('T');
  tap(kA);
  hotkeyPress(kEnter);
  tap(kB);
  std::u16string before;
  poller.catchUpToHotkey(kEnter, [&](const std::u16string& s) { before += s; });
  EXPECT_EQ(before, u"<ta");
  EXPECT_EQ(polls(2), (Spells{u"b", u""}));
}

TEST_F(EventsTest, HotkeyPressCarriesItsModifiersToTheAction) {
  tap(kA);
  hotkeyPress(kS, true);
  std::u16string before;
  poller.catchUpToHotkey(kS, [&](const std::u16string& s) { before += s; });
  EXPECT_EQ(before, u"a");
  EXPECT_TRUE(flags.altDown);
}

TEST_F(EventsTest, HotkeyPressWhoseMessageNeverComesIsDroppedAfterAWhile) {
  hotkeyPress(kEnter);
  tap(kA);
  EXPECT_EQ(polls(KeyPoller::kHotkeyWaitCalls), std::vector<std::u16string>(KeyPoller::kHotkeyWaitCalls, u""));
  EXPECT_EQ(polls(2), (Spells{u"a", u""}));
  // A message for a later press steps over an earlier press whose message was lost.
  hotkeyPress(kEnter);
  tap(kB);
  hotkeyPress(9);
  tap(kA);
  std::u16string before;
  poller.catchUpToHotkey(9, [&](const std::u16string& s) { before += s; });
  EXPECT_EQ(before, u"b");
  EXPECT_EQ(polls(2), (Spells{u"a", u""}));
}

TEST_F(EventsTest, HotkeyWithoutItsPressAmongTheEventsTakesWhatIsThere) {
  tap(kA);
  std::u16string before;
  poller.catchUpToHotkey(kEnter, [&](const std::u16string& s) { before += s; });
  EXPECT_EQ(before, u"a");
  EXPECT_FALSE(poller.waitingForHotkey());
}

TEST_F(EventsTest, PollingCatchUpPollsOnce) {
  KeyPoller polling{kb, tables, flags, options, CaptureMode::Polling};
  kb.tapBetweenPolls(kA);
  std::u16string before;
  polling.catchUpToHotkey(kEnter, [&](const std::u16string& s) { before += s; });
  EXPECT_EQ(before, u"a");
  polling.finishedHandling();
  EXPECT_EQ(kb.handledCalls, 0);
}

TEST_F(EventsTest, SwitchingModeForgetsAWaitingHotkeyPress) {
  hotkeyPress(kEnter);
  polls(1);
  EXPECT_TRUE(poller.waitingForHotkey());
  poller.setCaptureMode(CaptureMode::Polling);
  EXPECT_FALSE(poller.waitingForHotkey());
  kb.down(kB);
  EXPECT_EQ(polls(1), (Spells{u"b"}));
}

}  // namespace
}  // namespace tlw
