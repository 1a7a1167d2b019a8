// Turns the keyboard's state into at most one spell per input tick.
//
// Two ways of watching the keyboard sit behind the same calls:
//  - Polling samples GetAsyncKeyState once per tick. Two keys that go down within one tick yield
//    only the one earlier in keyCodes order, and a Shift released before the tick is missed.
//  - KeyEvents reads the low-level hook's events (desktop.nextKeyEvent), which come in typed
//    order with the modifiers of their moment, one at a time as the caller handles them, so
//    nothing is dropped or reordered. Every key-down counts, auto-repeat included: the foreign
//    window types each one. The press of one of the program's hotkeys is not typing; it marks the
//    place of its hotkey message in the typed order, and the spells after it wait until that
//    message has been handled (catchUpToHotkey).
// On the event path a key's character comes with the event, from the keyboard layout of the
// window it went to (KeyEvent::character); the key tables speak for the keys that are no characters,
// and for every key when no layout answered. The CapsLock option belongs to the tables: a layout
// already knows whether Caps Lock is on.
// The App chooses KeyEvents when desktop.runKeyHook(true) succeeds; its ticks then run when the
// hook wakes it and from a short timer while a press waits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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

  // For a hotkey message of key vk: hands every spell typed before the hotkey's press to handle,
  // oldest first, then takes the press itself. Polling has no order to keep; it polls once, so
  // that a key that went down just before the hotkey is not read after it.
  void catchUpToHotkey(std::uint8_t vk, const std::function<void(const std::u16string&)>& handle);
  // After the caller has handled every spell it got: when nothing taken waits (no hotkey press
  // waiting for its message), tells the desktop, which then lets held keys go on.
  void finishedHandling();
  // A hotkey press waits for its message.
  bool waitingForHotkey() const { return pending_.has_value(); }
  // Whether Ctrl was held with the key of the last spell returned.
  bool lastSpellCtrl() const { return lastCtrl_; }

  // Switching forgets what either path has seen so far.
  void setCaptureMode(CaptureMode mode);
  CaptureMode captureMode() const { return mode_; }

  // Keys already accounted for by the polling path (front entries in use), for tests.
  std::int16_t preSpellUsed() const { return preSpellCount; }

  // A hotkey press whose message has not come after this many calls (ticks, 10-16 ms each on
  // Windows and Wine) is dropped.
  static constexpr int kHotkeyWaitCalls = 20;

 private:
  // Declares a key as already down, so that the next poll does not report it. The event path
  // needs no declarations: the program's own keys never come from the hook, and a hotkey's press
  // comes marked as such. Only OwnKeys declares.
  friend class OwnKeys;
  void addPreSpell(std::int16_t keyIndex);

  void readModifiers();
  void modifiersOf(const KeyEvent& e);
  // The fixed table's spell (with the CapsLock option), for keys no layout answered for and for
  // the keys that are no characters.
  std::u16string spellFor(int vk, bool shift) const;
  // The spell with the modifiers held: with Ctrl or Alt a key is a shortcut, not typing.
  std::u16string spellFor(int vk, bool shift, bool ctrl, bool alt, char16_t altGrCharacter) const;
  // The spell of a hook event: what the key typed in the user's layout, or the table's.
  std::u16string spellOf(const KeyEvent& e) const;
  bool watched(int vk) const { return watched_[static_cast<std::size_t>(vk & 0xFF)]; }
  std::u16string pollKeys();
  std::u16string nextEventSpell();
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
  std::optional<KeyEvent> pending_;  // a hotkey press waiting for its message
  int pendingCalls_ = 0;
  bool dry_ = true;  // the last call found nothing more to take
  bool lastCtrl_ = false;
  bool lastWasWindowChange_ = false;  // the last event given was a window change, no key since
  std::u16string rest_;  // the last key's own character, still to give after its accent
};

}  // namespace tlw
