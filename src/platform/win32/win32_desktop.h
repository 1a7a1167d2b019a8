// The real desktop: each operation of tlw::Desktop done by the Windows function of that purpose.
// Owns the program's windows (the candidate list, which is also the main window, the description
// popup and the hotkey dialog), the notification icon, the timers and the key hook.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/win32/caret_search.h"
#include "platform/win32/caret_probe.h"
#include "platform/win32/clipboard_protocol.h"
#include "platform/win32/key_hook.h"
#include "platform/win32/win32_handles.h"

namespace tlw::win32 {

// dwExtraInfo of the program's own keybd_event calls, so the key hook can leave them out.
inline constexpr ULONG_PTR kOwnKeyMarker = 0x544C5701;  // "TLW" 1
// uCallbackMessage of the notification icon.
inline constexpr UINT kTrayMessage = WM_APP + 1;
// Posted by the key hook's thread to the main window when it queued key events.
inline constexpr UINT kKeyWakeMessage = WM_APP + 2;
// How long after a typed key the caret may still be waited for (the editor has not moved it yet).
inline constexpr ULONGLONG kEchoWaitMs = 50;

class Win32Desktop : public Desktop {
 public:
  // logPath empty: log() writes nothing.
  Win32Desktop(HINSTANCE instance, const std::wstring& logPath);
  ~Win32Desktop() override;
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  // False when the window classes or windows could not be created.
  bool ready() const { return main_ && popup_; }
  // Exit code given to quit(), for a start-up that ended before the message loop.
  int exitCode() const { return exitCode_; }
  HWND listBoxHandle() const { return list_; }
  HWND dialogHandle() const { return dialog_.get(); }
  // The process's GDI and USER object counts (with their peaks) as one log line.
  void logGuiObjects(const char* when);

  // --- Program ---
  void setEventSink(DesktopEvents* sink) override { sink_ = sink; }
  std::u16string programFolder();
  std::u16string filePath(FileFolder folder, const std::u16string& name) override {
    return folder == FileFolder::Program ? programFile(name) : settingsFile(name);
  }
  std::u16string programFile(const std::u16string& name) { return programFileIn(programFolder(), u'\\', name); }
  std::u16string settingsFile(const std::u16string& name) { return programFile(name); }
  std::optional<std::string> fileContent(const std::u16string& path) override;
  std::u16string ansiToUnicode(const std::string& bytes) override;
  bool acquireSingleInstance() override;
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
  std::uint64_t tickCount() override { return GetTickCount64(); }
  void log(const std::string& utf8Line) override;

  // --- Message loop and timers ---
  int runMessageLoop();
  void quit(int exitCode) override;
  std::unique_ptr<Timer> makeTimer(std::function<void()> onTick) override;
  // The timers by number, behind the Timer objects.
  int createTimer(std::function<void()> onTick);
  void runTimer(int timerId, std::uint32_t intervalMs, bool enabled);
  void endTimer(int timerId);

  // --- Message boxes ---
  MessageBoxResult askUser(const std::u16string& text, const std::u16string& title, MessageBoxIcon icon,
                              MessageBoxButtons buttons) override;

  // --- Keyboard ---
  KeyState keyState(int vk) override {
    const auto state = static_cast<std::uint16_t>(GetAsyncKeyState(vk));
    return {(state & 0x8000u) != 0, (state & 1u) != 0};
  }
  KeyHookStart runKeyHook(bool on) override;
  KeyHookStart startKeyHook();
  void stopKeyHook();
  bool nextKeyEvent(KeyEvent& out) override { return hook_.pop(out); }
  void sendKeys(const std::vector<KeyInput>& keys) override;
  void keysHandled() override;
  bool watchKeyboardInput();
  std::uint64_t keyHookLastEvent() override { return hook_.lastEvent(); }

