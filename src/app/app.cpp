#include "app/app.h"

#include "core/text.h"
#include "dictionary/data_files.h"
#include "keyboard/spells.h"

namespace tlw {

std::vector<std::u16string> applyStoredSettings(WindowPort& windows, SettingsFile& settingsFile, Settings& settings,
                                                AppRules& appRules, CandidateList& list, CaretLocator& locator,
                                                Language userLanguage) {
  const std::optional<MonitorInfo> primary = windows.monitor();
  settingsFile.setWorkArea(primary ? std::optional<Size>(Size{primary->work.width(), primary->work.height()})
                                   : std::nullopt);
  const StoredSettings stored = settingsFile.readIniFile(userLanguage);
  settings.load(stored.options, stored.hotkeys);
  const Options& options = settings.options();
  list.setSizePixels(options.listSize.width, options.listSize.height);
  locator.setdX(options.listOffsetX);
  locator.setdY(options.listOffsetY);
  // What the list and the locator took is what the settings keep: an offset beyond their limit
  // is not taken, and the size is the list's own, in its pixels.
  settings.setListSize(list.sizePixels());
  settings.setListOffsets(locator.getdX(), locator.getdY());
  appRules = stored.appRules;
  return stored.unreadAppRules;
}

void followSettings(Settings& settings, CandidateList& list, CaretLocator& locator) {
  settings.onChange([&settings, &list, &locator](SettingChange what) {
    const Options& o = settings.options();
    if (what == SettingChange::ListSize) list.takeSettingsSize(o.listSize);
    if (what != SettingChange::ListOffsets) return;
    locator.setdX(o.listOffsetX);
    locator.setdY(o.listOffsetY);
    // An offset beyond the locator's limit is not taken: the settings keep the one it holds.
    if (locator.getdX() != o.listOffsetX || locator.getdY() != o.listOffsetY)
      settings.setListOffsets(locator.getdX(), locator.getdY());
  });
  list.setResizeListener([&settings](Size pixels) { settings.setListSize(pixels); });
}

namespace {
const std::u16string kTitle = u"Tagloomweaver";
}

App::App(Desktop& d)
    : desktop(d),
      poller(d, keyTables, flags, options),
      clipboard(d, poller, flags, options),
      keys(d, poller, clipboard, options),
      locator(d, options),
      popup(d, locator),
      list(d, popup, locator),
      hotkeys(d, settings, list, poller, keys),
      machine(dictionaries, options, hotkeys.settings()),
      writer(d, clipboard, poller, list, popup, options),
      typing(machine, writer, list),
      route(d, typing, list, locator, appRules, hotkeys, options),
      wrap(d, options, flags, insertData, poller, clipboard, keys, list, popup, typing),
      settingsFile(d),
      dialog(d, settings),
      titleFlash(d, typing, options),
      menuController(settings, appRules, typing),
      tray(d, typing, menuController),
      startWithWindows(d) {
  settings.onChange([this](SettingChange what) {
    if (what == SettingChange::Language && running_) switchLanguage();
  });
  // The list's size is a setting: the user's resize is kept there at once, and the list and the
  // locator follow every change of their settings.
  followSettings(settings, list, locator);
  // The list's keys are held by the hotkeys' side while it is shown, and not while the focused
  // window's input method composes.
  writer.setListKeys(&hotkeys);
  hotkeys.setListKeysGate([this] { return route.mayHoldListKeys(); });
  // The list and its hotkeys go before the message, so Enter reaches the box, not the list.
  clipboard.setBeforeFailureMessage([this] { writer.hideList(); });
  hotkeys.setActions({[this] { titleFlash.mnuOffChange(); }, [this] { wrap.startExchange(); },
                      [this] { typing.checkSpell(spell::Decide); },
                      [this](std::int16_t mode) { typing.showModeList(mode); },
                      [this] {
                        if (!route.foregroundRefuses()) return false;
                        abandonCompletion();
                        return true;
                      },
                      [this] { return route.frontKeepsKeys(); },
                      [this](int id, std::uint8_t vk) { return beforeHotkey(id, vk); },
                      [this] { afterHotkey(); },
                      [this] {
                        route.onLineBreak();
                        keys.insertBR();
                      },
                      [this](std::uint8_t vk) { return typing.listKey(vk); }});
  // A completion stays with the window it was typed in: every hotkey first asks where the user
  // is, no paste goes elsewhere, and while the list is shown its timer asks, since some systems
  // never say.
  hotkeys.setPlaceCheck([this] { route.checkPlace(); });
  // Nothing is pasted where the application keeps its keys, a password field above all.
  clipboard.setTargetCheck([this](WindowHandle target) { return route.mayWriteInto(target); });
  // The paste keystroke of the application the paste goes to, as the route keeps it.
  clipboard.setPasteMethodFor([this](WindowHandle target) { return route.pasteMethodFor(target); });
  titleFlash.setFrontNote([this]() -> std::u16string {
    const FrontApplication front = desktop.frontApplication();
    const Language l = options.language;
    if (front.passwordFocus) return text(Text::OffHere, l, text(Text::PasswordField, l));
    if (!appRules.offFor(front)) return u"";
    return text(Text::OffHere, l, front.program.empty() ? front.windowClass : front.program);
  });
  tray.setTipFor([this](WindowHandle window) { return trayTipFor(window); });
  contextTimer_ = desktop.makeTimer([this] { onContextTimer(); });
  list.setVisibilityListener([this](bool shown) {
    // Whatever hid the list, its keys are the user's again.
    if (!shown) hotkeys.releaseListKeys();
    if (!ending_) contextTimer_->run(KeyRoute::kWatchIntervalMs, shown);
  });
  hotkeys.setAfterHotkey([this] { afterEvent(); });
  menuController.setActions({[this](std::int16_t mode) { dialog.open(mode); },
                             [this] { titleFlash.mnuOffChange(); }, [this] { shutDown(); },
                             [this] { return startWithWindows.isOn(); }, [this] { startWithWindows.toggle(); },
                             [this] { return desktop.applicationOf(tray.userWindow()); },
                             [this](const std::u16string& note) {
                               route.rulesChanged();
                               desktop.log("APP RULE " + utf16ToUtf8(note));
                               titleFlash.flashText(note);
                             }});
}

App::~App() { desktop.setEventSink(nullptr); }

bool App::start() {
  desktop.setEventSink(this);
  // What is shown before the settings are read speaks their language already.
  settings.setLanguage(settingsFile.readLanguage(desktop.userLanguage()));
  if (!desktop.acquireSingleInstance()) {
    // A second copy would complete every tag twice.
    desktop.askUser(text(Text::AlreadyRunning, options.language), kTitle, MessageBoxIcon::Warning,
                       MessageBoxButtons::Ok);
    desktop.quit(0);
    return false;
  }
  running_ = true;
  // Start-up order matters: settings before the data files, the key hook last.
  flags = ModifierFlags{};
  WindowHandle main = desktop.ownWindow(OwnWindow::List);
  list.form_visible(false);
  locator.measureWorkArea();
  popup.hide();
  for (const std::u16string& line : applyStoredSettings(desktop, settingsFile, settings, appRules, list, locator, desktop.userLanguage()))
    desktop.log("APP RULE IGNORED: " + utf16ToUtf8(line));
  route.rulesChanged();
  if (!readTagData(desktop, dictionaries, options.language)) {
    shutDown();
    return false;
  }
  if (!readInsertData(desktop, insertData, options.language)) {
    settings.setWrapPaste(false);
    menuController.setWrapPasteAvailable(false);
  }
  if (options.lineBreak != LineBreak::None) hotkeys.setBRHotkey();
  tray.addTrayIcon(main, kTitle);
  iconAdded_ = true;
  hotkeys.setHotkey();
  hotkeysOn_ = true;
  // Key events from the hook keep every keystroke in typed order, and the hook wakes the program
  // for each one: nothing runs while nobody types. Polling every 1 ms is the fallback.
  timer1_ = desktop.makeTimer([this] { onInputTimer(); });
  const KeyHookStart hook = desktop.runKeyHook(true);
  if (hook.hooked) {
    poller.setCaptureMode(CaptureMode::KeyEvents);
    wakeActive_ = keyWake_;
  }
  if (wakeActive_) {
    desktop.log("INPUT: key wake");
  } else {
    timer1On_ = true;
    timer1_->run(1, true);
    desktop.log("INPUT: 1 ms tick");
  }
  desktop.log("READY");
  return true;
}

void App::shutDown() {
  if (ending_) return;
  ending_ = true;
  if (timer1_) timer1_->run(1, false);
  contextTimer_->run(KeyRoute::kWatchIntervalMs, false);
  timer1On_ = false;
  list.form_visible(false);
  // A paste still waiting for its read cannot be answered once the program is gone.
  clipboard.shutDown();
  if (options.lineBreak != LineBreak::None) hotkeys.deleteBRHotkey();
  // Every hold ends here, the user hotkeys' too: what Windows keeps for a hotkey outlives the process.
  if (hotkeys.registered()) hotkeys.deleteHotkey();
  // A title left flashed would keep the status behind the foreign title for good.
  titleFlash.restoreNow();
  // The user hears of a failed write once, with the path, or the changes would vanish silently.
  const bool rulesWritten = settingsFile.writeAppRules(appRules);
  if (!settingsFile.writeIniFile(settings.options(), settings.hotkeys()) || !rulesWritten)
    desktop.askUser(text(Text::SettingsNotSaved, options.language) + (u"\r\n" + settingsFile.iniPath()), kTitle, MessageBoxIcon::Warning,
                       MessageBoxButtons::Ok);
  tray.deleteTrayIcon();
  hotkeysOn_ = false;
  popup.hide();
  dialog.close();
  desktop.runKeyHook(false);
  running_ = false;
  desktop.log("ENDED");
  desktop.quit(0);
}

void App::onContextTimer() {
  // Where the user is, asked even when no key comes.
  inputTick(true);
  afterEvent();
}

void App::onInputTimer() {
  if (wakeActive_)
    runInput();
  else
    inputTick();
}

void App::onKeyboard(const KeyboardNews& news) {
  // The desktop keeps its hook; it tells only of a hook it could not put back.
  if (news.hookLost && poller.captureMode() == CaptureMode::KeyEvents && !ending_) fallBackToPolling();
  // Without the wake the 1 ms tick reads the queue.
  if (news.queued && wakeActive_) runInput();
}

void App::runInput() {
  // A wake inside a running tick is left to it: that tick either has not read the hook yet or
  // handed a spell on, and then another tick follows here.
  if (inTick_ || ending_) return;
  bool more = true;
  for (int i = 0; i < kMaxTicksPerWake && more; ++i) more = inputTick();
  updateInputTimer(more);
}

void App::updateInputTimer(bool more) {
  if (!wakeActive_ || !timer1_ || ending_) return;
  // A press that waits for its hotkey message, a forced list, or a burst longer than one wake.
  const bool waiting = more || typing.forcedListPending() || poller.waitingForHotkey();
  if (waiting == timer1On_) return;
  timer1On_ = waiting;
  timer1_->run(1, waiting);
}

void App::afterEvent() {
  // A hotkey or a click can leave work for the next tick (a forced list after "decide").
  if (!inTick_) updateInputTimer(false);
}

void App::fallBackToPolling() {
  desktop.log("KEYS POLLED: the key hook could not be installed again");
  wakeActive_ = false;
  desktop.runKeyHook(false);
  poller.setCaptureMode(CaptureMode::Polling);
  timer1On_ = true;
  timer1_->run(1, true);
}

bool App::inputTick(bool watchTick) {
  // The tick lets messages run, which may bring the timer back in: one tick at a time. A tick
  // inside a hotkey's action (its clipboard waits) would read the keys typed after the hotkey
  // before the hotkey's own keys went out.
  if (inTick_ || ending_ || hotkeys.hotkeyDispatchBusy()) return false;
  inTick_ = true;
  desktop.letMessagesRun();
  if (ending_) {
    inTick_ = false;
    return false;
  }
  // Keys the system refused went to a window that takes none from the program. Not in the
  // middle of a hotkey's step: abandoned under it, the step would go on from a cleared state.
  if (!hotkeys.hotkeyDispatchBusy() && route.keysWereRefused()) abandonCompletion();
  // Where the user is, asked even when no key comes.
  if (watchTick) route.checkPlace();
  const bool handled = handleSpells();
  inTick_ = false;
  // Hotkeys that came while the tick wrote into the editor, in their order.
  while (!deferredHotkeys_.empty() && !ending_) {
    auto [id, vk] = deferredHotkeys_.front();
    deferredHotkeys_.pop_front();
    hotkeys.onHotkey(id, vk);
  }
  return handled;
}

bool App::beforeHotkey(int id, std::uint8_t vk) {
  // Inside the tick's own writing (its clipboard waits let messages run), the keys after the
  // one being written must not be read yet: the hotkey runs when the tick is over.
  if (inTick_ && poller.captureMode() == CaptureMode::KeyEvents) {
    deferredHotkeys_.emplace_back(id, vk);
    return false;
  }
  poller.catchUpToHotkey(vk, [this](const std::u16string& s) { handleSpell(s); });
  return true;
}

bool App::handleSpells() {
  // Every spell waiting, in typed order: at speed several keys come between two ticks.
  bool any = false;
  for (;;) {
    std::u16string pushed = poller.getPushedSpell();
    if (pushed.empty()) {
      if (typing.forcedListPending()) {
        if (route.frontKeepsKeys() || (!hotkeys.hotkeyDispatchBusy() && route.foregroundRefuses())) {
          abandonCompletion();
        } else {
          typing.forcedShowList();
        }
        any = true;
      }
      break;
    }
    any = true;
    handleSpell(pushed);
    if (ending_) return any;
  }
  poller.finishedHandling();
  return any;
}

void App::handleSpell(const std::u16string& pushed) {
  // Where the key goes, asked before it is taken as the user's typing: the route has ended what
  // the key ends and let the application keep what is its own.
  const KeyWay way = route.where(pushed, poller.lastSpellCtrl(), poller.captureMode() == CaptureMode::KeyEvents,
                                 hotkeys.hotkeyDispatchBusy());
  if (way.goes != KeyGoes::ToTyping) return;
  // The values of a property accepted by the previous key are listed before this key counts.
  if (typing.forcedListPending()) typing.forcedShowList();
  const bool handOn = route.admit(pushed, typing.inTag(), list.isVisible());
  desktop.log("SPELL " + utf16ToUtf8(pushed));
  if (handOn) {
    typing.checkSpell(pushed);
  } else if (route.composing() && list.isVisible()) {
    // Enter and Tab go to the composition now, not to the list; the open tag stays open.
    typing.hideList();
  }
  route.spellDone();
}

void App::afterHotkey() {
  // Keys held back while the hotkey ran go on now; inside a tick, the tick does it.
  if (inTick_ || ending_) return;
  inTick_ = true;
  handleSpells();
  inTick_ = false;
}

void App::abandonCompletion() { typing.leaveContext(); }

void App::switchLanguage() {
  abandonCompletion();
  Dictionaries fresh;
  if (readTagData(desktop, fresh, options.language)) dictionaries = std::move(fresh);
  InsertData rows;
  if (readInsertData(desktop, rows, options.language)) insertData = std::move(rows);
  desktop.log(options.language == Language::English ? "LANGUAGE en" : "LANGUAGE ja");
}

std::u16string App::trayTipFor(WindowHandle window) {
  if (window == WindowHandle::None) return kTitle;
  const FrontApplication app = desktop.applicationOf(window);
  if (app.passwordFocus || !appRules.offFor(app) || app.program.empty()) return kTitle;
  return kTitle + u" (" + text(Text::OffHere, options.language, app.program) + u")";
}

void App::onUserAction(UserAction action, HotkeyPress hotkey) {
  switch (action) {
    case UserAction::HotkeyPressed:
      onHotkey(hotkey.id, hotkey.vk);
      return;
    case UserAction::TrayPointer:
    case UserAction::TrayMenuRequest:
      tray.onTrayEvent(action == UserAction::TrayMenuRequest ? TrayEvent::MenuRequest : TrayEvent::Pointer);
      afterEvent();
      return;
    case UserAction::ListChosen:
      // A double-click that comes after the user left gives nothing to the window now in front.
      if (!route.checkPlace()) typing.checkSpell(spell::Decide);
      afterEvent();
      return;
    case UserAction::ListResized:
      list.onResize();
      return;
    case UserAction::PopupClicked:
      popup.hide();
      return;
    case UserAction::DialogChange:
    case UserAction::DialogCancel:
      dialog.onCommand(action == UserAction::DialogChange ? 1 : 2);
      afterEvent();
      return;
    case UserAction::CloseRequested:
      shutDown();
      return;
  }
}

void App::onHotkey(int id, std::uint8_t vk) {
  // Only between start-up and shut-down; before and after, a press does nothing.
  if (hotkeysOn_) hotkeys.onHotkey(id, vk);
}

}  // namespace tlw
