// The desktop as the program sees it: what the core needs of a desktop, behind a few role
// interfaces, said in the core's words. Each desktop answers in its own system's: Win32
// (src/platform/win32/), X11 (src/platform/x11/), and the simulated Windows of the tests
// (tests/sim/). No type or number of any system appears here: handles are
// opaque integers. tools/role-methods.py counts the roles' virtual methods.
//
// Adding an operation: declare it in its role as a pure virtual, implement it in both desktops.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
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

// A monitor in virtual-screen pixels: its full rectangle, its work area and its DPI (96 = 100 %).
struct MonitorInfo {
  Rect bounds;
  Rect work;
  std::uint32_t dpi = 96;
};

// The dots per inch that the program's windows follow, across and down.
struct Dpi {
  double x = 96;
  double y = 96;
  friend bool operator==(const Dpi&, const Dpi&) = default;
};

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

// The window in front, where the keyboard focus is in it, and whether it is one of the
// program's own windows (the list, the popup, the dialog, its menus and boxes): one answer, so
// that the three belong to the same moment.
struct FrontWindow {
  WindowHandle window = WindowHandle::None;  // None for a moment while the foreground switches
  // The control with the keyboard focus in window's thread; None when the system does not say,
  // and for the program's own windows.
  WindowHandle focus = WindowHandle::None;
  bool own = false;
  // The focus hides what is typed. Asked with the focus, since a field's style can change while
  // the focus stays (a "show password" box) and a toolkit may move its focus inside one window.
  bool password = false;
  friend bool operator==(const FrontWindow&, const FrontWindow&) = default;
};

// The application in front, as rules that differ by application need to know it.
struct FrontApplication {
  std::u16string program;      // file name of its executable ("notepad.exe"); empty when unknown
  std::u16string windowClass;  // class of its top-level window
  bool passwordFocus = false;  // the focused control hides what is typed
  // A terminal emulator: it pastes with Ctrl+Shift+V (the desktop knows their window classes).
  bool terminal = false;
  // It runs with more rights than the program (a higher integrity level on Windows), so the
  // system refuses it the program's keys; false where that cannot be told.
  bool elevated = false;
};

// A key as the keyboard holds it.
struct KeyState {
  bool down = false;
  bool pressedSinceAsked = false;
};

