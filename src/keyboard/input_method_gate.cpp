#include "keyboard/input_method_gate.h"

#include "keyboard/spells.h"

namespace tlw {

InputMethodGate::InputMethodGate(WindowPort& windows, const Options& options) : windows_(windows), options_(options) {}

bool InputMethodGate::admit(const std::u16string& pushed, bool inTag, bool listShown) {
  inSpell_ = true;
  if (!options_.fullWidthOff) return true;
  if (pushed == spell::HalfWidth || pushed == spell::FullWidth) {
    bool handOn = true;
    if (!halfWidthInput_) {
      if (pushed == spell::HalfWidth) halfWidthInput_ = true;
      handOn = false;
    } else if (pushed == spell::FullWidth) {
      halfWidthInput_ = false;
      handOn = false;
    }
    // The input method has just switched; the list may hold Enter for a composition to come.
    verdict_ = Verdict::Unknown;
    if (listShown) ask();
    return handOn;
  }
  const bool matters = pushed == spell::Less || (pushed == spell::Space && inTag) || listShown;
  if (matters || verdict_ == Verdict::Unknown || windows_.front().window != askedWindow_) ask();
  return allows();
}

bool InputMethodGate::mayHoldListKeys() {
  if (!options_.fullWidthOff) return true;
  if (!freshAnswer_ || windows_.front().window != askedWindow_) ask();
  return verdict_ != Verdict::Composing;
}

void InputMethodGate::ask() {
  const WindowHandle window = windows_.front().window;
  const std::optional<InputMethodState> answer = windows_.queryInputMethod(window);
  askedWindow_ = window;
  // Within a spell the answer serves the list's question too; outside one it is asked anew.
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

bool InputMethodGate::allows() const {
  switch (verdict_) {
    case Verdict::Plain: return true;
    case Verdict::Composing: return false;
    case Verdict::Unknown:
    case Verdict::NoAnswer: break;
  }
  return halfWidthInput_;
}

}  // namespace tlw
