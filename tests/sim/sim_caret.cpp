// The caret sources of the simulated desktop and the DPI of its monitors.
#include <limits>

#include "sim/sim_desktop.h"

namespace tlw::sim {

namespace {
constexpr int kAccessibility = 0;
constexpr int kAutomation = 1;
constexpr int kRowHeightAt96 = 16;  // px of one list row in the list's font at 100 %
}  // namespace

// The client position counts from the corner of the focus control, so that corner is added: a
// control at (100, 50) with its caret at (20, 30) answers (120, 80).
Point SimEditor::caretScreenPos() const {
  const Point c = caretClientPos();
  const Rect f = focusRect();
  return {f.left + c.x, f.top + c.y};
}

// True means only that a live editor has this thread. Without a system caret just focus is filled,
// and caretWindow and caret keep the defaults set here.
bool SimDesktop::getGuiThreadCaret(std::uint32_t thread, GuiThreadCaret& out) {
  caretQueries_.push_back("system");
  out = GuiThreadCaret{};
  for (auto& e : editors_) {
    if (e->destroyed_ || e->threadId() != thread) continue;
    out.focus = e->focusHandle();
    if (e->caretSource_ == SimEditor::CaretSource::System && e->hasCaret_) {
      const Point c = e->caretClientPos();
      out.caretWindow = e->focusHandle();
      out.caret = Rect{c.x, c.y, c.x + 1, c.y + SimEditor::kLineHeight};
    }
    return true;
  }
  return false;
}

// Moves now_ directly instead of calling step(), so no message, timer or editor input runs during
// the wait. With a timeout of 100, a delay of 40 costs 40 ms and finds an answer; a delay of 250
// costs 100 ms and keeps the source busy until 250 ms after the question.
CaretAnswer SimDesktop::waitForAnswer(int source, std::uint64_t delayMs, std::uint32_t timeoutMs) {
  // A question still out blocks the source until its late answer has come (and been dropped).
  if (now_ < busyUntil_[source]) return CaretAnswer::Busy;
  if (delayMs <= timeoutMs) {
    now_ += delayMs;  // the program waits for the answer
    caretWaitMs_ += delayMs;
    return CaretAnswer::Found;
  }
  // Computed before now_ moves on, because the delay counts from the question. A source that hangs
  // stays busy for good.
  busyUntil_[source] = delayMs == SimEditor::kHangs ? std::numeric_limits<std::uint64_t>::max() : now_ + delayMs;
  now_ += timeoutMs;
  caretWaitMs_ += timeoutMs;
  return CaretAnswer::TimedOut;
}

CaretAnswer SimDesktop::accessibleCaret(WindowHandle window, std::uint32_t timeoutMs, Rect& screen, bool& password) {
  password = false;
  caretQueries_.push_back("accessibility");
  for (auto& e : editors_) {
    if (e->destroyed_ || (e->handle() != window && e->focusHandle() != window)) continue;
    const CaretAnswer waited = waitForAnswer(kAccessibility, e->answerDelay_, timeoutMs);
    if (waited != CaretAnswer::Found) return waited;
    if (e->caretSource_ != SimEditor::CaretSource::Accessibility || !e->hasCaret_) return CaretAnswer::NoCaret;
    const Point p = e->caretScreenPos();
    screen = Rect{p.x, p.y, p.x + 1, p.y + SimEditor::kLineHeight};
    password = e->sourcePasswordFocus_;
    return CaretAnswer::Found;
  }
  return CaretAnswer::NoCaret;
}

CaretAnswer SimDesktop::automationCaret(std::uint32_t timeoutMs, Rect& screen, bool& password) {
  password = false;
  caretQueries_.push_back("automation");
  SimEditor* e = foregroundEditor();
  if (e == nullptr) return CaretAnswer::NoCaret;
  const CaretAnswer waited = waitForAnswer(kAutomation, e->answerDelay_, timeoutMs);
  if (waited != CaretAnswer::Found) return waited;
  if (e->caretSource_ != SimEditor::CaretSource::Automation || !e->hasCaret_) return CaretAnswer::NoCaret;
  const Point p = e->caretScreenPos();
  screen = Rect{p.x, p.y, p.x + 1, p.y + SimEditor::kLineHeight};
  password = e->sourcePasswordFocus_;
  return CaretAnswer::Found;
}

std::uint32_t SimDesktop::monitorDpi(Point p) { return monitorAt(p).dpi; }

// Adding 0.5 before the cast rounds to the nearest pixel: a scale of 1.1 gives 17.6 and so 18.
int SimDesktop::listRowHeight() { return static_cast<int>(kRowHeightAt96 * dpiScale() + 0.5); }

int SimDesktop::listRowsShown() { return listBox_.height() / listRowHeight(); }

}  // namespace tlw::sim
