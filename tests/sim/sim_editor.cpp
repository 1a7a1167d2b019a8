// The foreign editor: a plain Windows edit control in a window with a menu bar.
#include <algorithm>

#include "sim/sim_desktop.h"

namespace tlw::sim {

// Simulates an edit control that holds its text with CR LF line breaks and turns key events into
// edits. Keys enter through receive, which handles them at once or queues them until runDue finds
// them due; handle then tracks the keys held and the Alt state, and keyDown does the editing.
// Caret and anchor are shared by every edit: equal means no selection, and either may come first.
// Clipboard traffic goes through the desktop, and a delayed copy is delivered by a later runDue,
// so that must be called as the simulated time advances.
SimEditor::SimEditor(SimDesktop& desktop, WindowHandle window, WindowHandle focus, std::uint32_t thread)
    : desktop_(desktop),
      window_(window),
      focus_(focus),
      firstControl_(focus),
      secondControl_(static_cast<WindowHandle>(static_cast<std::uintptr_t>(focus) + 1)),
      threadId_(thread) {}

// Drops a CR only when an LF follows, so a lone CR stays visible to the caller.
std::u16string SimEditor::textLf() const {
  std::u16string out;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == u'\r' && i + 1 < text_.size() && text_[i + 1] == u'\n') continue;
    out.push_back(text_[i]);
  }
  return out;
}

// Gives a bare LF its CR and leaves existing pairs alone: "a\nb" is stored as "a\r\nb", four
// units. Indexes into the stored text therefore differ from those in the LF form.
void SimEditor::setText(const std::u16string& text) {
  text_.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) text_.push_back(u'\r');
    text_.push_back(text[i]);
  }
  caret_ = anchor_ = text_.size();
}

void SimEditor::setCaret(std::size_t index) { caret_ = anchor_ = std::min(index, text_.size()); }

// Each end is clamped on its own, and their order is kept because it tells which end Shift with an
// arrow key moves.
void SimEditor::select(std::size_t anchor, std::size_t caret) {
  anchor_ = std::min(anchor, text_.size());
  caret_ = std::min(caret, text_.size());
}

std::u16string SimEditor::selectedText() const {
  std::size_t a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
  return text_.substr(a, b - a);
}

std::u16string SimEditor::textWithCaret() const {
  std::u16string marked = text_;
  std::size_t a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
  if (a == b) {
    marked.insert(caret_, u"|");
  } else if (caret_ == b) {
    // The later mark goes in first, since inserting at a would shift b. For "abc", anchor 0 and
    // caret 2 give "[ab]|c"; the reverse gives "|[ab]c".
    marked.insert(b, u"]|");
    marked.insert(a, u"[");
  } else {
    marked.insert(b, u"]");
    marked.insert(a, u"|[");
  }
  std::u16string out;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    if (marked[i] == u'\r' && i + 1 < marked.size() && marked[i + 1] == u'\n') continue;
    out.push_back(marked[i]);
  }
  return out;
}

// Searches from index - 1, so a break at index itself does not count. In "ab\r\ncd", index 5 finds
// the LF at 3 and returns 4.
std::size_t SimEditor::lineStart(std::size_t index) const {
  std::size_t nl = index == 0 ? std::u16string::npos : text_.rfind(u'\n', index - 1);
  return nl == std::u16string::npos ? 0 : nl + 1;
}

std::size_t SimEditor::lineEnd(std::size_t index) const {
  std::size_t cr = text_.find(u"\r\n", index);
  return cr == std::u16string::npos ? text_.size() : cr;
}

int SimEditor::caretLine() const {
  // Counts the LFs before the caret, so the first line is 0.
  return static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(caret_), u'\n'));
}

int SimEditor::caretColumn() const { return static_cast<int>(caret_ - lineStart(caret_)); }

Point SimEditor::caretClientPos() const {
  if (!hasCaret_) return {};
  return {kMarginX + kCharWidth * caretColumn(), kMarginY + kLineHeight * caretLine()};
}

