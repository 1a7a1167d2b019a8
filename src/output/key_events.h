// The program's own key sequences. A sequence is built whole and sent in one call, so that no key
// of the user can fall between its keys (a user key while a synthetic Ctrl is down would be a
// Ctrl chord in the foreign window).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/key_codes.h"
#include "keyboard/key_poller.h"
#include "platform/desktop.h"
#include "settings/options.h"

namespace tlw {

class KeySequence {
 public:
  explicit KeySequence(KeyboardPort& keyboard) : keyboard_(keyboard) {}

  KeySequence& plain(std::uint8_t vk, bool down) {
    keys_.push_back(KeyInput{vk, !down});
    return *this;
  }
  // The key of the keyboard's second block (the desktop gives it the scan code of the layout the
  // keys go to).
  KeySequence& extended(std::uint8_t vk, bool down) {
    keys_.push_back(KeyInput{vk, !down, true});
    return *this;
  }
  // A character typed as itself, whatever the keyboard layout.
  KeySequence& unicode(char16_t unit, bool down) {
    keys_.push_back(KeyInput{0, !down, false, unit});
    return *this;
  }
  bool empty() const { return keys_.empty(); }
  const std::vector<KeyInput>& keys() const { return keys_; }
  // One call to the desktop; the sequence is empty afterwards.
  void send() {
    if (keys_.empty()) return;
    keyboard_.sendKeys(keys_);
    keys_.clear();
  }

 private:
  KeyboardPort& keyboard_;
  std::vector<KeyInput> keys_;
};

// A completion's insertion and wrap paste send the paste keystroke slightly differently on
// purpose (what they announce to the poller, and Shift after Ctrl+V).
enum class PasteFlavour : std::uint8_t { Insertion, WrapPaste };

// The program's own keys as the polling path must see them: every key the core sends that the
// poll would read as newly pressed is declared first, here and nowhere else (the poller's
// "already down" table has this one writer). On the event path the declarations change nothing:
// the program's own keys never come from the hook.
class OwnKeys {
 public:
  OwnKeys(KeyboardPort& keyboard, KeyPoller& poller) : keyboard_(keyboard), poller_(poller) {}

  // A key the poll will find down that is not the user's typing.
  void declare(std::int16_t vk) { poller_.addPreSpell(vk); }
  // Declares seenAsDown, then sends keys in one call.
  void send(KeySequence& keys, std::initializer_list<std::int16_t> seenAsDown = {}) {
    for (std::int16_t vk : seenAsDown) declare(vk);
    keys.send();
  }
  // count Left presses: the caret moves back.
  void moveLeft(std::int32_t count);
  // The paste keystroke of the paste method, in one call; flags: the modifiers the user holds.
  void paste(PasteMethod method, const ModifierFlags& flags, PasteFlavour flavour);
  KeySequence sequence() { return KeySequence(keyboard_); }
  KeyboardPort& keyboard() { return keyboard_; }

 private:
  KeyboardPort& keyboard_;
  KeyPoller& poller_;
};

inline void OwnKeys::moveLeft(std::int32_t count) {
  if (count <= 0) return;
  KeySequence keys(keyboard_);
  // Left is an extended key: without the flag some programs take it as keypad 4.
  for (std::int32_t i = 0; i < count; ++i) keys.extended(vk::Left, true).extended(vk::Left, false);
  send(keys, {vk::Left});
}

inline void OwnKeys::paste(PasteMethod method, const ModifierFlags& flags, PasteFlavour flavour) {
  const bool wrap = flavour == PasteFlavour::WrapPaste;
  // One call for the whole chord: a user key between its events would be changed by them.
  KeySequence keys = sequence();
  auto ctrlV = [&keys] { keys.plain(vk::Control, true).plain(vk::V, true).plain(vk::V, false).plain(vk::Control, false); };
  switch (method) {
    case PasteMethod::CtrlV:
      declare(vk::V);
      // Ctrl+Shift+V is not a paste everywhere: let Shift go first (an insertion keeps a held Ctrl).
      if (flags.shiftDown && (wrap || !flags.ctrlDown)) {
        keys.plain(vk::Shift, false);
        ctrlV();
      } else {
        ctrlV();
        if (wrap) keys.plain(vk::Shift, true);
        keys.plain(vk::Shift, false);
      }
      break;
    case PasteMethod::CtrlShiftV:
      declare(vk::V);
      keys.plain(vk::Control, true).plain(vk::Shift, true).plain(vk::V, true).plain(vk::V, false);
      keys.plain(vk::Shift, false).plain(vk::Control, false);
      break;
    case PasteMethod::ShiftInsert:
      if (flags.shiftDown) keys.plain(vk::Shift, false);
      keys.extended(vk::Shift, true).extended(vk::Insert, true).extended(vk::Shift, false).extended(vk::Insert, false);
      break;
    case PasteMethod::AltEP:
      if (flags.shiftDown) keys.plain(vk::Shift, false);
      if (!wrap) {
        declare(vk::E);
        declare(vk::P);
      }
      keys.plain(vk::Menu, true).plain(vk::Menu, false).plain(vk::E, true).plain(vk::E, false).plain(vk::P, true).plain(vk::P, false);
      break;
  }
  send(keys);
}

}  // namespace tlw
