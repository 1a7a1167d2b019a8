// The desktop as the program sees it: every operation the core needs from Windows and from a
// window toolkit, behind a few role interfaces. The Win32 implementation (src/platform/win32/)
// forwards each call to the Windows function of the same purpose; the simulated desktop
// (tests/sim/) stands in for Windows in tests. No Windows type appears here: handles are opaque
// integers.
//
// Adding an operation: declare it in its role as a pure virtual, implement it in both desktops.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/texts.h"
#include "platform/paste_offer.h"

namespace tlw {

// Opaque handle of a top-level or child window; 0 means none.
enum class WindowHandle : std::uintptr_t { None = 0 };

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A monitor in virtual-screen pixels: its full rectangle and its work area.
struct MonitorInfo {
  Rect bounds;
  Rect work;
};

// keybd_event flags.
namespace keyflag {
inline constexpr std::uint32_t ExtendedKey = 0x0001;
inline constexpr std::uint32_t KeyUp = 0x0002;
// The event types KeyInput::unit as itself (KEYEVENTF_UNICODE), not a key of the layout.
inline constexpr std::uint32_t Unicode = 0x0004;
}  // namespace keyflag

enum class MessageBoxIcon { None, Warning };
enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxResult { Ok, Yes, No };

// One key-down event as observed by the low-level keyboard hook, in the order it happened,
// with the modifier state at that moment.
struct KeyEvent {
  std::uint8_t vk = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  // With Ctrl and Alt held (AltGr): the character the foreign window's layout types for this
  // key, when it types one; 0 otherwise, and on desktops that cannot tell.
  char16_t altGrCharacter = 0;
  // A key-up rather than a key-down. Hooks that report ups let the poller tell a new press from
  // auto-repeat exactly; a desktop that reports only downs leaves this false.
  bool up = false;
  // This press raised one of the program's hotkeys: its hotkey message follows, and the foreign
  // window never got the key.
  bool hotkey = false;
  // Not every event of the input hooks is a key: a mouse button that went down outside the
  // program's own windows (vk is the button's virtual key), or word from the system that the
  // foreground window or the focus moved (vk 0). They come in the same stream as the keys, so
  // they keep their place among them.
  enum class Kind : std::uint8_t { Key, MouseDown, WindowChanged };
  Kind kind = Kind::Key;
  // The character the user's keyboard layout gives this key-down with its modifiers; 0 when the
  // desktop does not say (a key that types nothing, or a desktop that cannot ask the layout).
  // Shift, AltGr and Caps Lock count as the layout of the window the key went to has them; for a
  // chord with a lone Ctrl or Alt it is what the key types without them.
  char16_t character = 0;
  // The layout was asked: a 0 above then means the key typed nothing (a dead key waiting for the
  // next key), and the program's own key table speaks only for keys that are no characters.
  bool fromLayout = false;
  // A dead key's accent that this key did not join: the window got it just before character
  // (^ then <: "^", "<").
  char16_t accent = 0;
};

// The application in front, as rules that differ by application need to know it.
struct FrontApplication {
  std::u16string program;      // file name of its executable ("notepad.exe"); empty when unknown
  std::u16string windowClass;  // class of its top-level window
  bool passwordFocus = false;  // the focused control hides what is typed
  // A terminal emulator: it pastes with Ctrl+Shift+V (the desktop knows their window classes).
  bool terminal = false;
};

// A key as the keyboard holds it.
struct KeyState {
  bool down = false;
  bool pressedSinceAsked = false;
};

// One synthetic key event (keybd_event's arguments).
struct KeyInput {
  std::uint8_t vk = 0;
  std::uint8_t scan = 0;
  std::uint32_t flags = 0;
  char16_t unit = 0;  // with keyflag::Unicode: the UTF-16 unit typed (vk 0)
  friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

// What the focused window's input method answered (IMC_GETOPENSTATUS, IMC_GETCONVERSIONMODE).
struct InputMethodState {
  bool open = false;
  std::uint32_t conversionMode = 0;  // IME_CMODE_* bits
};
namespace imemode {
inline constexpr std::uint32_t Native = 0x0001;     // IME_CMODE_NATIVE: kana rather than alphanumeric
inline constexpr std::uint32_t Katakana = 0x0002;   // IME_CMODE_KATAKANA
inline constexpr std::uint32_t FullShape = 0x0008;  // IME_CMODE_FULLSHAPE: full-width characters
inline constexpr std::uint32_t Roman = 0x0010;      // IME_CMODE_ROMAN: romaji input
}  // namespace imemode

// A pop-up menu as the core describes it; the desktop shows it as a real menu.
struct MenuEntry {
  int id = 0;                  // command id returned when chosen (0 for sub-menus, separators)
  std::u16string caption;      // "-" is a separator line
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  bool radio = false;          // shown with a radio bullet when checked
  std::vector<MenuEntry> children;  // non-empty: a sub-menu
};

// What the hotkey dialog shows and what the user set in it.
struct HotkeyDialogView {
  std::u16string caption;                 // window caption
  std::u16string label;                   // Label1
  std::vector<std::u16string> checkLabels;  // Check1..Check4
  std::vector<std::u16string> comboRows;  // Combo1 rows, in order
  int comboSelection = 0;                 // selected row
  std::u16string changeLabel;             // Command1
  std::u16string cancelLabel;             // Command2
};

struct HotkeyDialogInput {
  bool checks[4] = {false, false, false, false};
  int comboSelection = -1;  // -1: the edited text matches no row
};

// The caret of the focused text, as the desktop found it.
struct FocusedCaret {
  Point at;                    // top-left corner, screen pixels
  std::u16string windowClass;  // class of the window that shows it (per-application corrections)
  std::int32_t height = 0;     // pixels; 0 where the source gives only a point
  // The source that found it says the focused control hides what is typed (the accessibility
  // state "protected", UI Automation's IsPassword): nothing of the program's happens there.
  bool password = false;
};
// How long the desktop waits for one caret source that has to ask the foreign application.
inline constexpr std::uint32_t kCaretSourceBoundMs = 100;

// Timers call back into the core.
class TimerCallback {
 public:
  virtual ~TimerCallback() = default;
  virtual void onTimer(int timerId) = 0;
};

// The pointer over the notification-area icon; only the right button's release opens the menu.
enum class TrayEvent : std::uint8_t { Pointer, MenuRequest };

// Toolkit events of the program's own windows, delivered on the user-interface thread.
class DesktopEvents {
 public:
  virtual ~DesktopEvents() = default;
  virtual void onTrayEvent(TrayEvent event) = 0;
  virtual void onListDoubleClick() = 0;
  virtual void onListResized() = 0;                          // the user resized the list window
  virtual void onPopupClicked() = 0;
  virtual void onDialogCommand(int button) = 0;              // 1 = change, 2 = cancel / close
  virtual void onCloseRequested() = 0;                       // close request or session end
  virtual void onTaskbarCreated() = 0;                       // the shell has a new task bar
  // A held hotkey was pressed (HotkeyPort::holdHotkey); vk is the key that raised it.
  virtual void onHotkey(int id, std::uint8_t vk) = 0;

