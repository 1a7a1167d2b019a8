// Where a key goes. At every key the route asks the desktop once what is in front (the window, its
// focus, whether the focus hides what is typed) and answers: on to the typing machine; not for us,
// and why; or the completion's place was left. It is the one owner of that question: the hotkeys,
// the clipboard's target check and the list's timer ask it too. The application in front and what
// its rule says are kept, and asked again only when the window or its focus changed, the rules
// changed, or one of the program's own windows was in front in between.
//
// A completion (the typed text, the open element, the list with its hotkeys, the description)
// belongs to the window, the control and the caret place where it was typed. The route ends it the
// way Esc does when the user leaves them, so that no list, hotkey or pending close text follows the
// user somewhere else. Ways out: another window in the foreground, the focus in another control of
// the same window (asked at every key, every hotkey and on a timer while the list is shown, since
// not every system reports them), a mouse button pressed anywhere but on the list or the popup, a
// key that jumps the caret away (isCaretJump), a shortcut that changes the text out of sight.
//
// Not for us: a window that takes no synthetic keys (its process runs above the program's level,
// or it refused keys before: completion there would show the list and then write nothing; the
// user is told once per window), an application whose rule says off, a password field. There the
// completion ends and the application keeps its keys, the program's hotkeys included.
//
// The full-width option (admit): typing goes to completion only while the input method of the
// focused window makes plain characters, not a composition. Where the input method answers, its
// own state decides: completion while it is closed or in an alphanumeric mode. It is asked only
// when that can matter (a "<", a space inside a tag, any key while the list holds Enter and Tab,
// another window, a switch key) and remembered in between. Where it gives no answer, the switch
// keys decide as they always did: "kanaE" holds input back until "kanaS".
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "completion/typing_machine.h"
#include "hotkeys/hotkey_registry.h"
#include "platform/desktop.h"
#include "settings/app_rules.h"
#include "settings/options.h"
#include "ui/candidate_list.h"
#include "ui/caret_locator.h"

namespace tlw {

enum class KeyGoes : std::uint8_t {
  ToTyping,     // on to the typing machine (the input method may still hold it back: admit)
  Noted,        // a click or a change of window: taken note of, nothing more
  LeftContext,  // the key took the caret away from the completion, which ended
  NotForUs,     // the window in front takes no keys from the program, or its application keeps them
};

struct KeyWay {
  KeyGoes goes = KeyGoes::ToTyping;
  // Why, for the log and the tests: "caret", "shortcut", "line break", "mouse", "window",
  // "elevated", "application"; nullptr on the way to typing.
  const char* why = nullptr;
};

class KeyRoute {
 public:
  KeyRoute(Desktop& desktop, Completion& typing, const CandidateList& list, CaretLocator& locator,
           const AppRules& appRules, HotkeyRegistry& hotkeys, const Options& options);
  // One key (its spell). ctrl: Ctrl was down with it. keysInOrder: the keys come from the hook,
  // where Enter with the list shown is the list's unless a modifier kept it from the list (then
  // the editor took it, as Shift+Enter with no line-break text); polled keys cannot tell that.
  // inHotkey: the key is handled on the way to a hotkey, which asks about the window for itself.
  // The route has done what its answer means (the completion ended, the application keeps its
  // keys) by the time it answers.
  KeyWay where(const std::u16string& spell, bool ctrl, bool keysInOrder, bool inHotkey);
  // After where() said ToTyping (and a pending list was shown): true when the input method lets
  // the key go on to the typing machine. inTag and listShown describe the typing state before it.
  bool admit(const std::u16string& spell, bool inTag, bool listShown);
  // The input method composes (open in a kana mode), as it last answered.
  bool composing() const { return verdict_ == Verdict::Composing; }
  // The key that admit() saw is handled.
  void spellDone() {
    inSpell_ = false;
    freshAnswer_ = false;
  }