// One synthetic key event: a key going down or up, or a character typed as itself whatever the
// layout (unit, vk 0). The desktop adds what its system needs to send it (scan codes).
struct KeyInput {
  std::uint8_t vk = 0;
  bool up = false;
  // One of the keys of the keyboard's second block (arrows, Insert, Delete, Home, End, the pages,
  // the right-hand Ctrl and Alt) rather than its twin on the number pad or the left.
  bool extended = false;
  char16_t unit = 0;
  friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

// What the focused window's input method answered: whether it is on, and what it composes.
struct InputMethodState {
  bool open = false;
  bool kana = false;       // kana rather than the alphabet
  bool fullWidth = false;  // full-width characters
  friend bool operator==(const InputMethodState&, const InputMethodState&) = default;
};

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

enum class OwnWindow : std::uint8_t { List, Popup };

// The candidate list window as the core shows it. A call says what changes; what it leaves out
// stays as it is. The desktop applies the parts in this order: rows, selection, place, list box,
// visibility. A hidden window keeps its place for its showing, so that it appears there at once.
struct ListWindowView {
  const std::vector<std::u16string>* rows = nullptr;  // the rows anew; no row is selected then
  std::optional<int> selection;                        // the selected row
  std::optional<Rect> place;                           // outer rectangle, screen pixels
  std::optional<Rect> box;                             // the list box inside the window, pixels
  std::optional<bool> visible;                         // shown (never activated) or hidden
  ListWindowView& withRows(const std::vector<std::u16string>& r) { return rows = &r, *this; }
  ListWindowView& withSelection(int row) { return selection = row, *this; }
  ListWindowView& withPlace(const Rect& r) { return place = r, *this; }
  ListWindowView& withBox(const Rect& r) { return box = r, *this; }
  ListWindowView& withVisible(bool v) { return visible = v, *this; }
};
// What the user may have changed in the list window.
struct ListWindowState {
  int selection = -1;         // the selected row; -1 for none
  std::optional<Rect> place;  // outer rectangle, screen pixels; nullopt when it cannot be read
};
// The description popup likewise: its text, its place, its visibility.
struct PopupWindowView {
  const std::u16string* text = nullptr;
  std::optional<Rect> place;
  std::optional<bool> visible;
  PopupWindowView& withText(const std::u16string& t) { return text = &t, *this; }
  PopupWindowView& withPlace(const Rect& r) { return place = r, *this; }
  PopupWindowView& withVisible(bool v) { return visible = v, *this; }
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

// What the user did to the program's own windows, its notification-area icon and its hotkeys.
enum class UserAction : std::uint8_t {
  TrayPointer,      // the pointer passed over the icon
  TrayMenuRequest,  // the right button's release on it: the menu
  ListChosen,       // a double-click on a row of the list
  ListResized,      // the user resized the list window
  PopupClicked,
  DialogChange,     // the hotkey dialog's change button
  DialogCancel,     // its cancel button or its close box
  CloseRequested,   // a close request or the end of the session
  HotkeyPressed,    // a held hotkey (HotkeyPort::holdHotkeys): which one is the HotkeyPress
};
// The held hotkey that was pressed: its id (HotkeySpec::id) and the key that raised it.
struct HotkeyPress {
  int id = 0;
  std::uint8_t vk = 0;
};

// Word from the keyboard side, on the user-interface thread.
struct KeyboardNews {
  // The key hook queued events: read them with nextKeyEvent. One word may stand for several
  // events; none comes while nothing is typed.
  bool queued = false;
  // The key hook is gone for good: the system dropped it and the desktop could not install it
  // again. No key event comes from now on; the keys are to be polled (keyState).
  bool hookLost = false;
};

// Toolkit events of the program's own windows, delivered on the user-interface thread.
class DesktopEvents {
 public:
  virtual ~DesktopEvents() = default;
  // hotkey says which hotkey for UserAction::HotkeyPressed.
  virtual void onUserAction(UserAction action, HotkeyPress hotkey = {}) = 0;
  // The key wake (see KeyboardPort's "Key wake" block) and the loss of the key hook.
  virtual void onKeyboard(const KeyboardNews& news) { (void)news; }
};

// The desktop by role. A part takes the roles it uses; a test fake implements only those.

// What KeyboardPort::runKeyHook(true) got going.
struct KeyHookStart {
  bool hooked = false;  // the hook runs: key events come (nextKeyEvent)
  explicit operator bool() const { return hooked; }
};

// Key state, synthetic key events and the low-level key hook.
class KeyboardPort {
 public:
  virtual ~KeyboardPort() = default;
  // Whether the key is down now, and whether it went down since the last time it was asked
  // (asking clears that).
  virtual KeyState keyState(int vk) = 0;
  // Low-level key observation, on or off. On starts the hook (not hooked when not available);
  // while the hook runs, it installs it again, the events already queued kept. The desktop keeps
  // its hook itself: where the system may drop a hook without a word, it watches for that and
  // puts the hook back, and says only when it could not (KeyboardNews::hookLost). Off stops it,
  // and answers nothing.
  virtual KeyHookStart runKeyHook(bool on) = 0;
  // Next observed key-down of the user (not the program's own events), oldest first.
  // Key-ups of the same keys may be reported too, in order, with KeyEvent::up set.
  virtual bool nextKeyEvent(KeyEvent& out) = 0;

  // --- Keys in typed order ---
  // While the hook runs, the user's keys that follow a key the program has not handled yet are
  // held back and reach the foreign window only after what the program sends because of it.
  //
  // Sends keys in one go, so that no user key falls inside them. Held user keys that
  // the program has already taken go first; Shift, Ctrl and Alt are put back to what the user
  // holds before the user's next key goes on. User keys that arrive from now on wait.
  virtual void sendKeys(const std::vector<KeyInput>& keys) = 0;
  // The program has handled every key event it took: when nothing further waits, the user's
  // keys go through unheld again.
  virtual void keysHandled() = 0;
  // --- Key wake ---
  // While the key hook runs, the desktop wakes the user-interface thread with
  // DesktopEvents::onKeyboard (KeyboardNews::queued) soon after the hook queued events, so the program needs no
  // timer to find them.
  // tickCount() of the last key event the hook procedure saw, the program's own included;
  // 0 before the first.
  virtual std::uint64_t keyHookLastEvent() = 0;

