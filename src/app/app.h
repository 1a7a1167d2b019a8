// The program: owns every part, runs start-up and shut-down, and the input tick: woken by the
// key hook for each key, or every 1 ms when the keyboard has to be polled.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "completion/key_route.h"
#include "completion/typing_machine.h"
#include "dictionary/dictionaries.h"
#include "dictionary/insert_data.h"
#include "hotkeys/hotkey_registry.h"
#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "output/clipboard_inserter.h"
#include "output/edit_writer.h"
#include "output/synthetic_keys.h"
#include "platform/desktop.h"
#include "settings/app_rules.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/hotkey_dialog.h"
#include "shell/settings_menu.h"
#include "shell/start_with_windows.h"
#include "shell/title_flash.h"
#include "shell/tray_icon.h"
#include "ui/candidate_list.h"
#include "ui/caret_locator.h"
#include "ui/description_popup.h"
#include "wrap/wrap_paste.h"

namespace tlw {

// Reads tagloomweaver.ini against the current work area and hands each part its settings; the
// start-up order of the program, shared with the tests that build the parts by hand.
// Returns the lines of the [Applications] section that are no rule the program can read.
std::vector<std::u16string> applyStoredSettings(WindowPort& windows, SettingsFile& settingsFile, Settings& settings,
                                                AppRules& appRules, CandidateList& list, CaretLocator& locator,
                                                Language userLanguage = Language::Japanese);

// The list's size and the locator's offsets follow the settings from here on: each change is
// taken by the part, and the user's resize of the list is told to the settings.
void followSettings(Settings& settings, CandidateList& list, CaretLocator& locator);

class App : public DesktopEvents {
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
  // The timer that asks for the foreground while the list is shown (for tests).
  int contextTimerId() const { return contextTimer_ ? contextTimer_->id() : 0; }
  // Off: the input tick runs every 1 ms for the life of the program even while the key hook runs,
  // as it did before the key wake (kept to measure one against the other). Before start().
  void setKeyWake(bool on) { keyWake_ = on; }
  // True while keys come from the hook and wake the program (no periodic tick).
  bool keyWakeActive() const { return wakeActive_; }
  int inputTimerId() const { return timer1_ ? timer1_->id() : 0; }

  // DesktopEvents
  void onUserAction(UserAction action, HotkeyPress hotkey = {}) override;
  void onHotkey(int id, std::uint8_t vk);
  void onKeyboard(const KeyboardNews& news) override;

  // The parts, for tests and benchmarks.
  Desktop& desktop;
  // The user's settings and their one owner; the parts read the options through options.
  Settings settings;
  const Options& options = settings.options();
  AppRules appRules;
  Dictionaries dictionaries;
  ModifierFlags flags;
  InsertData insertData;
  KeyTables keyTables;
  KeyPoller poller;
  ClipboardInserter clipboard;
  SyntheticKeys keys;
  CaretLocator locator;
  DescriptionPopup popup;
  CandidateList list;
  HotkeyRegistry hotkeys;
  // The typing machine decides; the writer carries its decisions out; typing pairs the two.
  TypingMachine machine;
  EditWriter writer;
  Completion typing;
  // Where each key goes: the completion's place, the application in front, the input method.
  KeyRoute route;
  WrapPaste wrap;
  SettingsFile settingsFile;
  HotkeyDialog dialog;
  TitleFlash titleFlash;
  SettingsMenuController menuController;
  TrayIcon tray;
  StartWithWindows startWithWindows;

 private:
  // One tick: every waiting spell; true when it handed on a spell or showed the forced list, so
  // another may follow. watchTick: called by the context timer, which asks for the foreground
  // even without a key.
  bool inputTick(bool watchTick = false);
  bool handleSpells();
  void handleSpell(const std::u16string& spell);
  void afterHotkey();
  bool beforeHotkey(int id, std::uint8_t vk);
  // The woken form: ticks until nothing is left, then keeps Timer1 on only while something waits.
  void runInput();
  void updateInputTimer(bool more);
  void afterEvent();
  void fallBackToPolling();
  // The input tick (Timer1).
  void onInputTimer();
  // Where the user is, asked even when no key comes, while the list is shown.
  void onContextTimer();

  static constexpr int kMaxTicksPerWake = 64;
  // Forgets the completion in progress and hides the list with its hotkeys.
  void abandonCompletion();
  // The language was switched: the dictionaries and insert.dat of its set, read anew (a set that
  // cannot be read leaves the ones in use).
  void switchLanguage();
  // The tray tip for the user's window in front.
  std::u16string trayTipFor(WindowHandle window);

  std::unique_ptr<Timer> timer1_;
  bool timer1On_ = false;
  bool keyWake_ = true;
  bool wakeActive_ = false;
  std::unique_ptr<Timer> contextTimer_;
  bool running_ = false;
  bool ending_ = false;
  bool inTick_ = false;
  std::deque<std::pair<int, std::uint8_t>> deferredHotkeys_;
  bool iconAdded_ = false;
  bool hotkeysOn_ = false;  // hotkey presses are dispatched
};

}  // namespace tlw
