// The user's keys held back on X11, and the XTest events that give them to the editor later.
//
// X keeps a key's state per device and once more on the master keyboard: a press from the XTest
// device of a key the master has down already (the user still holds it on the real keyboard) is
// dropped there, and a release from the XTest device of a key that device does not hold is dropped
// before it reaches the master. So a held key is given as a whole press and release, with what
// makes both count put in front: the XTest device's own press taken back, or the master's press
// of the user's keyboard ended by one press and release on the XTest device. Shift, Ctrl, Alt and
// the others are not given as events: before each key the master's modifiers are made what the
// user held when typing it, and at the end what the user holds now.
//
// Plain logic on key bitmaps, no X types: the desktop reads the master's keys and sends the events.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace tlw::x11 {

// One key event of the user that came to the program's grab instead of the editor.
struct HeldKey {
  unsigned keycode = 0;
  bool up = false;
  bool repeat = false;    // the server's auto-repeat of a held key
  bool modifier = false;  // a key of the modifier map (Shift, Ctrl, Caps Lock ...)
  unsigned mods = 0;      // the modifiers the user held at it (after it, for a modifier key)
  unsigned before = 0;    // and right before it
  std::uint64_t seq = 0;  // its event in the program's queue; 0: none (never queued)
  bool hotkey = false;    // it became one of the program's hotkeys: the editor never gets it
};

// Which keys the master keyboard and the program's XTest device have down.
struct KeyboardState {
  std::bitset<256> master;
  std::bitset<256> xtest;
};

// The keycodes of each of the eight X modifiers (the modifier mapping).
using ModifierKeys = std::array<std::vector<unsigned>, 8>;

struct FakeKey {
  unsigned keycode = 0;
  bool down = false;
  friend bool operator==(const FakeKey&, const FakeKey&) = default;
};

class KeyPlan {
 public:
  // managed: the modifier bits the plan sets (not the locks).
  KeyPlan(KeyboardState& state, const ModifierKeys& modifiers, unsigned managed)
      : state_(state), modifiers_(modifiers), managed_(managed) {}

  // The XTest events so far, in order.
  const std::vector<FakeKey>& events() const { return out_; }

  // One press from the XTest device that reaches the master.
  void press(unsigned kc) {
    if (kc >= 256 || state_.xtest[kc]) return;  // down there already: the master has it down
    if (state_.master[kc]) release(kc);
    emit(kc, true);
    state_.xtest[kc] = state_.master[kc] = true;
  }

  // The master's press of kc ends, whichever device made it.
  void release(unsigned kc) {
    if (kc >= 256) return;
    if (!state_.master[kc]) {
      // The XTest device may still hold it from an earlier step: only that device lets go.
      if (state_.xtest[kc]) {
        emit(kc, false);
        state_.xtest[kc] = false;
      }
      return;
    }
    if (!state_.xtest[kc]) emit(kc, true);  // counts on the XTest device, not on the master
    emit(kc, false);
    state_.xtest[kc] = state_.master[kc] = false;
  }

  // A whole press and release that the focused window gets, whatever the keyboards hold.
  void tap(unsigned kc) {
    if (kc >= 256) return;
    release(kc);
    emit(kc, true);
    emit(kc, false);
  }

  // The master's modifiers (the managed bits) made want.
  void setModifiers(unsigned want) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      const unsigned mask = 1u << bit;
      if (!(managed_ & mask) || modifiers_[bit].empty()) continue;
      bool down = false;
      for (unsigned kc : modifiers_[bit]) down = down || (kc < 256 && state_.master[kc]);
      if ((want & mask) && !down) {
        press(modifiers_[bit].front());
      } else if (!(want & mask) && down) {
        for (unsigned kc : modifiers_[bit])
          if (kc < 256 && state_.master[kc]) release(kc);
      }
    }
  }

  // The modifier bits the master has down.
  unsigned modifiersDown() const {
    unsigned mods = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      for (unsigned kc : modifiers_[bit])
        if (kc < 256 && state_.master[kc]) mods |= 1u << bit;
    return mods;
  }

  // The held keys given in typed order: each press (and each repeat) a whole tap with the
  // modifiers of its moment; releases and modifier keys give nothing of their own.
  void replay(const std::vector<HeldKey>& keys) {
    for (const HeldKey& k : keys) {
      if (k.up || k.modifier || k.hotkey) continue;
      setModifiers(k.mods);
      tap(k.keycode);
    }
  }

 private:
  void emit(unsigned kc, bool down) { out_.push_back(FakeKey{kc, down}); }

  KeyboardState& state_;
  const ModifierKeys& modifiers_;
  unsigned managed_;
  std::vector<FakeKey> out_;
};

// How many of the held keys, from the first, the program has taken (taken: events it has read).
inline std::size_t takenPrefix(const std::vector<HeldKey>& keys, std::uint64_t taken) {
  std::size_t n = 0;
  while (n < keys.size() && keys[n].seq <= taken) ++n;
  return n;
}

}  // namespace tlw::x11
