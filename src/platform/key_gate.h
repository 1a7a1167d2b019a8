// The hold of the user's keys behind the key hook, shared by the real and the simulated desktop.
//
// The foreign window must get the user's keys and the program's own keys in one order: a key,
// then what the program sends because of it, then the next key. The program reads a key a moment
// after the hook saw it, so once a key that may cause output has gone through, the gate closes:
// the keys that follow are held back (the hook swallows them) and queued for the program like
// any other. The program takes them in order; a held key it has taken goes to the foreign window
// in front of the next keys the program sends (one SendInput), or when the program says it has
// handled everything it took. When nothing is left to take, the gate opens again.
//
// A held press that is one of the program's hotkeys never reaches the foreign window: the
// desktop raises the hotkey itself when the program takes it, as Windows would have.
//
// Plain logic without locking or Windows types: the real desktop calls it under its own mutex,
// the hook thread on one side and the user-interface thread on the other.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/desktop.h"

namespace tlw {

// A key event as the keyboard gave it, enough to give it to the foreign window again.
struct RawKey {
  std::uint8_t vk = 0;
  std::uint16_t scan = 0;
  bool extended = false;
  bool up = false;
};

struct ModifierState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend bool operator==(const ModifierState&, const ModifierState&) = default;
};

inline bool isModifierVk(std::uint8_t vk) {
  return (vk >= 16 && vk <= 18) || (vk >= 0xA0 && vk <= 0xA5) || vk == 91 || vk == 92;
}

// One key event going to the foreign window: the program's own, or a held key of the user's
// given again.
struct OutgoingKey {
  KeyInput key;
  bool user = false;
  std::uint8_t scan = 0;  // a user key's own scan code, given again with it
};

// Shift, Ctrl and Alt after keys, starting from s.
inline ModifierState afterKeys(ModifierState s, const std::vector<KeyInput>& keys) {
  for (const KeyInput& k : keys) {
    const bool down = !k.up;
    switch (k.vk) {
      case 16: case 0xA0: case 0xA1: s.shift = down; break;
      case 17: case 0xA2: case 0xA3: s.ctrl = down; break;
      case 18: case 0xA4: case 0xA5: s.alt = down; break;
      default: break;
    }
  }
  return s;
}

class KeyGate {
 public:
  // How long the gate stays closed without the program handling anything before the held keys go
  // to the foreign window on their own: a program that hangs must not take the keyboard with it.
  static constexpr std::uint64_t kHoldLimitMs = 750;
  static constexpr std::size_t kMaxQueued = 4096;

  // --- Hotkeys of the program (RegisterHotKey modifiers and key) ---
  void addHotkey(WindowHandle window, int id, std::uint32_t modifiers, std::uint32_t vk) {
    hotkeys_[id] = Hotkey{window, modifiers & 0xF, vk, id};
  }
  void removeHotkey(int id) { hotkeys_.erase(id); }

  // --- Hook side ---

  // A key event of the user. True when it is held back: the foreign window does not get it now.
  // altGrCharacter: what the layout types for the key with Ctrl and Alt held, when the desktop
  // could tell (KeyEvent::altGrCharacter).
  bool userEvent(const RawKey& raw, std::uint64_t now, char16_t altGrCharacter = 0) {
    track(raw);
    KeyEvent e;
    e.vk = raw.vk;
    e.shift = phys_.shift;
    e.ctrl = phys_.ctrl;
    e.alt = phys_.alt;
    if (e.ctrl && e.alt && !raw.up) e.altGrCharacter = altGrCharacter;
    e.up = raw.up;
    const bool hold = closed_ && !passThrough_;
    if (!hold) {
      // Windows takes a program's hotkey right after the hook; the program is told which press it was.
      e.hotkey = !raw.up && findHotkey(raw.vk, modifierMask()) != nullptr;
      // Its release, if held, goes nowhere either (the Applications key's release would open the
      // editor's context menu).
      // The Applications key's release would still reach the window in front, which opens its
      // own context menu on it: it goes nowhere. For other keys a release alone does nothing.
      const bool swallow = raw.up && consumedDown_[raw.vk] && raw.vk == kAppsVk;
      if (raw.up) consumedDown_[raw.vk] = false;
      if (e.hotkey) consumedDown_[raw.vk] = true;
      if (swallow) {
        pushBack(Queued{e, raw, false});
        return true;
      }
      delivered_ = sent_ = phys_;
      if (!raw.up && !isModifierVk(raw.vk) && !passThrough_) close(now);
    }
    pushBack(Queued{e, raw, hold});
    return hold;
  }

  // An event of the input hooks that is not a key (a mouse-down, a window change): never held, it
  // only keeps its place among the keys. False when it adds nothing: a window change right behind
  // another says no more than that one.
  bool otherEvent(const KeyEvent& e) {
    if (e.kind == KeyEvent::Kind::WindowChanged && !queue_.empty() &&
        queue_.back().event.kind == KeyEvent::Kind::WindowChanged)
      return false;
    pushBack(Queued{e, RawKey{}, false});
    return true;
  }

