#include "app/key_hook_watch.h"

#include <string>
#include <utility>

namespace tlw {

KeyHookWatch::KeyHookWatch(Desktop& desktop, std::function<void()> onLost)
    : desktop_(desktop), onLost_(std::move(onLost)) {}

bool KeyHookWatch::start(bool inputWatched) {
  if (watching_) return true;
  if (!inputWatched) return false;
  if (!timer_) timer_ = desktop_.makeTimer([this] { onTimer(); });
  watching_ = true;
  lastInput_ = 0;
  return true;
}

void KeyHookWatch::stop() {
  watching_ = false;
  if (armed_) timer_->run(kCheckDelayMs, false);
  armed_ = false;
}

void KeyHookWatch::onKeyboardInput(std::uint64_t at) {
  if (!watching_) return;
  if (at > lastInput_) lastInput_ = at;
  if (armed_) return;
  armed_ = true;
  timer_->run(kCheckDelayMs, true);
}

void KeyHookWatch::onTimer() {
  timer_->run(kCheckDelayMs, false);
  armed_ = false;
  if (watching_) check();
}

void KeyHookWatch::check() {
  const std::uint64_t hookLast = desktop_.keyHookLastEvent();
  if (lastInput_ <= hookLast + kLagMs) return;
  desktop_.log("desktop: the key hook saw no key for " + std::to_string(lastInput_ - hookLast) +
               " ms of keyboard input; installing it again");
  if (desktop_.runKeyHook(true)) {  // running, it is installed again
    ++reinstalls_;
    desktop_.log("KEY HOOK REINSTALLED");
    return;
  }
  stop();
  if (onLost_) onLost_();
}

}  // namespace tlw
