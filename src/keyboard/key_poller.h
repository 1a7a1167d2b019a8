// Turns the keyboard's state into at most one spell per input tick.
//
// Two ways of watching the keyboard sit behind the same calls:
//  - Polling samples GetAsyncKeyState once per tick. Two keys that go down within one tick yield
//    only the one earlier in keyCodes order, and a Shift released before the tick is missed.
//  - KeyEvents reads the low-level hook's events (desktop.nextKeyEvent), which come in typed
//    order with the modifiers of their moment. Presses that went down after the one reported
//    wait in a queue for the following ticks, so nothing is dropped or reordered. A press of a
//    key the program has announced before (a hotkey key, or one it sends itself) waits at least
//    one tick, because the hook sees a hotkey's press a moment before its hotkey message exists.
// The App chooses KeyEvents when desktop.startKeyHook() succeeds; its ticks then run when the
// hook wakes it (several in a row for a burst) and from a short timer while a press waits.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "keyboard/key_tables.h"
#include "platform/desktop.h"
#include "settings/options.h"

namespace tlw {

enum class CaptureMode { Polling, KeyEvents };

// Modifier state at the last poll.
struct ModifierFlags {
  bool shiftDown = false;
  bool ctrlDown = false;
  bool altDown = false;
};

class KeyPoller {
 public:
  // flags receives the modifiers of every poll; the poller is their only writer.
  KeyPoller(KeyboardPort& keyboard, const KeyTables& tables, ModifierFlags& flags, const Options& options,
            CaptureMode mode = CaptureMode::Polling);

  // The spell of the first newly pressed watched key, or "".
  std::u16string getPushedSpell();
  // Declares a key as already down, so that the next poll does not report it.
  void addPreSpell(std::int16_t keyIndex);

  // Whether Ctrl was held with the key of the last spell returned.
  bool lastSpellCtrl() const { return lastCtrl_; }

  // Switching forgets what either path has seen so far.
  void setCaptureMode(CaptureMode mode);
  CaptureMode captureMode() const { return mode_; }

  // Keys already accounted for by the polling path (front entries in use), for tests.
  std::int16_t preSpellUsed() const { return preSpellCount; }
  // Presses waiting in the event path's queue.
  std::size_t queuedPresses() const { return queue_.size(); }

  static constexpr std::size_t kMaxQueuedPresses = 512;

 private:
  struct Press {
    std::uint8_t vk = 0;
    bool shift = false;
    bool ctrl = false;
    KeyEvent::Kind kind = KeyEvent::Kind::Key;
    std::uint64_t drain = 0;  // the getPushedSpell call that took it from the hook
  };

  void readModifiers();
  std::u16string spellFor(int vk, bool shift) const;
  bool watched(int vk) const { return watched_[static_cast<std::size_t>(vk & 0xFF)]; }
  std::u16string pollKeys();
  std::u16string nextQueuedSpell();
  void drainHook();
  void clearPolling();
  void clearEvents();

  KeyboardPort& keyboard_;
  const KeyTables& tables_;
  ModifierFlags& flags_;
  const Options& options_;
  CaptureMode mode_;
  std::array<bool, 256> watched_{};

  // Polling path.
  std::array<std::int16_t, 245> pushedKeys{};
  std::array<std::int16_t, 245> preSpellKeys{};
  std::int16_t preSpellCount = 0;

  // Event path.
  std::deque<Press> queue_;
  std::array<bool, 256> down_{};          // keys whose press was seen and whose release was not
  std::array<std::uint8_t, 256> announced_{};  // announcements waiting for the next drain
  std::array<bool, 256> announcedBefore_{};    // keys the program uses as hotkeys or sends itself
  bool anyAnnounced_ = false;
  std::uint64_t drainCount_ = 0;
  bool hookReportsUps_ = false;
  bool lastCtrl_ = false;
};

}  // namespace tlw
