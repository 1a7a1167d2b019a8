#include "keyboard/input_method_gate.h"

namespace tlw {

namespace {
const std::u16string kHalfWidth = u"kanaS";
const std::u16string kFullWidth = u"kanaE";
}  // namespace

InputMethodGate::InputMethodGate(Desktop& desktop, const SettingsMenu& menu) : desktop_(desktop), menu_(menu) {}

bool InputMethodGate::admit(const std::u16string& spell, bool inTag, bool listShown) {
  if (!menu_.mnuAutoOff.checked) return true;
  if (spell == kHalfWidth || spell == kFullWidth) {
    bool handOn = true;
    if (!halfWidthInput_) {
      if (spell == kHalfWidth) halfWidthInput_ = true;
      handOn = false;
    } else if (spell == kFullWidth) {
      halfWidthInput_ = false;
      handOn = false;
    }
    // The input method has just switched; the list may hold Enter for a composition to come.
    verdict_ = Verdict::Unknown;
    if (listShown) ask();
    return handOn;
  }
  const bool matters = spell == u"<" || (spell == u" " && inTag) || listShown;
  if (matters || verdict_ == Verdict::Unknown || desktop_.getForegroundWindow() != askedWindow_) ask();
  return allows();
}

bool InputMethodGate::mayHoldListKeys() {
  if (!menu_.mnuAutoOff.checked) return true;
  if (!freshAnswer_ || desktop_.getForegroundWindow() != askedWindow_) ask();
  return verdict_ != Verdict::Composing;
}

void InputMethodGate::ask() {
  const WindowHandle window = desktop_.getForegroundWindow();
  const std::optional<InputMethodState> answer = desktop_.queryInputMethod(window);
  askedWindow_ = window;
  freshAnswer_ = true;
  if (!answer) {
    verdict_ = Verdict::NoAnswer;
    desktop_.log("IME none");
  } else if (answer->open && (answer->conversionMode & (imemode::Native | imemode::FullShape)) != 0) {
    // Kana and full-width letters both wait in a composition for Enter.
    verdict_ = Verdict::Composing;
    desktop_.log("IME composing");
  } else {
    verdict_ = Verdict::Plain;
    desktop_.log("IME plain");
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
