// Completion on/off, flashed for two seconds in the foreground window's title.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "platform/desktop.h"
#include "settings/menu_model.h"
#include "ui/candidate_list.h"
#include "ui/description_popup.h"

namespace tlw {

class TitleFlash : public TimerCallback {
 public:
  static constexpr std::uint32_t kFlashDelayMs = 1;
  static constexpr std::uint32_t kShowMs = 2000;
  static constexpr std::size_t kSavedTitleLimit = 255;  // characters kept of the foreign title

  TitleFlash(Desktop& desktop, CompletionState& state, SettingsMenu& menu, CandidateList& list,
             DescriptionPopup& popup);
  void mnuOffChange();
  void onTimer(int timerId) override;  // Timer2
  // Puts a flashed title back at once (shut-down).
  void restoreNow();

  int timerId() const { return timer2_; }

 private:
  void ensureTimer();
  void flashTick();
  void restoreTick();

  Desktop& desktop_;
  CompletionState& state_;
  SettingsMenu& menu_;
  CandidateList& list_;
  DescriptionPopup& popup_;
  int timer2_ = 0;  // created on the first switch
  std::uint32_t interval_ = kFlashDelayMs;
};

}  // namespace tlw
