// The low-level keyboard hook on a thread of its own. The hook procedure must return quickly
// (Windows drops slow hooks), so it only queues what it saw and, when asked, posts one wake
// message to a window of the user-interface thread; that thread pops the queue.
#pragma once

#include <windows.h>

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
  explicit KeyHook(std::uintptr_t marker) : marker_(marker) {}
  ~KeyHook() {
    stop();
    if (reinstalled_ != nullptr) CloseHandle(reinstalled_);
  }
  KeyHook(const KeyHook&) = delete;
  KeyHook& operator=(const KeyHook&) = delete;

  // Queued events post message to window, one at a time: the next is posted only after
  // wakeTaken(). Before start().
  void setWake(HWND window, UINT message) {
    wakeWindow_ = window;
    wakeMessage_ = message;
  }
  // The UI thread got the wake and is about to pop: events from now on post a new one.
  void wakeTaken() { wakePosted_.store(false); }

  // Starts the thread and waits until the hook is installed; false when Windows refused it.
  bool start();
  void stop();
  bool running() const { return thread_.joinable(); }
  // Unhooks and hooks again on the hook thread, keeping the queue; false when it failed.
  bool reinstall();
  // Removes the hook behind the program's back, as Windows does with a slow one (for tests):
  // the handle stays, dead, and nothing is reported.
  void dropForTest();
  bool pop(KeyEvent& out);
  // GetTickCount64() at the last event the procedure saw (own events included); 0 before any.
  std::uint64_t lastEvent() const { return lastEvent_.load(); }

  // Called by the hook procedure on the hook thread.
  void observe(std::uint32_t vk, bool down, std::uintptr_t extraInfo);

  static constexpr std::size_t kMaxQueued = 4096;

 private:
  void run();
  // Updates the modifiers and queues the event; false when it is not queued (the program's own).
  bool queueLocked(std::uint32_t vk, bool down, std::uintptr_t extraInfo);

  const std::uintptr_t marker_;
  std::thread thread_;
  std::uint32_t threadId_ = 0;
  HHOOK hook_ = nullptr;  // owned by the hook thread
  std::mutex mutex_;
  std::deque<KeyEvent> queue_;
  // Modifier state as the hook's own stream of events tells it; left and right kept apart so
  // that releasing one Shift while the other is held leaves Shift down.
  bool lshift_ = false, rshift_ = false, lctrl_ = false, rctrl_ = false, lalt_ = false, ralt_ = false;

  HWND wakeWindow_ = nullptr;
  UINT wakeMessage_ = 0;
  std::atomic<bool> wakePosted_{false};
  std::atomic<std::uint64_t> lastEvent_{0};
  HANDLE reinstalled_ = nullptr;  // set by the hook thread after a reinstall
  std::atomic<bool> reinstallOk_{false};
};

}  // namespace tlw::win32