Rect SimEditor::focusRect() const {
  // A caption of 30 px, a menu bar of 21 px and a 8 px frame around the edit child.
  return {rect_.left + 8, rect_.top + 51, rect_.right - 8, rect_.bottom - 8};
}

void SimEditor::receive(std::uint8_t vk, bool down, bool synthetic, char16_t unit) {
  if (destroyed_) return;
  // The direct path needs an empty queue as well as a zero delay, or a new key would overtake
  // those still waiting.
  if (inputDelay_ == 0 && pending_.empty() && !handling_) {
    handle(vk, down, synthetic, unit);
    return;
  }
  // Input keeps its order even when the delay changes in between.
  std::uint64_t due = desktop_.now() + inputDelay_;
  // If the last queued key is due at 500 and the delay drops to 0 at time 300, the new key is also
  // due at 500, not 300.
  if (!pending_.empty()) due = std::max(due, pending_.back().due);
  pending_.push_back({vk, down, synthetic, due, unit});
  if (!handling_) runDue();
}

void SimEditor::runDue() {
  // A nested call returns here, so a key is finished before the next one starts; the outer loop
  // picks up whatever became due meanwhile.
  if (handling_) return;
  handling_ = true;
  // A due copy is delivered before the due keys, so a paste among them comes after it.
  if (pendingCopy_ && pendingCopy_->second <= desktop_.now()) {
    std::u16string copied = std::move(pendingCopy_->first);
    pendingCopy_.reset();
    desktop_.editorCopies(copied);
  }
  while (!pending_.empty() && pending_.front().due <= desktop_.now()) {
    Pending p = pending_.front();
    pending_.pop_front();
    handle(p.vk, p.down, p.synthetic, p.unit);
  }
  handling_ = false;
}

void SimEditor::handle(std::uint8_t vk, bool down, bool synthetic, char16_t unit) {
  // Called from runDue, the flag is already set and must stay set after this key; clearing it
  // outright would allow nested handling halfway through the queue.
  bool wasHandling = handling_;
  handling_ = true;
  received_.push_back({vk, down, synthetic, desktop_.now()});
  if (vk == kPacketKey) {
    // A character typed as itself: WM_CHAR with the unit, whatever the layout.
    if (down) {
      unicodeTyped_.push_back(unit);
      insert(std::u16string(1, unit));
    }
    handling_ = wasHandling;
    return;
  }
  // Must be read before keys_ is updated, otherwise each press would look like a repeat.
  bool repeat = down && keys_[vk];
  keys_[vk] = down;
  if (vk == vk::Menu) {
    if (down) {
      if (!repeat) altAlone_ = true;
    } else {
      // Alt pressed and released alone switches the menu bar on, or off again.
      if (altAlone_) menuMode_ = menuMode_ == MenuMode::None ? MenuMode::MenuBar : MenuMode::None;
      altAlone_ = false;
    }
  } else {
    // Any other key, pressed or released, spoils the lone Alt. After Alt+E, releasing Alt
    // therefore leaves the Edit menu open for P.
    altAlone_ = false;
    if (down) keyDown(vk);
  }
  handling_ = wasHandling;
}