  // --- Key wake (see KeyboardPort's "Key wake" block) ---
  // The key hook queued events: read them with nextKeyEvent. One call may stand for several
  // events; none comes while nothing is typed.
  virtual void onKeyEvents() {}
  // The system saw a keyboard event from any source, whether the key hook saw it or not; at is
  // the tickCount() of the event itself, which may be a little before this call. Only after
  // watchKeyboardInput() succeeded.
  virtual void onKeyboardInput(std::uint64_t at) { (void)at; }
};

// The desktop by role. A part takes the roles it uses; a test fake implements only those.

// Key state, synthetic key events and the low-level key hook.
class KeyboardPort {
 public:
  virtual ~KeyboardPort() = default;
  // Whether the key is down now, and whether it went down since the last time it was asked
  // (asking clears that).
  virtual KeyState keyState(int vk) = 0;
  virtual std::uint32_t scanCodeOf(std::uint32_t vk) = 0;  // map type 0: vk to scan code
  // Low-level key observation: starts the hook; false when not available.
  virtual bool startKeyHook() = 0;
  virtual void stopKeyHook() = 0;
  // Next observed key-down of the user (not the program's own events), oldest first.
  // Key-ups of the same keys may be reported too, in order, with KeyEvent::up set.
  virtual bool nextKeyEvent(KeyEvent& out) = 0;

