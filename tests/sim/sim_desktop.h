// A simulated Windows desktop for tests: a virtual clock, a message queue, a physical keyboard,
// global hotkeys, a clipboard, a foreign edit-control editor, and the program's own windows.
// Everything is deterministic: time moves only through advance().
//
// Misuse that real Windows would reject (a clipboard call while it is closed, an unknown atom,
// a list selection out of range ...) is answered as Windows would and also recorded in faults(),
// so whole-program tests can assert that the program never made such a call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/key_codes.h"
#include "core/text.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/win32/caret_search.h"
#include "platform/win32/clipboard_protocol.h"
#include "platform/key_gate.h"
#include "platform/key_layout.h"

namespace tlw {
// Token for a window procedure that was replaced (the previous procedure); 0 means none.
enum class WindowProcToken : std::uintptr_t { None = 0 };

// A window procedure installed in front of the program's main window procedure.
class WindowProc {
 public:
  virtual ~WindowProc() = default;
  virtual std::intptr_t windowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) = 0;
};
}  // namespace tlw

namespace tlw::msg {
inline constexpr std::uint32_t Hotkey = 0x0312;  // WM_HOTKEY, wParam = the registered id
// The mouse messages of the notification-area icon's callback, as the simulated user sends them.
inline constexpr std::uint32_t MouseMove = 0x0200;
inline constexpr std::uint32_t LButtonUp = 0x0202;
inline constexpr std::uint32_t RButtonUp = 0x0205;
}  // namespace tlw::msg

namespace tlw::sim {

// The program's virtual-key codes and hotkey modifier masks, by their short names in tests.
namespace vk = ::tlw::vk;
namespace mod = ::tlw::mod;

// The bits of an input method's conversion mode, as Windows has them.
namespace imemode {
inline constexpr std::uint32_t Native = 0x0001;     // IME_CMODE_NATIVE: kana rather than alphanumeric
inline constexpr std::uint32_t Katakana = 0x0002;   // IME_CMODE_KATAKANA
inline constexpr std::uint32_t FullShape = 0x0008;  // IME_CMODE_FULLSHAPE: full-width characters
inline constexpr std::uint32_t Roman = 0x0010;      // IME_CMODE_ROMAN: romaji input
}  // namespace imemode

// Conversion modes of a Japanese input method (IME_CMODE_* combinations).
namespace imeconv {
inline constexpr std::uint32_t Hiragana = imemode::Native | imemode::FullShape | imemode::Roman;
inline constexpr std::uint32_t HalfKatakana = imemode::Native | imemode::Katakana | imemode::Roman;
inline constexpr std::uint32_t FullAlphanumeric = imemode::FullShape | imemode::Roman;
inline constexpr std::uint32_t Alphanumeric = imemode::Roman;
}  // namespace imeconv

// Clipboard formats beyond those of clipboard_protocol.h.
namespace cf {
inline constexpr std::uint32_t Bitmap = 2, MetafilePict = 3, OemText = 7, Palette = 9, Locale = 16, EnhMetafile = 14,
                                Dib = 8, OwnerDisplay = 0x80;
}  // namespace cf

// The key that types a character on the Japanese 106/109 layout.
struct KeyStroke {
  std::uint8_t vk = 0;
  bool shift = false;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};
// nullopt for characters the layout cannot type (typeText throws for them).
std::optional<KeyStroke> keyForChar(char16_t c);
// The character a key gives in an edit control (Shift state as given); nullopt for other keys.
std::optional<char16_t> charForKey(std::uint8_t vk, bool shift);

// Keyboard layouts the simulated desktop can load (sim_layouts.cpp). A window without one types
// as the Japanese layout above and tells the program nothing about its layout.
enum class SimLayout { Japanese, US, UK, German, French, Dvorak, USInternational };
// What the layout's keys type, as the system reports it to the program.
const KeyLayout& keyLayoutOf(SimLayout layout);
// One key of a layout, with Shift and AltGr (Ctrl+Alt) as needed.
struct LayoutStroke {
  std::uint8_t vk = 0;
  bool shift = false;
  bool altGr = false;
};
// The keys that type c on the layout: one, or a dead key and the key after it; empty when none.
std::vector<LayoutStroke> strokesFor(SimLayout layout, char16_t c);
// What a key types on the layout, and the layout's own composition of an accent with a letter
// ("" when it has none): the editor's side of the translation.
LayoutKey simLayoutKey(SimLayout layout, std::uint8_t vk, bool shift, bool altGr, bool capsLock);
std::u16string simCompose(SimLayout layout, char16_t accent, char16_t base);

// Code page 932 conversions, as Windows does them: unmappable characters become "?" on the way
// out; undecodable bytes become U+30FB on the way in.
std::string toCp932(const std::u16string& text);
std::u16string fromCp932(const std::string& bytes);
// Clipboard byte forms of text: zero-terminated.
std::string unicodeTextBytes(const std::u16string& text);         // UTF-16LE + 2 zero bytes
std::u16string textFromUnicodeBytes(const std::string& bytes);  // up to the first zero character

// A timer's callback as the sim's own tests and benchmarks give it (SimDesktop::createTimer).
class TimerCallback {
 public:
  virtual ~TimerCallback() = default;
  virtual void onTimer(int timerId) = 0;
};

// keybd_event's flags, as the simulated Windows records the program's keys.
namespace keyflag {
inline constexpr std::uint32_t ExtendedKey = 0x0001;
inline constexpr std::uint32_t KeyUp = 0x0002;
inline constexpr std::uint32_t Unicode = 0x0004;  // KEYEVENTF_UNICODE: unit typed as itself
}  // namespace keyflag

// One keybd_event call of the program.
struct SentKey {
  std::uint8_t vk = 0;
  std::uint8_t scan = 0;
  std::uint32_t flags = 0;
  char16_t unit = 0;  // keyflag::Unicode: the character typed
  bool down() const { return (flags & keyflag::KeyUp) == 0; }
  friend bool operator==(const SentKey&, const SentKey&) = default;
};

// One key event as the foreign editor received it (after hotkeys swallowed theirs).
struct ReceivedKey {
  std::uint8_t vk = 0;  // generic code: 16/17/18 for either side's Shift/Ctrl/Alt
  bool down = true;
  bool synthetic = false;
  std::uint64_t handledAt = 0;  // virtual time the editor handled it
};

struct HotkeyRecord {
  WindowHandle window = WindowHandle::None;  // None when held by another program
  int id = 0;
  std::uint32_t modifiers = 0;
  std::uint32_t vk = 0;
  bool otherProgram = false;
};

struct MessageBoxRecord {
  std::u16string text;
  std::u16string title;
  MessageBoxIcon icon = MessageBoxIcon::None;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxResult answer = MessageBoxResult::Ok;
  // What was on screen and which keys the program held while the box was up.
  bool listShown = false;
  bool popupShown = false;
  std::vector<HotkeyRecord> hotkeys;  // the program's registered hotkeys
};

struct MenuRecord {
  WindowHandle owner = WindowHandle::None;
  std::vector<MenuEntry> entries;
  Point at;
  int chosen = 0;
};
// Answer of a scripted pop-up menu; runs while the menu is open and returns the chosen id.
using MenuAnswer = std::function<int(const MenuRecord&)>;


struct AtomRecord {
  std::uint16_t atom = 0;
  std::string name;
  int references = 0;
};

struct PostedMessage {
  WindowHandle window = WindowHandle::None;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

class SimDesktop;

// A plain Windows edit control in a top-level window of a foreign program.
class SimEditor {
 public:
  static constexpr int kCharWidth = 8;    // px per character
  static constexpr int kLineHeight = 16;  // px per line
  static constexpr int kMarginX = 4;      // px left of column 0
  static constexpr int kMarginY = 2;      // px above line 0
  static constexpr std::uint8_t kPacketKey = 0xE7;  // VK_PACKET: what a typed character arrives as

