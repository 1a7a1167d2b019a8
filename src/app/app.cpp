#include "app/app.h"

#include "core/text.h"
#include "dictionary/data_files.h"
#include "keyboard/spells.h"

namespace tlw {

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
      hotkeys(d, options, list, poller, keys),
      typing(dictionaries, options, hotkeys.settings(), list, popup, poller, clipboard, keys),
      context(d, typing, list),
      wrap(d, options, flags, insertData, poller, clipboard, keys, list, popup, typing),
      settingsFile(d),
      dialog(d, hotkeys),
      titleFlash(d, typing),
      menuController(options, typing, hotkeys),
      tray(d, typing, menuController),
      inputMethod(d, options),
      hookWatch(d, [this] { fallBackToPolling(); }) {
  list.setHoldKeysGate([this] { return inputMethod.mayHoldListKeys(); });
  hotkeys.setActions({[this] { titleFlash.mnuOffChange(); }, [this] { wrap.startExchange(); },
                      [this] { typing.checkSpell(spell::Decide); },
                      [this](std::int16_t mode) { typing.showModeList(mode); }});
  // A completion stays with the window it was typed in: every hotkey first asks where the user
  // is, no paste goes elsewhere, and while the list is shown its timer asks, since some systems
  // never say.
  hotkeys.setPlaceCheck([this] { context.checkForeground(); });
  context.setLog([this](const std::string& line) { desktop.log(line); });
  clipboard.setTargetCheck([this](WindowHandle target) { return context.mayWriteInto(target); });
  contextTimer_ = desktop.createTimer(this);
  list.setVisibilityListener([this](bool shown) {
    if (!ending_) desktop.setTimer(contextTimer_, ContextWatch::kWatchIntervalMs, shown);
  });
  hotkeys.setAfterHotkey([this] { afterEvent(); });
  menuController.setActions({[this](std::int16_t mode) { dialog.open(mode); },
                             [this] { titleFlash.mnuOffChange(); }, [this] { shutDown(); }});
}

App::~App() { desktop.setEventSink(nullptr); }

bool App::start() {
  desktop.setEventSink(this);
  if (!desktop.acquireSingleInstance()) {
    // A second copy would complete every tag twice.
    desktop.messageBox(u"Tagloomweaver はすでに起動しています。", kTitle, MessageBoxIcon::Warning,
                       MessageBoxButtons::Ok);
    desktop.quit(0);
    return false;
  }
  running_ = true;
  // Start-up order matters: settings before the data files, the window procedure last.
  flags = ModifierFlags{};
  WindowHandle main = desktop.mainWindow();
  desktop.setTopmost(main);
  list.form_visible(false);
  locator.measureWorkArea();
  desktop.setTopmost(desktop.popupWindow());
  popup.hide();
  const StoredSettings stored = settingsFile.readIniFile();
  options = stored.options;
  hotkeys.setSettings(stored.hotkeys);
  list.setSizePixels(options.listSize.width, options.listSize.height);
  locator.setdX(options.listOffsetX);
  locator.setdY(options.listOffsetY);
  if (!readTagData(desktop, dictionaries)) {
    shutDown();
    return false;
  }
  if (!readInsertData(desktop, insertData)) {
    options.wrapPaste = false;
    menuController.setWrapPasteAvailable(false);
  }
  if (options.lineBreak != LineBreak::None) hotkeys.setBRHotkey();
  tray.addTrayIcon(main, kTitle);
  iconAdded_ = true;
  hotkeys.setHotkey();
  hotkeys.subclassWindow(main);
  subclassed_ = true;
  // Key events from the hook keep every keystroke in typed order, and the hook wakes the program
  // for each one: nothing runs while nobody types. Polling every 1 ms is the fallback.
  timer1_ = desktop.createTimer(this);
  if (desktop.startKeyHook()) {
    poller.setCaptureMode(CaptureMode::KeyEvents);
    wakeActive_ = keyWake_;
  }
  if (wakeActive_) {
    if (!hookWatch.start()) desktop.log("KEY HOOK UNWATCHED: a dropped key hook would go unnoticed");
    desktop.log("INPUT: key wake");
  } else {
    timer1On_ = true;
    desktop.setTimer(timer1_, 1, true);
    desktop.log("INPUT: 1 ms tick");
  }
  desktop.log("READY");
  return true;
}

void App::shutDown() {
  if (ending_) return;
  ending_ = true;
  if (timer1_ != 0) desktop.setTimer(timer1_, 1, false);
  desktop.setTimer(contextTimer_, ContextWatch::kWatchIntervalMs, false);
  timer1On_ = false;
  hookWatch.stop();
  list.form_visible(false);
  // A paste still waiting for its read cannot be answered once the program is gone.
  clipboard.shutDown();
  if (options.lineBreak != LineBreak::None) hotkeys.deleteBRHotkey();
  // Global atoms outlive the process: give back the user hotkeys' atoms too.
  if (hotkeys.registered()) hotkeys.deleteHotkey();
  // A title left flashed would keep the status behind the foreign title for good.
  titleFlash.restoreNow();
  // The list keeps its size in twips; sizePixels rounds halves to the even pixel.
  options.listSize = list.sizePixels();
  options.listOffsetX = locator.getdX();
  options.listOffsetY = locator.getdY();
  settingsFile.writeIniFile(options, hotkeys.settings());
  tray.deleteTrayIcon();
  if (subclassed_) hotkeys.unsubclassWindow(desktop.mainWindow());
  popup.hide();
  dialog.close();
  desktop.stopKeyHook();
  running_ = false;
  desktop.log("ENDED");
  desktop.quit(0);
}

void App::onTimer(int timerId) {
  if (timerId == contextTimer_) {
    // Where the user is, asked even when no key comes.
    inputTick(true);
    afterEvent();
    return;
  }
  if (timerId != timer1_) return;
  if (wakeActive_)
    runInput();
  else
    inputTick();
}

void App::onKeyEvents() {
  // Without the wake the 1 ms tick reads the queue.
  if (wakeActive_) runInput();
}

void App::onKeyboardInput(std::uint64_t at) { hookWatch.onKeyboardInput(at); }

void App::runInput() {
  // A wake inside a running tick is left to it: that tick either has not read the hook yet or
  // handed a spell on, and then another tick follows here.
  if (inTick_ || ending_) return;
  bool more = true;
  for (int i = 0; i < kMaxTicksPerWake && more; ++i) more = inputTick();
  updateInputTimer(more);
}

void App::updateInputTimer(bool more) {
  if (!wakeActive_ || timer1_ == 0 || ending_) return;
  // A press that waits for its hotkey message, a forced list, or a burst longer than one wake.
  const bool waiting = more || typing.forcedListPending() || poller.queuedPresses() > 0;
  if (waiting == timer1On_) return;
  timer1On_ = waiting;
  desktop.setTimer(timer1_, 1, waiting);
}

void App::afterEvent() {
  // A hotkey or a click can leave work for the next tick (a forced list after "decide").
  if (!inTick_) updateInputTimer(false);
}

void App::fallBackToPolling() {
  desktop.log("KEYS POLLED: the key hook could not be installed again");
  wakeActive_ = false;
  desktop.stopKeyHook();
  poller.setCaptureMode(CaptureMode::Polling);
  timer1On_ = true;
  desktop.setTimer(timer1_, 1, true);
}

bool App::inputTick(bool watchTick) {
  // The tick lets messages run, which may bring the timer back in: one tick at a time.
  if (inTick_ || ending_) return false;
  inTick_ = true;
  desktop.doEvents();
  if (ending_) {
    inTick_ = false;
    return false;
  }
  std::u16string pushed = poller.getPushedSpell();
  // Where the user is typing is asked before each key is taken as theirs.
  if (!pushed.empty() || watchTick) context.checkForeground();
  bool handled = true;
  // Taken here: another event may follow in the same wake.
  bool taken = false;
  if (pushed == spell::MouseDown) {
    context.onMouseDown();
    taken = true;
  } else if (pushed == spell::WindowChanged) {
    taken = true;  // asked just above
  } else if (!pushed.empty() && context.isCaretJump(pushed, poller.lastSpellCtrl())) {
    desktop.log("SPELL " + utf16ToUtf8(pushed));
    context.endContext("caret");
    taken = true;
  }
  if (taken) pushed.clear();
  if (typing.forcedListPending()) {
    typing.forcedShowList();
  } else if (pushed.empty()) {
    handled = taken;
  } else {
    const bool handOn = inputMethod.admit(pushed, typing.inTag(), list.isVisible());
    desktop.log("SPELL " + utf16ToUtf8(pushed));
    if (handOn) {
      typing.checkSpell(pushed);
    } else if (inputMethod.composing() && list.isVisible()) {
      // Enter and Tab go to the composition now, not to the list; the open tag stays open.
      list.hide();
    }
    inputMethod.spellDone();
  }
  inTick_ = false;
  return handled;
}

void App::onTrayEvent(std::uint32_t mouseMessage) {
  tray.onTrayEvent(mouseMessage);
  afterEvent();
}
void App::onListDoubleClick() {
  // A double-click that comes after the user left gives nothing to the window now in front.
  if (!context.checkForeground()) typing.checkSpell(spell::Decide);
  afterEvent();
}
void App::onListResized() { list.onResize(); }
void App::onPopupClicked() { popup.hide(); }
void App::onDialogCommand(int button) {
  dialog.onCommand(button);
  afterEvent();
}
void App::onCloseRequested() { shutDown(); }
void App::onTaskbarCreated() { tray.onTaskbarCreated(); }

}  // namespace tlw
