#include "output/clipboard_inserter.h"

#include "output/key_events.h"

namespace tlw {

namespace {
const std::u16string kTitle = u"Tagloomweaver";
const std::u16string kCannotOpen = u"クリップボードを開けませんでした";

constexpr std::uint8_t kShift = 16, kCtrl = 17, kAlt = 18, kInsert = 45, kE = 69, kP = 80, kV = 86;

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
    auto c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

const std::string kDwordZero(4, '\0');
}  // namespace

ClipboardInserter::ClipboardInserter(Desktop& desktop, KeyPoller& poller, ModifierFlags& flags,
                                     const SettingsMenu& menu)
    : desktop_(desktop), poller_(poller), flags_(flags), menu_(menu) {
  timer1_ = desktop_.createTimer(this);
}

void ClipboardInserter::cannotOpenMessage() {
  if (beforeFailureMessage_) beforeFailureMessage_();
  desktop_.messageBox(kCannotOpen, kTitle, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
}

void ClipboardInserter::registerMarks() {
  if (marksRegistered_) return;
  marksRegistered_ = true;
  excludeFormat_ = desktop_.registerClipboardFormat(u"ExcludeClipboardContentFromMonitorProcessing");
  historyFormat_ = desktop_.registerClipboardFormat(u"CanIncludeInClipboardHistory");
  cloudFormat_ = desktop_.registerClipboardFormat(u"CanUploadToCloudClipboard");
}

std::optional<ClipboardSnapshot> ClipboardInserter::saveClipboard() {
  if (!desktop_.openClipboard()) return std::nullopt;
  ClipboardSnapshot snapshot;
  for (std::uint32_t format : desktop_.enumClipboardFormats()) {
    // Handles that are not plain memory (bitmaps, palettes) cannot be copied; keep the rest.
    if (auto bytes = desktop_.getClipboardData(format)) snapshot.items.push_back({format, std::move(*bytes)});
  }
  desktop_.closeClipboard();
  return snapshot;
}

bool ClipboardInserter::readClipboardText(std::u16string& out) {
  if (!desktop_.openClipboard()) return false;
  std::optional<std::string> bytes = desktop_.getClipboardData(clipfmt::UnicodeText);
  desktop_.closeClipboard();
  out = bytes ? fromUtf16le(*bytes) : std::u16string();
  return true;
}

ClipboardInserter::WriteResult ClipboardInserter::writeOnce(const std::u16string& text, bool markForCompletion) {
  if (desktop_.openClipboard()) {
    desktop_.emptyClipboard();
    desktop_.setClipboardData(clipfmt::UnicodeText, utf16leWithTerminator(text));
    if (markForCompletion) {
      registerMarks();
      if (excludeFormat_ != 0) desktop_.setClipboardData(excludeFormat_, kDwordZero);
      if (historyFormat_ != 0) desktop_.setClipboardData(historyFormat_, kDwordZero);
      if (cloudFormat_ != 0) desktop_.setClipboardData(cloudFormat_, kDwordZero);
    }
    desktop_.closeClipboard();
    lastWriteSeq_ = desktop_.getClipboardSequenceNumber();
  }
  std::u16string back;
  if (!readClipboardText(back)) return WriteResult::CannotRead;
  return back == text ? WriteResult::Matched : WriteResult::Mismatch;
}

bool ClipboardInserter::writeText(const std::u16string& text, bool markForCompletion) {
  return writeOnce(text, markForCompletion) == WriteResult::Matched;
}

void ClipboardInserter::setClip(const std::u16string& clipContents) {
  for (int attempt = 0; attempt < kSetClipAttempts; ++attempt) {
    if (writeOnce(clipContents, true) == WriteResult::Matched) return;
  }
}

bool ClipboardInserter::restoreSnapshot(const ClipboardSnapshot& snapshot) {
  for (int attempt = 0; attempt < kSetClipAttempts; ++attempt) {
    if (!desktop_.openClipboard()) continue;
    bool ok = desktop_.emptyClipboard();
    for (const auto& item : snapshot.items) ok = desktop_.setClipboardData(item.format, item.bytes) && ok;
    desktop_.closeClipboard();
    lastWriteSeq_ = desktop_.getClipboardSequenceNumber();
    if (ok) return true;
  }
  return false;
}

void ClipboardInserter::enableTimer() {
  // Enabling a running timer must not restart its interval: the restore keeps its tick timing.
  if (timerEnabled_) return;
  timerEnabled_ = true;
  desktop_.setTimer(timer1_, kRestoreIntervalMs, true);
}

void ClipboardInserter::armRestore(const ClipboardSnapshot& snapshot, std::uint32_t sequenceAfterWrite) {
  clipRestoreData = snapshot;
  restoreSeq_ = sequenceAfterWrite;
  enableTimer();
}

bool ClipboardInserter::clipInsert(const std::u16string& str) {
  if (str.empty()) return true;

  // The clipboard is the user's unless a restore is pending and nothing but this program wrote
  // since: then it holds the previous insertion's text, and the saved content of the run stays.
  std::optional<ClipboardSnapshot> saved;
  bool pending = timerEnabled_;
  if (!pending || desktop_.getClipboardSequenceNumber() != restoreSeq_) {
    saved = saveClipboard();
    if (!saved) {
      cannotOpenMessage();
      return false;
    }
  }

  WindowHandle target = desktop_.getForegroundWindow();
  ++insertDepth_;
  for (int attempt = 0; attempt < kInsertAttempts; ++attempt) {
    WriteResult result = writeOnce(str, true);
    if (result == WriteResult::CannotRead) {
      --insertDepth_;
      cannotOpenMessage();
      return false;
    }
    if (result == WriteResult::Matched) break;
    if (attempt + 1 < kInsertAttempts) desktop_.doEvents();
  }
  std::uint32_t ownSeq = lastWriteSeq_;

  sendPasteKeys(target);

  if (timerEnabled_ && clipRestorePending) {
    clipRestorePending = false;  // put off by one tick
  } else {
    enableTimer();
    clipRestorePending = true;
  }
  if (saved) clipRestoreData = std::move(*saved);
  restoreSeq_ = ownSeq;
  --insertDepth_;
  return true;
}

void ClipboardInserter::key(std::uint8_t vk, bool down) { sendPlainKey(desktop_, vk, down); }

void ClipboardInserter::extKey(std::uint8_t vk, bool down) { sendExtendedKey(desktop_, vk, down); }

void ClipboardInserter::sendPasteKeys(WindowHandle target) {
  desktop_.setForegroundWindow(target);
  if (menu_.mnuCV.checked) {
    poller_.addPreSpell(kV);
    if (!flags_.ctrlDown && flags_.shiftDown) {
      // Ctrl+Shift+V is not a paste everywhere: let Shift go first.
      key(kShift, false);
      desktop_.doEvents();
      key(kCtrl, true);
      key(kV, true);
      key(kV, false);
      key(kCtrl, false);
      desktop_.doEvents();
    } else {
      key(kCtrl, true);
      key(kV, true);
      key(kV, false);
      key(kCtrl, false);
      key(kShift, false);
      desktop_.doEvents();
    }
  } else if (menu_.mnuSI.checked) {
    if (flags_.shiftDown) key(kShift, false);
    extKey(kShift, true);
    extKey(kInsert, true);
    extKey(kShift, false);
    extKey(kInsert, false);
    desktop_.doEvents();
  } else {
    if (flags_.shiftDown) key(kShift, false);
    poller_.addPreSpell(kE);
    poller_.addPreSpell(kP);
    key(kAlt, true);
    key(kAlt, false);
    key(kE, true);
    key(kE, false);
    key(kP, true);
    key(kP, false);
    desktop_.doEvents();
  }
}

void ClipboardInserter::onTimer(int timerId) {
  if (timerId != timer1_) return;
  if (!clipRestorePending) {
    clipRestorePending = true;
    return;
  }
  // A tick inside an insertion would put the user's clipboard back before the paste.
  if (insertDepth_ > 0) return;
  timerEnabled_ = false;
  desktop_.setTimer(timer1_, kRestoreIntervalMs, false);
  clipRestorePending = false;
  // Someone copied since the program's own write: that content is the user's now.
  if (desktop_.getClipboardSequenceNumber() == restoreSeq_) restoreSnapshot(clipRestoreData);
  clipRestoreData = {};
}

}  // namespace tlw