  WindowHandle handle() const { return window_; }      // top-level window
  WindowHandle focusHandle() const { return focus_; }  // the edit child that has the focus
  // A second control in the same window (a search box, say) can take the focus. Keys still go
  // into the one text buffer; what matters to the program is that the focus moved.
  bool isControl(WindowHandle h) const { return h == firstControl_ || h == secondControl_; }
  // Screen point of a caret position, and the caret position nearest a screen point.
  Point screenPointOf(std::size_t index) const;
  std::size_t indexAt(Point screen) const;

  // Buffer: line breaks are CR LF. setText converts lone "\n" to CR LF and puts the caret at the end.
  const std::u16string& text() const { return text_; }
  std::u16string textLf() const;  // text with CR LF shown as "\n", for readable assertions
  void setText(const std::u16string& text);
  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  void setCaret(std::size_t index);                    // clears the selection
  void select(std::size_t anchor, std::size_t caret);  // caret is the moving end
  bool hasSelection() const { return anchor_ != caret_; }
  std::u16string selectedText() const;
  // The text with "|" at the caret (and "[" "]" around a selection), line breaks as "\n".
  std::u16string textWithCaret() const;
  int caretLine() const;    // 0-based
  int caretColumn() const;  // 0-based, characters since the line start
  Point caretClientPos() const;  // client pixels of the focus child

  // Window properties.
  const std::u16string& title() const { return title_; }
  void setTitle(const std::u16string& title) { title_ = title; }
  // A window that keeps only so many characters of a title set from outside (0: all of them).
  void setTitleKeptChars(std::size_t n) { titleKeptChars_ = n; }
  std::size_t titleKeptChars() const { return titleKeptChars_; }
  const std::u16string& className() const { return focusClass_; }    // of the focus child
  void setClassName(const std::u16string& name) { focusClass_ = name; }
  const std::u16string& windowClassName() const { return windowClass_; }  // of the top-level window
  void setWindowClassName(const std::u16string& name) { windowClass_ = name; }
  const std::u16string& programName() const { return programName_; }  // its executable's file name
  void setProgramName(const std::u16string& name) { programName_ = name; }
  bool passwordFocus() const { return passwordFocus_; }  // the focus child hides what is typed
  void setPasswordFocus(bool hides) { passwordFocus_ = hides; }
  // A password field that only its caret source (accessibility or UI Automation) tells of, as
  // in a browser's page: the control's style says nothing.
  bool sourcePasswordFocus() const { return sourcePasswordFocus_; }
  void setSourcePasswordFocus(bool hides) { sourcePasswordFocus_ = hides; }
  const Rect& rect() const { return rect_; }  // top-level window, screen pixels
  void setRect(const Rect& r) { rect_ = r; }
  Rect focusRect() const;  // outer rectangle of the edit child: the window minus a caption and frame
  std::uint32_t threadId() const { return threadId_; }
  // Events are handled this many ms after they were sent (0: at once).
  void setInputDelay(std::uint32_t ms) { inputDelay_ = ms; }
  std::uint32_t inputDelay() const { return inputDelay_; }
  std::size_t pendingInput() const { return pending_.size(); }
  // When false, the editor has no caret (GetCaretPos gives 0, 0).
  void setHasCaret(bool has) { hasCaret_ = has; }

  // --- How the editor reads the clipboard on a paste (delayed rendering is modelled) ---
  // The formats it asks for in one open session; the text pasted is the first text format's.
  // Default: CF_UNICODETEXT once. Asking for a format twice is reading twice.
  void setClipboardReads(std::vector<std::uint32_t> formats) { clipReads_ = std::move(formats); }
  // How long the editor keeps the clipboard open after reading (0: closes at once).
  void setClipboardHoldMs(std::uint32_t ms) { clipHoldMs_ = ms; }
  // A window that takes the paste keystroke and never reads the clipboard.
  void setIgnoresPaste(bool ignores) { ignoresPaste_ = ignores; }
  // How long a copy (Ctrl+C, Ctrl+Insert) takes to reach the clipboard: the selection as it was at
  // the keystroke lands this many ms later (kHangs: never). 0 by default: at once.
  void setCopyDelay(std::uint64_t ms) { copyDelay_ = ms; }
  // Characters typed as themselves (KEYEVENTF_UNICODE), in order.
  const std::u16string& unicodeTyped() const { return unicodeTyped_; }

  // --- Where the application tells its caret ---
  // System: a system caret (GetGUIThreadInfo, GetCaretPos). Accessibility: no system caret, an
  // accessibility caret object instead (as browsers and Electron editors). Automation: only the
  // UI Automation text pattern knows it (as UWP/WinUI). None: nobody knows it.
  enum class CaretSource { System, Accessibility, Automation, None };
  void setCaretSource(CaretSource source) { caretSource_ = source; }
  CaretSource caretSource() const { return caretSource_; }
  // How long the application takes to answer an accessibility or UI Automation question;
  // kHangs: it never answers (a hung application). The system caret never waits on it.
  static constexpr std::uint64_t kHangs = ~std::uint64_t{0};
  void setCaretAnswerDelay(std::uint64_t ms) { answerDelay_ = ms; }
  std::uint64_t caretAnswerDelay() const { return answerDelay_; }
  // The caret's top-left in screen pixels.
  Point caretScreenPos() const;

  // Menu state of the window (Alt alone activates the menu bar).
  bool inMenuMode() const { return menuMode_ != MenuMode::None; }
  bool editMenuOpen() const { return menuMode_ == MenuMode::EditMenu; }

  // What the editor received, in order; and how many times it pasted.
  const std::vector<ReceivedKey>& received() const { return received_; }
  void clearReceived() { received_.clear(); }
  int pasteCount() const { return pasteCount_; }
  // Characters that went to the menu instead of the text.
  const std::u16string& menuSwallowed() const { return menuSwallowed_; }

  // --- Keyboard layout of the window's thread (sim_layouts.cpp) ---
  // None: the Japanese layout, and the system gives the program no answer about it.
  void setKeyboardLayout(std::optional<SimLayout> layout) { layout_ = layout; }
  std::optional<SimLayout> keyboardLayout() const { return layout_; }
  bool capsLockOn() const { return capsLock_; }