  // --- Keys in typed order ---
  // While the hook runs, the user's keys that follow a key the program has not handled yet are
  // held back and reach the foreign window only after what the program sends because of it.
  //
  // Sends keys in one SendInput call, so that no user key falls inside them. Held user keys that
  // the program has already taken go first; Shift, Ctrl and Alt are put back to what the user
  // holds before the user's next key goes on. User keys that arrive from now on wait.
  virtual void sendKeys(const std::vector<KeyInput>& keys) = 0;
  // The program has handled every key event it took: when nothing further waits, the user's
  // keys go through unheld again.
  virtual void keysHandled() = 0;
  // --- Key wake ---
  // While the key hook runs, the desktop wakes the user-interface thread with
  // DesktopEvents::onKeyEvents soon after the hook queued events, so the program needs no
  // timer to find them. Windows removes a low-level hook whose procedure was too slow, without
  // a word; these calls let the program notice that and put the hook back.
  // Starts a watch of all keyboard input, independent of the hook (raw input on Windows):
  // DesktopEvents::onKeyboardInput follows each event. False when not available.
  virtual bool watchKeyboardInput() = 0;
  // tickCount() of the last key event the hook procedure saw, the program's own included;
  // 0 before the first.
  virtual std::uint64_t keyHookLastEvent() = 0;
  // Installs the hook again; events already queued stay queued. False when it cannot.
  virtual bool reinstallKeyHook() = 0;

  // True when the system refused a synthetic key event (keybdEvent) since the last call: Windows
  // refuses them to a window whose process runs at a higher integrity level than the sender.
  virtual bool takeRefusedKeys() = 0;
};

// The clipboard in the core's words. "Cannot be had": another program holds it just now, or the
// desktop could not take it; the core tries again within its own bounds.
class ClipboardPort {
 public:
  virtual ~ClipboardPort() = default;
  // The user's whole clipboard, every form it holds that can be kept; nullopt when it cannot be
  // had. A form that cannot be kept (drawn by its owner on demand, of a kind the desktop cannot
  // copy) makes it not whole(): taking the clipboard then would lose it.
  virtual std::optional<SavedClipboard> saveClipboard() = 0;
  // Puts a saved clipboard back as it was (an empty one empties the clipboard); false when the
  // clipboard cannot be had or a form could not be put back.
  virtual bool restoreClipboard(const SavedClipboard& saved) = 0;
  // The clipboard's text ("" when it holds none); nullopt when it cannot be had.
  virtual std::optional<std::u16string> readClipboardText() = 0;
  // Makes text the clipboard's content as the program's own (clipboard history and the cloud
  // clipboard leave it out); true when the clipboard holds exactly that text afterwards.
  virtual bool setClipboardText(const std::u16string& text) = 0;
  // A number that moves whenever the clipboard's content changes.
  virtual std::uint32_t clipboardChangeCount() = 0;
  // Lets messages run as they come (sleeping in between, no spinning) until the change count
  // differs from since, or maxMs pass; true when it changed. Timers, hotkeys and input are
  // handled meanwhile.
  virtual bool waitForClipboardChange(std::uint32_t since, std::uint32_t maxMs) = 0;
  // Offers text for the paste keystroke that the core sends to target next: the clipboard shows
  // the text, given only when read and marked as the program's own, and the offer follows who
  // reads it (paste_offer.h). An earlier offer still on the clipboard is replaced. nullptr when
  // the clipboard cannot be had.
  virtual std::unique_ptr<PasteOffer> offerPaste(const std::u16string& text, WindowHandle target,
                                                 PasteOffer::Listener listener) = 0;
};

// Foreign windows, focus, caret and screen; the program's own windows (the list and the popup).
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual WindowHandle foregroundWindow() = 0;
  virtual bool bringToFront(WindowHandle window) = 0;
  virtual std::u16string windowClassOf(WindowHandle window) = 0;
  virtual bool pointerPosition(Point& out) = 0;
  virtual std::u16string titleOf(WindowHandle window) = 0;
  virtual void setTitleOf(WindowHandle window, const std::u16string& text) = 0;
  virtual bool windowExists(WindowHandle window) = 0;

  // --- Input method ---
  // Open status and conversion mode of the input method of the window that has the keyboard
  // focus in window's thread (window is usually the foreground window). nullopt when there is
  // no input method or it gave no answer in time; an answer that says "closed" is not nullopt.
  virtual std::optional<InputMethodState> queryInputMethod(WindowHandle window) = 0;

