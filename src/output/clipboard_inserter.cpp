#include "output/clipboard_inserter.h"

#include <algorithm>

#include "core/key_codes.h"
#include "output/key_events.h"

namespace tlw {

namespace {
const std::u16string kTitle = u"Tagloomweaver";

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
  timer1_ = timers_.makeTimer([this] { onTimer(); });
}

ClipboardInserter::~ClipboardInserter() = default;

void ClipboardInserter::cannotOpenMessage() {
  if (beforeFailureMessage_) beforeFailureMessage_();
  shell_.askUser(text(Text::ClipboardNotOpened, options_.language), kTitle, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
}

void ClipboardInserter::setWatch(bool on) {
  if (on == watching_) return;
  watching_ = on;
  timer1_->run(kWatchIntervalMs, on);
}

void ClipboardInserter::endRun(bool inListener) {
  phase_ = Phase::Idle;
  runActive_ = false;
  clipRestoreData = {};
  // Ending the offer leaves the clipboard as it is; one still reporting ends once it has returned.
  if (inListener) retired_ = std::move(offer_);
  offer_.reset();
  setWatch(false);
}

std::optional<SavedClipboard> ClipboardInserter::saveClipboard() {
  if (phase_ != Phase::Idle) waitForPrevious();
  // The application may still read the completion: it stays, and what the user had is known.
  if (phase_ == Phase::Offered && runActive_) return clipRestoreData;
  // Reading while a paste is offered would read our own offer.
  settle();
  return clipboard_.saveClipboard();
}

bool ClipboardInserter::readClipboardText(std::u16string& out) {
  settle();
  std::optional<std::u16string> text = clipboard_.textOnClipboard();
  if (!text) return false;
  out = std::move(*text);
  return true;
}

void ClipboardInserter::setClip(const std::u16string& clipContents) {
  settle();
  for (int attempt = 0; attempt < kSetClipAttempts; ++attempt) {
    if (clipboard_.textOnClipboard(&clipContents) == clipContents) return;
  }
}

bool ClipboardInserter::restoreSnapshot(const SavedClipboard& snapshot) {
  settle();
  for (int attempt = 0; attempt < kSetClipAttempts; ++attempt) {
    if (clipboard_.restoreClipboard(snapshot)) return true;
  }
  return false;
}

bool ClipboardInserter::restoreNow() {
  if (!offer_) return true;
  // Taken by someone else: they copied, and their copy wins.
  if (!offer_->release(&clipRestoreData)) return false;
  if (offer_ && offer_->state() == PasteState::Restored) ++restoreCount_;
  return true;
}

bool ClipboardInserter::readerClosed() {
  if (!offer_) return true;
  const PasteState state = offer_->state();
  return state != PasteState::Offered && state != PasteState::Read;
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
    timers_.letMessagesRunFor(kWatchIntervalMs, WhileWaiting::OthersAsking);
  }
  return runActive_;
}

bool ClipboardInserter::offer(const std::u16string& text, const SavedClipboard* userClipboard, WindowHandle target) {
  return offerText(text, userClipboard, target) == OfferResult::Offered;
}

void ClipboardInserter::logRead() {
  log("clipboard: read " + ms(renderedAt_ - offeredAt_) + " after the paste keystroke");
}

ClipboardInserter::OfferResult ClipboardInserter::offerText(const std::u16string& text,
                                                            const SavedClipboard* userClipboard,
                                                            WindowHandle target) {
  retired_.reset();
  bool running = waitForPrevious();
  if (userClipboard != nullptr) {
    clipRestoreData = *userClipboard;
    runActive_ = true;
  } else if (!running) {
    std::optional<SavedClipboard> saved = clipboard_.saveClipboard();
    if (!saved) return OfferResult::CannotOpen;
    if (!saved->whole()) {
      // Appended piece by piece: GCC 12 at -O2 takes "literal" + string for an overlapping copy.
      std::string line = "clipboard: holds what cannot be kept (";
      line.append(saved->unkept()).append("); the text is typed instead");
      log(line);
      return OfferResult::NotWhole;
    }
    clipRestoreData = std::move(*saved);
    runActive_ = true;
  }
  // Reports of the new offer that come while it is being made wait for its answer; those of the
  // offer before stop counting once the new one stands.
  const std::uint64_t before = offerGen_;
  const std::uint64_t gen = ++offerGen_;
  offering_ = true;
  readWhileOffering_ = false;
  takenWhileOffering_ = false;
  std::unique_ptr<PasteOffer> made =
      clipboard_.offerPaste(text, target, [this, gen](PasteState state) { offerChanged(gen, state); });
  offering_ = false;
  if (!made) {
    offerGen_ = before;
    if (running && userClipboard == nullptr) {
      // The clipboard still holds an earlier paste's text: the watch puts the user's back as soon
      // as the clipboard can be had.
      phase_ = Phase::Rendered;
      renderedAt_ = now();
      setWatch(true);
    } else {
      endRun();
    }
    return OfferResult::CannotOpen;
  }
  offer_ = std::move(made);
  offeredAt_ = now();
  if (takenWhileOffering_) {
    log("clipboard: another program took the clipboard before the paste was read; its copy stays");
    endRun();
    return OfferResult::Offered;
  }
  phase_ = Phase::Offered;
  if (readWhileOffering_) {
    phase_ = Phase::Rendered;
    renderedAt_ = offeredAt_;
    logRead();
  }
  setWatch(true);
  return OfferResult::Offered;
}

void ClipboardInserter::offerChanged(std::uint64_t gen, PasteState state) {
  if (gen != offerGen_) return;
  switch (state) {
    case PasteState::Read:
      if (offering_) {
        readWhileOffering_ = true;
      } else if (phase_ == Phase::Offered) {
        phase_ = Phase::Rendered;
        renderedAt_ = now();
        logRead();
        setWatch(true);
      }
      return;
    case PasteState::Taken:
      if (offering_) {
        takenWhileOffering_ = true;
        return;
      }
      if (phase_ == Phase::Idle && !runActive_) return;
      log(phase_ == Phase::Offered
              ? "clipboard: another program took the clipboard before the paste was read; its copy stays"
              : "clipboard: another program took the clipboard; its copy stays");
      endRun(true);
      return;
    case PasteState::Offered:
    case PasteState::Done:
    case PasteState::Restored: return;
  }
}

// If the application has already read the text while the keys were being sent, the phase is
// Rendered and the times stay as they are.
void ClipboardInserter::pasteSent() {
  if (phase_ == Phase::Offered) offeredAt_ = now();
}

bool ClipboardInserter::clipInsert(const std::u16string& str) {
  if (str.empty()) return true;
  WindowHandle target = windows_.front().window;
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
      timers_.letMessagesRunFor(kWatchIntervalMs, WhileWaiting::OthersAsking);
  }
  endRun();
}

void ClipboardInserter::shutDown() {
  if (phase_ == Phase::Offered) {
    // The program cannot answer a later request: the paste in flight gets its text for real.
    if (offer_ && offer_->release(nullptr)) log("clipboard: the pending paste's text rendered at shut-down");
    endRun();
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

PasteMethod ClipboardInserter::pasteMethod(WindowHandle target) const {
  if (pasteMethodFor_) {
    if (const std::optional<PasteMethod> own = pasteMethodFor_(target)) return *own;
  }
  return options_.pasteMethod;
}

void ClipboardInserter::sendPasteKeys(WindowHandle target) {
  windows_.bringToFront(target);
  OwnKeys(keyboard_, poller_).paste(pasteMethod(target), flags_, PasteFlavour::Insertion);
  timers_.letMessagesRun();
}

}  // namespace tlw
