#include "shell/title_flash.h"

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

TitleFlash::TitleFlash(Desktop& desktop, CompletionState& state, SettingsMenu& menu, CandidateList& list,
                       DescriptionPopup& popup)
    : desktop_(desktop), state_(state), menu_(menu), list_(list), popup_(popup) {}

void TitleFlash::ensureTimer() {
  if (timer2_ == 0) timer2_ = desktop_.createTimer(this);
}

void TitleFlash::mnuOffChange() {
  if (menu_.MnuOff.checked) {
    menu_.MnuOff.checked = false;
    state_.statusText = u"補完ON";
  } else {
    list_.form_visible(false);
    popup_.form2_visible(false);
    menu_.MnuOff.checked = true;
    state_.typedText.clear();
    state_.currentElement = -1;
    state_.statusText = u"補完OFF";
  }
  // Restarting keeps the interval: during a flash the next tick is the restore, 2 s from now.
  ensureTimer();
  desktop_.setTimer(timer2_, interval_, false);
  desktop_.setTimer(timer2_, interval_, true);
}

void TitleFlash::onTimer(int timerId) {
  if (timerId != timer2_) return;
  if (state_.titleFlash.restorePending)
    restoreTick();
  else
    flashTick();
}

void TitleFlash::flashTick() {
  TitleFlashState& f = state_.titleFlash;
  if (f.window == WindowHandle::None) {
    f.window = desktop_.getForegroundWindow();
    f.savedTitle = f.window == WindowHandle::None
                       ? std::u16string()
                       : keepTitle(desktop_.getWindowText(f.window), kSavedTitleLimit);
  }
  // With nothing in the foreground there is no title to write into.
  if (f.window != WindowHandle::None)
    desktop_.setWindowText(f.window, f.savedTitle + u"   (" + state_.statusText + u")");
  interval_ = kShowMs;
  desktop_.setTimer(timer2_, interval_, true);
  f.restorePending = true;
}

void TitleFlash::restoreTick() {
  TitleFlashState& f = state_.titleFlash;
  if (f.window != WindowHandle::None) desktop_.setWindowText(f.window, f.savedTitle);
  f.restorePending = false;
  f.window = WindowHandle::None;
  interval_ = kFlashDelayMs;
  desktop_.setTimer(timer2_, interval_, false);
}

void TitleFlash::restoreNow() {
  if (timer2_ == 0) return;
  if (state_.titleFlash.restorePending) {
    restoreTick();
  } else {
    // A switch whose flash tick has not run yet has changed no title.
    interval_ = kFlashDelayMs;
    desktop_.setTimer(timer2_, interval_, false);
  }
}

}  // namespace tlw
