#include "completion/key_route.h"

#include "core/text.h"
#include "core/texts.h"
#include "keyboard/spells.h"

namespace tlw {

KeyRoute::KeyRoute(Desktop& desktop, Completion& typing, const CandidateList& list, CaretLocator& locator,
                   const AppRules& appRules, HotkeyRegistry& hotkeys, const Options& options)
    : desktop_(desktop),
      typing_(typing),
      list_(list),
      locator_(locator),
      appRules_(appRules),
      hotkeys_(hotkeys),
      options_(options) {}

const KeyRoute::KeptApplication& KeyRoute::applicationOf(const Front& front) {
  if (kept_.valid && front.window == kept_.window && front.focus == kept_.focus) return kept_;
  kept_.app = desktop_.applicationOf(front.window);
  kept_.window = front.window;
  kept_.focus = front.focus;
  const AppRule* rule = appRules_.ruleFor(kept_.app);
  kept_.ruleOff = rule != nullptr && rule->off;
  kept_.paste = appRules_.pasteFor(kept_.app);
  // Nothing in front, or one of the program's own windows (its menu may switch a rule, its box
  // may stand over a change): the next window is asked afresh even when it is the same one.
  kept_.valid = front.window != WindowHandle::None && !front.own;
  return kept_;
}

std::optional<PasteMethod> KeyRoute::pasteMethodFor(WindowHandle target) {
  if (kept_.valid && kept_.window == target) return kept_.paste;
  return appRules_.pasteFor(desktop_.applicationOf(target));
}

KeyWay KeyRoute::where(const std::u16string& spell, bool ctrl, bool keysInOrder, bool inHotkey) {
  Front front = askFront();
  keyWindow_ = front.window;
  // Where the user is typing is asked before each key is taken as theirs.
  checkPlace(front);
  // Every event counts for the application now in front: its hotkeys follow it at once.
  const bool kept = frontKeepsKeys(front);
  if (spell == spell::MouseDown) {
    // A click may move to another field of the same window (a page in a browser).
    forgetPasswordField();
    endContext("mouse");
    return {KeyGoes::Noted, "mouse"};
  }
  if (spell == spell::WindowChanged) return {KeyGoes::Noted, "window"};  // asked just above
  if (const char* reason = leavingReason(spell, ctrl, keysInOrder)) {
    desktop_.log("SPELL " + utf16ToUtf8(spell));
    endContext(reason);
    return {KeyGoes::LeftContext, reason};
  }
  // A window that takes no keys from the program gets no completion. Not in the middle of a
  // hotkey's step (catching up to it): the hotkey asks for itself.
  if (!inHotkey && refuses(front)) {
    typing_.leaveContext();
    return {KeyGoes::NotForUs, "elevated"};
  }
  // The application keeps its keys: nothing of the program's happens there.
  if (kept) {
    if (typing_.hasContext()) typing_.leaveContext();
    return {KeyGoes::NotForUs, "application"};
  }
  return {};
}

bool KeyRoute::endContext(const char* reason) {
  if (!typing_.hasContext()) return false;
  typing_.leaveContext();
  desktop_.log(std::string("CONTEXT ENDED ") + reason);
  return true;
}

bool KeyRoute::checkPlace() {
  Front front = askFront();
  return checkPlace(front);
}

bool KeyRoute::checkPlace(const Front& front) {
  // Nothing in front happens for a moment during a switch; it decides nothing.
  // Nor does one of the program's own windows: the list, the popup, the dialog, boxes and menus.
  if (front.window == WindowHandle::None || front.own) return false;
  const WindowHandle focus = front.focus;
  if (front.window != window_) {
    const FrontApplication& app = applicationOf(front).app;
    desktop_.log("FRONT " + utf16ToUtf8(app.program) + " " + utf16ToUtf8(app.windowClass) +
                 (front.password ? " password" : ""));
  }
  if (window_ == WindowHandle::None) {
    window_ = front.window;
    focus_ = focus;
    return false;
  }
  // A focus the system did not tell decides nothing either.
  const bool otherWindow = front.window != window_;
  const bool otherControl =
      !otherWindow && focus != WindowHandle::None && focus_ != WindowHandle::None && focus != focus_;
  if (!otherWindow && !otherControl) {
    if (focus_ == WindowHandle::None) focus_ = focus;
    return false;
  }
  window_ = front.window;
  focus_ = focus;
  return endContext(otherWindow ? "foreground" : "focus");
}

bool KeyRoute::frontKeepsKeys() {
  Front front = askFront();
  return frontKeepsKeys(front);
}

bool KeyRoute::frontKeepsKeys(const Front& front) {
  const KeptApplication& kept = applicationOf(front);
  const FrontApplication& app = kept.app;
  // The focus's own style, asked with the front at every key; a password field is off whatever
  // the rules say.
  bool password = front.password;
  // A password field that only the caret source told of stays one while the focus stays there.
  if (locator_.inPasswordField()) {
    const WindowHandle focus = front.focus;
    if (passwordWindow_ == WindowHandle::None) {
      passwordWindow_ = front.window;
      passwordFocus_ = focus;
    }
    if (front.window == passwordWindow_ && focus == passwordFocus_) {
      password = true;
    } else {
      forgetPasswordField();
    }
  }
  const bool off = password || kept.ruleOff;
  // Said once per change, for the log's reader and the end-to-end tests.
  if (!loggedFront_ || app.program != loggedFront_->program || app.windowClass != loggedFront_->windowClass ||
      password != loggedFront_->passwordFocus || off != loggedFrontOff_) {
    loggedFront_ = app;
    loggedFront_->passwordFocus = password;
    loggedFrontOff_ = off;
    desktop_.log(std::string(off ? "APP OFF " : "APP ON ") + utf16ToUtf8(app.program) + " " +
                 utf16ToUtf8(app.windowClass) + (password ? " password" : ""));
  }
  if (off != hotkeys_.keysKeptForFront()) hotkeys_.keepKeysForFront(off);
  return off;
}

void KeyRoute::forgetPasswordField() {
  locator_.forgetPasswordField();
  passwordWindow_ = passwordFocus_ = WindowHandle::None;
}

bool KeyRoute::mayWriteInto(WindowHandle target) {
  return (window_ == WindowHandle::None || target == window_) && !frontKeepsKeys();
}

// --- Windows that take no keys from the program ---

void KeyRoute::tell(WindowHandle window) {
  if (!told_.insert(window).second) return;
  desktop_.log("elevated window: completion not attempted");
  desktop_.showTray(TrayView{}.withBalloon(u"Tagloomweaver", text(Text::ElevatedWindow, options_.language)));
}

bool KeyRoute::refuses(const Front& front) {
  if (front.window == WindowHandle::None) return false;
  // The application runs above the program (rights that cannot be read prove nothing), or a
  // refusal of keys showed it.
  if (!refusing_.count(front.window) && !applicationOf(front).app.elevated) return false;
  tell(front.window);
  return true;
}

bool KeyRoute::foregroundRefuses() {
  Front front = askFront();
  return refuses(front);
}

bool KeyRoute::keysWereRefused() {
  if (!desktop_.takeRefusedKeys()) return false;
  const WindowHandle fg = desktop_.front().window;
  if (fg != WindowHandle::None) {
    refusing_.insert(fg);
    tell(fg);
  }
  return true;
}

// --- The input method (the full-width option) ---

bool KeyRoute::admit(const std::u16string& spell, bool inTag, bool listShown) {
  inSpell_ = true;
  if (!options_.fullWidthOff) return true;
  if (spell == spell::HalfWidth || spell == spell::FullWidth) {
    bool handOn = true;
    if (!halfWidthInput_) {
      if (spell == spell::HalfWidth) halfWidthInput_ = true;
      handOn = false;
    } else if (spell == spell::FullWidth) {
      halfWidthInput_ = false;
      handOn = false;
    }
    // The input method has just switched; the list may hold Enter for a composition to come.
    verdict_ = Verdict::Unknown;
    if (listShown) askInputMethod(keyWindow_);
    return handOn;
  }
  const bool matters = spell == spell::Less || (spell == spell::Space && inTag) || listShown;
  if (matters || verdict_ == Verdict::Unknown || keyWindow_ != askedWindow_) askInputMethod(keyWindow_);
  return inputMethodAllows();
}

bool KeyRoute::mayHoldListKeys() {
  if (!options_.fullWidthOff) return true;
  if (!freshAnswer_) {
    askInputMethod(desktop_.front().window);
  } else if (const WindowHandle window = desktop_.front().window; window != askedWindow_) {
    askInputMethod(window);
  }
  return verdict_ != Verdict::Composing;
}

void KeyRoute::askInputMethod(WindowHandle window) {
  const std::optional<InputMethodState> answer = desktop_.queryInputMethod(window);
  askedWindow_ = window;
  // Within a key the answer serves the list's question too; outside one it is asked anew.
  freshAnswer_ = inSpell_;
  if (!answer) {
    verdict_ = Verdict::NoAnswer;
  } else if (answer->open && (answer->kana || answer->fullWidth)) {
    // Kana and full-width letters both wait in a composition for Enter.
    verdict_ = Verdict::Composing;
  } else {
    verdict_ = Verdict::Plain;
  }
}

bool KeyRoute::inputMethodAllows() const {
  switch (verdict_) {
    case Verdict::Plain: return true;
    case Verdict::Composing: return false;
    case Verdict::Unknown:
    case Verdict::NoAnswer: break;
  }
  return halfWidthInput_;
}

// --- Keys that leave the completion's place ---

bool KeyRoute::isCaretJump(const std::u16string& spell, bool ctrl) const {
  if (spell == spell::Home) return true;
  // End alone with no list shown is how one steps over the closing quote the program wrote after
  // an attribute value, to close the tag with ">": it keeps the open element, as Down does.
  if (spell == spell::End) return ctrl || list_.isVisible();
  // While the list is shown, Page Up and Page Down are its hotkeys, unless Ctrl kept them from it.
  if (spell == spell::PageUp || spell == spell::PageDown) return ctrl || !list_.isVisible();
  if (spell == spell::ArrowLeft || spell == spell::ArrowRight || spell == spell::ArrowUp || spell == spell::ArrowDown)
    return ctrl;
  return false;
}

const char* KeyRoute::leavingReason(const std::u16string& spell, bool ctrl, bool keysInOrder) const {
  if (spell == spell::EditShortcut) return "shortcut";
  if (keysInOrder && spell == spell::Return && list_.isVisible()) return "line break";
  if (isCaretJump(spell, ctrl)) return "caret";
  return nullptr;
}

}  // namespace tlw
