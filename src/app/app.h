// The program: owns every part, runs start-up and shut-down, and the 1 ms input tick.
#pragma once

#include "completion/typing_machine.h"
#include "core/state.h"
#include "dictionary/insert_data.h"
#include "hotkeys/hotkey_registry.h"
#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "output/clipboard_inserter.h"
#include "output/elevated_windows.h"
#include "output/synthetic_keys.h"
#include "platform/desktop.h"
#include "settings/menu_model.h"
#include "settings/settings_file.h"
#include "settings/settings_menu.h"
#include "shell/hotkey_dialog.h"
#include "shell/start_with_windows.h"
#include "shell/title_flash.h"
#include "shell/tray_icon.h"
#include "ui/candidate_list.h"
#include "ui/caret_locator.h"
#include "ui/description_popup.h"
#include "wrap/wrap_paste.h"

namespace tlw {

class App : public DesktopEvents, public TimerCallback {
 public:
  explicit App(Desktop& desktop);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Start-up; false when the program ended during it (a data file fault, a second copy).
  bool start();
  // Shut-down: list hidden, settings written, icon removed, then the program ends.
  void shutDown();
  bool running() const { return running_; }

  // The input tick (Timer1).
  void onTimer(int timerId) override;

  // DesktopEvents
  void onTrayEvent(std::uint32_t mouseMessage) override;
  void onListDoubleClick() override;
  void onListResized() override;
  void onPopupClicked() override;
  void onDialogCommand(int button) override;
  void onCloseRequested() override;
  void onTaskbarCreated() override;

  // The parts, for tests and benchmarks.
  Desktop& desktop;
  CompletionState state;
  ModifierFlags flags;
  SettingsMenu menu;
  InsertData insertData;
  KeyTables keyTables;
  KeyPoller poller;
  ClipboardInserter clipboard;
  SyntheticKeys keys;
  CaretLocator locator;
  DescriptionPopup popup;
  CandidateList list;
  TypingMachine typing;
  HotkeyRegistry hotkeys;
  WrapPaste wrap;
  SettingsFile settingsFile;
  HotkeyDialog dialog;
  TitleFlash titleFlash;
  SettingsMenuController menuController;
  TrayIcon tray;
  StartWithWindows startWithWindows;
  ElevatedWindows elevated;

 private:
  void inputTick();
  // Forgets the completion in progress and hides the list with its hotkeys.
  void abandonCompletion();

  int timer1_ = 0;
  bool running_ = false;
  bool ending_ = false;
  bool inTick_ = false;
  bool iconAdded_ = false;
  bool subclassed_ = false;
};

}  // namespace tlw