  // Asks the foreground window and its focus. When the user is in another window or another
  // control than before, the completion ends there and the new place is remembered. The
  // program's own windows (list, popup, menus, boxes) do not count. True when a completion ended.
  bool checkPlace();
  // The application in front keeps every key: its rule says off, or the focus is a password
  // field. Its hotkeys follow it at once (the registry lets them go while it keeps its keys).
  bool frontKeepsKeys();
  // The rules per application changed (the menu switched one): the next question asks them again.
  void rulesChanged() { kept_.valid = false; }
  // The paste method of target's application by its rule (a terminal's without one); nullopt:
  // the menu's. The answer kept for the window in front when the paste goes there.
  std::optional<PasteMethod> pasteMethodFor(WindowHandle target);
  // True when the foreground window takes no keys from the program. Tells the user (once per window).
  bool foregroundRefuses();
  // True when the desktop refused keys sent since the last call: the foreground window is then
  // remembered as refusing, and the user is told (once per window).
  bool keysWereRefused();
  // A paste goes only into the window the completion was typed in, and never where the
  // application keeps its keys.
  bool mayWriteInto(WindowHandle target);
  // Asked before the list holds Enter and Tab: false while the focused window's input method
  // composes text, which would lose those keys to the list.
  bool mayHoldListKeys();

  // Ends the completion as Esc does; false when there was none. reason goes to the log.
  bool endContext(const char* reason);
  // A line break (Shift+Enter) ends what was typed before it, the list with it.
  void onLineBreak() { endContext("line break"); }

  // Keys that jump the caret away from what is typed: Home; End while the list is shown or with
  // Ctrl; Page Up and Page Down unless the list took them; any arrow with Ctrl. Plain arrows keep
  // their own meaning (Left and Right mark the typed text, Up and Down step through the list or
  // start a new word) since they move one step, and so does End alone with no list shown: it is
  // how one steps over the closing quote of an attribute value to close the tag.
  bool isCaretJump(const std::u16string& spell, bool ctrl) const;
  // Why a key ends the completion: a caret jump ("caret"), a shortcut that changed the text
  // where the program cannot follow it ("shortcut"), or a line break the editor got ("line
  // break"). nullptr when the key leaves it as it is.
  const char* leavingReason(const std::u16string& spell, bool ctrl, bool keysInOrder) const;

  // How often the foreground is asked while the list is shown, since no key may come.
  static constexpr std::uint32_t kWatchIntervalMs = 50;

 private:
  // What is in front, asked once for a key: the window, its focus, whether it is the program's,
  // whether the focus hides what is typed.
  using Front = FrontWindow;
  Front askFront() { return desktop_.front(); }
  // The application in front and its rule: a process keeps its program, class and rights, so
  // they are asked once for a window and its focus.
  struct KeptApplication {
    bool valid = false;
    WindowHandle window = WindowHandle::None;
    WindowHandle focus = WindowHandle::None;
    FrontApplication app;
    bool ruleOff = false;
    std::optional<PasteMethod> paste;
  };
  const KeptApplication& applicationOf(const Front& front);

  bool checkPlace(const Front& front);
  bool frontKeepsKeys(const Front& front);
  bool refuses(const Front& front);
  void tell(WindowHandle window);
  void forgetPasswordField();

  enum class Verdict { Unknown, Plain, Composing, NoAnswer };
  void askInputMethod(WindowHandle window);
  bool inputMethodAllows() const;

  Desktop& desktop_;
  Completion& typing_;
  const CandidateList& list_;
  CaretLocator& locator_;
  const AppRules& appRules_;
  HotkeyRegistry& hotkeys_;
  const Options& options_;

  // The completion's place.
  WindowHandle window_ = WindowHandle::None;
  WindowHandle focus_ = WindowHandle::None;
  // The window in front for the key being handled (admit's window).
  WindowHandle keyWindow_ = WindowHandle::None;
  KeptApplication kept_;
  // What the log last said of the application in front.
  std::optional<FrontApplication> loggedFront_;
  bool loggedFrontOff_ = false;
  // Where the caret source last said a password field has the focus (window, focus control).
  WindowHandle passwordWindow_ = WindowHandle::None;
  WindowHandle passwordFocus_ = WindowHandle::None;
  // Windows that refused keys, and those whose user was told.
  std::set<WindowHandle> refusing_;
  std::set<WindowHandle> told_;
  // The input method: the switch-key record (false from "kanaE" to "kanaS") and its last answer.
  bool halfWidthInput_ = true;
  Verdict verdict_ = Verdict::Unknown;
  WindowHandle askedWindow_ = WindowHandle::None;
  bool inSpell_ = false;      // between admit() and spellDone()
  bool freshAnswer_ = false;  // verdict_ was asked for the key being handled
};

}  // namespace tlw