  // --- Input method of the window (see sim_input_method.cpp) ---
  // None by default: a query about the window then gets no answer, and keys go to the text.
  // answers false: there is one, but it answers no query (a system that keeps it to itself).
  void setInputMethod(bool present, bool answers = true);
  bool hasInputMethod() const { return ime_.present; }
  // The user switches it with the mouse or the language bar: no key is involved. A composition
  // in progress is committed first, as an input method does on a mode change.
  void userSetsInputMethod(bool open, std::uint32_t conversionMode);
  bool imeOpen() const { return ime_.open; }
  std::uint32_t imeConversionMode() const { return ime_.conversionMode; }
  // Open in a kana or full-width mode: typed characters wait in the composition.
  bool imeComposes() const;
  // Characters typed while it composes, shown full-width; Enter commits them to the text,
  // Esc drops them.
  const std::u16string& composition() const { return ime_.composition; }

 private:
  friend class SimDesktop;
  enum class MenuMode { None, MenuBar, EditMenu };
  struct Pending {
    std::uint8_t vk;
    bool down;
    bool synthetic;
    std::uint64_t due;
    char16_t unit;
  };

  SimEditor(SimDesktop& desktop, WindowHandle window, WindowHandle focus, std::uint32_t thread);
  // Queued or handled now; unit: a character typed as itself (vk is VK_PACKET then).
  void receive(std::uint8_t vk, bool down, bool synthetic, char16_t unit = 0);
  void runDue();  // handles events due by now
  void handle(std::uint8_t vk, bool down, bool synthetic, char16_t unit = 0);
  void keyDown(std::uint8_t vk);
  void insert(const std::u16string& s);
  void eraseSelection();
  void moveTo(std::size_t index, bool extend);
  void paste();
  void copy();
  std::size_t lineStart(std::size_t index) const;
  std::size_t lineEnd(std::size_t index) const;

  SimDesktop& desktop_;
  WindowHandle window_;
  WindowHandle focus_;
  WindowHandle firstControl_;
  WindowHandle secondControl_;
  std::uint32_t threadId_;
  std::u16string text_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  std::u16string title_ = u"無題 - メモ帳";
  std::size_t titleKeptChars_ = 0;
  std::u16string focusClass_ = u"Edit";
  std::u16string windowClass_ = u"Notepad";
  std::u16string programName_ = u"notepad.exe";
  bool passwordFocus_ = false;
  bool sourcePasswordFocus_ = false;
  Rect rect_{100, 100, 740, 580};
  std::uint32_t inputDelay_ = 0;
  bool hasCaret_ = true;
  CaretSource caretSource_ = CaretSource::System;
  std::uint64_t answerDelay_ = 0;
  bool destroyed_ = false;
  std::deque<Pending> pending_;
  bool handling_ = false;
  bool keys_[256] = {};  // the editor thread's own key state, from the events it handled
  MenuMode menuMode_ = MenuMode::None;
  bool altAlone_ = false;  // Alt is down and no other key came since it went down
  std::optional<SimLayout> layout_;
  bool capsLock_ = false;  // the Caps Lock toggle: letters without Shift come out in capitals
  std::u16string deadAccent_;   // a dead key's accent waiting for the next key
  // What a character key types in this window's layout, dead keys composed.
  std::u16string layoutText(std::uint8_t vk, bool shift, bool altGr);
  std::vector<ReceivedKey> received_;
  int pasteCount_ = 0;
  std::u16string menuSwallowed_;
  std::vector<std::uint32_t> clipReads_{clipfmt::UnicodeText};
  std::uint32_t clipHoldMs_ = 5;
  bool ignoresPaste_ = false;
  std::uint64_t copyDelay_ = 0;
  std::optional<std::pair<std::u16string, std::uint64_t>> pendingCopy_;  // text, due
  std::u16string unicodeTyped_;

  struct InputMethod {
    bool present = false;
    bool answers = true;
    bool open = false;
    std::uint32_t conversionMode = 0;
    std::u16string composition;
  };
  // True when the input method took the key (composition, mode switch).
  bool imeKeyDown(std::uint8_t vk, bool shift);
  void imeCommit();
  InputMethod ime_;
};

class SimDesktop : public Desktop {
 public:
  // programFolder: a real directory (UTF-8 path) holding the data files.
  explicit SimDesktop(std::string programFolder = ".");
  ~SimDesktop() override;
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // ===== Test controls =====

  // --- Clock ---
  std::uint64_t now() const { return now_; }
  // Moves time 1 ms at a time; each step handles due editor input, posted messages, then timers.
  void advance(std::uint64_t ms);
  // Advances until pred() holds (checked before each step); false when maxMs passed without it.
  bool advanceUntil(const std::function<bool()>& pred, std::uint64_t maxMs);

  // --- Physical keyboard (the user's keys) ---
  void pressKey(std::uint8_t vk);    // 16/17/18 press the left-hand key
  void releaseKey(std::uint8_t vk);
  void tap(std::uint8_t vk, std::uint32_t holdMs = 30);
  // Holds the modifiers (e.g. {vk::Control, vk::Shift}), taps vk, releases them in reverse.
  void chord(std::initializer_list<std::uint8_t> modifiers, std::uint8_t vk, std::uint32_t holdMs = 30);
  // Types each character on the foreground window's layout (the JIS layout when it has none),
  // with Shift and AltGr (Ctrl+Alt) around the keys that need them, a composed letter as its dead
  // key and the letter; "\n" is Enter, "\t" Tab. Throws std::invalid_argument for a character the
  // layout cannot type.
  void typeText(const std::u16string& text, std::uint32_t holdMs = 30, std::uint32_t gapMs = 40);
  bool isKeyDown(std::uint8_t vk) const;  // the async state's high bit, without clearing anything
  // Opt-in auto-repeat of the last key held down (first repeat after delayMs, then every rateMs).
  void setAutoRepeat(bool on, std::uint32_t delayMs = 500, std::uint32_t rateMs = 33);
  // A key event injected by another program: reaches the hook, the async state and the editor.
  void injectKeyFromOtherProgram(std::uint8_t vk, bool down = true);
  // The mouse pointer (screen pixels).
  void setCursorPos(Point p) { cursor_ = p; }

  // --- Synthetic keys of the program ---
  const std::vector<SentKey>& sentKeys() const { return sentKeys_; }
  void clearSentKeys() { sentKeys_.clear(); sentBatches_.clear(); }
  // The sendKeys calls, one entry per call (modifier restores included).
  const std::vector<std::vector<SentKey>>& sentBatches() const { return sentBatches_; }
  // Runs whenever the program sends keys or lets messages run, before the call: a test presses
  // the user's keys there to have them arrive while the program is at work.
  void onProgramActs(std::function<void()> callback) { programActs_ = std::move(callback); }
  // User events the hook has held back so far.
  int heldCount() const { return heldCount_; }
  bool keysHeldNow() const { return hookRunning_ && gate_.closed(); }

  // --- Key hook ---
  void setKeyHookAvailable(bool available) { hookAvailable_ = available; }
  bool keyHookRunning() const { return hookRunning_; }