  // The event the last userEvent call queued, with the modifiers of its moment: the desktop adds
  // what the key typed (KeyEvent::character) there.
  KeyEvent& lastQueued() { return queue_.back().event; }
  // The window in front changed: the keys that follow wait until the program has handled what
  // came before them, so that each counts for the window it was typed in.
  void holdAfterWindowChange(std::uint64_t now) {
    if (!passThrough_) close(now);
  }

  // Whether the gate would hold the next key now, for tests.
  bool closed() const { return closed_; }
  // Events queued and not yet taken.
  std::size_t queued() const { return queue_.size(); }

  // --- Program side ---

  // Takes the oldest queued event. A held press that matches one of the program's hotkeys comes
  // out with hotkey set and raised: it is in *raised; the caller gives the deliveries to the
  // foreign window first and then posts the hotkey message.
  struct Raised {
    WindowHandle window = WindowHandle::None;
    int id = 0;
    std::uint32_t modifiers = 0;
    std::uint32_t vk = 0;
  };
  bool take(KeyEvent& out, std::optional<Raised>* raised) {
    if (raised) raised->reset();
    if (queue_.empty()) return false;
    Queued q = queue_.front();
    queue_.pop_front();
    out = q.event;
    if (!q.held) return true;
    if (q.raw.up) {
      // The release of a press that became a hotkey goes nowhere, as its press did.
      if (consumedDown_[q.raw.vk]) {
        consumedDown_[q.raw.vk] = false;
        return true;
      }
    } else {
      std::uint32_t mods = maskOf(q.event);
      if (const auto* h = findHotkey(q.raw.vk, mods)) {
        out.hotkey = true;
        consumedDown_[q.raw.vk] = true;
        if (raised) *raised = Raised{h->window, h->idOf, mods, h->vk};
        return true;
      }
    }
    takenHeld_.push_back(q);
    return true;
  }

  // What one SendInput of the program's keys carries: the held events taken so far go first
  // (behind the modifiers put back to what the user holds at them), then keys. Keys the user
  // presses from now on wait behind them.
  std::vector<OutgoingKey> prepareSend(const std::vector<KeyInput>& keys, std::uint64_t now) {
    close(now);
    std::vector<OutgoingKey> out;
    if (!takenHeld_.empty() || !lateDeliveries_.empty()) appendDeliveries(out);
    for (const KeyInput& k : keys) out.push_back(OutgoingKey{k, false});
    sent_ = afterKeys(sent_, keys);
    return out;
  }

  // The held events taken so far, for a held hotkey press about to be raised.
  std::vector<OutgoingKey> prepareDeliveries() {
    std::vector<OutgoingKey> out;
    if (!takenHeld_.empty() || !lateDeliveries_.empty()) appendDeliveries(out);
    return out;
  }

  // The program has handled every event it took: Shift, Ctrl and Alt go back to what the user
  // holds, the held events taken go out, and the gate opens once those keys are sent (opened())
  // if nothing more waits to be taken.
  std::vector<OutgoingKey> prepareHandled(std::uint64_t now) {
    closedAt_ = now;
    std::vector<OutgoingKey> out;
    appendDeliveries(out);
    return out;
  }
  void opened() {
    if (queue_.empty() && takenHeld_.empty() && lateDeliveries_.empty()) closed_ = false;
  }

  // The program has not handled anything for too long: every held event goes to the foreign
  // window now, in order, and the program reads the ones it has not taken as already given.
  std::vector<OutgoingKey> expire(std::uint64_t now) {
    if (!closed_ || now - closedAt_ < kHoldLimitMs) return {};
    return flushAll();
  }

  // Every held event out now, in order; those not taken are read as already given.
  std::vector<OutgoingKey> flushAll() {
    std::vector<OutgoingKey> out;
    appendDeliveries(out);
    for (Queued& q : queue_) {
      if (!q.held) continue;
      q.held = false;
      out.push_back(userKeyOf(q.raw));
      delivered_ = sent_ = modifiersOf(q.event);
    }
    closed_ = false;
    return out;
  }

  // While the program's own menu or message box runs its modal loop, keys are for it and go
  // through at once; what was held goes out first.
  std::vector<OutgoingKey> setPassThrough(bool on) {
    passThrough_ = on;
    if (!on) return {};
    return flushAll();
  }

  // The hook stops: everything held goes to the foreign window; nothing more is queued.
  std::vector<OutgoingKey> releaseAll() {
    std::vector<OutgoingKey> out;
    appendDeliveries(out);
    for (const Queued& q : queue_) {
      if (q.held) out.push_back(userKeyOf(q.raw));
    }
    queue_.clear();
    closed_ = false;
    return out;
  }

