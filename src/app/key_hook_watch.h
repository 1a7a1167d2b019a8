// Notices a key hook that Windows removed without a word, and puts it back.
//
// Windows drops a low-level keyboard hook whose procedure answered too slowly; nothing reports
// it, the keys simply stop coming. The desktop's own watch of all keyboard input (raw input on
// Windows) goes on seeing them, so a key event the system saw well after the hook's last one is
// the sign. The check is a one-shot timer armed by the first keyboard event after the previous
// check: it never runs while nothing is typed (the program stays asleep), and at most about once
// a second while typing, so a dropped hook is back within about a second of the next key.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/desktop.h"

namespace tlw {

class KeyHookWatch {
 public:
  static constexpr std::uint32_t kCheckDelayMs = 1000;
  // A live hook sees an event within milliseconds of the system; this much later means gone.
  static constexpr std::uint64_t kLagMs = 250;

  // onLost runs once when the hook cannot be installed again.
  KeyHookWatch(Desktop& desktop, std::function<void()> onLost);
  ~KeyHookWatch() = default;
  KeyHookWatch(const KeyHookWatch&) = delete;
  KeyHookWatch& operator=(const KeyHookWatch&) = delete;

  // After the hook started, with whether the desktop watches all keyboard input beside it
  // (KeyHookStart::watched); false when it does not.
  bool start(bool inputWatched);
  void stop();
  bool watching() const { return watching_; }

  // From DesktopEvents::onKeyboard (KeyboardNews::inputAt).
  void onKeyboardInput(std::uint64_t at);

  bool checkArmed() const { return armed_; }
  int timerId() const { return timer_ ? timer_->id() : 0; }
  int reinstalls() const { return reinstalls_; }

 private:
  void onTimer();
  void check();

  Desktop& desktop_;
  std::function<void()> onLost_;
  std::unique_ptr<Timer> timer_;
  bool watching_ = false;
  bool armed_ = false;
  std::uint64_t lastInput_ = 0;
  int reinstalls_ = 0;
};

}  // namespace tlw
