// The user hotkeys, the line-break hotkey, and the window procedure that dispatches them.
#pragma once

#include <cstdint>
#include <functional>

#include "completion/typing_machine.h"
#include "core/state.h"
#include "keyboard/key_poller.h"
#include "output/synthetic_keys.h"
#include "platform/desktop.h"
#include "settings/menu_model.h"
#include "ui/candidate_list.h"

namespace tlw {

// Actions that live in parts built on top of the registry.
struct HotkeyActions {
  std::function<void()> onOff;          // mnuOffChange
  std::function<void()> startExchange;  // wrap paste
  // True when the foreground window takes no synthetic keys: every hotkey but the on/off switch
  // is then dropped (the action has abandoned the completion).
  std::function<bool()> foregroundRefuses;
};

class HotkeyRegistry : public WindowProc {
 public:
  HotkeyRegistry(Desktop& desktop, CompletionState& state, const SettingsMenu& menu, CandidateList& list,
                 TypingMachine& typing, KeyPoller& poller, SyntheticKeys& keys);
  void setActions(HotkeyActions actions);

  void setHotkey();
  void deleteHotkey();
  void changeHotKey(std::int16_t index, std::int32_t preHotkeyIndex, std::int16_t hotkeyIndex);
  void setBRHotkey();
  void deleteBRHotkey();
  // Wrap-paste hotkey alone, for the menu item that switches it.
  void setExchangeHotkey();
  void deleteExchangeHotkey();

  void subclassWindow(WindowHandle window);
  void unsubclassWindow(WindowHandle window);
  std::intptr_t windowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) override;

  // Hotkey ids (global atoms); 0 while the hotkey is not registered.
  std::uint16_t cssHotkeyId = 0;
  std::uint16_t attributeHotkeyId = 0;
  std::uint16_t onOffHotkeyId = 0;
  std::uint16_t brHotkeyId = 0;
  std::uint16_t exchangeHotkeyId = 0;
  bool hotkeyDispatchBusy() const { return busy_; }

 private:
  void addHotkey(std::uint16_t& id, const char* atomName, std::uint32_t modifiers, std::uint32_t vk);
  void removeHotkey(std::uint16_t& id);
  void dispatch(std::uintptr_t wParam);
  // Keeps the foreign window out of its menu bar after an Alt hotkey.
  void maskAltRelease(std::int32_t modifiers);

  Desktop& desktop_;
  CompletionState& state_;
  const SettingsMenu& menu_;
  CandidateList& list_;
  TypingMachine& typing_;
  KeyPoller& poller_;
  SyntheticKeys& keys_;
  HotkeyActions actions_;
  WindowProcToken previousWndProc_ = WindowProcToken::None;
  bool busy_ = false;
};

}  // namespace tlw
