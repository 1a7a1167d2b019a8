// The low-level keyboard hook on a thread of its own. The hook procedure must return quickly
// (Windows drops slow hooks), so it only queues what it saw; the UI thread pops the queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/desktop.h"

namespace tlw::win32 {

class KeyHook {
 public:
  // Events whose extra info equals marker are the program's own and are not queued.
  explicit KeyHook(std::uintptr_t marker) : marker_(marker) {
    for (auto& m : holdMask_) m = -1;
  }
  ~KeyHook() { stop(); }
  KeyHook(const KeyHook&) = delete;
  KeyHook& operator=(const KeyHook&) = delete;

  // Starts the thread and waits until the hook is installed; false when Windows refused it.
  bool start();
  void stop();
  bool running() const { return thread_.joinable(); }
  bool pop(KeyEvent& out);

  // A hotkey of the program takes the press of vk with these modifiers (1 Alt, 2 Ctrl, 4 Shift,
  // 8 Windows), but Windows still hands the release to the foreground window. With hold set, the
  // hook keeps the release of such a press from every window (it is still queued here).
  void holdReleaseAfterHotkey(std::uint8_t vk, std::uint32_t modifiers, bool hold);

  // Called by the hook procedure on the hook thread; true when the event must go no further.
  bool observe(std::uint32_t vk, bool down, std::uintptr_t extraInfo);

  static constexpr std::size_t kMaxQueued = 4096;

 private:
  void run();

  const std::uintptr_t marker_;
  std::thread thread_;
  std::uint32_t threadId_ = 0;
  std::mutex mutex_;
  std::deque<KeyEvent> queue_;
  // Modifier state as the hook's own stream of events tells it; left and right kept apart so
  // that releasing one Shift while the other is held leaves Shift down.
  bool lshift_ = false, rshift_ = false, lctrl_ = false, rctrl_ = false, lalt_ = false, ralt_ = false;
  bool lwin_ = false, rwin_ = false;
  // Per virtual key: the modifier mask of a hotkey whose release is held back, or -1.
  std::atomic<int> holdMask_[256];
  bool releaseHeld_[256] = {};  // a press went to the hotkey; its release is to be held back
};

}  // namespace tlw::win32
