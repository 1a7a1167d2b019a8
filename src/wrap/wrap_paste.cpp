#include "wrap/wrap_paste.h"

#include "output/key_events.h"

#include "wrap/transform.h"

namespace tlw {

namespace {
constexpr std::uint8_t kShift = 16, kCtrl = 17, kAlt = 18, kInsert = 45, kC = 67, kE = 69, kP = 80, kV = 86,
                       kComma = 188;
// How long to wait for the foreign application to answer the copy keystroke.
constexpr int kCopyWaitRounds = 200;
constexpr std::uint64_t kCopyWaitMs = 300;
constexpr int kWriteAttempts = 11;
constexpr int kReadRetries = 30;
constexpr std::uint32_t kReadRetryMs = 10;
// How long the foreign window is given to settle after it gets the foreground back from the menu.
constexpr std::uint32_t kHandBackSettleMs = 50;
}  // namespace

WrapPaste::WrapPaste(Desktop& desktop, CompletionState& state, const SettingsMenu& menu, ModifierFlags& flags,
                     const InsertData& insertData, KeyPoller& poller, ClipboardInserter& clipboard,
                     SyntheticKeys& keys, CandidateList& list, DescriptionPopup& popup, TypingMachine& typing)
    : desktop_(desktop),
      state_(state),
      menu_(menu),
      flags_(flags),
      insertData_(insertData),
      poller_(poller),
      clipboard_(clipboard),
      keys_(keys),
      list_(list),
      popup_(popup),
      typing_(typing) {}

void WrapPaste::key(std::uint8_t vk, bool down) { sendPlainKey(desktop_, vk, down); }

void WrapPaste::extKey(std::uint8_t vk, bool down) { sendExtendedKey(desktop_, vk, down); }

std::vector<MenuEntry> WrapPaste::menuEntries() const {
  std::vector<MenuEntry> entries;
  for (std::size_t i = 0; i < insertData_.mnuExchange.size(); ++i) {
    const MenuItemState& item = insertData_.mnuExchange[i];
    MenuEntry e;
    e.id = static_cast<int>(i) + 1;
    e.caption = item.caption;
    e.enabled = item.enabled;
    e.visible = item.visible;
    entries.push_back(e);
  }
  return entries;
}

bool WrapPaste::copySelection() {
  std::uint32_t before = desktop_.getClipboardSequenceNumber();
  if (flags_.ctrlDown) {
    extKey(kC, true);
    extKey(kC, false);
  } else {
    if (flags_.altDown) extKey(kAlt, false);
    if (flags_.shiftDown) extKey(kShift, false);
    key(kCtrl, true);
    key(kC, true);
    key(kC, false);
    key(kCtrl, false);
  }
  desktop_.doEvents();
  // The foreign application copies in its own time; wait (letting messages run) until the
  // clipboard changes, within a bound. Nothing copied means an empty selection.
  std::uint64_t start = desktop_.tickCount();
  for (int round = 0; round < kCopyWaitRounds && desktop_.getClipboardSequenceNumber() == before; ++round) {
    if (desktop_.tickCount() - start > kCopyWaitMs) break;
    desktop_.doEvents();
  }
  if (desktop_.getClipboardSequenceNumber() == before) {
    exchangeText.clear();
    return true;
  }
  // The number moves as the copying program writes, before it closes the clipboard: while it
  // still holds it open, try again a little later.
  for (int round = 0; round < kReadRetries; ++round) {
    if (clipboard_.readClipboardText(exchangeText)) return true;
    desktop_.letMessagesRunFor(kReadRetryMs);
  }
  return clipboard_.readClipboardText(exchangeText);
}

void WrapPaste::giveBackClipboard() { clipboard_.restoreSnapshot(exchangeSavedClip); }

void WrapPaste::startExchange() {
  std::optional<ClipboardSnapshot> saved = clipboard_.saveClipboard();
  desktop_.doEvents();
  // Without a copy of the user's clipboard, copying the selection would lose it: do nothing.
  if (!saved) return;
  exchangeSavedClip = std::move(*saved);
  exchangeText.clear();
  if (!copySelection()) {
    giveBackClipboard();
    return;
  }
  desktop_.doEvents();
  popup_.hide();
  list_.form_visible(false);
  exchangeWindow = desktop_.getForegroundWindow();
  WindowHandle own = desktop_.popupWindow();
  desktop_.setForegroundWindow(own);
  Point at;
  desktop_.getCursorPos(at);
  int chosen = desktop_.trackPopupMenu(own, menuEntries(), at);
  if (chosen >= 1 && chosen <= static_cast<int>(insertData_.mnuExchange.size())) {
    mnuExchangeClick(static_cast<std::int16_t>(chosen - 1));
  } else {
    // Dismissed: the user's clipboard comes back, the foreign window gets the focus back.
    giveBackClipboard();
    if (exchangeWindow != WindowHandle::None) desktop_.setForegroundWindow(exchangeWindow);
  }
}

void WrapPaste::mnuExchangeClick(std::int16_t Index) {
  if (exchangeWindow == WindowHandle::None) return;
  if (Index < 0 || static_cast<std::size_t>(Index) >= insertData_.mnuExchange.size()) return;
  const bool handedBack = desktop_.getForegroundWindow() != exchangeWindow;
  desktop_.setForegroundWindow(exchangeWindow);
  // Coming to the front, the window settles its keyboard state: under Wine it takes the X
  // server's, which knows nothing of synthetic keys, and lets go of a Ctrl pressed in the
  // meantime, so that the V of Ctrl+V would arrive alone and type "v". No key goes out before
  // that activation is over.
  if (handedBack) desktop_.letMessagesRunFor(kHandBackSettleMs);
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
    state_.setPreClosePasteData(prepared.preCloseText);
    exchangeWindow = WindowHandle::None;
    typing_.setMode(ModeElement);
    poller_.addPreSpell(kComma);
    poller_.addPreSpell(kE);
    key(kShift, true);
    key(kComma, true);
    key(kComma, false);
    key(kShift, false);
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
  bool written = false;
  for (int attempt = 0; attempt < kWriteAttempts && !written; ++attempt)
    written = clipboard_.writeText(exchangeText, true);
  if (!written) {
    // Pasting now would insert whatever the clipboard holds: stop, and give the user's back.
    exchangeWindow = WindowHandle::None;
    giveBackClipboard();
    return;
  }
  std::uint32_t ownWrite = clipboard_.lastWriteSequence();
  sendPasteKeys();
  keys_.pushLeftKey(leftCount);
  clipboard_.armRestore(exchangeSavedClip, ownWrite);
  exchangeWindow = WindowHandle::None;
}

void WrapPaste::sendPasteKeys() {
  if (menu_.mnuCV.checked) {
    poller_.addPreSpell(kV);
    if (flags_.shiftDown) {
      key(kShift, false);
      desktop_.doEvents();
      key(kCtrl, true);
      key(kV, true);
      key(kV, false);
      key(kCtrl, false);
    } else {
      key(kCtrl, true);
      key(kV, true);
      key(kV, false);
      key(kCtrl, false);
      key(kShift, true);
      key(kShift, false);
    }
  } else if (menu_.mnuSI.checked) {
    if (flags_.shiftDown) key(kShift, false);
    extKey(kShift, true);
    extKey(kInsert, true);
    extKey(kShift, false);
    extKey(kInsert, false);
  } else {
    if (flags_.shiftDown) key(kShift, false);
    key(kAlt, true);
    key(kAlt, false);
    key(kE, true);
    key(kE, false);
    key(kP, true);
    key(kP, false);
  }
  desktop_.doEvents();
}

}  // namespace tlw