  // True when the system refused a synthetic key event (sendKeys) since the last call: Windows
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
  // The clipboard's text ("" when it holds none); nullopt when it cannot be had. With newText,
  // that is made the clipboard's content first, as the program's own (clipboard history and the
  // cloud clipboard leave it out): the answer is newText when the clipboard holds exactly that
  // text afterwards, nullopt when not.
  virtual std::optional<std::u16string> textOnClipboard(const std::u16string* newText = nullptr) = 0;
  // A number that moves whenever the clipboard's content changes. With maxMs, messages run as
  // they come first (sleeping in between, no spinning) until the number differs from since, or
  // maxMs pass; timers, hotkeys and input are handled meanwhile.
  virtual std::uint32_t clipboardChangeCount(std::uint32_t since = 0, std::uint32_t maxMs = 0) = 0;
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
  // The window in front and its focus. Mouse-downs outside the program's windows and foreground
  // or focus changes come with the key events (KeyboardPort::nextKeyEvent, KeyEvent::Kind) once
  // runKeyHook has started the hooks.
  virtual FrontWindow front() = 0;
  // False when the window is gone or did not come to the front.
  virtual bool bringToFront(WindowHandle window) = 0;
  virtual bool pointerPosition(Point& out) = 0;
  // The window's title; with newTitle, the title is set first and the answer is what the window
  // keeps of it (a window may cut or change a title it is given).
  virtual std::u16string titleOf(WindowHandle window, const std::u16string* newTitle = nullptr) = 0;

  // --- Input method ---
  // Open status and conversion mode of the input method of the window that has the keyboard
  // focus in window's thread (window is usually the foreground window). nullopt when there is
  // no input method or it gave no answer in time; an answer that says "closed" is not nullopt.
  virtual std::optional<InputMethodState> queryInputMethod(WindowHandle window) = 0;

  // The application of a top-level window (the foreground window, or the one that was in front
  // when the menu opened); empty fields for WindowHandle::None. Its program, class and rights
  // stay for the window's life, so KeyRoute asks again only when the window or focus changes.
  virtual FrontApplication applicationOf(WindowHandle window) = 0;
  FrontApplication frontApplication() { return applicationOf(front().window); }

  // --- The caret of the focused text, and monitor DPI ---
  // Where the focused application shows its caret; nullopt when no way of asking knows one. A
  // source that has to ask the application is given kCaretSourceBoundMs, and one that did not
  // answer in time is skipped until it has answered.
  virtual std::optional<FocusedCaret> focusedCaret() = 0;
  // The DPI that the list and the popup follow (their sizes and fonts); with follow (not 0),
  // they follow that DPI from now on, and the answer is it.
  virtual Dpi windowDpi(std::uint32_t follow = 0) = 0;

  // The monitor nearest to at, in virtual-screen pixels; without a point, the primary monitor
  // (its work area is what the system calls the work area). nullopt when the system does not say.
  virtual std::optional<MonitorInfo> monitor(std::optional<Point> at = std::nullopt) = 0;

  // The program's two windows: the candidate list, which is the main window (the tray icon's),
  // and the description popup; each owns the menus it opens.
  virtual WindowHandle ownWindow(OwnWindow which) = 0;
  // Applies what the view changes (an empty view changes nothing), then answers what the list
  // window is now: the selected row, which the user may have moved, and its place.
  virtual ListWindowState showList(const ListWindowView& view) = 0;
  // With a text: the label's size in pixels for it.
  virtual Size showPopup(const PopupWindowView& view) = 0;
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
  // Takes the keys: their presses reach DesktopEvents::onUserAction (HotkeyPressed) with their
  // id instead of the window in front. A key another program has already is not taken. A press
  // on its way when the hold ends still reaches it with its id.
  virtual std::unique_ptr<HotkeyHold> holdHotkeys(const std::vector<HotkeySpec>& keys) = 0;
};

// The hotkey dialog while it is open; gone with the object.
class HotkeyDialogWindow {
 public:
  virtual ~HotkeyDialogWindow() = default;
  // Brings the dialog up with the view's caption and label, keeping what the user has set in it.
  virtual void bringUp(const HotkeyDialogView& view) = 0;
  virtual void setLabel(const std::u16string& text) = 0;
  // What the user has set in it.
  virtual HotkeyDialogInput input() = 0;
};

// A balloon notification from the notification-area icon.
struct TrayBalloon {
  std::u16string title;
  std::u16string text;
};
// The notification-area icon as the core shows it. A call says what changes; what it leaves out
// stays as it is.
struct TrayView {
  std::optional<std::u16string> tip;   // shown with this tip (the first such call shows the icon)
  bool removed = false;                // the icon goes away
  std::optional<TrayBalloon> balloon;  // a balloon from the icon
  TrayView& withTip(const std::u16string& t) { return tip = t, *this; }
  TrayView& withRemoval() { return removed = true, *this; }
  TrayView& withBalloon(const std::u16string& title, const std::u16string& text) {
    return balloon = TrayBalloon{title, text}, *this;
  }
};

// What the user is shown and answers: message boxes, the tray icon, pop-up menus, the dialog.
class ShellPort {
 public:
  virtual ~ShellPort() = default;
  virtual MessageBoxResult askUser(const std::u16string& text, const std::u16string& title,
                                      MessageBoxIcon icon, MessageBoxButtons buttons) = 0;
  // The notification-area icon: shown with its tip, its tip changed, removed, a balloon shown
  // from it. The desktop puts it back when the shell restarts. False when the shell refused the
  // icon the view asks for (a view with a balloon only answers true).
  virtual bool showTray(const TrayView& view) = 0;
  // Shows a pop-up menu at a screen point; returns the chosen entry's id, 0 when dismissed.
  virtual int showMenu(WindowHandle owner, const std::vector<MenuEntry>& entries, Point at) = 0;
  // Opens the hotkey dialog (non-modal) with the view; it closes with the object. One is open at
  // a time: the core keeps the object and brings it up again rather than opening another.
  virtual std::unique_ptr<HotkeyDialogWindow> openHotkeyDialog(const HotkeyDialogView& view) = 0;