void SimEditor::keyDown(std::uint8_t vk) {
  const bool shift = keys_[vk::Shift];
  const bool ctrl = keys_[vk::Control];
  const bool alt = keys_[vk::Menu];
  if (vk == vk::Shift || vk == vk::Control || vk == vk::LWin || vk == vk::RWin) return;
  // A key that types nothing ends a dead key's wait.
  if (!isLayoutKey(vk) && !keepsDeadKey(vk)) deadAccent_.clear();
  if (vk == vk::Capital) {
    capsLock_ = !capsLock_;
    return;
  }
  // Caps Lock inverts Shift for letters only: both together give the unshifted letter, while
  // digits follow Shift alone. Used only when no layout is set.
  const bool letterShift = (vk >= 'A' && vk <= 'Z') ? shift != capsLock_ : shift;

  // While a menu is open keys never reach the text. Those that would have typed a character are
  // recorded in menuSwallowed_.
  if (menuMode_ != MenuMode::None) {
    if (vk == vk::Escape) {
      menuMode_ = MenuMode::None;
      return;
    }
    std::optional<char16_t> c = charForKey(vk, shift);
    if (menuMode_ == MenuMode::MenuBar && vk == 'E') {
      menuMode_ = MenuMode::EditMenu;
    } else if (menuMode_ == MenuMode::EditMenu && vk == 'P') {
      menuMode_ = MenuMode::None;
      paste();
    } else if (c) {
      menuSwallowed_.push_back(*c);
    }
    return;
  }

  // AltGr (Ctrl+Alt) types the layout's third level; a key without one types nothing.
  if (alt && ctrl && layout_ && isLayoutKey(vk) && vk != vk::Space) {
    const std::u16string t = layoutText(vk, shift, true);
    if (!t.empty()) insert(t);
    return;
  }

  if (alt) {
    // Alt+E opens the Edit menu by its access key; other Alt chords do nothing to the text.
    if (vk == 'E' && !ctrl) menuMode_ = MenuMode::EditMenu;
    return;
  }

  if (ctrl) imeCommit();
  else if (imeKeyDown(vk, shift)) return;

  switch (vk) {
    case vk::Left:
    case vk::Right: {
      std::size_t a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
      // Without Shift, an arrow only collapses the selection to its left or right edge, even with
      // Ctrl held.
      if (!shift && a != b) {
        moveTo(vk == vk::Left ? a : b, false);
        return;
      }
      std::size_t to = caret_;
      // In "ab cd", Ctrl+Left from 5 stops at 3, then at 0; Ctrl+Right from 0 stops at 3.
      if (ctrl) {
        // A word at a time: back to the start of this or the previous word, on past the next space.
        auto space = [this](std::size_t i) { return text_[i] == u' ' || text_[i] == u'\r' || text_[i] == u'\n'; };
        if (vk == vk::Left) {
          while (to > 0 && space(to - 1)) --to;
          while (to > 0 && !space(to - 1)) --to;
        } else {
          while (to < text_.size() && !space(to)) ++to;
          while (to < text_.size() && space(to)) ++to;
        }
        moveTo(to, shift);
        return;
      }
      // A CR LF pair is crossed in one step, so the caret does not stop between its halves.
      if (vk == vk::Left && to > 0) to -= (to >= 2 && text_[to - 1] == u'\n' && text_[to - 2] == u'\r') ? 2 : 1;
      if (vk == vk::Right && to < text_.size()) {
        to += (to + 1 < text_.size() && text_[to] == u'\r' && text_[to + 1] == u'\n') ? 2 : 1;
      }
      moveTo(to, shift);
      return;
    }
    case vk::Up:
    case vk::Down: {
      std::size_t start = lineStart(caret_);
      std::size_t column = caret_ - start;
      std::size_t target;
      if (vk == vk::Up) {
        if (start == 0) return;
        // start - 2 is the CR ending the previous line, so lineStart finds where that line begins.
        target = lineStart(start - 2);
      } else {
        std::size_t end = lineEnd(caret_);
        if (end == text_.size()) return;
        target = end + 2;
      }
      // A shorter target line clamps the column: from column 7 to a line of 3 characters lands at
      // its end. The old column is not remembered.
      moveTo(std::min(target + column, lineEnd(target)), shift);
      return;
    }
    case vk::Home:
      moveTo(lineStart(caret_), shift);
      return;
    case vk::End:
      moveTo(lineEnd(caret_), shift);
      return;
    case vk::Back:
      if (ctrl) return;
      if (hasSelection()) {
        eraseSelection();
      } else if (caret_ > 0) {
        std::size_t n = (caret_ >= 2 && text_[caret_ - 1] == u'\n' && text_[caret_ - 2] == u'\r') ? 2 : 1;
        text_.erase(caret_ - n, n);
        caret_ = anchor_ = caret_ - n;
      }
      return;
    case vk::Delete:
      if (shift && !ctrl) {  // cut
        // The copy comes first because it reads the selection that is then erased. With nothing
        // selected, neither step changes anything.
        copy();
        eraseSelection();
        return;
      }
      if (hasSelection()) {
        eraseSelection();
      } else if (caret_ < text_.size()) {
        std::size_t n = (caret_ + 1 < text_.size() && text_[caret_] == u'\r' && text_[caret_ + 1] == u'\n') ? 2 : 1;
        text_.erase(caret_, n);
      }
      return;
    case vk::Insert:
      if (shift && !ctrl) paste();
      if (ctrl && !shift) copy();
      return;
    case vk::Return:
      if (!ctrl) insert(u"\r\n");
      return;
    case vk::Tab:
      if (!ctrl) insert(u"\t");
      return;
    default:
      break;
  }

  if (ctrl) {
    if (vk == 'V') paste();
    if (vk == 'C') copy();
    if (vk == 'X') {
      copy();
      eraseSelection();
    }
    if (vk == 'A') select(0, text_.size());
    return;
  }
  if (layout_) {
    if (isLayoutKey(vk)) {
      const std::u16string t = layoutText(vk, shift, false);
      if (!t.empty()) insert(t);
      return;
    }
    // Numpad digits lie outside the layout keys: 101 - 96 = 5 types "5".
    if (vk >= 96 && vk <= 105 && !shift) insert(std::u16string(1, static_cast<char16_t>(u'0' + (vk - 96))));
    return;
  }
  if (std::optional<char16_t> c = charForKey(vk, letterShift)) insert(std::u16string(1, *c));
}