  // --- Where the user is: following the foreground and the focus from outside ---
  // The window with the keyboard focus in the thread that owns window (GetGUIThreadInfo), without
  // attaching to that thread; None when the system does not say. Mouse-downs outside the
  // program's windows and foreground or focus changes come with the key events
  // (KeyboardPort::nextKeyEvent, KeyEvent::Kind) once startKeyHook has started the hooks.
  virtual WindowHandle getFocusOf(WindowHandle window) = 0;
  // The application of the foreground window; empty fields when nothing is in front.
  virtual FrontApplication frontApplication() = 0;
  // The same for a given top-level window (the one that was in front when the menu opened).
  virtual FrontApplication applicationOf(WindowHandle window) = 0;

  // --- The caret of the focused text, and monitor DPI ---
  // Where the focused application shows its caret; nullopt when no way of asking knows one. A
  // source that has to ask the application is given kCaretSourceBoundMs, and one that did not
  // answer in time is skipped until it has answered.
  virtual std::optional<FocusedCaret> focusedCaret() = 0;
  // The window belongs to the program: the list, the popup, the dialog, its menus and boxes.
  virtual bool ownsWindow(WindowHandle window) = 0;
  // DPI of the monitor nearest the point (96 = 100 %).
  virtual std::uint32_t monitorDpi(Point p) = 0;
  // The DPI that the twips factors and the fonts of the list and the popup follow.
  virtual std::uint32_t currentDpi() = 0;
  virtual void useDpi(std::uint32_t dpi) = 0;

  virtual bool getWorkArea(Rect& out) = 0;  // primary work area, pixels
  virtual MonitorInfo monitorAt(Point p) = 0;  // nearest monitor, virtual-screen pixels
  virtual double twipsPerPixelX() = 0;
  virtual double twipsPerPixelY() = 0;

  // The main window is the candidate list; the popup is the description box.
  virtual WindowHandle mainWindow() = 0;
  virtual WindowHandle popupWindow() = 0;
  virtual bool getProgramWindowRect(WindowHandle window, Rect& out) = 0;  // outer, screen pixels
  virtual void moveProgramWindow(WindowHandle window, const Rect& pixels) = 0;
  virtual void showProgramWindow(WindowHandle window, bool visible) = 0;  // never activates
  virtual bool isProgramWindowVisible(WindowHandle window) = 0;
  virtual void setTopmost(WindowHandle window) = 0;
  // List box of the main window.
  virtual void setListRows(const std::vector<std::u16string>& rows) = 0;
  virtual void setListSelection(int row) = 0;
  virtual int getListSelection() = 0;
  virtual void resizeListBox(const Rect& pixelsInClient) = 0;
  // Label of the popup; returns the label's size in pixels for that text.
  virtual Size setPopupLabel(const std::u16string& text) = 0;

  // Integrity level (the RID of the process's mandatory label: 0x2000 medium, 0x3000 high) of
  // the process that owns the window, or of this program for WindowHandle::None; nullopt when it
  // cannot be read.
  virtual std::optional<std::uint32_t> integrityLevel(WindowHandle window) = 0;
};

// A key the program asks to hold as a hotkey: id is what its presses report, name the hotkey's
// name system-wide, modifiers the mod:: masks.
struct HotkeySpec {
  int id = 0;
  const char* name = "";
  std::uint32_t modifiers = 0;
  std::uint32_t vk = 0;
};

// Keys that the program holds as its hotkeys for as long as the object lives.
class HotkeyHold {
 public:
  virtual ~HotkeyHold() = default;
};

// Keys the program takes from the window in front.
class HotkeyPort {
 public:
  virtual ~HotkeyPort() = default;
  // Takes the keys: their presses reach DesktopEvents::onHotkey with their id instead of the
  // window in front. A key another program has already is not taken. A press on its way when
  // the hold ends still reaches onHotkey with its id.
  virtual std::unique_ptr<HotkeyHold> holdHotkeys(const std::vector<HotkeySpec>& keys) = 0;
};

// What the user is shown and answers: message boxes, the tray icon, pop-up menus, the dialog.
class ShellPort {
 public:
  virtual ~ShellPort() = default;
  virtual MessageBoxResult askUser(const std::u16string& text, const std::u16string& title,
                                      MessageBoxIcon icon, MessageBoxButtons buttons) = 0;
  virtual bool addTrayIcon(WindowHandle window, const std::u16string& tip) = 0;
  // The icon's tip text, changed while it shows.
  virtual void setTrayTip(const std::u16string& tip) = 0;
  virtual void deleteTrayIcon() = 0;
  // Shows a pop-up menu at a screen point; returns the chosen entry's id, 0 when dismissed.
  virtual int showMenu(WindowHandle owner, const std::vector<MenuEntry>& entries, Point at) = 0;
  // The hotkey dialog (non-modal).
  virtual void showHotkeyDialog(const HotkeyDialogView& view) = 0;  // creates or brings it up
  virtual void setHotkeyDialogLabel(const std::u16string& text) = 0;
  virtual HotkeyDialogInput readHotkeyDialog() = 0;
  virtual void closeHotkeyDialog() = 0;
  virtual bool isHotkeyDialogOpen() = 0;