  // --- Foreign windows, focus, caret ---
  FrontWindow front() override;
  WindowHandle foregroundWindow();
  bool bringToFront(WindowHandle window) override;
  std::optional<FocusedCaret> focusedCaret() override { return findFocusedCaret(*this); }
  bool ownsWindow(WindowHandle window) { return GetWindowThreadProcessId(hwndOf(window), nullptr) == GetCurrentThreadId(); }
  // The caret sources, asked in the order of findFocusedCaret.
  std::uint32_t getWindowThreadProcessId(WindowHandle window);
  std::uint32_t getCurrentThreadId() { return GetCurrentThreadId(); }
  bool attachThreadInput(std::uint32_t ownThread, std::uint32_t foreignThread, bool attach);
  WindowHandle getFocus();
  WindowHandle getFocusOf(WindowHandle window);
  FrontApplication applicationOf(WindowHandle window) override;
  bool getCaretPos(Point& out);
  bool getWindowRect(WindowHandle window, Rect& out);
  std::u16string windowClassOf(WindowHandle window);
  bool pointerPosition(Point& out) override;
  std::u16string titleOf(WindowHandle window, const std::u16string* newTitle = nullptr) override;
  std::optional<InputMethodState> queryInputMethod(WindowHandle window) override;

  // --- Screen ---
  std::optional<MonitorInfo> monitor(std::optional<Point> at) override;
  std::optional<Rect> primaryWorkArea();
  MonitorInfo monitorAt(Point p);

  // --- Caret sources and monitor DPI ---
  bool getGuiThreadCaret(std::uint32_t thread, GuiThreadCaret& out);
  CaretAnswer accessibleCaret(WindowHandle window, std::uint32_t timeoutMs, Rect& screen, bool& password);
  CaretAnswer automationCaret(std::uint32_t timeoutMs, Rect& screen, bool& password);
  std::uint32_t monitorDpi(Point p);
  Dpi windowDpi(std::uint32_t follow) override {
    if (follow != 0) useDpi(follow);
    return Dpi{static_cast<double>(dpiX_), static_cast<double>(dpiY_)};
  }
  void useDpi(std::uint32_t dpi);

  // --- Clipboard: the role, answered by clipboard_protocol.h ---
  std::optional<SavedClipboard> saveClipboard() override { return clipboard_.save(); }
  bool restoreClipboard(const SavedClipboard& saved) override { return clipboard_.restore(saved); }
  std::optional<std::u16string> textOnClipboard(const std::u16string* newText = nullptr) override {
    if (newText == nullptr) return readClipboardText();
    if (setClipboardText(*newText)) return *newText;  // it holds exactly that text
    return std::nullopt;
  }
  std::uint32_t clipboardChangeCount(std::uint32_t since = 0, std::uint32_t maxMs = 0) override {
    if (maxMs != 0) waitForClipboardChange(since, maxMs);
    return GetClipboardSequenceNumber();
  }
  std::optional<std::u16string> readClipboardText() { return clipboard_.text(); }
  bool setClipboardText(const std::u16string& text) { return clipboard_.setText(text); }
  bool waitForClipboardChange(std::uint32_t since, std::uint32_t maxMs);
  std::unique_ptr<PasteOffer> offerPaste(const std::u16string& text, WindowHandle target,
                                         PasteOffer::Listener listener) override {
    return clipboard_.offer(text, target, std::move(listener));
  }
  void waitForSentMessages(std::uint32_t maxMs);

  // --- Windows' clipboard calls, for clipboard_protocol.h ---
  bool openClipboard();
  bool closeClipboard();
  bool emptyClipboard();
  std::vector<std::uint32_t> enumClipboardFormats();
  // Memory formats as their bytes, pictures, bitmaps and palettes as a copy of what they hold
  // (never the holder's own handle); nullopt when absent, empty or not keepable.
  std::optional<std::string> getClipboardData(std::uint32_t format);
  // False for a format whose content cannot be copied and put back (drawn by its owner on
  // demand, a handle of an unknown kind). Clipboard open.
  bool clipboardFormatKeepable(std::uint32_t format);
  bool setClipboardData(std::uint32_t format, const std::string& bytes);
  std::uint32_t registerClipboardFormat(const std::u16string& name);
  // SetClipboardData(format, NULL): announced, rendered when someone asks. Clipboard open.
  void announceClipboardFormat(std::uint32_t format);
  // CF_UNICODETEXT as UTF-16, CF_TEXT in the ANSI code page, CF_OEMTEXT in the OEM code page,
  // CF_LOCALE the user's locale id; with the clipboard open or while a render request is answered.
  bool renderClipboardText(std::uint32_t format, const std::u16string& text);
  bool clipboardOwnedByProgram() { return main_ && GetClipboardOwner() == main_.get(); }
  WindowHandle clipboardOpenerWindow() { return handleOf(GetOpenClipboardWindow()); }
  bool sameProcess(WindowHandle a, WindowHandle b);

