// The simulated key wake: the hook thread's wake message, a hook lost for good.
#include "sim/sim_desktop.h"

namespace tlw::sim {

bool SimDesktop::keyWakeObserve(std::uint8_t side, bool down, bool user) {
  if (!hookRunning_ || hookDropped_) return false;
  hookLastEvent_ = now_;
  if (!user) return false;  // the program's own events: seen, not queued
  // As the real hook: a window that came to the front unannounced is noticed at its first key.
  if (down && foreground_ != hookForeground_) {
    hookForeground_ = foreground_;
    KeyEvent change;
    change.kind = KeyEvent::Kind::WindowChanged;
    gate_.otherEvent(change);
    gate_.holdAfterWindowChange(now_);
  }
  RawKey raw{side, static_cast<std::uint16_t>(scanCodeOf(side)), false, !down};
  if (side == 20) {
    if (down && !capsLockDown_) capsLockOn_ = !capsLockOn_;
    capsLockDown_ = down;
  }
  const bool held = gate_.userEvent(raw, now_);
  // What the key types, in the layout of the window it goes to (none: the program's own table).
  SimEditor* target = foregroundEditor();
  if (down && !keepsDeadKey(side) && target != nullptr && target->keyboardLayout())
    typeWithLayout(gate_.lastQueued(), keyLayoutOf(*target->keyboardLayout()), capsLockOn_, deadKey_);
  if (!wakePosted_) {
    wakePosted_ = true;
    postMessage(kMainWindow, kKeyWakeMessage, 0, 0);
  }
  return held;
}

bool SimDesktop::keyWakeMessage(std::uint32_t message, std::uintptr_t, std::intptr_t) {
  if (message == kKeyWakeMessage) {
    // Cleared before the call: events queued while it runs post a new wake.
    wakePosted_ = false;
    ++keyWakes_;
    if (sink_) sink_->onKeyboard(KeyboardNews{.queued = true});
    return true;
  }
  if (message == kHookLostMessage) {
    if (sink_) sink_->onKeyboard(KeyboardNews{.hookLost = true});
    return true;
  }
  return false;
}

void SimDesktop::loseKeyHook() {
  hookDropped_ = true;
  hookAvailable_ = false;
  postMessage(kMainWindow, kHookLostMessage, 0, 0);
}


}  // namespace tlw::sim