  // --- Key wake (sim_key_wake.cpp) ---
  // As on Windows, the hook thread posts a wake message to the main window when it queued key
  // events (one outstanding at a time); its dispatch calls DesktopEvents::onKeyboard.
  static constexpr std::uint32_t kKeyWakeMessage = 0x8010;  // WM_APP + 16
  static constexpr std::uint32_t kHookLostMessage = 0x8011;
  // Windows dropped the hook and the desktop could not install it again (the Win32 desktop's
  // own watch finds that out): the hook sees nothing from now on, and a message of the main
  // window tells the program (KeyboardNews::hookLost).
  void loseKeyHook();
  int keyWakes() const { return keyWakes_; }  // wake messages dispatched

  // --- Hotkeys and atoms ---
  // Another program registers this combination first; false when it is already taken.
  bool takeHotkeyByOtherProgram(std::uint32_t modifiers, std::uint32_t vk);
  void releaseHotkeyOfOtherProgram(std::uint32_t modifiers, std::uint32_t vk);
  std::vector<HotkeyRecord> hotkeys() const;  // registered by the program (not other programs)
  std::optional<HotkeyRecord> findHotkey(std::uint32_t modifiers, std::uint32_t vk) const;
  std::vector<AtomRecord> atoms() const;  // live atoms
  std::optional<std::uint16_t> findAtom(const std::string& name) const;
  std::string atomName(std::uint16_t atom) const;  // "" when not live

  // --- Messages and window procedures ---
  void postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
  std::size_t queuedMessages() const { return queue_.size(); }
  // Messages that reached the end of a window's procedure chain (the default procedure).
  const std::vector<PostedMessage>& defaultProcMessages() const { return defaultProcMessages_; }
  // Sends a message through the window's current procedure chain now.
  std::intptr_t sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam = 0,
                            std::intptr_t lParam = 0);
  bool windowProcReplaced(WindowHandle window) const;

  // --- Timers ---
  // Timers fire no more often than every resolutionMs (Windows' timer tick is about 16 ms); 1 by default.
  void setTimerResolution(std::uint32_t resolutionMs) { timerResolution_ = std::max<std::uint32_t>(resolutionMs, 1); }
  bool timerEnabled(int timerId) const;
  std::uint32_t timerInterval(int timerId) const;
  int timerFireCount(int timerId) const;
  std::size_t timerCount() const { return timers_.size(); }
  std::size_t enabledTimerCount() const;

  // --- Foreign windows ---
  // The first editor exists from the start and is in the foreground.
  SimEditor& editor() { return *editors_.front(); }
  SimEditor& editor(WindowHandle window);  // throws std::out_of_range for an unknown handle
  SimEditor& addEditor(const std::u16string& title = u"無題 - メモ帳");
  // The user brings a window to the front (an editor or None for the desktop).
  void userActivates(WindowHandle window);

  // --- Leaving a place (sim_context.cpp) ---
  // Whether the system reports foreground and focus changes to the hooks (Windows does, Wine
  // does not). On by default.
  void setWinEventsDelivered(bool delivered) { winEventsDelivered_ = delivered; }
  // The user moves the focus to the editor's other control, or back.
  void userMovesFocus(WindowHandle editor);
  // A mouse button goes down and up at a screen point: on a foreign window it activates that
  // window and, with the left button in an editor's text, puts the caret there. The mouse hook
  // sees it unless it is on the list or the popup.
  void userClicksAt(Point screen, std::uint8_t button = 1);
  // A left click in an editor's text at a caret position.
  void userClicksText(WindowHandle editor, std::size_t index);
  SimEditor* foregroundEditor();
  void setAttachThreadInputFails(bool fails) { attachFails_ = fails; }
  void setSetForegroundFails(bool fails) { setForegroundFails_ = fails; }
  bool threadAttached() const { return !attached_.empty(); }
  // A window that no longer exists (windowExists false, operations fail).
  void destroyEditor(WindowHandle window);
  // Queries of queryInputMethod so far, answered or not.
  int inputMethodQueries() const { return imeQueries_; }

  // --- Clipboard ---
  void holdClipboardOpen(bool held) { clipboardHeld_ = held; }
  bool clipboardOpenByProgram() const { return clipboardOpen_; }
  void userCopies(const std::u16string& text);  // another program puts CF_UNICODETEXT
  // Another program puts raw bytes in a format (replacing everything when replace is true).
  void putClipboard(std::uint32_t format, const std::string& bytes, bool replace = true);
  // Present, but its content cannot be copied (CF_OWNERDISPLAY, drawn by its owner on demand).
  void setUnkeepableFormat(std::uint32_t format);
  // The clipboard's text as an editor would paste it; nullopt when there is no text.
  std::optional<std::u16string> clipboardText() const;
  std::vector<std::uint32_t> clipboardFormats() const;  // stored formats, in the order they were set
  std::optional<std::string> clipboardBytes(std::uint32_t format) const;  // stored bytes, no synthesis
  std::uint32_t clipboardSequence() const { return clipSequence_; }

  // --- Delayed rendering (sim_clipboard_delayed.cpp) ---
  // A format announced without data and not rendered yet.
  bool clipboardDelayed(std::uint32_t format) const;
  bool programOwnsClipboard() const { return programOwnsClipboard_; }
  // Render requests the program got (formats, in order), and when.
  const std::vector<std::uint32_t>& renderRequests() const { return renderRequests_; }
  // Each time an editor closed the clipboard after a paste's read: the virtual time.
  const std::vector<std::uint64_t>& editorCloses() const { return editorCloses_; }
  // When true, a request for CF_TEXT, CF_OEMTEXT or CF_LOCALE synthesised from a delayed
  // CF_UNICODETEXT goes to the owner as that format; by default (as Wine does) the owner is
  // asked for CF_UNICODETEXT and the system converts.
  void setRenderSynthesizedDirectly(bool on) { renderSynthesizedDirectly_ = on; }
  // A clipboard monitor of another program (kMonitorWindow) reads CF_UNICODETEXT now, as one
  // that ignores the program's exclusion marks would; false when it could not open the clipboard.
  bool monitorReadsClipboard();
  static constexpr WindowHandle kMonitorWindow = static_cast<WindowHandle>(0x1E00);
  static constexpr std::uint32_t kMonitorThread = 60;

  // --- Screen ---
  void setMonitors(const std::vector<MonitorInfo>& monitors);  // the first is the primary
  void setWorkAreaFails(bool fails) { workAreaFails_ = fails; }
  void setTwipsPerPixel(double x, double y) { twipsX_ = x, twipsY_ = y; }
  // The DPI of each monitor of setMonitors, in order (unset: the DPI of the twips factors).
  void setMonitorDpis(const std::vector<std::uint32_t>& dpis) { monitorDpis_ = dpis; }
  // The caret sources asked, in order: "system", "accessibility", "automation", "caretpos".
  const std::vector<std::string>& caretQueries() const { return caretQueries_; }
  void clearCaretQueries() { caretQueries_.clear(); }
  // Time the program has spent waiting on caret sources, in all (ms).
  std::uint64_t caretWaitMs() const { return caretWaitMs_; }
  // Height of one list row at the current DPI (the list's font follows it), pixels.
  int listRowHeight();
  // Whole rows the list box has room for.
  int listRowsShown();

