// The program's own key sequences. A sequence is built whole and sent in one call, so that no key
// of the user can fall between its keys (a user key while a synthetic Ctrl is down would be a
// Ctrl chord in the foreign window).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop.h"

namespace tlw {

class KeySequence {
 public:
  explicit KeySequence(KeyboardPort& keyboard) : keyboard_(keyboard) {}

  // Scan code 0.
  KeySequence& plain(std::uint8_t vk, bool down) {
    keys_.push_back(KeyInput{vk, 0, down ? 0u : keyflag::KeyUp});
    return *this;
  }
  // Extended, with the scan code looked up for every event.
  KeySequence& extended(std::uint8_t vk, bool down) {
    auto scan = static_cast<std::uint8_t>(keyboard_.scanCodeOf(vk));
    keys_.push_back(KeyInput{vk, scan, down ? keyflag::ExtendedKey : (keyflag::ExtendedKey | keyflag::KeyUp)});
    return *this;
  }
  // A character typed as itself, whatever the keyboard layout (KEYEVENTF_UNICODE).
  KeySequence& unicode(char16_t unit, bool down) {
    keys_.push_back(KeyInput{0, 0, keyflag::Unicode | (down ? 0u : keyflag::KeyUp), unit});
    return *this;
  }
  bool empty() const { return keys_.empty(); }
  const std::vector<KeyInput>& keys() const { return keys_; }
  // One SendInput call; the sequence is empty afterwards.
  void send() {
    if (keys_.empty()) return;
    keyboard_.sendKeys(keys_);
    keys_.clear();
  }

 private:
  KeyboardPort& keyboard_;
  std::vector<KeyInput> keys_;
};

}  // namespace tlw
