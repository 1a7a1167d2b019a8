// Completion on/off, flashed for two seconds in the foreground window's title.
#pragma once

#include "core/state.h"
#include "platform/desktop.h"
#include "settings/menu_model.h"
#include "ui/candidate_list.h"
#include "ui/description_popup.h"

namespace tlw {

class TitleFlash : public TimerCallback {
 public:
  TitleFlash(Desktop& desktop, CompletionState& state, SettingsMenu& menu, CandidateList& list,
             DescriptionPopup& popup);
  void mnuOffChange();
  void onTimer(int timerId) override;  // Timer2
  // Puts a flashed title back at once (shut-down).
  void restoreNow();
};

}  // namespace tlw
