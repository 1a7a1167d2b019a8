// Writes text into the foreground application through the clipboard and a paste keystroke,
// and puts the user's clipboard back afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "core/state.h"
#include "keyboard/key_poller.h"
#include "platform/desktop.h"
#include "settings/menu_model.h"

namespace tlw {

class ClipboardInserter : public TimerCallback {
 public:
  ClipboardInserter(Desktop& desktop, KeyPoller& poller, ModifierFlags& flags, const SettingsMenu& menu);

  // Writes str at the caret of the window in the foreground when the call begins.
  void clipInsert(const std::u16string& str);
  // Makes clipContents the clipboard text; sends no keys.
  void setClip(const std::u16string& clipContents);
  // The restore tick (Timer1, 300 ms).
  void onTimer(int timerId) override;
};

}  // namespace tlw
