// The notification-area icon and the menu it opens.
#pragma once

#include <cstdint>
#include <string>

#include "core/state.h"
#include "platform/desktop.h"
#include "settings/settings_menu.h"
#include "ui/candidate_list.h"
#include "ui/description_popup.h"

namespace tlw {

class TrayIcon {
 public:
  TrayIcon(Desktop& desktop, CompletionState& state, CandidateList& list, DescriptionPopup& popup,
           SettingsMenuController& menu);
  void addTrayIcon(WindowHandle window, const std::u16string& tip);
  void deleteTrayIcon();
  void onTrayEvent(std::uint32_t mouseMessage);
  void onTaskbarCreated();  // the shell restarted: show the icon again

  bool added() const { return added_; }

 private:
  void openMenu();

  Desktop& desktop_;
  CompletionState& state_;
  CandidateList& list_;
  DescriptionPopup& popup_;
  SettingsMenuController& menu_;
  WindowHandle window_ = WindowHandle::None;
  std::u16string tip_;
  bool added_ = false;
};

}  // namespace tlw
