// Delayed clipboard rendering on the simulated desktop: formats announced without data, the
// render request to the owner when a reader asks, the editor's read (with its delay, a second
// read, a long hold, or no read at all) and the owner's WM_DESTROYCLIPBOARD.
#include <algorithm>

#include "sim/sim_desktop.h"

namespace tlw::sim {

namespace {
constexpr std::uint32_t kJapaneseLcid = 0x0411;

bool isTextFormat(std::uint32_t f) { return f == clipfmt::UnicodeText || f == clipfmt::Text || f == clipfmt::OemText; }
}  // namespace

bool SimDesktop::clipboardDelayed(std::uint32_t format) const {
  const ClipEntry* e = findClip(format);
  return e != nullptr && e->delayed;
}

void SimDesktop::announceClipboardFormat(std::uint32_t format) {
  if (!clipboardOpen_) {
    fault("announceClipboardFormat while the clipboard is not open");
    return;
  }
  auto it = std::find_if(clip_.begin(), clip_.end(), [&](const ClipEntry& e) { return e.format == format; });
  if (it != clip_.end()) {
    it->bytes.reset();
    it->delayed = true;
  } else {
    clip_.push_back({format, std::nullopt, true});
  }
  clipboardChanged();
}

bool SimDesktop::renderClipboardText(std::uint32_t format, const std::u16string& text) {
  if (!clipboardOpen_ && !rendering_) {
    fault("renderClipboardText while the clipboard is not open and nothing is being rendered");
    return false;
  }
  std::string bytes;
  if (format == clipfmt::UnicodeText) {
    bytes = unicodeTextBytes(text);
  } else if (format == clipfmt::Text || format == clipfmt::OemText) {
    bytes = toCp932(text) + std::string(1, '\0');  // code page 932 is both pages on a Japanese system
  } else if (format == clipfmt::Locale) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((kJapaneseLcid >> (8 * i)) & 0xFF));
  } else {
    return false;
  }
  putClipboard(format, bytes, false);
  return true;
}

void SimDesktop::waitForSentMessages(std::uint32_t maxMs) {
  // Other programs run on (the editor reads, closes, another program copies); the program's own
  // posted messages and timers wait, as they do in the queue of a thread that only answers sent
  // messages.
  for (std::uint32_t i = 0; i < std::max<std::uint32_t>(maxMs, 1); ++i) {
    ++now_;
    deliverEditorInput();
    closeDueEditorHold();
  }
}

void SimDesktop::render(std::uint32_t format) {
  renderRequests_.push_back(format);
  if (ownerWindowGone_) return;
  rendering_ = true;
  winClipboard_.onRenderFormat(format);
  rendering_ = false;
}

std::optional<std::string> SimDesktop::readForEditor(std::uint32_t format) {
  if (const ClipEntry* e = findClip(format)) {
    if (e->delayed) {
      render(format);
      e = findClip(format);
      if (e == nullptr || e->delayed) return std::nullopt;
    }
    return e->bytes;
  }
  if (format == clipfmt::Locale) {
    bool text = std::any_of(clip_.begin(), clip_.end(), [](const ClipEntry& e) { return isTextFormat(e.format); });
    if (!text) return std::nullopt;
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((kJapaneseLcid >> (8 * i)) & 0xFF));
    return bytes;
  }
  if (format == clipfmt::Text || format == clipfmt::OemText) {
    const ClipEntry* u = findClip(clipfmt::UnicodeText);
    if (u == nullptr) return std::nullopt;
    if (u->delayed) {
      if (renderSynthesizedDirectly_) {
        render(format);
        const ClipEntry* direct = findClip(format);
        return direct ? direct->bytes : std::nullopt;
      }
      render(clipfmt::UnicodeText);
      u = findClip(clipfmt::UnicodeText);
    }
    if (u == nullptr || !u->bytes) return std::nullopt;
    return toCp932(textFromUnicodeBytes(*u->bytes)) + std::string(1, '\0');
  }
  if (format == clipfmt::UnicodeText) {
    const ClipEntry* t = findClip(clipfmt::Text);
    if (t == nullptr || !t->bytes) return std::nullopt;
    std::string bytes = *t->bytes;
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return unicodeTextBytes(fromCp932(bytes));
  }
  return std::nullopt;
}

std::optional<std::u16string> SimDesktop::editorReadsClipboard(const SimEditor& editor) {
  // The editor's OpenClipboard fails while someone else has it open: its paste inserts nothing.
  if (clipboardBusy()) return std::nullopt;
  editorHoldsClipboard_ = true;
  clipOpener_ = editor.focusHandle();
  std::optional<std::u16string> text;
  for (std::uint32_t format : editor.clipReads_) {
    std::optional<std::string> bytes = readForEditor(format);
    if (text || !bytes || !isTextFormat(format)) continue;
    if (format == clipfmt::UnicodeText) {
      text = textFromUnicodeBytes(*bytes);
    } else {
      std::string ansi = *bytes;
      ansi.resize(std::min(ansi.size(), ansi.find('\0')));
      text = fromCp932(ansi);
    }
  }
  editorHoldUntil_ = now_ + editor.clipHoldMs_;
  closeDueEditorHold();
  return text;
}

void SimDesktop::closeDueEditorHold() {
  if (!editorHoldsClipboard_ || now_ < editorHoldUntil_) return;
  editorHoldsClipboard_ = false;
  clipOpener_ = WindowHandle::None;
  editorCloses_.push_back(now_);
}

bool SimDesktop::monitorReadsClipboard() {
  if (clipboardBusy()) return false;
  clipOpener_ = kMonitorWindow;
  readForEditor(clipfmt::UnicodeText);
  clipOpener_ = WindowHandle::None;
  return true;
}

bool SimDesktop::sameProcess(WindowHandle a, WindowHandle b) {
  // One thread per program here.
  std::uint32_t ta = getWindowThreadProcessId(a);
  return ta != 0 && ta == getWindowThreadProcessId(b);
}

void SimDesktop::anotherProgramTakesClipboard() {
  // Its EmptyClipboard tells the owner (WM_DESTROYCLIPBOARD), then it owns the clipboard.
  if (programOwnsClipboard_) {
    programOwnsClipboard_ = false;
    if (!ownerWindowGone_) winClipboard_.onDestroyClipboard();
  }
}

}  // namespace tlw::sim