  // --- Program windows ---
  Rect programWindowRect(WindowHandle window) const;
  bool isTopmost(WindowHandle window) const;
  const std::vector<std::u16string>& listRows() const { return listRows_; }
  int listSelection() const { return listSelection_; }
  Rect listBoxRect() const { return listBox_; }
  void clickListRow(int row);        // single click: the selection only
  void doubleClickListRow(int row);  // selection, then onListDoubleClick
  void userResizesList(std::int32_t width, std::int32_t height);  // outer size, pixels; onListResized
  const std::u16string& popupLabel() const { return popupLabel_; }
  void clickPopup();

  // --- Modal loops ---
  // A message box or pop-up menu stays open this long: time passes and the program's timers and
  // posted messages run inside it, as in the modal loop of a real box or menu. 0 by default.
  void setModalLoopMs(std::uint32_t ms) { modalLoopMs_ = ms; }
  bool inModalLoop() const { return modalDepth_ > 0; }

  // --- Message boxes ---
  const std::vector<MessageBoxRecord>& messageBoxes() const { return messageBoxes_; }
  void clearMessageBoxes() { messageBoxes_.clear(); }
  void answerNextMessageBox(MessageBoxResult result) { messageBoxAnswers_.push_back(result); }

  // --- Pop-up menus ---
  const std::vector<MenuRecord>& menus() const { return menus_; }
  void clearMenus() { menus_.clear(); }
  void answerNextMenu(int id);
  // Chooses the visible, enabled entry with this caption (searched through sub-menus);
  // throws std::logic_error when the open menu has none.
  void answerNextMenuByCaption(const std::u16string& caption);
  void answerNextMenuWith(MenuAnswer answer);
  // Id of the first entry with this caption in a menu tree, incl. sub-menus.
  static std::optional<int> findMenuId(const std::vector<MenuEntry>& entries, const std::u16string& caption);
  static const MenuEntry* findMenuEntry(const std::vector<MenuEntry>& entries, const std::u16string& caption);

  // --- Tray icon ---
  bool trayIconPresent() const { return trayPresent_; }
  const std::u16string& trayTip() const { return trayTip_; }
  WindowHandle trayWindow() const { return trayWindow_; }
  void setTrayAddFails(bool fails) { trayAddFails_ = fails; }
  // The user acts on the icon: the mouse message Windows would put in the callback's lParam.
  void trayEvent(std::uint32_t mouseMessage);
  // As on Windows, a click on the notification area makes the task bar the foreground window
  // before the program hears of it. Off by default: the foreground stays where it was.
  void setTrayClickActivatesTaskbar(bool on) { trayClickActivatesTaskbar_ = on; }
  void taskbarCreated();                       // the shell restarted: icons are gone

  // --- Hotkey dialog ---
  int dialogShowCount() const { return dialogShowCount_; }
  const HotkeyDialogView& dialogView() const { return dialogView_; }
  const std::u16string& dialogLabel() const { return dialogLabel_; }
  void setDialogCheck(int index, bool checked);  // 0..3
  void setDialogComboSelection(int row);         // -1: edited text matches no row
  void clickDialog(int button);                  // 1 change, 2 cancel / close box

  // --- Program ---
  void requestClose();  // the user or the session asks the program to close
  void setAnotherInstanceRunning(bool running) { anotherInstance_ = running; }
  const std::vector<std::string>& logLines() const { return logLines_; }
  bool hasLogLine(const std::string& line) const;
  bool quitCalled() const { return quitCode_.has_value(); }
  std::optional<int> quitCode() const { return quitCode_; }
  const std::vector<std::string>& faults() const { return faults_; }
  void clearFaults() { faults_.clear(); }
  std::string programFolderUtf8() const { return folder_; }
  // The program's process ended: its timers, window procedures, hotkeys, hook, windows, icon and
  // open clipboard go away, as Windows cleans them up. Global atoms stay, as on Windows.
  void programExited();

  // ===== Desktop =====
  void setEventSink(DesktopEvents* sink) override { sink_ = sink; }
  std::u16string programFolder();
  std::u16string filePath(FileFolder folder, const std::u16string& name) override {
    return folder == FileFolder::Program ? programFile(name) : settingsFile(name);
  }
  std::u16string programFile(const std::u16string& name) { return programFileIn(programFolder(), u'/', name); }
  char16_t pathSeparator() const { return u'/'; }
  // The program folder, unless a desktop keeps the settings elsewhere (setSettingsFolder).
  std::u16string settingsFolder() { return settingsFolder_.empty() ? programFolder() : utf8ToUtf16(settingsFolder_); }
  std::u16string settingsFile(const std::u16string& name) { return programFileIn(settingsFolder(), u'/', name); }
  void setSettingsFolder(std::string folder) { settingsFolder_ = std::move(folder); }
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
  std::uint64_t tickCount() override { return now_; }
  void log(const std::string& utf8Line) override { logLines_.push_back(utf8Line); }

  int runMessageLoop();  // advances until quit, at most ten virtual minutes
  void quit(int exitCode) override;
  // The timers as the program's Timer objects drive them; public for the sim's own tests, which
  // may also give a callback object that hears its timer's id.
  std::unique_ptr<tlw::Timer> makeTimer(std::function<void()> onTick) override;
  // The timers by number, behind the Timer objects; the sim's own tests use them directly.
  int createTimer(std::function<void()> onTick);
  int createTimer(TimerCallback* callback) {
    const int id = nextTimer_;
    return createTimer([callback, id] { callback->onTimer(id); });
  }
  void runTimer(int timerId, std::uint32_t intervalMs, bool enabled);
  void endTimer(int timerId);

  MessageBoxResult askUser(const std::u16string& text, const std::u16string& title, MessageBoxIcon icon,
                              MessageBoxButtons buttons) override;

  std::int16_t getAsyncKeyState(int vk);  // GetAsyncKeyState's bits, as the state is kept
  KeyState keyState(int vk) override {
    const auto state = static_cast<std::uint16_t>(getAsyncKeyState(vk));
    return {(state & 0x8000u) != 0, (state & 1u) != 0};
  }
  // Another program's synthetic key event, as keybd_event sends it.
  void keybdEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags);
  // The scan code of a key in the simulated layout (MapVirtualKey's type 0).
  std::uint32_t scanCodeOf(std::uint32_t vk);
  // A key of the program as keybd_event takes it: an extended key with the layout's scan code.
  SentKey sentKeyOf(const KeyInput& k);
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
  std::uint64_t keyHookLastEvent() override { return hookLastEvent_; }


