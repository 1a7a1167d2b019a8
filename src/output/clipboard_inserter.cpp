#include "output/clipboard_inserter.h"

#include <algorithm>

#include "core/key_codes.h"
#include "output/key_events.h"
#include "output/paste_keys.h"
#include "platform/guards.h"

namespace tlw {

namespace {
const std::u16string kTitle = u"Tagloomweaver";

std::string utf16leWithTerminator(const std::u16string& text) {
  std::string bytes;
  bytes.reserve(2 * (text.size() + 1));
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  bytes.append(2, '\0');
  return bytes;
}

std::u16string fromUtf16le(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto c =
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

const std::string kDwordZero(4, '\0');

std::string ms(std::uint64_t v) { return std::to_string(v) + " ms"; }
}  // namespace

ClipboardInserter::ClipboardInserter(KeyboardPort& keyboard, ClipboardPort& clipboardPort, WindowPort& windows,
                                     ShellPort& shell, TimerPort& timers, KeyPoller& poller, const ModifierFlags& flags,
                                     const Options& options, LogLine log)
    : keyboard_(keyboard),
      clipboard_(clipboardPort),
      windows_(windows),
      shell_(shell),
      timers_(timers),
      poller_(poller),
      flags_(flags),
      options_(options),
      log_(std::move(log)) {
  timer1_ = std::make_unique<Timer>(timers_, [this] { onTimer(); });
  clipboard_.setClipboardOwner(this);
}

ClipboardInserter::~ClipboardInserter() { clipboard_.setClipboardOwner(nullptr); }

void ClipboardInserter::cannotOpenMessage() {
  if (beforeFailureMessage_) beforeFailureMessage_();
  shell_.askUser(text(Text::ClipboardNotOpened, options_.language), kTitle, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
}

void ClipboardInserter::registerMarks() {
  if (marksRegistered_) return;
  marksRegistered_ = true;
  excludeFormat_ = clipboard_.registerClipboardFormat(u"ExcludeClipboardContentFromMonitorProcessing");
  historyFormat_ = clipboard_.registerClipboardFormat(u"CanIncludeInClipboardHistory");
  cloudFormat_ = clipboard_.registerClipboardFormat(u"CanUploadToCloudClipboard");
}

void ClipboardInserter::setMarks() {
  registerMarks();
  if (excludeFormat_ != 0) clipboard_.setClipboardData(excludeFormat_, kDwordZero);
  if (historyFormat_ != 0) clipboard_.setClipboardData(historyFormat_, kDwordZero);
  if (cloudFormat_ != 0) clipboard_.setClipboardData(cloudFormat_, kDwordZero);
}

void ClipboardInserter::emptyOwn() {
  // Windows tells the owner of every EmptyClipboard, ours included; that one is not a taking-over.
  ownEmpty_ = true;
  clipboard_.emptyClipboard();
  ownEmpty_ = false;
}

void ClipboardInserter::setWatch(bool on) {
  if (on == watching_) return;
  watching_ = on;
  timer1_->run(kWatchIntervalMs, on);
}

void ClipboardInserter::endRun() {
  phase_ = Phase::Idle;
  runActive_ = false;
  clipRestoreData = {};
  offerText_.clear();
  setWatch(false);
}

std::optional<ClipboardSnapshot> ClipboardInserter::readAll() {
  ClipboardSession session(clipboard_);
  if (!session.isOpen()) return std::nullopt;
  ClipboardSnapshot snapshot;
  for (std::uint32_t format : clipboard_.enumClipboardFormats()) {
    if (!clipboard_.clipboardFormatKeepable(format)) {
      snapshot.unkept.push_back(format);
    } else if (auto bytes = clipboard_.getClipboardData(format)) {
      snapshot.items.push_back({format, std::move(*bytes)});
    }
  }
  return snapshot;
}

std::optional<ClipboardSnapshot> ClipboardInserter::saveClipboard() {
  if (phase_ != Phase::Idle) waitForPrevious();
  // The application may still read the completion: it stays, and what the user had is known.
  if (phase_ == Phase::Offered && runActive_) return clipRestoreData;
  // Reading while a paste is offered would answer our own render request.
  settle();
  return readAll();
}

bool ClipboardInserter::readClipboardText(std::u16string& out) {
  settle();
  std::optional<std::string> bytes;
  {
    ClipboardSession session(clipboard_);
    if (!session.isOpen()) return false;
    bytes = clipboard_.getClipboardData(clipfmt::UnicodeText);
  }
  out = bytes ? fromUtf16le(*bytes) : std::u16string();
  return true;
}

ClipboardInserter::WriteResult ClipboardInserter::writeOnce(const std::u16string& text) {
  {
    ClipboardSession session(clipboard_);
    if (session.isOpen()) {
      emptyOwn();
      clipboard_.setClipboardData(clipfmt::UnicodeText, utf16leWithTerminator(text));
      setMarks();
    }
  }
  ClipboardSession session(clipboard_);
  if (!session.isOpen()) return WriteResult::CannotOpen;
  std::optional<std::string> bytes = clipboard_.getClipboardData(clipfmt::UnicodeText);
  return bytes && fromUtf16le(*bytes) == text ? WriteResult::Matched : WriteResult::Mismatch;
}

void ClipboardInserter::setClip(const std::u16string& clipContents) {
  settle();
  for (int attempt = 0; attempt < kSetClipAttempts; ++attempt) {
    if (writeOnce(clipContents) == WriteResult::Matched) return;
  }
}

bool ClipboardInserter::restoreSnapshot(const ClipboardSnapshot& snapshot) {
  settle();
  for (int attempt = 0; attempt < kSetClipAttempts; ++attempt) {
    ClipboardSession session(clipboard_);
    if (!session.isOpen()) continue;
    emptyOwn();
    bool ok = true;
    for (const auto& item : snapshot.items) ok = clipboard_.setClipboardData(item.format, item.bytes) && ok;
    if (ok) return true;
  }
  return false;
}

bool ClipboardInserter::restoreNow() {
  ClipboardSession session(clipboard_);
  if (!session.isOpen()) return false;
  // Owned by someone else: they copied, and their copy wins (WM_DESTROYCLIPBOARD said so too).
  if (clipboard_.clipboardOwnedByProgram()) {
    emptyOwn();
    for (const auto& item : clipRestoreData.items) clipboard_.setClipboardData(item.format, item.bytes);
    ++restoreCount_;
  }
  return true;
}

bool ClipboardInserter::readerClosed() {
  // The reader asked for the text with the clipboard open; once the program can open it, the
  // reader has closed it: the paste has what it needs.
  return ClipboardSession(clipboard_).isOpen();
}

bool ClipboardInserter::waitForPrevious() {
  // Only sent messages are answered while waiting: the render request is one. Timers, hotkeys and
  // input stay queued, so no other insertion can start meanwhile and overtake this one.
  while (phase_ != Phase::Idle) {
    if (phase_ == Phase::Rendered) {
      if (readerClosed()) {
        phase_ = Phase::Idle;
        break;
      }
      if (now() - renderedAt_ >= kCloseBoundMs) {
        log("clipboard: the reader kept the clipboard open over " + ms(kCloseBoundMs));
        phase_ = Phase::Idle;
        break;
      }
    } else if (now() - offeredAt_ >= kNextPasteWaitMs) {
      log("clipboard: the paste was not read within " + ms(kNextPasteWaitMs) +
          "; the next one goes ahead (a later read gets the next text)");
      break;
    }
    timers_.waitForSentMessages(kWatchIntervalMs);
  }
  return runActive_;
}

ClipboardInserter::WriteResult ClipboardInserter::announceOnce() {
  std::vector<std::uint32_t> formats;
  bool owned = false;
  {
    ClipboardSession session(clipboard_);
    if (!session.isOpen()) return WriteResult::CannotOpen;
    emptyOwn();
    clipboard_.announceClipboardFormat(clipfmt::UnicodeText);
    setMarks();
    formats = clipboard_.enumClipboardFormats();
    owned = clipboard_.clipboardOwnedByProgram();
  }
  bool listed = std::find(formats.begin(), formats.end(), clipfmt::UnicodeText) != formats.end();
  return owned && listed ? WriteResult::Matched : WriteResult::Mismatch;
}

bool ClipboardInserter::offer(const std::u16string& text, const ClipboardSnapshot* userClipboard, WindowHandle target) {
  return offerText(text, userClipboard, target) == OfferResult::Offered;
}

ClipboardInserter::OfferResult ClipboardInserter::offerText(const std::u16string& text,
                                                            const ClipboardSnapshot* userClipboard,
                                                            WindowHandle target) {
  bool running = waitForPrevious();
  if (userClipboard != nullptr) {
    clipRestoreData = *userClipboard;
    runActive_ = true;
  } else if (!running) {
    std::optional<ClipboardSnapshot> saved = readAll();
    if (!saved) return OfferResult::CannotOpen;
    if (!saved->whole()) {
      // Appended piece by piece: GCC 12 at -O2 takes "literal" + string for an overlapping copy.
      std::string line = "clipboard: holds what cannot be kept (format";
      for (std::uint32_t f : saved->unkept) line.append(" ").append(std::to_string(f));
      line.append("); the text is typed instead");
      log(line);
      return OfferResult::NotWhole;
    }
    clipRestoreData = std::move(*saved);
    runActive_ = true;
  }
  offerText_ = text;
  offerTarget_ = target;
  bool announced = false;
  for (int attempt = 0; attempt < kInsertAttempts; ++attempt) {
    WriteResult result = announceOnce();
    if (result == WriteResult::CannotOpen) break;
    announced = true;
    if (result == WriteResult::Matched) break;
    if (attempt + 1 < kInsertAttempts) timers_.letMessagesRun();
  }
  if (!announced) {
    if (running && userClipboard == nullptr) {
      // The clipboard still holds an earlier paste's text: the watch puts the user's back as soon
      // as the clipboard can be opened.
      phase_ = Phase::Rendered;
      renderedAt_ = now();
      setWatch(true);
    } else {
      endRun();
    }
    return OfferResult::CannotOpen;
  }
  phase_ = Phase::Offered;
  offeredAt_ = now();
  setWatch(true);
  return OfferResult::Offered;
}

void ClipboardInserter::pasteSent() {
  if (phase_ == Phase::Offered) offeredAt_ = now();
}

bool ClipboardInserter::clipInsert(const std::u16string& str) {
  if (str.empty()) return true;
  WindowHandle target = windows_.foregroundWindow();
  // The user may have gone to another window since the completion was typed: nothing goes there.
  if (mayWriteInto_ && !mayWriteInto_(target)) return false;
  switch (offerText(str, nullptr, target)) {
    case OfferResult::CannotOpen: cannotOpenMessage(); return false;
    case OfferResult::NotWhole: typeText(target, str); return true;
    case OfferResult::Offered: break;
  }
  sendPasteKeys(target);
  pasteSent();
  return true;
}

void ClipboardInserter::typeText(WindowHandle target, const std::u16string& str) {
  windows_.bringToFront(target);
  KeySequence keys(keyboard_);
  // A held Shift or Ctrl would turn the line breaks and tabs into other commands.
  if (flags_.shiftDown) keys.plain(vk::Shift, false);
  if (flags_.ctrlDown) keys.plain(vk::Control, false);
  for (std::size_t i = 0; i < str.size(); ++i) {
    const char16_t c = str[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < str.size() && str[i + 1] == u'\n') ++i;
      keys.plain(vk::Return, true).plain(vk::Return, false);
    } else if (c == u'\t') {
      keys.plain(vk::Tab, true).plain(vk::Tab, false);
    } else {
      keys.unicode(c, true).unicode(c, false);
    }
  }
  keys.send();
  timers_.letMessagesRun();
}

void ClipboardInserter::settle() {
  if (phase_ != Phase::Idle) waitForPrevious();
  if (runActive_) {
    for (int attempt = 0; attempt < kSetClipAttempts && !restoreNow(); ++attempt)
      timers_.waitForSentMessages(kWatchIntervalMs);
  }
  endRun();
}

void ClipboardInserter::onRenderFormat(std::uint32_t format) {
  if (phase_ == Phase::Idle) {
    log("clipboard: render request for format " + std::to_string(format) + " with nothing offered");
    return;
  }
  // A program other than the paste's target reading first (a clipboard monitor that ignores the
  // exclusion marks) must not end the wait: the text stays on the clipboard for the paste, and
  // the user's clipboard comes back at the unread bound. Opened without a window: assume the target.
  WindowHandle opener = clipboard_.clipboardOpenerWindow();
  const bool foreign =
      opener != WindowHandle::None && offerTarget_ != WindowHandle::None && !windows_.sameProcess(opener, offerTarget_);
  if (!clipboard_.setClipboardText(format, offerText_)) {
    log("clipboard: format " + std::to_string(format) + " was asked for and not rendered");
    return;
  }
  if (foreign) {
    log("clipboard: read by a program other than the paste's; the text stays until the bound");
    return;
  }
  if (phase_ == Phase::Offered) {
    phase_ = Phase::Rendered;
    renderedAt_ = now();
    log("clipboard: read " + ms(renderedAt_ - offeredAt_) + " after the paste keystroke");
    setWatch(true);
  }
}

void ClipboardInserter::onRenderAllFormats() {
  if (phase_ != Phase::Offered) return;
  // The program cannot answer a later request: the paste in flight gets its text for real.
  if (ClipboardSession session(clipboard_); session.isOpen()) {
    if (clipboard_.clipboardOwnedByProgram()) clipboard_.setClipboardText(clipfmt::UnicodeText, offerText_);
    log("clipboard: the pending paste's text rendered at shut-down");
  }
  endRun();
}

void ClipboardInserter::onDestroyClipboard() {
  if (ownEmpty_) return;
  if (phase_ == Phase::Idle && !runActive_) return;
  log(phase_ == Phase::Offered
          ? "clipboard: another program took the clipboard before the paste was read; its copy stays"
          : "clipboard: another program took the clipboard; its copy stays");
  endRun();
}

void ClipboardInserter::shutDown() {
  if (phase_ == Phase::Offered) {
    onRenderAllFormats();
    return;
  }
  for (int attempt = 0; runActive_ && attempt < kSetClipAttempts; ++attempt) {
    if (restoreNow()) break;
  }
  endRun();
}

void ClipboardInserter::onTimer() {
  const std::uint64_t t = now();
  switch (phase_) {
    case Phase::Idle: setWatch(false); return;
    case Phase::Offered:
      if (t - offeredAt_ < kUnreadBoundMs) return;
      if (restoreNow()) {
        log("clipboard: the paste was not read within " + ms(kUnreadBoundMs) +
            "; the user's clipboard is back (a later read gets it)");
        endRun();
      } else if (t - offeredAt_ >= kUnreadBoundMs + kCloseBoundMs) {
        log("clipboard: could not be opened to restore; given up");
        endRun();
      }
      return;
    case Phase::Rendered:
      if (restoreNow()) {
        log("clipboard: restored " + ms(t - renderedAt_) + " after the read, " + ms(t - offeredAt_) +
            " after the paste keystroke");
        endRun();
      } else if (t - renderedAt_ >= kCloseBoundMs) {
        log("clipboard: the reader kept the clipboard open over " + ms(kCloseBoundMs) + "; not restored");
        endRun();
      }
      return;
  }
}

PasteMethod ClipboardInserter::pasteMethod() const {
  if (pasteMethodFor_) {
    if (const std::optional<PasteMethod> own = pasteMethodFor_()) return *own;
  }
  return options_.pasteMethod;
}

void ClipboardInserter::sendPasteKeys(WindowHandle target) {
  windows_.bringToFront(target);
  tlw::sendPasteKeys(keyboard_, timers_, poller_, flags_, pasteMethod(), PasteFlavour::Insertion);
}

}  // namespace tlw
