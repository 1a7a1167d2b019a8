// The low-level keyboard hook on a thread of its own. The hook procedure must return quickly
// (Windows drops slow hooks), so it only queues what it saw, and holds a key back when the key
// gate says so (platform/key_gate.h); the UI thread takes the queue and gives held keys again.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/key_gate.h"

namespace tlw::win32 {

class KeyHook {
 public:
  // Events whose extra info equals marker are the program's own (its sequences and the held keys
  // it gives again): they pass and are not queued.
  explicit KeyHook(std::uintptr_t marker) : marker_(marker) {}
  ~KeyHook() { stop(); }
  KeyHook(const KeyHook&) = delete;
  KeyHook& operator=(const KeyHook&) = delete;

  // Starts the thread and waits until the hook is installed; false when Windows refused it.
  bool start();
  void stop();
  bool running() const { return thread_.joinable(); }
  // The next event; a held press of one of the program's hotkeys is raised here.
  bool pop(KeyEvent& out);
  void sendKeys(const std::vector<KeyInput>& keys);
  void keysHandled();
  // Around the program's own modal loops (menus, message boxes): keys go through unheld.
  void setPassThrough(bool on);
  void addHotkey(WindowHandle window, int id, std::uint32_t modifiers, std::uint32_t vk);
  void removeHotkey(int id);

  // Called by the hook procedure on the hook thread; true: swallow the event.
  bool observe(std::uint32_t vk, std::uint32_t scan, bool extended, bool down, std::uintptr_t extraInfo);

  // Without a hook: plain SendInput.
  static void send(const std::vector<OutgoingKey>& keys, std::uintptr_t marker);
  // Diagnostic lines (the desktop's log), from the user-interface thread only.
  void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  // Until the hook has seen every key the program sent (then Windows has passed them on).
  void waitUntilSeen(unsigned timeoutMs);

 private:
  void run();
  void watchdog();
  void send(const std::vector<OutgoingKey>& keys);  // counted, for waitUntilSeen

  const std::uintptr_t marker_;
  std::thread thread_;
  std::uint32_t threadId_ = 0;
  std::mutex mutex_;
  KeyGate gate_;
  std::function<void(const std::string&)> log_;
  std::atomic<std::uint64_t> ownSent_{0};
  std::atomic<std::uint64_t> ownSeen_{0};
};

}  // namespace tlw::win32