  // --- Start with Windows: a value of the current user's Run key ---
  // (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run)
  // Full path of the running executable.
  virtual std::u16string programPath() = 0;
  // Data of the named value; nullopt when there is none or it cannot be read.
  virtual std::optional<std::u16string> readRunEntry(const std::u16string& name) = 0;
  // False when the value could not be written or removed (removing a missing one succeeds).
  virtual bool writeRunEntry(const std::u16string& name, const std::u16string& command) = 0;
  virtual bool deleteRunEntry(const std::u16string& name) = 0;
  // A balloon notification from the program's notification-area icon.
  virtual void showTrayBalloon(const std::u16string& title, const std::u16string& text) = 0;
  // The language of the user's Windows: Japanese where its display language is Japanese,
  // English anywhere else (the language of a first start).
  virtual Language userLanguage() = 0;
};

// The program folder, its files and the settings file.
class FilePort {
 public:
  virtual ~FilePort() = default;
  // Folder of the executable, as given by the system (no trailing separator guaranteed).
  virtual std::u16string programFolder() = 0;
  // Folder of the settings file: the program folder where the program keeps its settings beside
  // itself (Windows), the user's own configuration folder where the system has one per user.
  virtual std::u16string settingsFolder() = 0;
  virtual char16_t pathSeparator() = 0;
  // Whole file content, or nullopt when it is missing or cannot be read.
  virtual std::optional<std::string> fileContent(const std::u16string& path) = 0;
  // ANSI text in the system code page to UTF-16 (code page 932 on a Japanese system).
  virtual std::u16string ansiToUnicode(const std::string& bytes) = 0;
  // --- Settings storage: text values by section and key, in the file at path ---
  // The value as stored (surrounding blanks dropped); nullopt when the key is missing or blank.
  virtual std::optional<std::string> readSetting(const std::u16string& path, const std::string& section,
                                                 const std::string& key) = 0;
  // Replaces the key's value or adds the key (and its section); false when the file was not written.
  virtual bool writeSetting(const std::u16string& path, const std::string& section, const std::string& key,
                            const std::string& value) = 0;
};

// Time, timers and the message loop.
class TimerPort {
 public:
  virtual ~TimerPort() = default;
  // Milliseconds since some fixed point (monotonic).
  virtual std::uint64_t tickCount() = 0;
  virtual void letMessagesRun() = 0;  // let pending messages run once
  virtual int runMessageLoop() = 0;
  virtual void quit(int exitCode) = 0;
  virtual int createTimer(TimerCallback* callback) = 0;  // disabled, interval 0
  virtual void runTimer(int timerId, std::uint32_t intervalMs, bool enabled) = 0;
  // Lets pending messages run, and those that arrive, for about ms milliseconds (a foreign
  // window settling after it got the foreground).
  virtual void letMessagesRunFor(std::uint32_t ms) = 0;
  // Waits until a message is sent to the program or maxMs pass, and answers sent messages only
  // (what the clipboard's readers and takers ask of a paste offer); posted messages, timers and
  // input wait in the queue.
  virtual void waitForSentMessages(std::uint32_t maxMs) = 0;
};

// Every role, and what only the program as a whole does: for App and main.
class Desktop : public KeyboardPort,
                public ClipboardPort,
                public WindowPort,
                public HotkeyPort,
                public ShellPort,
                public FilePort,
                public TimerPort {
 public:
  ~Desktop() override = default;
  virtual void setEventSink(DesktopEvents* sink) = 0;
  // False when another copy of the program is already running.
  virtual bool acquireSingleInstance() = 0;
  // Diagnostic log line (test mode); no-op when logging is off.
  virtual void log(const std::string& utf8Line) = 0;
};

}  // namespace tlw
