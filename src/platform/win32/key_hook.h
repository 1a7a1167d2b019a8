// The low-level keyboard hook on a thread of its own. The hook procedure must return quickly
// (Windows drops slow hooks), so it only queues what it saw, and holds a key back when the key
// gate says so (platform/key_gate.h); once it has returned, the hook thread posts one wake
// message to a window of the user-interface thread, which takes the queue and gives held keys
// again.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/key_gate.h"
#include "platform/key_layout.h"
#include "platform/win32/keyboard_layouts.h"
#include "platform/win32/win32_handles.h"

namespace tlw::win32 {

class KeyHook {
 public:
  // Events whose extra info equals marker are the program's own (its sequences and the held keys
  // it gives again): they pass and are not queued.
  explicit KeyHook(std::uintptr_t marker) : marker_(marker) {}
  ~KeyHook() { stop(); }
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
  // The next event; a held key goes to the foreign window here, and a held press of one of the
  // program's hotkeys is raised.
  bool pop(KeyEvent& out);
  // False when the system refused the input (a foreground window of a higher integrity level).
  bool sendKeys(const std::vector<KeyInput>& keys);
  void keysHandled();
  // Around the program's own modal loops (menus, message boxes): keys go through unheld, and its
  // clicks are not the user leaving.
  void setOwnModalLoop(bool open);
  void addHotkey(WindowHandle window, int id, std::uint32_t modifiers, std::uint32_t vk);
  void removeHotkey(int id);
  // Diagnostic lines (the desktop's log), from the user-interface thread only.
  void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

  // The foreground thread's caret just before a typed key reached it, as the hook procedure
  // read it (the hook runs before the key is delivered), or, for a key held back, as the program
  // read it just before giving the key again. The UI thread is woken that early, so it can ask
  // for the caret before the editor has moved it; this lets it wait for the move.
  struct CaretBeforeKey {
    bool valid = false;
    HWND window = nullptr;
    RECT caret{};
    std::uint64_t at = 0;  // GetTickCount64() of the key
  };
  // Of the last key popped that types a character (no Ctrl, no Alt); invalid when none.
  CaretBeforeKey caretBeforeLastKey() const { return caretBeforeLastKey_; }
  // GetTickCount64() at the last event the procedure saw (own events included); 0 before any.
  std::uint64_t lastEvent() const { return lastEvent_.load(); }

  // Called by the hook procedure on the hook thread; true: swallow the event.
  bool observe(std::uint32_t vk, std::uint32_t scan, bool extended, bool down, std::uintptr_t extraInfo);

  // The same thread also watches the mouse and hears of foreground and focus changes where the
  // system reports them (a completion ends when the user leaves its place). They go through the
  // gate's queue, so they keep their place among the keys.
  void observeMouseDown(std::uint8_t button, std::int32_t x, std::int32_t y);
  void observeWindowChange();
  // Screen rectangles of the program's visible windows (the list, the popup): clicks on them are
  // not the user leaving. Set by the UI thread whenever one moves, shows or hides.
  void setOwnWindow(int index, bool visible, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom);

  // Without a hook: plain SendInput.
  static bool send(const std::vector<OutgoingKey>& keys, std::uintptr_t marker);

 private:
  void run();
  void watchdog();
  bool send(const std::vector<OutgoingKey>& keys);  // with the program's marker
  void logKeys(const char* what, const std::vector<OutgoingKey>& keys);
  // Queues an event that is not a key (mutex_ held).
  void queueOtherLocked(const KeyEvent& e);
  // Posts the wake for what was just queued (mutex_ not held).
  void wake();

  const std::uintptr_t marker_;
  std::thread thread_;
  std::uint32_t threadId_ = 0;
  UniqueHook hook_;  // used by the hook thread only
  std::mutex mutex_;
  KeyGate gate_;
  HWND lastForeground_ = nullptr;  // the foreground at the last key-down or window change (under mutex_)
  // The caret before each event the gate queued, in the gate's order.
  std::deque<CaretBeforeKey> carets_;
  CaretBeforeKey caretBeforeLastKey_;  // UI thread only
  std::function<void(const std::string&)> log_;
  struct OwnWindow {
    bool visible = false;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  OwnWindow own_[2];  // under mutex_
  std::atomic<bool> ownModal_{false};
  // What the user's keys type, followed on the hook thread in typed order: the layouts read so
  // far, Caps Lock's toggle and a dead key's waiting accent.
  KeyboardLayouts layouts_;
  bool capsLockOn_ = false;
  bool capsLockDown_ = false;
  DeadKeyState deadKey_;  // under mutex_

  HWND wakeWindow_ = nullptr;
  UINT wakeMessage_ = 0;
  std::atomic<bool> wakePosted_{false};
  std::atomic<std::uint64_t> lastEvent_{0};
  UniqueHandle reinstalled_;  // an event, set by the hook thread after a reinstall
  std::atomic<bool> reinstallOk_{false};
};

}  // namespace tlw::win32
