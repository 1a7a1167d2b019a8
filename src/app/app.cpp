#include "app/app.h"

#include "core/text.h"
#include "dictionary/data_files.h"

namespace tlw {

namespace {
const std::u16string kTitle = u"Tagloomweaver";
}

App::App(Desktop& d)
    : desktop(d),
      poller(d, keyTables, flags),
      clipboard(d, poller, flags, menu),
      keys(d, poller, clipboard, state),
      locator(d, menu),
      popup(d, locator),
      list(d, state, menu, popup, locator, clipboard),
      typing(state, menu, list, popup, poller, clipboard, keys),
      hotkeys(d, state, menu, list, typing, poller, keys),
      wrap(d, state, menu, flags, insertData, poller, clipboard, keys, list, popup, typing),
      settingsFile(d, state, menu, flags, list, locator),
      dialog(d, hotkeys),
      titleFlash(d, state, menu, list, popup),
      menuController(menu, state, flags, hotkeys),
      tray(d, state, list, popup, menuController),
      startWithWindows(d),
      elevated(d) {
  clipboard.setBeforeFailureMessage([this] {
    list.form_visible(false);
    popup.form2_visible(false);
  });
  hotkeys.setActions({[this] { titleFlash.mnuOffChange(); }, [this] { wrap.startExchange(); },
                      [this] {
                        if (!elevated.foregroundRefuses()) return false;
                        abandonCompletion();
                        return true;
                      }});
  menuController.setActions({[this](std::int16_t mode) { dialog.open(mode); },
                             [this] { titleFlash.mnuOffChange(); }, [this] { shutDown(); },
                             [this] { return startWithWindows.isOn(); }, [this] { startWithWindows.toggle(); }});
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
  settingsFile.readIniFile();
  flags.capsLockMode = menu.mnuCapsLock.checked;
  if (!readTagData(desktop, state)) {
    shutDown();
    return false;
  }
  readInsertData(desktop, insertData, menu);
  if (!state.brText.empty()) hotkeys.setBRHotkey();
  tray.addTrayIcon(main, kTitle);
  iconAdded_ = true;
  hotkeys.setHotkey();
  hotkeys.subclassWindow(main);
  subclassed_ = true;
  // Key events from the hook keep every keystroke in typed order; polling is the fallback.
  if (desktop.startKeyHook()) poller.setCaptureMode(CaptureMode::KeyEvents);
  timer1_ = desktop.createTimer(this);
  desktop.setTimer(timer1_, 1, true);
  desktop.log("READY");
  return true;
}

void App::shutDown() {
  if (ending_) return;
  ending_ = true;
  if (timer1_ != 0) desktop.setTimer(timer1_, 1, false);
  list.form_visible(false);
  if (!state.brText.empty()) hotkeys.deleteBRHotkey();
  // Global atoms outlive the process: give back the user hotkeys' atoms too.
  if (state.hotkeysRegistered) hotkeys.deleteHotkey();
  // A title left flashed would keep the status behind the foreign title for good.
  titleFlash.restoreNow();
  settingsFile.writeIniFile();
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
  if (timerId == timer1_) inputTick();
}

void App::inputTick() {
  // The tick lets messages run, which may bring the timer back in: one tick at a time.
  if (inTick_ || ending_) return;
  inTick_ = true;
  desktop.doEvents();
  if (ending_) {
    inTick_ = false;
    return;
  }
  // Keys the system refused went to a window that takes none from the program. Not in the
  // middle of a hotkey's step: abandoned under it, the step would go on from a cleared state.
  const bool inStep = hotkeys.hotkeyDispatchBusy();
  if (!inStep && elevated.keysWereRefused()) abandonCompletion();
  std::u16string spell = poller.getPushedSpell();
  if (!inStep && (state.forcedListPending || !spell.empty()) && elevated.foregroundRefuses()) {
    abandonCompletion();
  } else if (state.forcedListPending) {
    list.forcedShowList();
  } else if (!spell.empty()) {
    bool handOn = true;
    if (menu.mnuAutoOff.checked) {
      if (!state.halfWidthInput) {
        if (spell == u"kanaS") state.halfWidthInput = true;
        handOn = false;
      } else if (spell == u"kanaE") {
        state.halfWidthInput = false;
        handOn = false;
      }
    }
    desktop.log("SPELL " + utf16ToUtf8(spell));
    if (handOn) typing.checkSpell(spell);
  }
  inTick_ = false;
}

void App::abandonCompletion() {
  list.form_visible(false);
  popup.form2_visible(false);
  state.typedText.clear();
  state.exactMatchText.clear();
  state.preClosePasteData.clear();
  state.currentElement = -1;
  state.savedElement = -1;
  state.completionMode = ModeElement;
  state.inTag = false;
  state.forcedListPending = false;
}

void App::onTrayEvent(std::uint32_t mouseMessage) { tray.onTrayEvent(mouseMessage); }
void App::onListDoubleClick() { typing.checkSpell(u"decide"); }
void App::onListResized() { list.onResize(); }
void App::onPopupClicked() { popup.hide(); }
void App::onDialogCommand(int button) { dialog.onCommand(button); }
void App::onCloseRequested() { shutDown(); }
void App::onTaskbarCreated() { tray.onTaskbarCreated(); }

}  // namespace tlw
