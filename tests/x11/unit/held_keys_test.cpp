// The held keys' replay against a model of the X server's key state: each slave device keeps its
// own, the master keyboard one more (a press the master has down already is dropped there, a
// release on a device that does not hold the key is dropped before it). What counts is what the
// focused window gets: each held key once, with the modifiers the user had when typing it.
#include "platform/x11/held_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tlw::x11 {
namespace {

constexpr unsigned kShift = 50, kCtrl = 37, kA = 38, kL = 46, kP = 33;
constexpr unsigned kShiftMask = 1, kCtrlMask = 4;

ModifierKeys modifierMap() {
  ModifierKeys m;
  m[0] = {kShift, 62};  // Shift_L, Shift_R
  m[2] = {kCtrl};
  return m;
}

// The server as far as keys go: the user's keyboard, the XTest device, the master, and the presses
// the focused window got ("A" for a with Shift, "a" without).
struct Server {
  std::bitset<256> keyboard, xtest, master;
  std::string window;
  ModifierKeys map = modifierMap();

  unsigned mods() const {
    unsigned m = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      for (unsigned kc : map[bit])
        if (master[kc]) m |= 1u << bit;
    return m;
  }
  bool isModifier(unsigned kc) const {
    for (const auto& keys : map)
      for (unsigned k : keys)
        if (k == kc) return true;
    return false;
  }
  void deliver(unsigned kc, bool down) {
    if (down) {
      if (master[kc]) return;
      if (!isModifier(kc)) window += (mods() & kShiftMask) ? char(std::toupper(name(kc))) : name(kc);
      master[kc] = true;
    } else {
      if (!master[kc]) return;
      master[kc] = false;
    }
  }
  static char name(unsigned kc) { return kc == kA ? 'a' : kc == kL ? 'l' : kc == kP ? 'p' : '?'; }
  void user(unsigned kc, bool down) {  // the user's keyboard
    if (keyboard[kc] == down) return;
    keyboard[kc] = down;
    deliver(kc, down);
  }
  void fake(const FakeKey& k) {  // the XTest device
    if (k.down && xtest[k.keycode]) {
      // The device's own repeat of a key it holds: the master takes repeats.
      if (!isModifier(k.keycode)) window += name(k.keycode);
      return;
    }
    if (!k.down && !xtest[k.keycode]) return;
    xtest[k.keycode] = k.down;
    deliver(k.keycode, k.down);
  }
  KeyboardState state() const { return KeyboardState{master, xtest}; }
  void run(const KeyPlan& plan) {
    for (const FakeKey& k : plan.events()) fake(k);
  }
};

HeldKey press(unsigned kc, unsigned mods, std::uint64_t seq = 0) {
  HeldKey k;
  k.keycode = kc;
  k.mods = k.before = mods;
  k.seq = seq;
  return k;
}
HeldKey release(unsigned kc, unsigned mods) {
  HeldKey k = press(kc, mods);
  k.up = true;
  return k;
}
HeldKey modifier(unsigned kc, bool up, unsigned before, unsigned after) {
  HeldKey k;
  k.keycode = kc;
  k.up = up;
  k.modifier = true;
  k.before = before;
  k.mods = after;
  return k;
}

// Held keys given later, with what the user holds by then; the window's text and the master's
// modifiers at the end (the plan ends with what the user holds).
struct Case {
  const char* what;
  std::vector<HeldKey> held;
  std::vector<unsigned> stillDown;  // on the user's keyboard at the replay
  std::string window;
  unsigned modsAfter;
};

TEST(HeldKeys, EachHeldKeyReachesTheWindowOnceWithTheModifiersOfItsMoment) {
  const ModifierKeys map = modifierMap();
  const std::vector<Case> cases = {
      {"released keys", {press(kA, 0), release(kA, 0), press(kP, 0), release(kP, 0)}, {}, "ap", 0},
      // A fast typist's next key is down already: the master has it, a plain press would be lost.
      {"a key still held", {press(kA, 0), release(kA, 0), press(kP, 0)}, {kP}, "ap", 0},
      // Shift pressed after "a" and still held: "a" stays small, "L" is a capital, Shift stays down.
      {"Shift still held",
       {press(kA, 0), release(kA, 0), modifier(kShift, false, 0, kShiftMask), press(kL, kShiftMask)},
       {kShift, kL},
       "aL",
       kShiftMask},
      // "L" typed with Shift, Shift let go before the replay: still a capital, Shift up after.
      {"Shift let go since",
       {modifier(kShift, false, 0, kShiftMask), press(kL, kShiftMask), release(kL, kShiftMask),
        modifier(kShift, true, kShiftMask, 0), press(kA, 0)},
       {},
       "La",
       0},
      // Releases and modifier keys give nothing of their own; a hotkey never reaches the window.
      {"a hotkey among them", {press(kA, 0), [] { HeldKey h = press(kP, 0); h.hotkey = true; return h; }(), press(kL, 0)},
       {},
       "al",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Server server;
    // What the user typed reached the master (the grab only changes who gets the events).
    for (const HeldKey& k : c.held)
      if (!k.up) server.user(k.keycode, true);
    for (unsigned kc = 0; kc < 256; ++kc) {
      bool down = false;
      for (unsigned d : c.stillDown) down = down || d == kc;
      if (!down) server.user(kc, false);
    }
    server.window.clear();  // the grab had those presses, not the window
    KeyboardState state = server.state();
    KeyPlan plan(state, map, 0xFFu & ~2u);
    plan.replay(c.held);
    plan.setModifiers(server.keyboard[kShift] ? kShiftMask : 0u);
    server.run(plan);
    EXPECT_EQ(server.window, c.window);
    EXPECT_EQ(server.mods(), c.modsAfter);
    // The plan's idea of the devices is the server's.
    EXPECT_EQ(state.master, server.master);
    EXPECT_EQ(state.xtest, server.xtest);
  }
}

TEST(HeldKeys, AKeyHeldOnTheXTestDeviceItselfIsGivenOnce) {
  // A typist on the XTest device (xdotool) shares its key state with the program's own keys.
  Server server;
  server.fake(FakeKey{kP, true});
  server.window.clear();
  KeyboardState state = server.state();
  const ModifierKeys map = modifierMap();
  KeyPlan plan(state, map, 0xFFu & ~2u);
  plan.replay({press(kP, 0)});
  server.run(plan);
  EXPECT_EQ(server.window, "p");
  EXPECT_FALSE(server.master[kP]);
  EXPECT_FALSE(server.xtest[kP]);
}

TEST(HeldKeys, ModifiersAreSetOnTheMasterWhicheverDeviceHoldsThem) {
  const ModifierKeys map = modifierMap();
  // The user holds Shift and Ctrl on the keyboard; the program needs them up (a paste), then Shift
  // back; the XTest device ends up holding only what it pressed itself.
  Server server;
  server.user(kShift, true);
  server.user(kCtrl, true);
  KeyboardState state = server.state();
  KeyPlan up(state, map, 0xFFu & ~2u);
  up.setModifiers(0);
  server.run(up);
  EXPECT_EQ(server.mods(), 0u);
  EXPECT_FALSE(server.xtest[kShift]);
  KeyPlan back(state, map, 0xFFu & ~2u);
  back.setModifiers(kShiftMask | kCtrlMask);
  server.run(back);
  EXPECT_EQ(server.mods(), kShiftMask | kCtrlMask);
  EXPECT_TRUE(server.xtest[kShift]);
  // Locks are not the plan's: Caps Lock (bit 1) is left as it is.
  server.user(66, true);
  server.map[1] = {66};
  ModifierKeys withLock = map;
  withLock[1] = {66};
  KeyboardState locked = server.state();
  KeyPlan keep(locked, withLock, 0xFFu & ~2u);
  keep.setModifiers(0);
  server.run(keep);
  EXPECT_EQ(server.mods(), 2u);
}

TEST(HeldKeys, OnlyTheKeysTheProgramHasTakenGoFirst) {
  const std::vector<HeldKey> held = {press(kA, 0, 1), release(kA, 0), press(kP, 0, 2), press(kL, 0, 3)};
  // The release of a taken key has no event of its own (seq 0): it goes with the keys before it.
  EXPECT_EQ(takenPrefix(held, 0), 0u);
  EXPECT_EQ(takenPrefix(held, 1), 2u);
  EXPECT_EQ(takenPrefix(held, 2), 3u);
  EXPECT_EQ(takenPrefix(held, 5), 4u);
}

}  // namespace
}  // namespace tlw::x11
