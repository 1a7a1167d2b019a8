// Only a keyboard: scripted GetAsyncKeyState answers and hook events, for the poller's rules.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/desktop.h"

namespace tlw::test {

class FakeKeyboard : public KeyboardPort {
 public:
  // Keys down now (high bit) and keys pressed since the last query (low bit, cleared by a query).
  void down(int vk) { down_[static_cast<std::size_t>(vk)] = true; since_[static_cast<std::size_t>(vk)] = true; }
  void up(int vk) { down_[static_cast<std::size_t>(vk)] = false; }
  void tapBetweenPolls(int vk) { since_[static_cast<std::size_t>(vk)] = true; }
  void releaseAll() { down_.fill(false); }
  // A hook event (down or up) with the modifiers of its moment.
  void hook(int vk, bool shift = false, bool isUp = false) {
    KeyEvent e;
    e.vk = static_cast<std::uint8_t>(vk);
    e.shift = shift;
    e.up = isUp;
    events_.push_back(e);
  }
  void hookEvent(const KeyEvent& e) { events_.push_back(e); }
  std::size_t eventsLeft() const { return events_.size(); }
  int handledCalls = 0;  // keysHandled
  // A hook event that is not a key (a mouse-down, a window change), or a key with Ctrl held.
  void hookOther(KeyEvent::Kind kind, int vk = 0) {
    KeyEvent e;
    e.vk = static_cast<std::uint8_t>(vk);
    e.kind = kind;
    events_.push_back(e);
  }
  void hookCtrl(int vk) {
    KeyEvent e;
    e.vk = static_cast<std::uint8_t>(vk);
    e.ctrl = true;
    events_.push_back(e);
  }
  std::vector<int> queried;  // every vk asked for, in order

  KeyState keyState(int vk) override {
    queried.push_back(vk);
    auto i = static_cast<std::size_t>(vk & 0xFF);
    const KeyState r{down_[i], since_[i]};
    since_[i] = false;
    return r;
  }
  KeyHookStart runKeyHook(bool on) override { return {on}; }
  bool nextKeyEvent(KeyEvent& out) override {
    if (events_.empty()) return false;
    out = events_.front();
    events_.pop_front();
    return true;
  }

  std::uint64_t keyHookLastEvent() override { return 0; }
  bool takeRefusedKeys() override { return false; }
  void sendKeys(const std::vector<KeyInput>&) override {}
  void keysHandled() override { ++handledCalls; }

 private:
  std::array<bool, 256> down_{};
  std::array<bool, 256> since_{};
  std::deque<KeyEvent> events_;
};

}  // namespace tlw::test
