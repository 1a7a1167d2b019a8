// The simulated key wake: the hook thread's wake message, the raw-input watch, a dropped hook.
#include "sim/sim_desktop.h"

namespace tlw::sim {

void SimDesktop::keyWakeObserve(const KeyEvent& e, bool queue) {
  if (keyboardWatched_) postMessage(kMainWindow, kInputMessage, 0, static_cast<std::intptr_t>(now_));
  if (!hookRunning_ || hookDropped_) return;
  hookLastEvent_ = now_;
  if (!queue) return;  // the program's own events: seen, not queued
  hookQueue_.push_back(e);
  if (!wakePosted_) {
    wakePosted_ = true;
    postMessage(kMainWindow, kKeyWakeMessage, 0, 0);
  }
}

bool SimDesktop::keyWakeMessage(std::uint32_t message, std::uintptr_t, std::intptr_t lParam) {
  if (message == kKeyWakeMessage) {
    // Cleared before the call: events queued while it runs post a new wake.
    wakePosted_ = false;
    ++keyWakes_;
    if (sink_) sink_->onKeyEvents();
    return true;
  }
  if (message == kInputMessage) {
    if (sink_) sink_->onKeyboardInput(static_cast<std::uint64_t>(lParam));
    return true;
  }
  return false;
}

bool SimDesktop::watchKeyboardInput() {
  keyboardWatched_ = keyboardWatchAvailable_;
  return keyboardWatched_;
}

bool SimDesktop::reinstallKeyHook() {
  if (!hookRunning_) return false;
  if (!hookAvailable_) return false;
  hookDropped_ = false;
  ++hookInstalls_;
  return true;
}

}  // namespace tlw::sim
