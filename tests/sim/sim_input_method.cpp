// The input method of a simulated window: open or closed, a kana or an alphanumeric mode,
// switched by the input-mode key or by the mouse; characters typed in a kana or full-width mode
// wait in a composition until Enter commits them.
#include "sim/sim_desktop.h"

namespace tlw::sim {

namespace {
constexpr std::uint8_t kToHalfWidth = 0xF3;  // the input-mode key, reported when it closes
constexpr std::uint8_t kToFullWidth = 0xF4;  // ... and when it opens

char16_t fullWidth(char16_t c) {
  if (c == u' ') return u'\u3000';
  if (c >= 0x21 && c <= 0x7E) return static_cast<char16_t>(c + 0xFEE0);
  return c;
}
}  // namespace

void SimEditor::setInputMethod(bool present, bool answers) {
  ime_.present = present;
  ime_.answers = answers;
  if (!present) {
    ime_.open = false;
    ime_.composition.clear();
  }
}

void SimEditor::userSetsInputMethod(bool open, std::uint32_t conversionMode) {
  imeCommit();
  ime_.open = open;
  ime_.conversionMode = conversionMode;
}

bool SimEditor::imeComposes() const {
  return ime_.present && ime_.open && (ime_.conversionMode & (imemode::Native | imemode::FullShape)) != 0;
}

void SimEditor::imeCommit() {
  if (ime_.composition.empty()) return;
  std::u16string committed;
  committed.swap(ime_.composition);
  insert(committed);
}

bool SimEditor::imeKeyDown(std::uint8_t vk, bool shift) {
  if (!ime_.present) return false;
  if (vk == kToFullWidth) {
    ime_.open = true;
    if ((ime_.conversionMode & (imemode::Native | imemode::FullShape)) == 0) ime_.conversionMode = imeconv::Hiragana;
    return true;
  }
  if (vk == kToHalfWidth) {
    imeCommit();
    ime_.open = false;
    return true;
  }
  if (!imeComposes()) return false;
  if (!ime_.composition.empty()) {
    switch (vk) {
      case vk::Return: imeCommit(); return true;
      case vk::Back: ime_.composition.pop_back(); return true;
      case vk::Escape: ime_.composition.clear(); return true;
      // Conversion and moves inside the composition: nothing reaches the text.
      case vk::Space:
      case vk::Tab:
      case vk::Left:
      case vk::Right:
      case vk::Up:
      case vk::Down:
      case vk::Home:
      case vk::End:
      case vk::Delete: return true;
      default: break;
    }
  }
  if (vk == vk::Space) {
    insert(u"\u3000");
    return true;
  }
  if (std::optional<char16_t> c = charForKey(vk, shift)) {
    ime_.composition.push_back(fullWidth(*c));
    return true;
  }
  return false;
}

std::optional<InputMethodState> SimDesktop::queryInputMethod(WindowHandle window) {
  ++imeQueries_;
  for (const auto& e : editors_) {
    if (e->handle() != window || e->destroyed_) continue;
    if (!e->ime_.present || !e->ime_.answers) return std::nullopt;
    return InputMethodState{e->ime_.open, (e->ime_.conversionMode & imemode::Native) != 0,
                            (e->ime_.conversionMode & imemode::FullShape) != 0};
  }
  return std::nullopt;
}

}  // namespace tlw::sim
