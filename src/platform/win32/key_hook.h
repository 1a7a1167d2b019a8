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
  explicit KeyHook(std::uintptr_t marker) : marker_(marker) {}
  ~KeyHook() { stop(); }
  KeyHook(const KeyHook&) = delete;
  KeyHook& operator=(const KeyHook&) = delete;

  // Starts the thread and waits until the hook is installed; false when Windows refused it.
  bool start();
  void stop();
  bool running() const { return thread_.joinable(); }
  bool pop(KeyEvent& out);

  // Called by the hook procedure on the hook thread.
  void observe(std::uint32_t vk, bool down, std::uintptr_t extraInfo);

  // The same thread also watches the mouse and hears of foreground and focus changes where the
  // system reports them (a completion ends when the user leaves its place).
  void observeMouseDown(std::uint8_t button, std::int32_t x, std::int32_t y);
  void observeWindowChange();
  // Screen rectangles of the program's visible windows (the list, the popup): clicks on them are
  // not the user leaving. Set by the UI thread whenever one moves, shows or hides.
  void setOwnWindow(int index, bool visible, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom);
  // While a menu or message box of the program is open, its clicks are not the user leaving.
  void setOwnModalLoop(bool open) { ownModal_.store(open); }

  static constexpr std::size_t kMaxQueued = 4096;

 private:
  void run();

  const std::uintptr_t marker_;
  std::thread thread_;
  std::uint32_t threadId_ = 0;
  void push(const KeyEvent& e);  // mutex_ held

  std::mutex mutex_;
  std::deque<KeyEvent> queue_;
  struct OwnWindow {
    bool visible = false;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  OwnWindow own_[2];  // under mutex_
  std::atomic<bool> ownModal_{false};
  // Modifier state as the hook's own stream of events tells it; left and right kept apart so
  // that releasing one Shift while the other is held leaves Shift down.
  bool lshift_ = false, rshift_ = false, lctrl_ = false, rctrl_ = false, lalt_ = false, ralt_ = false;
};

}  // namespace tlw::win32
