// The full-width option (no completion while typing full width): typing goes to completion only while the input
// method of the focused window makes plain characters, not a composition.
//
// Where the input method answers, its own state decides: completion while it is closed or in an
// alphanumeric mode. It is asked only when that can matter (a "<", a space inside a tag, any key
// while the list holds Enter and Tab, another window, a switch key) and remembered in between.
// Where it gives no answer, the switch keys decide as they always did: "kanaE" holds input back
// until "kanaS".
#pragma once

#include <string>

#include "platform/desktop.h"
#include "settings/options.h"

namespace tlw {

class InputMethodGate {
 public:
  InputMethodGate(WindowPort& windows, const Options& options);

  // One spell of the input tick: true when it goes on to the typing machine. inTag and listShown
  // describe the typing state before the spell.
  bool admit(const std::u16string& pushed, bool inTag, bool listShown);
  // The tick is done with the spell that admit() saw.
  void spellDone() {
    inSpell_ = false;
    freshAnswer_ = false;
  }

  // Asked before the list registers Enter and Tab as hotkeys: false while the focused window's
  // input method composes text, which would lose those keys to the list.
  bool mayHoldListKeys();

  // True when the last answer said the input method composes (open in a kana mode).
  bool composing() const { return verdict_ == Verdict::Composing; }
  // The switch-key record: false from "kanaE" to "kanaS".
  bool halfWidthInput() const { return halfWidthInput_; }

 private:
  enum class Verdict { Unknown, Plain, Composing, NoAnswer };

  void ask();
  bool allows() const;

  WindowPort& windows_;
  const Options& options_;
  bool halfWidthInput_ = true;
  Verdict verdict_ = Verdict::Unknown;
  WindowHandle askedWindow_ = WindowHandle::None;
  bool inSpell_ = false;      // between admit() and spellDone()
  bool freshAnswer_ = false;  // verdict_ was asked for the spell being handled
};

}  // namespace tlw
