// The Linux X11 desktop: each operation of tlw::Desktop answered through GTK 3, GLib, Xlib,
// XInput2, XKB and XTest. One thread: the GTK main loop runs the program; the key capture has an
// X connection of its own, watched from the same loop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/paths.h"

typedef struct _XDisplay Display;
typedef struct _GdkDisplay GdkDisplay;

namespace tlw::x11 {

class AtspiCaret;
class X11Clipboard;
class KeyCapture;
class GtkProgramWindows;
class GtkShell;
class TrayHost;

class X11Desktop : public Desktop {
 public:
  // logPath empty: log() writes nothing. The GTK display must be open (gtk_init succeeded).
  explicit X11Desktop(const std::string& logPath);
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // False when the X connections could not be opened.
  bool ready() const { return display_ != nullptr; }
  int exitCode() const { return exitCode_; }
  Display* display() const { return display_; }
  // Whether the focused control hides what is typed, for the application in front (AT-SPI's
  // protected state); false while nothing answers.
  void setPasswordFocusSource(std::function<bool()> source) { passwordFocus_ = std::move(source); }

  // --- Program ---
  void setEventSink(DesktopEvents* sink) override { sink_ = sink; }
  bool acquireSingleInstance() override;
  void log(const std::string& utf8Line) override;

  // --- Files and the settings file ---
  std::u16string programFolder();
  std::u16string settingsFolder();
  std::u16string filePath(FileFolder folder, const std::u16string& name) override {
    return folder == FileFolder::Program ? programFile(name) : settingsFile(name);
  }
  std::u16string programFile(const std::u16string& name) { return programFileIn(programFolder(), u'/', name); }
  std::u16string settingsFile(const std::u16string& name) { return programFileIn(settingsFolder(), u'/', name); }
  std::optional<std::string> fileContent(const std::u16string& path) override;
  std::u16string ansiToUnicode(const std::string& bytes) override;
  std::optional<std::string> setting(const std::u16string& path, const std::string& section, const std::string& key,
                                     const std::string* newValue = nullptr) override {
    if (newValue == nullptr) return readSetting(path, section, key);
    if (writeSetting(path, section, key, *newValue)) return *newValue;
    return std::nullopt;
  }
  std::optional<std::string> readSetting(const std::u16string& path, const std::string& section,
                                         const std::string& key);
  bool writeSetting(const std::u16string& path, const std::string& section, const std::string& key,
                    const std::string& value);

  // --- Main loop and timers (GLib) ---
  std::uint64_t tickCount() override;
  int runMessageLoop();
  void quit(int exitCode) override;
  std::unique_ptr<tlw::Timer> makeTimer(std::function<void()> onTick) override;
  // The timers by number, behind the Timer objects.
  int createTimer(std::function<void()> onTick);
  void runTimer(int timerId, std::uint32_t intervalMs, bool enabled);
  void endTimer(int timerId);
  void letMessagesRunFor(std::uint32_t ms, WhileWaiting meanwhile = WhileWaiting::Everything) override {
    if (meanwhile == WhileWaiting::OthersAsking) {
      waitForSentMessages(ms);
    } else {
      letAllMessagesRunFor(ms);
    }
  }
  void letAllMessagesRunFor(std::uint32_t ms);
  void waitForSentMessages(std::uint32_t maxMs);

  // --- Keyboard: capture (XInput2 raw events), synthetic keys (XTest), key state ---
  KeyState keyState(int vk) override;
  KeyHookStart runKeyHook(bool on) override {
    if (on) return startKeyHook();
    stopKeyHook();
    return {};
  }
  KeyHookStart startKeyHook();
  void stopKeyHook();
  bool nextKeyEvent(KeyEvent& out) override;
  void sendKeys(const std::vector<KeyInput>& keys) override;
  void keysHandled() override;
  std::uint64_t keyHookLastEvent() override;
  bool takeRefusedKeys() override { return false; }

  // --- Hotkeys: passive key grabs on the root window ---
  std::unique_ptr<HotkeyHold> holdHotkeys(const std::vector<HotkeySpec>& keys) override;

  // --- Foreign windows, focus, the application in front ---
  FrontWindow front() override;
  WindowHandle foregroundWindow();
  bool bringToFront(WindowHandle window) override;
  bool pointerPosition(Point& out) override;
  std::u16string titleOf(WindowHandle window, const std::u16string* newTitle = nullptr) override;
  void setTitleOf(WindowHandle window, const std::u16string& text);
  bool windowExists(WindowHandle window);
  std::u16string windowClassOf(WindowHandle window);
  std::optional<InputMethodState> queryInputMethod(WindowHandle window) override;
  WindowHandle getFocusOf(WindowHandle window);
  FrontApplication applicationOf(WindowHandle window) override;
  bool ownsWindow(WindowHandle window);

  // --- Screen ---
  Dpi windowDpi(std::uint32_t follow) override;
  void useDpi(std::uint32_t dpi);
  std::optional<MonitorInfo> monitor(std::optional<Point> at) override;
  std::optional<Rect> primaryWorkArea();
  MonitorInfo monitorAt(Point p);
  // The DPI of the screen as GTK draws text at it, in the server's pixels.
  std::uint32_t screenDpi();

  // --- The caret of the focused text (AT-SPI) ---
  std::optional<FocusedCaret> focusedCaret() override;

