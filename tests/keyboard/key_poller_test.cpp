#include "keyboard/key_poller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "keyboard/fake_keyboard.h"

namespace tlw {
namespace {

constexpr int kShift = 16, kCtrl = 17, kAlt = 18, kA = 65, kB = 66, kV = 86, kDelete = 46, kComma = 188,
              kOne = 49, kEnter = 13;

class PollingTest : public ::testing::Test {
 protected:
  test::FakeKeyboard kb;
  KeyTables tables;
  ModifierFlags flags;
  KeyPoller poller{kb, tables, flags};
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
    flags.capsLockMode = c.caps;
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
  poller.addPreSpell(kV);
  kb.down(kV);
  EXPECT_EQ(poller.getPushedSpell(), u"");
  EXPECT_EQ(poller.getPushedSpell(), u"");  // still down: stays recorded
  kb.up(kV);
  EXPECT_EQ(poller.getPushedSpell(), u"");
  kb.down(kV);
  EXPECT_EQ(poller.getPushedSpell(), u"v");
}

TEST_F(PollingTest, PollWithNothingPressedForgetsDeclarations) {
  poller.addPreSpell(kEnter);
  poller.addPreSpell(kV);
  EXPECT_EQ(poller.preSpellUsed(), 2);
  EXPECT_EQ(poller.getPushedSpell(), u"");
  EXPECT_EQ(poller.preSpellUsed(), 0);
  kb.down(kEnter);
  EXPECT_EQ(poller.getPushedSpell(), u"return");
}

TEST_F(PollingTest, DeclarationsAddToTheKeysSeenAtTheLastPoll) {
  kb.down(kA);
  EXPECT_EQ(poller.getPushedSpell(), u"a");
  poller.addPreSpell(kEnter);
  EXPECT_EQ(poller.preSpellUsed(), 2);
  kb.down(kEnter);
  EXPECT_EQ(poller.getPushedSpell(), u"");
}

TEST_F(PollingTest, FullDeclarationTableTakesNoMore) {
  for (int i = 0; i < 400; ++i) poller.addPreSpell(static_cast<std::int16_t>(65 + i % 26));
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

}  // namespace
}  // namespace tlw