  // --- Hotkeys: a global atom each, registered under it for the main window ---
  std::unique_ptr<HotkeyHold> holdHotkeys(const std::vector<HotkeySpec>& keys) override;

  // --- The program's windows ---
  WindowHandle mainWindow() { return handleOf(main_.get()); }
  WindowHandle popupWindow() { return handleOf(popup_.get()); }
  WindowHandle ownWindow(OwnWindow which) override {
    return which == OwnWindow::List ? mainWindow() : popupWindow();
  }
  ListWindowState showList(const ListWindowView& view) override;
  Size showPopup(const PopupWindowView& view) override;
  // The parts of those calls, each as Windows does it.
  bool getProgramWindowRect(WindowHandle window, Rect& out);  // outer, screen pixels
  void moveProgramWindow(WindowHandle window, const Rect& pixels);
  void showProgramWindow(WindowHandle window, bool visible);  // never activates
  void setListRows(const std::vector<std::u16string>& rows);
  void setListSelection(int row);
  int getListSelection();
  void resizeListBox(const Rect& pixelsInClient);
  Size setPopupLabel(const std::u16string& text);

  // --- Shell ---
  bool showTray(const TrayView& view) override {
    const bool shown = view.removed ? setTrayIcon(std::nullopt) : view.tip ? setTrayIcon(view.tip) : true;
    if (view.balloon) showTrayBalloon(view.balloon->title, view.balloon->text);
    return shown;
  }
  bool setTrayIcon(const std::optional<std::u16string>& tip);
  int showMenu(WindowHandle owner, const std::vector<MenuEntry>& entries, Point at) override;

  // --- Hotkey dialog: the object handed out forwards to these ---
  std::unique_ptr<HotkeyDialogWindow> openHotkeyDialog(const HotkeyDialogView& view) override;
  void showHotkeyDialog(const HotkeyDialogView& view);
  void setHotkeyDialogLabel(const std::u16string& text);
  std::optional<HotkeyDialogInput> readHotkeyDialog();
  void closeHotkeyDialog();

  // --- Start with Windows: a value of the current user's Run key ---
  bool startWithSystem(std::optional<bool> on) override {
    if (on) setStartWithSystem(*on);
    return startsWithSystem();
  }
  bool startsWithSystem();
  bool setStartWithSystem(bool on);

  // --- Elevated windows ---
  // This program's integrity level (the RID of its mandatory label: 0x2000 medium, 0x3000 high).
  std::optional<std::uint32_t> ownIntegrityLevel();
  bool takeRefusedKeys() override;
  void showTrayBalloon(const std::u16string& title, const std::u16string& text);
  Language userLanguage() override;
  void letMessagesRunFor(std::uint32_t ms, WhileWaiting meanwhile = WhileWaiting::Everything) override {
    if (meanwhile == WhileWaiting::OthersAsking) {
      waitForSentMessages(ms);
    } else {
      letAllMessagesRunFor(ms);
    }
  }
  void letAllMessagesRunFor(std::uint32_t ms);
  void letPendingMessagesRun();