  FrontWindow front() override {
    const bool own = ownsWindow(foreground_);
    if (own) return FrontWindow{foreground_, WindowHandle::None, true, false};
    const SimEditor* e = foregroundEditor();
    return FrontWindow{foreground_, getFocusOf(foreground_), false, e != nullptr && e->passwordFocus()};
  }
  WindowHandle foregroundWindow() { return foreground_; }
  bool bringToFront(WindowHandle window) override;
  std::optional<FocusedCaret> focusedCaret() override { return findFocusedCaret(*this); }
  bool ownsWindow(WindowHandle window) { return getWindowThreadProcessId(window) == getCurrentThreadId(); }
  // The caret sources, asked in the order of findFocusedCaret.
  std::uint32_t getWindowThreadProcessId(WindowHandle window);
  std::uint32_t getCurrentThreadId() { return kOwnThread; }
  bool attachThreadInput(std::uint32_t ownThread, std::uint32_t foreignThread, bool attach);
  WindowHandle getFocus();
  WindowHandle getFocusOf(WindowHandle window);
  FrontApplication applicationOf(WindowHandle window) override;
  // How often the application of a window was asked (a process question, on Windows).
  int applicationQuestions() const { return applicationQuestions_; }
  bool getCaretPos(Point& out);
  bool getWindowRect(WindowHandle window, Rect& out);
  std::u16string windowClassOf(WindowHandle window);
  bool pointerPosition(Point& out) override;
  std::u16string titleOf(WindowHandle window, const std::u16string* newTitle = nullptr) override;
  void setTitleOf(WindowHandle window, const std::u16string& text);
  bool windowExists(WindowHandle window);
  std::optional<InputMethodState> queryInputMethod(WindowHandle window) override;

  bool getWorkArea(Rect& out);  // SystemParametersInfo's primary work area
  std::optional<MonitorInfo> monitor(std::optional<Point> at) override;
  std::optional<Rect> primaryWorkArea();
  MonitorInfo monitorAt(Point p);
  Size screenSize();  // primary screen, pixels
  double twipsPerPixelX() { return dpi_ != 0 ? 1440.0 / dpi_ : twipsX_; }
  double twipsPerPixelY() { return dpi_ != 0 ? 1440.0 / dpi_ : twipsY_; }

  bool getGuiThreadCaret(std::uint32_t thread, GuiThreadCaret& out);
  CaretAnswer accessibleCaret(WindowHandle window, std::uint32_t timeoutMs, Rect& screen, bool& password);
  CaretAnswer automationCaret(std::uint32_t timeoutMs, Rect& screen, bool& password);
  std::uint32_t monitorDpi(Point p);
  Dpi windowDpi(std::uint32_t follow) override {
    if (follow != 0) useDpi(follow);
    return currentDpi();
  }
  Dpi currentDpi() {
    if (dpi_ != 0) return Dpi{static_cast<double>(dpi_), static_cast<double>(dpi_)};
    return Dpi{1440.0 / twipsX_, 1440.0 / twipsY_};
  }
  // The DPI as a whole number, as the system gives it.
  std::uint32_t wholeDpi() const { return dpi_ != 0 ? dpi_ : baseDpi(); }
  void useDpi(std::uint32_t dpi) { dpi_ = dpi == baseDpi() ? 0 : dpi; }

  // The clipboard role, answered as the Win32 desktop answers it (clipboard_protocol.h).
  std::optional<SavedClipboard> saveClipboard() override { return winClipboard_.save(); }
  bool restoreClipboard(const SavedClipboard& saved) override { return winClipboard_.restore(saved); }
  std::optional<std::u16string> textOnClipboard(const std::u16string* newText = nullptr) override {
    if (newText == nullptr) return readClipboardText();
    if (setClipboardText(*newText)) return *newText;  // it holds exactly that text
    return std::nullopt;
  }
  std::uint32_t clipboardChangeCount(std::uint32_t since = 0, std::uint32_t maxMs = 0) override {
    if (maxMs != 0) waitForClipboardChange(since, maxMs);
    return clipSequence_;
  }
  std::optional<std::u16string> readClipboardText() { return winClipboard_.text(); }
  bool setClipboardText(const std::u16string& text) { return winClipboard_.setText(text); }
  bool waitForClipboardChange(std::uint32_t since, std::uint32_t maxMs);
  std::unique_ptr<PasteOffer> offerPaste(const std::u16string& text, WindowHandle target,
                                         PasteOffer::Listener listener) override {
    return winClipboard_.offer(text, target, std::move(listener));
  }
  void waitForSentMessages(std::uint32_t maxMs);

  // Windows' clipboard calls, as the protocol uses them; misuse is a fault.
  bool openClipboard();
  bool closeClipboard();
  bool emptyClipboard();
  std::vector<std::uint32_t> enumClipboardFormats();
  std::optional<std::string> getClipboardData(std::uint32_t format);
  bool setClipboardData(std::uint32_t format, const std::string& bytes);
  std::uint32_t registerClipboardFormat(const std::u16string& name);
  std::uint32_t getClipboardSequenceNumber() { return clipSequence_; }
  bool clipboardFormatKeepable(std::uint32_t format);
  void announceClipboardFormat(std::uint32_t format);
  bool renderClipboardText(std::uint32_t format, const std::u16string& text);
  bool clipboardOwnedByProgram() { return programOwnsClipboard_; }
  WindowHandle clipboardOpenerWindow() { return clipOpener_; }
  bool sameProcess(WindowHandle a, WindowHandle b);

  // Hotkeys as Windows holds them for the program: a global atom each, registered under it.
  std::unique_ptr<HotkeyHold> holdHotkeys(const std::vector<HotkeySpec>& keys) override;
  std::uint16_t globalAddAtom(const std::string& name);
  void globalDeleteAtom(std::uint16_t atom);
  bool registerHotKey(WindowHandle window, int id, std::uint32_t modifiers, std::uint32_t vk);
  bool unregisterHotKey(WindowHandle window, int id);
  // The program's window procedure chain, as Windows keeps it: the sim's own tests replace it.
  WindowProcToken setWindowProc(WindowHandle window, WindowProc* proc);
  void restoreWindowProc(WindowHandle window, WindowProcToken previous);
  std::intptr_t callWindowProc(WindowProcToken previous, WindowHandle window, std::uint32_t message,
                               std::uintptr_t wParam, std::intptr_t lParam);

  WindowHandle mainWindow() { return kMainWindow; }
  WindowHandle popupWindow() { return kPopupWindow; }
  WindowHandle ownWindow(OwnWindow which) override {
    return which == OwnWindow::List ? kMainWindow : kPopupWindow;
  }
  ListWindowState showList(const ListWindowView& view) override {
    if (view.rows != nullptr) setListRows(*view.rows);
    if (view.selection) setListSelection(*view.selection);
    if (view.place) moveProgramWindow(mainWindow(), *view.place);
    if (view.box) resizeListBox(*view.box);
    if (view.visible) showProgramWindow(mainWindow(), *view.visible);
    ListWindowState state{getListSelection(), std::nullopt};
    Rect r;
    if (getProgramWindowRect(mainWindow(), r)) state.place = r;
    return state;
  }
  Size showPopup(const PopupWindowView& view) override {
    Size size;
    if (view.text != nullptr) size = setPopupLabel(*view.text);
    if (view.place) moveProgramWindow(popupWindow(), *view.place);
    if (view.visible) showProgramWindow(popupWindow(), *view.visible);
    return size;
  }
  // The parts of those calls, as Windows has them.
  bool getProgramWindowRect(WindowHandle window, Rect& out);
  void moveProgramWindow(WindowHandle window, const Rect& pixels);
  void showProgramWindow(WindowHandle window, bool visible);
  bool isProgramWindowVisible(WindowHandle window);
  void setTopmost(WindowHandle window);
  void setListRows(const std::vector<std::u16string>& rows);
  void setListSelection(int row);
  int getListSelection() { return listSelection_; }
  void resizeListBox(const Rect& pixelsInClient) { listBox_ = pixelsInClient; }
  Size setPopupLabel(const std::u16string& text);

