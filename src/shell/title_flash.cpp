#include "shell/title_flash.h"

#include "core/texts.h"

namespace tlw {

namespace {

// The foreign title as kept for the restore: up to its first NUL, at most the limit, and never
// ending in the first half of a surrogate pair.
std::u16string keepTitle(std::u16string title, std::size_t limit) {
  const std::size_t nul = title.find(u'\0');
  if (nul != std::u16string::npos) title.resize(nul);
  if (title.size() > limit) {
    title.resize(limit);
    if (!title.empty() && title.back() >= 0xD800 && title.back() <= 0xDBFF) title.pop_back();
  }
  return title;
}

}  // namespace

TitleFlash::TitleFlash(WindowPort& windows, TimerPort& timers, Completion& typing, const Options& options)
    : windows_(windows), timers_(timers), typing_(typing), options_(options) {}

void TitleFlash::ensureTimer() {
  if (!timer2_) timer2_ = timers_.makeTimer([this] { onTimer(); });
}

void TitleFlash::mnuOffChange() {
  if (typing_.completionOff()) {
    typing_.setCompletionOff(false);
    statusText_ = text(Text::StatusOn, options_.language);
  } else {
    typing_.setCompletionOff(true);
    statusText_ = text(Text::StatusOff, options_.language);
  }
  flashText_ = statusText_;
  if (frontNote_) {
    const std::u16string note = frontNote_();
    if (!note.empty()) flashText_ += text(Text::NoteSeparator, options_.language) + note;
  }
  restartTimer();
}

void TitleFlash::flashText(const std::u16string& text) {
  flashText_ = text;
  restartTimer();
}

void TitleFlash::restartTimer() {
  // Restarting keeps the interval: during a flash the next tick is the restore, 2 s from now.
  ensureTimer();
  timer2_->run(interval_, false);
  timer2_->run(interval_, true);
}

void TitleFlash::onTimer() {
  if (restorePending_) restoreTick();
  else
    flashTick();
}

void TitleFlash::flashTick() {
  if (window_ == WindowHandle::None) {
    window_ = windows_.front().window;
    savedTitle_ =
        window_ == WindowHandle::None ? std::u16string() : keepTitle(windows_.titleOf(window_), kSavedTitleLimit);
  }
  // With nothing in the foreground there is no title to write into.
  if (window_ != WindowHandle::None) {
    // As the window keeps it: a window may cut or change a title it is given.
    const std::u16string flashed = savedTitle_ + u"   (" + flashText_ + u")";
    flashedTitle_ = windows_.titleOf(window_, &flashed);
  }
  interval_ = kShowMs;
  timer2_->run(interval_, true);
  restorePending_ = true;
}

void TitleFlash::restoreTick() {
  // A title the window has set since (a new document, another file) is newer than the one saved.
  if (window_ != WindowHandle::None && windows_.titleOf(window_) == flashedTitle_)
    windows_.titleOf(window_, &savedTitle_);
  restorePending_ = false;
  window_ = WindowHandle::None;
  interval_ = kFlashDelayMs;
  timer2_->run(interval_, false);
}

void TitleFlash::restoreNow() {
  if (!timer2_) return;
  if (restorePending_) {
    restoreTick();
  } else {
    // A switch whose flash tick has not run yet has changed no title.
    interval_ = kFlashDelayMs;
    timer2_->run(interval_, false);
  }
}

}  // namespace tlw
