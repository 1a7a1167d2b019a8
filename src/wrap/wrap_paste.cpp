#include "wrap/wrap_paste.h"

#include "core/key_codes.h"
#include "core/texts.h"
#include "output/key_events.h"

#include "wrap/transform.h"

namespace tlw {

namespace {
const std::u16string kTitle = u"Tagloomweaver";
constexpr int kReadRetries = 30;
constexpr std::uint32_t kReadRetryMs = 10;
// How long the foreign window is given to settle after it gets the foreground back from the menu.
constexpr std::uint32_t kHandBackSettleMs = 50;
}  // namespace

WrapPaste::WrapPaste(KeyboardPort& keyboard, ClipboardPort& clipboardPort, WindowPort& windows, ShellPort& shell,
                     TimerPort& timers, const Options& options, const ModifierFlags& flags,
                     const InsertData& insertData, KeyPoller& poller, ClipboardInserter& clipboard, SyntheticKeys& keys,
                     CandidateList& list, DescriptionPopup& popup, Completion& typing, LogLine log)
    : keyboard_(keyboard),
      clipboardPort_(clipboardPort),
      windows_(windows),
      shell_(shell),
      timers_(timers),
      options_(options),
      flags_(flags),
      insertData_(insertData),
      poller_(poller),
      clipboard_(clipboard),
      keys_(keys),
      list_(list),
      popup_(popup),
      typing_(typing),
      log_(std::move(log)) {
  lateTimer_ = timers_.makeTimer([this] { onTimer(); });
}

WrapPaste::~WrapPaste() { stopLateWatch(); }

void WrapPaste::watchForLateCopy() {
  // Without the key hook nothing tells whether the user copied something meanwhile: no watch.
  if (keyboard_.keyHookLastEvent() == 0) return;
  late_ = LateCopy{exchangeSavedClip, clipboardPort_.clipboardChangeCount(),
                   timers_.tickCount() + kLateCopyWatchMs, std::nullopt};
  lateTimer_->run(kLateCopyCheckMs, true);
}

void WrapPaste::stopLateWatch() {
  if (!late_) return;
  late_.reset();
  lateTimer_->run(kLateCopyCheckMs, false);
}

void WrapPaste::onTimer() {
  if (!late_) {
    lateTimer_->run(kLateCopyCheckMs, false);
    return;
  }
  if (clipboardPort_.clipboardChangeCount() == late_->sequence) {
    if (!late_->keysAt) late_->keysAt = keyboard_.keyHookLastEvent();
    if (timers_.tickCount() >= late_->until) stopLateWatch();
    return;
  }
  LateCopy late = std::move(*late_);
  stopLateWatch();
  // A key since means the user went on: the change may be theirs, and it stays.
  if (!late.keysAt || keyboard_.keyHookLastEvent() != *late.keysAt || clipboard_.pastePending()) {
    log("wrap paste: the clipboard changed after the user went on; it stays");
    return;
  }
  if (clipboard_.restoreSnapshot(late.clipboard))
    log("wrap paste: the selection's copy came late; the user's clipboard is put back over it");
}

void WrapPaste::tell(const std::string& logLine, const std::u16string& balloon, bool& told) {
  log(logLine);
  if (told) return;
  told = true;
  shell_.showTray(TrayView{}.withBalloon(kTitle, balloon));
}

std::vector<MenuEntry> WrapPaste::menuEntries() const {
  std::vector<MenuEntry> entries;
  for (std::size_t i = 0; i < kMenuItems; ++i) {
    MenuEntry e;
    e.id = static_cast<int>(i) + 1;
    if (i == 0) {
      e.caption = tlw::text(Text::WrapRemoveTags, options_.language);
    } else if (i == 1) {
      e.caption = tlw::text(Text::WrapBeforeEndTag, options_.language);
    } else if (i < insertData_.rows.size()) {
      e.caption = insertData_.rows[i].caption;
    } else {
      // No row for this item: it stays in the menu, hidden.
      e.enabled = false;
      e.visible = false;
    }
    entries.push_back(e);
  }
  return entries;
}

WrapPaste::Copy WrapPaste::copySelection() {
  // Taken right before the keystroke: a copy of an earlier wrap paste that came too late counts
  // for nothing here.
  std::uint32_t before = clipboardPort_.clipboardChangeCount();
  // One call for the whole chord, as every key sequence of the program.
  KeySequence keys(keyboard_);
  if (flags_.ctrlDown) {
    keys.extended(vk::C, true).extended(vk::C, false);
  } else {
    if (flags_.altDown) keys.extended(vk::Menu, false);
    if (flags_.shiftDown) keys.extended(vk::Shift, false);
    keys.plain(vk::Control, true).plain(vk::C, true).plain(vk::C, false).plain(vk::Control, false);
  }
  // Timed from before the keys go out: the application may start copying before send returns.
  const std::uint64_t start = timers_.tickCount();
  keys.send();
  // The application copies in its own time; the program goes on handling its messages meanwhile.
  // No copy is not an empty selection: an application still busy copying must not have its
  // selection replaced by nothing.
  if (clipboardPort_.clipboardChangeCount(before, kCopyBoundMs) == before) return Copy::NoCopy;
  log("wrap paste: the copy came " + std::to_string(timers_.tickCount() - start) + " ms after the keystroke");
  // The number moves as the copying program writes, before it closes the clipboard: while it
  // still holds it open, try again a little later.
  for (int round = 0; round < kReadRetries; ++round) {
    if (clipboard_.readClipboardText(exchangeText)) return Copy::Copied;
    timers_.letMessagesRunFor(kReadRetryMs);
  }
  return clipboard_.readClipboardText(exchangeText) ? Copy::Copied : Copy::Unreadable;
}

void WrapPaste::giveBackClipboard() { clipboard_.restoreSnapshot(exchangeSavedClip); }

void WrapPaste::startExchange() {
  // The waits below let messages run: the hotkey pressed again meanwhile starts nothing.
  if (busy_) return;
  busy_ = true;
  stopLateWatch();
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{busy_};
  // A completion still waiting for its read is finished first: what is saved is the user's.
  std::optional<SavedClipboard> saved = clipboard_.saveClipboard();
  timers_.letMessagesRun();
  // Without a copy of the user's clipboard, copying the selection would lose it: do nothing.
  if (!saved) return;
  if (!saved->whole()) {
    tell("wrap paste: the clipboard holds a format that cannot be kept; not started", tlw::text(Text::WrapNotWhole, options_.language), toldNotWhole_);
    return;
  }
  exchangeSavedClip = std::move(*saved);
  exchangeText.clear();
  switch (copySelection()) {
    case Copy::Copied: break;
    case Copy::NoCopy:
      // The clipboard is as the user left it (nothing was copied over it).
      tell("wrap paste: no copy of the selection within " + std::to_string(kCopyBoundMs) +
               " ms; nothing written over it",
           tlw::text(Text::WrapNoCopy, options_.language), toldNoCopy_);
      watchForLateCopy();
      return;
    case Copy::Unreadable: giveBackClipboard(); return;
  }
  timers_.letMessagesRun();
  popup_.hide();
  list_.form_visible(false);
  exchangeWindow = windows_.front().window;
  WindowHandle own = windows_.ownWindow(OwnWindow::Popup);
  windows_.bringToFront(own);
  Point at;
  windows_.pointerPosition(at);
  int chosen = shell_.showMenu(own, menuEntries(), at);
  if (chosen >= 1 && chosen <= static_cast<int>(kMenuItems)) {
    mnuExchangeClick(static_cast<std::int16_t>(chosen - 1));
  } else {
    // Dismissed: the user's clipboard comes back, the foreign window gets the focus back.
    giveBackClipboard();
    if (exchangeWindow != WindowHandle::None) windows_.bringToFront(exchangeWindow);
  }
}

void WrapPaste::mnuExchangeClick(std::int16_t Index) {
  if (exchangeWindow == WindowHandle::None) return;
  if (Index < 0 || static_cast<std::size_t>(Index) >= kMenuItems) return;
  const bool handedBack = windows_.front().window != exchangeWindow;
  windows_.bringToFront(exchangeWindow);
  // Coming to the front, the window settles its keyboard state: under Wine it takes the X
  // server's, which knows nothing of synthetic keys, and lets go of a Ctrl pressed in the
  // meantime, so that the V of Ctrl+V would arrive alone and type "v". No key goes out before
  // that activation is over.
  if (handedBack) timers_.letMessagesRunFor(kHandBackSettleMs);
  if (exchangeWindow == WindowHandle::None) return;
  if (Index == 0) {
    exchangeText = removeTags(exchangeText);
    paste(0);
    return;
  }
  if (Index == 1) {
    BeforeEndTag prepared = prepareBeforeEndTag(exchangeText);
    // The user's clipboard goes back first, so the indent insertion saves and restores that.
    giveBackClipboard();
    if (!clipboard_.clipInsert(prepared.indent)) {
      exchangeWindow = WindowHandle::None;
      return;
    }
    typing_.setPreClosePasteData(prepared.preCloseText);
    exchangeWindow = WindowHandle::None;
    typing_.setMode(ModeElement);
    OwnKeys own(keyboard_, poller_);
    KeySequence keys = own.sequence();
    keys.plain(vk::Shift, true).plain(vk::OemComma, true).plain(vk::OemComma, false).plain(vk::Shift, false);
    own.send(keys, {vk::OemComma, vk::E});
    typing_.checkSpell(u"<");
    return;
  }
  std::size_t row = static_cast<std::size_t>(Index);
  if (row >= insertData_.rows.size()) {
    exchangeWindow = WindowHandle::None;
    giveBackClipboard();
    return;
  }
  const InsertRow& entry = insertData_.rows[row];
  exchangeText = wrapInRow(exchangeText, entry.openText, entry.closeText);
  paste(entry.leftCount);
}

void WrapPaste::paste(std::int16_t leftCount) {
  // Offered by delayed rendering like a completion: the user's clipboard from before the wrap
  // paste comes back once the application has read the text.
  if (!clipboard_.offer(exchangeText, &exchangeSavedClip, exchangeWindow)) {
    // Pasting now would insert whatever the clipboard holds: stop, and give the user's back.
    exchangeWindow = WindowHandle::None;
    giveBackClipboard();
    return;
  }
  sendPasteKeys();
  clipboard_.pasteSent();
  keys_.pushLeftKey(leftCount);
  exchangeWindow = WindowHandle::None;
}

void WrapPaste::sendPasteKeys() {
  OwnKeys(keyboard_, poller_).paste(clipboard_.pasteMethod(exchangeWindow), flags_, PasteFlavour::WrapPaste);
  timers_.letMessagesRun();
}

}  // namespace tlw