  // Shell_NotifyIcon's add, modify and delete, as the shell keeps the icon.
  bool addTrayIcon(WindowHandle window, const std::u16string& tip);
  void setTrayTip(const std::u16string& tip) { trayTip_ = tip; }
  void deleteTrayIcon();
  bool showTray(const TrayView& view) override {
    const bool shown = view.removed ? setTrayIcon(std::nullopt) : view.tip ? setTrayIcon(view.tip) : true;
    if (view.balloon) showTrayBalloon(view.balloon->title, view.balloon->text);
    return shown;
  }
  bool setTrayIcon(const std::optional<std::u16string>& tip);
  int showMenu(WindowHandle owner, const std::vector<MenuEntry>& entries, Point at) override;

  // The object handed out forwards to these.
  std::unique_ptr<HotkeyDialogWindow> openHotkeyDialog(const HotkeyDialogView& view) override;
  void showHotkeyDialog(const HotkeyDialogView& view);
  void setHotkeyDialogLabel(const std::u16string& text) { dialogLabel_ = text; }
  std::optional<HotkeyDialogInput> readHotkeyDialog();
  void closeHotkeyDialog() { dialogOpen_ = false; }
  bool isHotkeyDialogOpen() const { return dialogOpen_; }

  // --- Start with Windows: the Run key (sim_run_key.cpp) ---
  bool startWithSystem(std::optional<bool> on) override {
    if (on) setStartWithSystem(*on);
    return startsWithSystem();
  }
  bool startsWithSystem();
  bool setStartWithSystem(bool on);
  std::u16string programPath();
  std::optional<std::u16string> readRunEntry(const std::u16string& name);
  bool writeRunEntry(const std::u16string& name, const std::u16string& command);
  bool deleteRunEntry(const std::u16string& name);
  // The exe's path; by default the program folder, "/" and "tagloomweaver.exe". Moving the exe
  // is setting another path.
  void setProgramPath(const std::u16string& path) { programPath_ = path; }
  const std::map<std::u16string, std::u16string>& runEntries() const { return runEntries_; }
  void putRunEntry(const std::u16string& name, const std::u16string& command) { runEntries_[name] = command; }
  void setRunKeyFails(bool fails) { runKeyFails_ = fails; }

  // --- Elevated windows (sim_integrity.cpp) ---
  std::optional<std::uint32_t> integrityLevel(WindowHandle window);
  bool takeRefusedKeys() override;
  void showTrayBalloon(const std::u16string& title, const std::u16string& text);
  Language userLanguage() override { return uiLanguage; }
  Language uiLanguage = Language::Japanese;  // the simulated Windows' display language
  // Integrity levels; every process is at medium (0x2000) unless set. WindowHandle::None is the
  // program itself. Keys sent while a window of a higher level is in front are refused.
  void setIntegrityLevel(WindowHandle window, std::uint32_t level) { integrity_[window] = level; }
  // The window's level cannot be read (as for a protected process), though it may refuse keys.
  void setIntegrityUnreadable(WindowHandle window, bool refusesKeys) {
    unreadableIntegrity_[window] = refusesKeys;
  }
  struct Balloon {
    std::u16string title;
    std::u16string text;
  };
  const std::vector<Balloon>& balloons() const { return balloons_; }
  void letMessagesRunFor(std::uint32_t ms, WhileWaiting meanwhile = WhileWaiting::Everything) override {
    if (meanwhile == WhileWaiting::OthersAsking) {
      waitForSentMessages(ms);
    } else {
      letAllMessagesRunFor(ms);
    }
  }
  void letAllMessagesRunFor(std::uint32_t ms);
  // Synthetic key events the system refused, in order.
  const std::vector<SentKey>& refusedKeys() const { return refusedKeys_; }

  static constexpr WindowHandle kMainWindow = static_cast<WindowHandle>(0x1000);
  static constexpr WindowHandle kPopupWindow = static_cast<WindowHandle>(0x1002);
  static constexpr std::uint32_t kOwnThread = 100;
  // The shell's task bar: a window of another process with no text input.
  static constexpr WindowHandle kTaskbarWindow = static_cast<WindowHandle>(0x1F00);
  static constexpr std::uint32_t kTaskbarThread = 50;

 private:
  friend class SimEditor;
  struct Timer {
    std::function<void()> callback;
    std::uint32_t interval = 0;
    bool enabled = false;
    std::uint64_t nextDue = 0;
    bool running = false;
    int fired = 0;
  };
  struct ProgramWindow {
    Rect rect;
    bool visible = false;
    bool topmost = false;
    std::uintptr_t procToken = 0;  // current head of the procedure chain; 0 = default
  };
  struct ClipEntry {
    std::uint32_t format;
    std::optional<std::string> bytes;  // nullopt: a non-memory format, or announced (delayed)
    bool delayed = false;
  };

  void step();  // one millisecond
  void fireDueTimers();
  void dispatchMessages();
  void deliverEditorInput();
  void fault(const std::string& what);
  // A physical or injected key transition: async state, hotkeys, hook, editor.
  void keyTransition(std::uint8_t vk, bool down, bool fromUser, bool injected, bool replay = false);
  void deliver(const std::vector<OutgoingKey>& keys);  // held user keys, given to Windows again
  std::uint32_t currentModifiers() const;
  void setAsync(std::uint8_t vk, bool down);
  void routeToForeground(std::uint8_t vk, bool down, bool synthetic);
  // Rendering a delayed format is not a change of the clipboard (as Wine counts it).
  void clipboardChanged() {
    if (!rendering_) ++clipSequence_;
  }
  // The editor's own clipboard use: it cannot open the clipboard while someone else has it open.
  std::optional<std::u16string> clipboardTextForEditor() const;
  void editorCopies(const std::u16string& text);
  // Delayed rendering (sim_clipboard_delayed.cpp).
  std::optional<std::u16string> editorReadsClipboard(const SimEditor& editor);
  std::optional<std::string> readForEditor(std::uint32_t format);
  void render(std::uint32_t format);
  void closeDueEditorHold();
  void anotherProgramTakesClipboard();
  bool clipboardBusy() const { return clipboardOpen_ || clipboardHeld_ || editorHoldsClipboard_; }
  const ClipEntry* findClip(std::uint32_t format) const;
  ProgramWindow* programWindow(WindowHandle window);
  const ProgramWindow* programWindow(WindowHandle window) const;
  std::intptr_t runProc(std::uintptr_t token, WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                        std::intptr_t lParam);