  static WindowHandle handleOf(HWND h) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(h)); }
  static HWND hwndOf(WindowHandle h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }

 private:
  Size screenSize();  // primary screen, pixels
  void setTopmost(HWND h);
  // The notification icon as tray_ holds it; again after the shell restarted.
  bool addTrayIcon();
  void setTrayTip(const std::u16string& tip);
  void deleteTrayIcon();
  bool trayWanted_ = false;
  std::u16string programPath();
  std::optional<std::u16string> readRunEntry(const std::u16string& name);
  bool writeRunEntry(const std::u16string& name, const std::u16string& command);
  bool deleteRunEntry(const std::u16string& name);
  static LRESULT CALLBACK mainProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK popupProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK dialogProc(HWND, UINT, WPARAM, LPARAM);
  class AtomHotkeys;
  // WM_HOTKEY: the id the core gave the hotkey registered under wParam, and the key in lParam.
  void onHotkeyMessage(WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK listBoxClickProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT onMainMessage(HWND, UINT, WPARAM, LPARAM);
  void onRawInput();
  void checkKeyHook();
  LRESULT onPopupMessage(HWND, UINT, WPARAM, LPARAM);
  LRESULT onDialogMessage(HWND, UINT, WPARAM, LPARAM);

  bool registerClasses();
  void createFont();
  HFONT fontFor(int dpi);  // the list's and the popup's font at a DPI, made once
  LRESULT onDpiChanged(HWND, WPARAM, LPARAM);
  int wholeRows(int height) const;  // the list box's height for whole rows only
  CaretAnswer askProbe(CaretQuestion question, HWND window, std::uint32_t timeoutMs, Rect& screen, bool& password);
  void paintPopup(HWND);
  void paintListFrame(HWND);
  LRESULT listHitTest(HWND, LPARAM);
  int twipsToPixelsX(int twips) const;
  int twipsToPixelsY(int twips) const;
  bool isOwnWindow(HWND h) const { return h != nullptr && (h == main_.get() || h == popup_.get()); }
  // A hidden program window's move waits for its showing (one SetWindowPos instead of two:
  // under Wine each costs a round trip to the X server); a question about its place, or a
  // resize of its contents, takes the move first.
  std::optional<Rect>& pendingPlace(HWND h) { return h == popup_.get() ? popupPlace_ : mainPlace_; }
  void placeNow(HWND h);
  // While the caret is still where it was before the last key typed, gives the editor until
  // kEchoWaitMs after that key to move it; info is then re-read. False when it did not wait.
  bool waitForEcho(DWORD thread, GUITHREADINFO& info);
  // Answers that do not change while the user types, kept briefly so that the list's placement
  // after the echo asks the system less (under Wine each question is a round trip to its server).
  // Filled ahead while waiting for the echo; dropped when the displays or settings change.
  struct KnownMonitor {
    Rect bounds;
    Rect work;
    std::uint32_t dpi = 0;  // 0: not asked yet
    ULONGLONG at = 0;
  };
  struct KnownClass {
    HWND window = nullptr;
    std::u16string name;
    ULONGLONG at = 0;
  };
  static constexpr ULONGLONG kKnownForMs = 500;
  const KnownMonitor* knownMonitor(Point p) const;
  void forgetKnown() { knownMonitor_ = KnownMonitor{}; knownClass_ = KnownClass{}; }
  // Tells the hook where the list and the popup are, so that clicks on them are left out.
  void noteOwnWindow(HWND h, const WINDOWPOS* pos);
  void enterModal();
  void leaveModal();
  bool dispatchOne(MSG& msg);  // false for WM_QUIT
  void logIfSlow(const char* what, unsigned long long startedAt);
  UniqueMenu buildMenu(const std::vector<MenuEntry>& entries);
  // Our own last write while the clipboard still holds it (same sequence number, we own it).
  const std::string* ownClipboardBytes(std::uint32_t format) const;

  HINSTANCE instance_;
  DesktopEvents* sink_ = nullptr;
  // Declared first, closed last: everything below may still log while it is released.
  UniqueFile logFile_;
  // Before the windows: the main window owns the clipboard and may be asked to render as it goes.
  WindowsClipboard<Win32Desktop> clipboard_{*this};
  UniqueHandle instanceMutex_;
  // GDI objects and icons before the windows, so that they outlive the windows that use them.
  // The list's and the popup's fonts by DPI, each made once; font_ is the one of the current DPI.
  std::map<int, UniqueFont> fonts_;
  HFONT font_ = nullptr;
  UniqueIcon iconLarge_;
  UniqueIcon iconSmall_;
  UniqueBrush popupBrush_;
  UniqueWindow main_;
  HWND list_ = nullptr;            // child of main_, destroyed with it
  WindowProcReplacement listBoxProc_;  // listBoxClickProc in front of the list box's own procedure
  UniqueWindow popup_;
  UniqueWindow dialog_;
  // Children of dialog_, destroyed with it.
  HWND dialogLabel_ = nullptr;
  HWND dialogChecks_[4] = {nullptr, nullptr, nullptr, nullptr};
  HWND dialogCombo_ = nullptr;
  UINT taskbarCreatedMessage_ = 0;
  // Test mode only (a log is written): removes the key hook the way Windows drops a slow one.
  UINT dropKeyHookMessage_ = 0;
#ifdef TLW_COVERAGE
  // Coverage build in test mode only: reset and write the line counters (bench/key_path-wine.sh).
  UINT coverageResetMessage_ = 0;
  UINT coverageDumpMessage_ = 0;
  UINT coverageStallDumpMessage_ = 0;  // writes after this thread stalled: what the hook thread ran alone
#endif
  int dpiX_ = 96;
  int dpiY_ = 96;
  int systemDpi_ = 96;                      // the DPI at start-up, which the message font is made for
  LOGFONTW baseFont_{};                     // the list's and the popup's font at systemDpi_
  bool placing_ = false;                    // inside our own SetWindowPos of a program window
  std::optional<Rect> mainPlace_;           // where the hidden list goes when it is shown
  std::optional<Rect> popupPlace_;          // where the hidden popup goes when it is shown
  KnownMonitor knownMonitor_;
  KnownClass knownClass_;
  std::unique_ptr<CaretProbe> caretProbe_;  // made at the first question
  UINT(WINAPI* getDpiForMonitor_)(HMONITOR, int, UINT*, UINT*) = nullptr;
  bool shcoreTried_ = false;

  int frame_ = 4;  // width of the list window's sizing border, pixels

  std::wstring popupText_;
  bool userSizing_ = false;  // between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE

  std::map<int, std::function<void()>> timers_;
  int nextTimerId_ = 1;
  bool quitting_ = false;
  // Menus and message boxes run their own message loop; draining the queue from inside them
  // would take their mouse and key messages away.
  int modalDepth_ = 0;
  int exitCode_ = 0;

  // Installed window procedures by window; the thunk finds them here.
  // Registered hotkey id (an atom widened as a signed 16-bit number) to the core's id. Kept after
  // the hold ends: a press already on its way still reports its id.
  std::map<int, int> hotkeyIds_;

  bool trayAdded_ = false;
  DWORD frontPid_ = 0;  // the process last asked for its program name, and the answer
  std::u16string frontProgram_;
  bool frontElevated_ = false;
  std::optional<std::optional<std::uint32_t>> ownIntegrity_;  // asked once
  NOTIFYICONDATAW tray_{};
  // The watch of the key hook: raw input registered beside it, the last keyboard input it saw,
  // and the check (key_hook_check.h) armed by the first input after the previous one.
  bool inputWatched_ = false;
  bool hookWatched_ = false;  // the hook runs and is watched; false once it is lost
  bool hookCheckArmed_ = false;
  int hookCheckTimer_ = 0;
  std::uint64_t lastInput_ = 0;
  bool keysRefused_ = false;  // a SendInput inserted nothing since takeRefusedKeys

  KeyHook hook_{kOwnKeyMarker};

  std::mutex logMutex_;

  // The clipboard as far as we opened it: closed at destruction if a session was left open.
  bool clipboardOpen_ = false;
  struct OwnWrite {
    DWORD sequence = 0;                        // 0: no own write is current
    std::map<std::uint32_t, std::string> blocks;  // as they were given to SetClipboardData
  };
  std::optional<OwnWrite> writing_;  // between emptyClipboard and closeClipboard
  OwnWrite ownWrite_;

  // Thread inputs attached through attachThreadInput and not yet detached: detached at destruction.
  std::multiset<std::pair<DWORD, DWORD>> attachedInputs_;
};

}  // namespace tlw::win32