// Returns the text to type, possibly none, and carries a dead key's accent from one call to the
// next. Callers check that layout_ is set.
std::u16string SimEditor::layoutText(std::uint8_t vk, bool shift, bool altGr) {
  const LayoutKey key = simLayoutKey(*layout_, vk, shift, altGr, capsLock_);
  if (deadAccent_.empty()) {
    if (key.dead) {
      deadAccent_ = key.text;
      return {};
    }
    return key.text;
  }
  std::u16string accent;
  // The swap also clears the stored accent, so the wait ends here whatever this key turns out to
  // be.
  accent.swap(deadAccent_);
  if (vk == vk::Space) return accent;
  if (key.text.empty()) return {};
  if (!key.dead) {
    std::u16string composed = simCompose(*layout_, accent[0], key.text[0]);
    if (!composed.empty()) return composed;
  }
  // Reached when the pair does not compose or the second key is dead too: both texts are typed and
  // no accent stays pending.
  return accent + key.text;
}

void SimEditor::eraseSelection() {
  std::size_t a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
  text_.erase(a, b - a);
  caret_ = anchor_ = a;
}

void SimEditor::insert(const std::u16string& s) {
  // Typing replaces the selection; this also collapses caret_ to the point where the new text
  // goes.
  eraseSelection();
  text_.insert(caret_, s);
  caret_ = anchor_ = caret_ + s.size();
}

void SimEditor::moveTo(std::size_t index, bool extend) {
  caret_ = index;
  if (!extend) anchor_ = index;
}

void SimEditor::paste() {
  // Counted before the checks, so ignored pastes and those that get no text are included.
  ++pasteCount_;
  if (ignoresPaste_) return;
  std::optional<std::u16string> text = desktop_.editorReadsClipboard(*this);
  if (text) insert(*text);
}

void SimEditor::copy() {
  if (!hasSelection()) return;
  // With no delay the desktop gets the text at once. With kHangs it gets nothing at all, and a
  // copy already pending stays as it was.
  if (copyDelay_ == 0) {
    desktop_.editorCopies(selectedText());
  } else if (copyDelay_ != kHangs) {
    // Stores the text as selected now, so later edits do not change it. A copy at time 100 with
    // delay 50 is delivered by the first runDue from 150 on, and a second copy before then
    // replaces it.
    pendingCopy_.emplace(selectedText(), desktop_.now() + copyDelay_);
  }
}

}  // namespace tlw::sim