  std::string folder_;
  std::string settingsFolder_;
  std::optional<std::u16string> programPath_;
  std::map<std::u16string, std::u16string> runEntries_;
  bool runKeyFails_ = false;
  std::map<WindowHandle, std::uint32_t> integrity_;
  std::map<WindowHandle, bool> unreadableIntegrity_;
  std::vector<Balloon> balloons_;
  std::vector<SentKey> refusedKeys_;
  bool keysRefused_ = false;
  // Whether Windows would refuse a synthetic key now, with this window in front.
  bool refusesSyntheticKeys(WindowHandle foreground) const;
  DesktopEvents* sink_ = nullptr;
  std::uint64_t now_ = 1000;
  std::vector<std::string> logLines_;
  std::vector<std::string> faults_;
  std::optional<int> quitCode_;
  bool anotherInstance_ = false;

  // Keyboard.
  bool async_[256] = {};
  bool pressedSinceQuery_[256] = {};
  std::vector<SentKey> sentKeys_;
  bool hookAvailable_ = true;
  bool hookRunning_ = false;
  // The hook's side of what keys type: Caps Lock as it saw it, a dead key's waiting accent.
  bool capsLockOn_ = false;
  bool capsLockDown_ = false;
  DeadKeyState deadKey_;
  KeyGate gate_;
  int heldCount_ = 0;
  std::vector<std::vector<SentKey>> sentBatches_;
  std::function<void()> programActs_;
  // Key wake (sim_key_wake.cpp).
  bool hookDropped_ = false;
  bool wakePosted_ = false;
  // The foreground at the hook's last key-down or window change, as the real hook keeps it.
  WindowHandle hookForeground_ = WindowHandle::None;
  int keyWakes_ = 0;
  std::uint64_t hookLastEvent_ = 0;
  // A key transition as the hook sees it; true when the hook held it
  // back (user is false for the program's own events and the held keys it gives again).
  bool keyWakeObserve(std::uint8_t side, bool down, bool user);
  // The main window's own procedure for the two messages above; false for other messages.
  bool keyWakeMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
  // WM_HOTKEY at the program's own procedure: the core's id of the hotkey registered under wParam.
  void hotkeyMessage(std::uintptr_t wParam, std::intptr_t lParam);
  // Registered id to the core's id; kept after the hold ends, as a press may be on its way.
  std::map<int, int> hotkeyIds_;
  class AtomHotkeys;
  bool autoRepeat_ = false;
  std::uint32_t repeatDelay_ = 500;
  std::uint32_t repeatRate_ = 33;
  int repeatKey_ = -1;
  std::uint64_t nextRepeat_ = 0;
  Point cursor_{640, 512};
  // Keys whose down was swallowed by a hotkey: their up is swallowed too.
  bool swallowed_[256] = {};

  // Hotkeys and atoms.
  struct Hotkey {
    HotkeyRecord record;
  };
  std::vector<Hotkey> hotkeys_;
  std::map<std::uint16_t, AtomRecord> atoms_;
  std::uint16_t nextAtom_ = 0xC000;

  // Messages.
  std::deque<PostedMessage> queue_;
  std::vector<PostedMessage> defaultProcMessages_;
  std::map<std::uintptr_t, WindowProc*> procs_;
  std::uintptr_t nextProcToken_ = 0x5000;
  int doEventsDepth_ = 0;

  // Timers.
  std::map<int, Timer> timers_;
  int nextTimer_ = 1;
  std::uint32_t timerResolution_ = 1;
  std::uint32_t modalLoopMs_ = 0;
  int modalDepth_ = 0;
  void runModalLoop();

  // Foreign windows.
  std::vector<std::unique_ptr<SimEditor>> editors_;
  int applicationQuestions_ = 0;
  std::uintptr_t nextWindow_ = 0x2000;
  std::uint32_t nextThread_ = 200;
  WindowHandle foreground_ = WindowHandle::None;
  bool attachFails_ = false;
  bool setForegroundFails_ = false;
  std::vector<std::uint32_t> attached_;  // foreign threads attached to ours
  int imeQueries_ = 0;
  bool winEventsDelivered_ = true;
  void reportWindowChange();
  // A hook event that is not a key: queued and woken for as keys are, but not keyboard input.
  void queueHookEvent(const KeyEvent& e);

  // Clipboard.
  std::vector<ClipEntry> clip_;
  bool clipboardOpen_ = false;
  bool clipboardHeld_ = false;
  std::uint32_t clipSequence_ = 1;
  std::map<std::u16string, std::uint32_t> clipFormatNames_;
  bool programOwnsClipboard_ = false;
  bool rendering_ = false;
  bool renderSynthesizedDirectly_ = false;
  bool editorHoldsClipboard_ = false;
  WindowHandle clipOpener_ = WindowHandle::None;
  std::uint64_t editorHoldUntil_ = 0;
  std::vector<std::uint32_t> renderRequests_;
  std::vector<std::uint64_t> editorCloses_;
  std::uint32_t nextClipFormat_ = 0xC000;
  // The program's side of the clipboard; it asks the calls above.
  WindowsClipboard<SimDesktop> winClipboard_{*this};
  bool ownerWindowGone_ = false;  // the program exited: nobody answers render requests

  // Screen.
  std::vector<MonitorInfo> monitors_;
  bool workAreaFails_ = false;
  double twipsX_ = 15.0;
  double twipsY_ = 15.0;

  // Caret sources and monitor DPI.
  std::uint32_t baseDpi() const { return static_cast<std::uint32_t>(1440.0 / twipsX_ + 0.5); }
  double dpiScale() { return static_cast<double>(wholeDpi()) / baseDpi(); }
  // Asks an application that takes delayMs to answer; false when it did not answer in time.
  CaretAnswer waitForAnswer(int source, std::uint64_t delayMs, std::uint32_t timeoutMs);
  std::vector<std::uint32_t> monitorDpis_;
  std::uint32_t dpi_ = 0;  // 0: the DPI of the twips factors
  std::vector<std::string> caretQueries_;
  std::uint64_t caretWaitMs_ = 0;
  std::uint64_t busyUntil_[2] = {0, 0};  // accessibility, automation: a late answer is still due

  // Program windows.
  ProgramWindow main_;
  ProgramWindow popup_;
  std::vector<std::u16string> listRows_;
  int listSelection_ = -1;
  Rect listBox_;
  std::u16string popupLabel_;

  // Message boxes and menus.
  std::vector<MessageBoxRecord> messageBoxes_;
  std::deque<MessageBoxResult> messageBoxAnswers_;
  std::vector<MenuRecord> menus_;
  std::deque<MenuAnswer> menuAnswers_;

  // Tray.
  bool trayPresent_ = false;
  bool trayWanted_ = false;  // the program shows its icon (setTrayIcon)
  std::u16string trayTip_;
  WindowHandle trayWindow_ = WindowHandle::None;
  bool trayAddFails_ = false;
  bool trayClickActivatesTaskbar_ = false;

  // Dialog.
  bool dialogOpen_ = false;
  int dialogShowCount_ = 0;
  HotkeyDialogView dialogView_;
  std::u16string dialogLabel_;
  HotkeyDialogInput dialogInput_;
};

}  // namespace tlw::sim

namespace tlw {
// The tests name the simulated keybd_event flags as the program once did.
namespace keyflag = sim::keyflag;
using sim::TimerCallback;
}  // namespace tlw
