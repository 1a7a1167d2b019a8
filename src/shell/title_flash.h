// Completion on/off, flashed for two seconds in the foreground window's title.
#pragma once

#include <cstdint>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "completion/typing_machine.h"
#include "platform/desktop.h"

namespace tlw {

class TitleFlash {
 public:
  static constexpr std::uint32_t kFlashDelayMs = 1;
  static constexpr std::uint32_t kShowMs = 2000;
  static constexpr std::size_t kSavedTitleLimit = 255;  // characters kept of the foreign title

  TitleFlash(WindowPort& windows, TimerPort& timers, Completion& typing, const Options& options);
  // Any desktop that plays all these roles (the program's, or a test's).
  template <class D>
  TitleFlash(D& desktop, Completion& typing, const Options& options)
      : TitleFlash(static_cast<WindowPort&>(desktop), static_cast<TimerPort&>(desktop), typing, options) {}
  void mnuOffChange();
  // Flashes a text of its own (a rule switched for the application in front); the on/off status
  // stays as it is.
  void flashText(const std::u16string& text);
  // What to add to the on/off status for the application in front ("notepad.exe: completion off here");
  // empty when nothing.
  void setFrontNote(std::function<std::u16string()> note) { frontNote_ = std::move(note); }
  void onTimer();  // Timer2
  // Puts a flashed title back at once (shut-down).
  void restoreNow();

  int timerId() const { return timer2_ ? timer2_->id() : 0; }
  // The status last switched to (completion on or off, in the language of the options).
  const std::u16string& statusText() const { return statusText_; }
  // A flashed title waits to be put back.
  bool restorePending() const { return restorePending_; }
  WindowHandle flashedWindow() const { return window_; }

 private:
  void ensureTimer();
  void restartTimer();
  void flashTick();
  void restoreTick();

  WindowPort& windows_;
  TimerPort& timers_;
  Completion& typing_;
  const Options& options_;
  std::u16string statusText_;
  std::u16string flashText_;  // what the next flash tick shows
  std::function<std::u16string()> frontNote_;
  bool restorePending_ = false;
  WindowHandle window_ = WindowHandle::None;  // the window whose title is flashed
  std::u16string savedTitle_;
  std::u16string flashedTitle_;  // what the flash wrote; the restore needs it still there
  std::unique_ptr<Timer> timer2_;  // created on the first switch
  std::uint32_t interval_ = kFlashDelayMs;
};

}  // namespace tlw
