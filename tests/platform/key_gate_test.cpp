// The hold of the user's keys: what is held, what goes out in which order, and when it ends.
#include "platform/key_gate.h"

#include <gtest/gtest.h>

#include "core/key_codes.h"

namespace tlw {
namespace {

RawKey down(std::uint8_t code) { return RawKey{code, 0x10, false, false}; }
RawKey up(std::uint8_t code) { return RawKey{code, 0x10, false, true}; }

// "vk+" for a press, "vk-" for a release; the program's own keys with a leading "*".
std::string describe(const std::vector<OutgoingKey>& keys) {
  std::string out;
  for (const OutgoingKey& k : keys) {
    if (!out.empty()) out += ' ';
    if (!k.user) out += '*';
    out += std::to_string(k.key.vk) + (k.key.up ? "-" : "+");
  }
  return out;
}

TEST(KeyGate, KeysBehindAnUnhandledKeyAreHeldUntilTakenAndGoOutInOrder) {
  KeyGate g;
  EXPECT_FALSE(g.userEvent(down('A'), 0));  // goes through, and closes the gate
  EXPECT_TRUE(g.closed());
  EXPECT_TRUE(g.userEvent(up('A'), 1));
  EXPECT_TRUE(g.userEvent(down('B'), 2));
  KeyEvent e;
  ASSERT_TRUE(g.take(e, nullptr));
  EXPECT_EQ(e.vk, 'A');
  EXPECT_EQ(describe(g.prepareDeliveries()), "");  // A already reached the window
  ASSERT_TRUE(g.take(e, nullptr));
  ASSERT_TRUE(g.take(e, nullptr));
  EXPECT_EQ(e.vk, 'B');
  EXPECT_EQ(describe(g.prepareDeliveries()), "65- 66+");
  EXPECT_FALSE(g.take(e, nullptr));
  EXPECT_EQ(describe(g.prepareHandled(3)), "");
  g.opened();
  EXPECT_FALSE(g.closed());
  // Modifiers alone do not close it.
  EXPECT_FALSE(g.userEvent(down(vk::LShift), 4));
  EXPECT_FALSE(g.closed());
}

TEST(KeyGate, TheProgramsKeysComeAfterTheTriggerAndTheModifiersGoBackBeforeTheNextUserKey) {
  KeyGate g;
  g.userEvent(down(vk::LShift), 0);
  g.userEvent(down(vk::OemPeriod), 1);  // ">" with Shift: through
  g.userEvent(down('F'), 2);            // Shift still held: held back
  KeyEvent e;
  g.take(e, nullptr);
  g.take(e, nullptr);
  ASSERT_EQ(e.vk, vk::OemPeriod);
  // The paste lets Shift go.
  std::vector<KeyInput> paste{{vk::Shift, true}, {vk::Control, false}, {vk::V, false},
                              {vk::V, true}, {vk::Control, true}};
  EXPECT_EQ(describe(g.prepareSend(paste, 3)), "*16- *17+ *86+ *86- *17-");
  ASSERT_TRUE(g.take(e, nullptr));
  EXPECT_TRUE(e.shift);
  // Shift down again before the user's F: still a capital.
  EXPECT_EQ(describe(g.prepareDeliveries()), "*16+ 70+");
}

TEST(KeyGate, AHeldPressThatIsAHotkeyNowIsRaisedAndNeitherItNorItsReleaseGoesOn) {
  KeyGate g;
  g.addHotkey(static_cast<WindowHandle>(7), 42, 0, vk::Return);
  g.userEvent(down('A'), 0);
  g.userEvent(down(vk::Return), 1);
  g.userEvent(up(vk::Return), 2);
  KeyEvent e;
  std::optional<KeyGate::Raised> raised;
  g.take(e, &raised);
  EXPECT_FALSE(raised);
  g.take(e, &raised);
  ASSERT_TRUE(raised);
  EXPECT_TRUE(e.hotkey);
  EXPECT_EQ(raised->id, 42);
  EXPECT_EQ(raised->vk, vk::Return);
  g.take(e, &raised);
  EXPECT_TRUE(e.up);
  EXPECT_EQ(describe(g.prepareDeliveries()), "");
  // Not a hotkey any more (the list hid): the next Enter goes to the window.
  g.removeHotkey(42);
  g.userEvent(down(vk::Return), 3);
  g.take(e, &raised);
  EXPECT_FALSE(e.hotkey);
  EXPECT_EQ(describe(g.prepareDeliveries()), "13+");
}

TEST(KeyGate, APressThatGoesThroughAsAHotkeyIsMarkedSo) {
  KeyGate g;
  g.addHotkey(static_cast<WindowHandle>(7), 5, 1, 'S');  // Alt+S
  g.userEvent(down(vk::LMenu), 0);
  g.userEvent(down('S'), 1);
  KeyEvent e;
  g.take(e, nullptr);
  g.take(e, nullptr);
  EXPECT_TRUE(e.hotkey);
  EXPECT_TRUE(e.alt);
}

TEST(KeyGate, TheApplicationsKeysReleaseAfterItsHotkeyGoesNowhere) {
  KeyGate g;
  g.addHotkey(static_cast<WindowHandle>(7), 9, 0, vk::Apps);
  g.addHotkey(static_cast<WindowHandle>(7), 10, 1, 'S');  // Alt+S
  KeyEvent e;
  // A press that goes through, handled before its release comes.
  auto pressHandled = [&](std::uint8_t code, std::uint64_t at) {
    EXPECT_FALSE(g.userEvent(down(code), at));
    while (g.take(e, nullptr)) {}
    EXPECT_EQ(describe(g.prepareHandled(at)), "");
    g.opened();
    EXPECT_FALSE(g.closed());
  };
  pressHandled(vk::Apps, 0);
  EXPECT_TRUE(e.hotkey);
  EXPECT_TRUE(g.userEvent(up(vk::Apps), 1));  // the editor would open its context menu on it
  ASSERT_TRUE(g.take(e, nullptr));
  EXPECT_TRUE(e.up);
  EXPECT_EQ(describe(g.prepareHandled(2)), "");  // and it never goes on later
  g.opened();
  // Other hotkeys' releases go on; so does the Applications key's when it is no hotkey.
  g.userEvent(down(vk::LMenu), 3);
  pressHandled('S', 4);
  EXPECT_TRUE(e.hotkey);
  EXPECT_FALSE(g.userEvent(up('S'), 5));
  g.userEvent(up(vk::LMenu), 6);
  g.removeHotkey(9);
  pressHandled(vk::Apps, 7);
  EXPECT_FALSE(e.hotkey);
  EXPECT_FALSE(g.userEvent(up(vk::Apps), 8));
}

TEST(KeyGate, AHoldTheProgramLeavesUnansweredEndsByItself) {
  KeyGate g;
  g.userEvent(down('A'), 0);
  g.userEvent(down('B'), 10);
  EXPECT_EQ(describe(g.expire(KeyGate::kHoldLimitMs - 1)), "");
  EXPECT_EQ(describe(g.expire(KeyGate::kHoldLimitMs)), "66+");
  EXPECT_FALSE(g.closed());
  // The program still reads both, as already given.
  KeyEvent e;
  g.take(e, nullptr);
  g.take(e, nullptr);
  EXPECT_EQ(e.vk, 'B');
  EXPECT_EQ(describe(g.prepareDeliveries()), "");
}

TEST(KeyGate, NothingIsHeldWhileTheProgramsMenuIsOpenAndNothingIsLostWhenTheHookStops) {
  KeyGate g;
  g.userEvent(down('A'), 0);
  g.userEvent(down('B'), 1);
  EXPECT_EQ(describe(g.setPassThrough(true)), "66+");
  EXPECT_FALSE(g.userEvent(down(vk::Down), 2));
  EXPECT_FALSE(g.userEvent(down(vk::Return), 3));
  g.setPassThrough(false);
  g.userEvent(down('C'), 4);
  g.userEvent(down('D'), 5);
  EXPECT_EQ(describe(g.releaseAll()), "68+");
}

TEST(KeyGate, ClicksAndWindowChangesKeepTheirPlaceAmongHeldKeysAndAreNeverHeld) {
  KeyGate g;
  KeyEvent click;
  click.vk = vk::LButton;
  click.kind = KeyEvent::Kind::MouseDown;
  KeyEvent moved;
  moved.kind = KeyEvent::Kind::WindowChanged;
  g.userEvent(down('A'), 0);
  EXPECT_TRUE(g.userEvent(down('B'), 1));
  EXPECT_TRUE(g.otherEvent(click));
  EXPECT_TRUE(g.otherEvent(moved));
  EXPECT_FALSE(g.otherEvent(moved));  // right behind another: says nothing new
  EXPECT_TRUE(g.userEvent(down('C'), 2));
  EXPECT_TRUE(g.otherEvent(moved));  // a key came between
  EXPECT_EQ(g.queued(), 6u);
  // Each as it is taken, with what goes to the foreign window then: only held keys go out.
  std::vector<std::string> order;
  KeyEvent e;
  while (g.take(e, nullptr)) {
    const std::string what = e.kind == KeyEvent::Kind::Key         ? std::string(1, static_cast<char>(e.vk))
                             : e.kind == KeyEvent::Kind::MouseDown ? "click"
                                                                   : "moved";
    order.push_back(what + "[" + describe(g.prepareDeliveries()) + "]");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"A[]", "B[66+]", "click[]", "moved[]", "C[67+]", "moved[]"}));
  EXPECT_EQ(describe(g.prepareHandled(3)), "");
  g.opened();
  EXPECT_FALSE(g.closed());
}

}  // namespace
}  // namespace tlw

namespace tlw {
namespace {

TEST(KeyGate, TheAltGrCharacterGoesWithAKeyPressedWithCtrlAndAlt) {
  KeyGate g;
  g.userEvent(down(vk::LControl), 0);
  g.userEvent(down('Q'), 1, u'x');  // Ctrl alone: not AltGr
  g.userEvent(down(vk::RMenu), 2);
  g.userEvent(down('Q'), 3, u'@');
  g.userEvent(up('Q'), 4, u'@');
  KeyEvent e;
  std::vector<char16_t> seen;
  while (g.take(e, nullptr))
    if (e.vk == 'Q') seen.push_back(e.altGrCharacter);
  EXPECT_EQ(seen, (std::vector<char16_t>{0, u'@', 0}));
}

}  // namespace
}  // namespace tlw