  // Shift, Ctrl and Alt as the user's events have left them for the foreign window.
  ModifierState deliveredModifiers() const { return delivered_; }

  // Starts from the modifiers down when the hook starts.
  void reset(ModifierState physical) {
    queue_.clear();
    takenHeld_.clear();
    lateDeliveries_.clear();
    closed_ = false;
    phys_ = physical;
    delivered_ = physical;
    sent_ = physical;
    lshift_ = physical.shift, rshift_ = false, lctrl_ = physical.ctrl, rctrl_ = false;
    lalt_ = physical.alt, ralt_ = false, lwin_ = false, rwin_ = false;
    for (bool& b : consumedDown_) b = false;
  }

 private:
  struct Hotkey {
    WindowHandle window;
    std::uint32_t modifiers;
    std::uint32_t vk;
    int idOf;
  };
  struct Queued {
    KeyEvent event;
    RawKey raw;
    bool held = false;
  };

  static constexpr std::uint8_t kAppsVk = 93;

  void pushBack(const Queued& q) {
    if (queue_.size() >= kMaxQueued) {
      // Nobody reads: the oldest go, a held one to the foreign window so that it is not lost.
      if (queue_.front().held) lateDeliveries_.push_back(queue_.front().raw);
      queue_.pop_front();
    }
    queue_.push_back(q);
  }
  void close(std::uint64_t now) {
    if (!closed_) closedAt_ = now;
    closed_ = true;
  }
  static ModifierState modifiersOf(const KeyEvent& e) { return ModifierState{e.shift, e.ctrl, e.alt}; }
  static OutgoingKey userKeyOf(const RawKey& raw) {
    return OutgoingKey{KeyInput{raw.vk, raw.up, raw.extended}, true, static_cast<std::uint8_t>(raw.scan & 0xFF)};
  }
  // A sequence may have let the user's Shift go for its paste; the user's next key must still be
  // shifted, so the modifiers go back first, then the held events.
  void appendDeliveries(std::vector<OutgoingKey>& out) {
    auto fix = [&out](bool now, bool want, std::uint8_t vk) {
      if (now != want) out.push_back(OutgoingKey{KeyInput{vk, !want}, false});
    };
    fix(sent_.shift, delivered_.shift, 16);
    fix(sent_.ctrl, delivered_.ctrl, 17);
    fix(sent_.alt, delivered_.alt, 18);
    for (const RawKey& raw : lateDeliveries_) out.push_back(userKeyOf(raw));
    lateDeliveries_.clear();
    for (const Queued& q : takenHeld_) {
      out.push_back(userKeyOf(q.raw));
      delivered_ = modifiersOf(q.event);
    }
    takenHeld_.clear();
    sent_ = delivered_;
  }

  const Hotkey* findHotkey(std::uint8_t vk, std::uint32_t mods) const {
    for (const auto& entry : hotkeys_) {
      if (entry.second.vk == vk && entry.second.modifiers == mods) return &entry.second;
    }
    return nullptr;
  }
  std::uint32_t modifierMask() const {
    return (phys_.alt ? 1u : 0u) | (phys_.ctrl ? 2u : 0u) | (phys_.shift ? 4u : 0u) | (lwin_ || rwin_ ? 8u : 0u);
  }
  std::uint32_t maskOf(const KeyEvent& e) const {
    return (e.alt ? 1u : 0u) | (e.ctrl ? 2u : 0u) | (e.shift ? 4u : 0u) | (lwin_ || rwin_ ? 8u : 0u);
  }
  // Left and right apart, so that releasing one Shift while the other is held leaves Shift down.
  void track(const RawKey& raw) {
    const bool down = !raw.up;
    switch (raw.vk) {
      case 16: case 0xA0: lshift_ = down; break;
      case 0xA1: rshift_ = down; break;
      case 17: case 0xA2: lctrl_ = down; break;
      case 0xA3: rctrl_ = down; break;
      case 18: case 0xA4: lalt_ = down; break;
      case 0xA5: ralt_ = down; break;
      case 91: lwin_ = down; break;
      case 92: rwin_ = down; break;
      default: break;
    }
    phys_ = ModifierState{lshift_ || rshift_, lctrl_ || rctrl_, lalt_ || ralt_};
  }

  std::map<int, Hotkey> hotkeys_;
  std::deque<Queued> queue_;
  std::vector<Queued> takenHeld_;
  std::vector<RawKey> lateDeliveries_;
  bool closed_ = false;
  bool passThrough_ = false;
  std::uint64_t closedAt_ = 0;
  ModifierState phys_;
  ModifierState delivered_;  // after the last user event the foreign window got
  ModifierState sent_;       // what the foreign window has now, the program's keys included
  bool lshift_ = false, rshift_ = false, lctrl_ = false, rctrl_ = false, lalt_ = false, ralt_ = false;
  bool lwin_ = false, rwin_ = false;
  bool consumedDown_[256] = {};
};

}  // namespace tlw