  // Start with the system: whether the entry that starts this program when the user logs on is
  // there and starts this very program; with on, it is written or removed first, so the answer
  // says whether that worked.
  virtual bool startWithSystem(std::optional<bool> on = std::nullopt) = 0;
  // The language of the user's Windows: Japanese where its display language is Japanese,
  // English anywhere else (the language of a first start).
  virtual Language userLanguage() = 0;
};

// The folders the program's files are in.
enum class FileFolder : std::uint8_t {
  Program,   // the program's own folder: its data files
  Settings,  // the program folder where the program keeps its settings beside itself (Windows),
             // the user's own configuration folder where the system has one per user
};

// The program folder, its files and the settings file.
class FilePort {
 public:
  virtual ~FilePort() = default;
  // The path of a file in one of the program's folders; name may name a subfolder first, with "/".
  virtual std::u16string filePath(FileFolder folder, const std::u16string& name) = 0;
  // Whole file content, or nullopt when it is missing or cannot be read.
  virtual std::optional<std::string> fileContent(const std::u16string& path) = 0;
  // ANSI text in the system code page to UTF-16 (code page 932 on a Japanese system).
  virtual std::u16string ansiToUnicode(const std::string& bytes) = 0;
  // Settings storage, text values by section and key in the file at path: the value as stored
  // (surrounding blanks dropped); nullopt when the key is missing or blank. With newValue, the
  // key's value is replaced first, or the key (and its section) added: the answer is newValue
  // when the file was written, nullopt when not.
  virtual std::optional<std::string> setting(const std::u16string& path, const std::string& section,
                                             const std::string& key, const std::string* newValue = nullptr) = 0;
};

// A timer of the program: it calls its tick every interval while running, and is gone with
// the object (TimerPort::makeTimer).
class Timer {
 public:
  virtual ~Timer() = default;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  // Started (a running one starts its interval again) or stopped.
  virtual void run(std::uint32_t intervalMs, bool enabled) = 0;
  // The desktop's number for it, never 0 (what the simulated desktop's tests look it up by).
  int id() const { return id_; }

 protected:
  explicit Timer(int id) : id_(id) {}

 private:
  int id_;
};

// What may run while the program lets messages run.
enum class WhileWaiting : std::uint8_t {
  Everything,  // messages, timers, hotkeys, input
  // Only what other programs send and wait on (the clipboard's readers and takers asking of a
  // paste offer); the program's own posted messages, timers and input wait in the queue.
  OthersAsking,
};

// Time, timers and the message loop.
class TimerPort {
 public:
  virtual ~TimerPort() = default;
  // Milliseconds since some fixed point (monotonic).
  virtual std::uint64_t tickCount() = 0;
  // Lets pending messages run, and those that arrive, for about ms milliseconds (a foreign
  // window settling after it got the foreground); 0: those pending, once. With
  // WhileWaiting::OthersAsking only what other programs ask and wait for runs, and the wait ends
  // once one was answered.
  virtual void letMessagesRunFor(std::uint32_t ms, WhileWaiting meanwhile = WhileWaiting::Everything) = 0;
  void letMessagesRun() { letMessagesRunFor(0); }
  virtual void quit(int exitCode) = 0;
  // A timer, stopped, that calls onTick every interval while it runs.
  virtual std::unique_ptr<Timer> makeTimer(std::function<void()> onTick) = 0;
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
