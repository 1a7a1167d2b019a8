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

}  // namespace tlw