  // --- The program's windows: the list and the popup ---
  WindowHandle mainWindow();
  WindowHandle popupWindow();
  WindowHandle ownWindow(OwnWindow which) override {
    return which == OwnWindow::List ? mainWindow() : popupWindow();
  }
  ListWindowState showList(const ListWindowView& view) override;
  Size showPopup(const PopupWindowView& view) override;

  // --- Shell: message boxes, tray, menus, the hotkey dialog ---
  MessageBoxResult askUser(const std::u16string& text, const std::u16string& title, MessageBoxIcon icon,
                           MessageBoxButtons buttons) override;
  bool showTray(const TrayView& view) override {
    const bool shown = view.removed ? setTrayIcon(std::nullopt) : view.tip ? setTrayIcon(view.tip) : true;
    if (view.balloon) showTrayBalloon(view.balloon->title, view.balloon->text);
    return shown;
  }
  bool setTrayIcon(const std::optional<std::u16string>& tip);
  int showMenu(WindowHandle owner, const std::vector<MenuEntry>& entries, Point at) override;
  std::unique_ptr<HotkeyDialogWindow> openHotkeyDialog(const HotkeyDialogView& view) override;
  void showTrayBalloon(const std::u16string& title, const std::u16string& text);

  // --- Start with the system (an XDG autostart entry), the user's language ---
  bool startWithSystem(std::optional<bool> on) override {
    if (on) setStartWithSystem(*on);
    return startsWithSystem();
  }
  bool startsWithSystem();
  bool setStartWithSystem(bool on);
  Language userLanguage() override;

  // --- Clipboard (CLIPBOARD ownership) ---
  // Both windows belong to one process (_NET_WM_PID on one machine): whether a reader of the
  // offered paste is the window it is for.
  bool sameProcess(WindowHandle a, WindowHandle b);
  std::optional<SavedClipboard> saveClipboard() override;
  bool restoreClipboard(const SavedClipboard& saved) override;
  std::optional<std::u16string> textOnClipboard(const std::u16string* newText = nullptr) override {
    if (newText == nullptr) return readClipboardText();
    if (setClipboardText(*newText)) return *newText;  // it holds exactly that text
    return std::nullopt;
  }
  std::uint32_t clipboardChangeCount(std::uint32_t since = 0, std::uint32_t maxMs = 0) override {
    if (maxMs != 0) waitForClipboardChange(since, maxMs);
    return changeCountNow();
  }
  std::optional<std::u16string> readClipboardText();
  bool setClipboardText(const std::u16string& text);
  std::uint32_t changeCountNow();
  bool waitForClipboardChange(std::uint32_t since, std::uint32_t maxMs);
  std::unique_ptr<PasteOffer> offerPaste(const std::u16string& text, WindowHandle target,
                                         PasteOffer::Listener listener) override;

 private:
  std::u16string programPath();
  std::optional<std::u16string> readRunEntry(const std::u16string& name);
  bool writeRunEntry(const std::u16string& name, const std::u16string& command);
  bool deleteRunEntry(const std::u16string& name);
  void letPendingMessagesRun();

  struct Timer {
    std::function<void()> callback;
    unsigned source = 0;  // GLib source id while running
    std::uint32_t interval = 0;
  };
  void openKeyConnection();
  // The application's own window above w (the one with WM_STATE, below a window manager's frame).
  unsigned long topLevelOf(unsigned long w);
  unsigned long focusBehindProxy(unsigned long focus);
  // _NET_WM_PID of the window (or its top-level) where it runs on this machine; 0 otherwise.
  long processOf(WindowHandle window);

  DesktopEvents* sink_ = nullptr;
  std::FILE* logFile_ = nullptr;
  std::mutex logMutex_;
  GdkDisplay* gdkDisplay_ = nullptr;
  Display* display_ = nullptr;  // GDK's own connection: the program's windows, grabs, properties
  int instanceLock_ = -1;
  std::map<int, Timer> timers_;
  std::vector<unsigned> signalSources_;
  int nextTimerId_ = 1;
  int loopDepth_ = 0;
  bool quitting_ = false;
  int exitCode_ = 0;
  std::uint32_t dpi_ = 96;
  Rect loggedWorkArea_;
  std::function<bool()> passwordFocus_;
  // The key connection: the user's keys, XTest, grabs, the foreign windows' properties.
  std::unique_ptr<KeyCapture> keys_;
  // The program's windows, what the user is shown, the tray (gtk_*.cpp, tray_*.cpp).
  std::unique_ptr<GtkProgramWindows> windows_;
  std::unique_ptr<GtkShell> shell_;
  std::unique_ptr<TrayHost> tray_;
  bool trayWanted_ = false;  // the program shows its icon (setTrayIcon)
  bool keyCaptureOn_ = false;
  // The caret of the focused text (atspi_caret.cpp); why the last lookup fell back to the pointer.
  std::unique_ptr<AtspiCaret> caret_;
  int caretMiss_ = -1;
  // The caret offset when the last key that types a character was read, and when: raw key events
  // come before the editor has handled the key, so focusedCaret waits for the caret to leave it.
  std::optional<std::int32_t> caretBeforeKey_;
  std::uint64_t keyReadAt_ = 0;
  static constexpr std::uint64_t kCaretWaitMs = 50;
  // CLIPBOARD ownership (x11_clipboard.cpp).
  std::unique_ptr<X11Clipboard> clipboard_;
};

}  // namespace tlw::x11
