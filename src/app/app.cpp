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
      tray(d, typing, menuController) {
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
  desktop.setTimer(contextTimer_, ContextWatch::kWatchIntervalMs, false);
  list.form_visible(false);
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
  if (timerId == timer1_) inputTick();
  if (timerId == contextTimer_) inputTick(true);
}

void App::inputTick(bool watchTick) {
  // The tick lets messages run, which may bring the timer back in: one tick at a time.
  if (inTick_ || ending_) return;
  inTick_ = true;
  desktop.doEvents();
  if (ending_) {
    inTick_ = false;
    return;
  }
  std::u16string pushed = poller.getPushedSpell();
  // Where the user is typing is asked before each key is taken as theirs.
  if (!pushed.empty() || watchTick) context.checkForeground();
  if (pushed == spell::MouseDown) {
    context.onMouseDown();
    pushed.clear();
  } else if (pushed == spell::WindowChanged) {
    pushed.clear();  // asked just above
  } else if (!pushed.empty() && context.isCaretJump(pushed, poller.lastSpellCtrl())) {
    desktop.log("SPELL " + utf16ToUtf8(pushed));
    context.endContext("caret");
    pushed.clear();
  }
  if (typing.forcedListPending()) {
    typing.forcedShowList();
  } else if (!pushed.empty()) {
    bool handOn = true;
    if (options.fullWidthOff) {
      if (!halfWidthInput_) {
        if (pushed == spell::HalfWidth) halfWidthInput_ = true;
        handOn = false;
      } else if (pushed == spell::FullWidth) {
        halfWidthInput_ = false;
        handOn = false;
      }
    }
    desktop.log("SPELL " + utf16ToUtf8(pushed));
    if (handOn) typing.checkSpell(pushed);
  }
  inTick_ = false;
}

void App::onTrayEvent(std::uint32_t mouseMessage) { tray.onTrayEvent(mouseMessage); }
void App::onListDoubleClick() {
  // A double-click that comes after the user left gives nothing to the window now in front.
  if (context.checkForeground()) return;
  typing.checkSpell(spell::Decide);
}
void App::onListResized() { list.onResize(); }
void App::onPopupClicked() { popup.hide(); }
void App::onDialogCommand(int button) { dialog.onCommand(button); }
void App::onCloseRequested() { shutDown(); }
void App::onTaskbarCreated() { tray.onTaskbarCreated(); }

}  // namespace tlw
