#include "output/clipboard_inserter.h"

#include "output/paste_keys.h"
#include "platform/guards.h"

namespace tlw {

namespace {
const std::u16string kTitle = u"Tagloomweaver";
const std::u16string kCannotOpen = u"クリップボードを開けませんでした";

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

ClipboardInserter::ClipboardInserter(KeyboardPort& keyboard, ClipboardPort& clipboardPort, WindowPort& windows,
                                     ShellPort& shell, TimerPort& timers, KeyPoller& poller, const ModifierFlags& flags,
                                     const Options& options)
    : keyboard_(keyboard),
      clipboard_(clipboardPort),
      windows_(windows),
      shell_(shell),
      timers_(timers),
      poller_(poller),
      flags_(flags),
      options_(options) {
  timer1_ = timers_.createTimer(this);
}

void ClipboardInserter::cannotOpenMessage() {
  if (beforeFailureMessage_) beforeFailureMessage_();
  shell_.messageBox(kCannotOpen, kTitle, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
}

void ClipboardInserter::registerMarks() {
  if (marksRegistered_) return;
  marksRegistered_ = true;
  excludeFormat_ = clipboard_.registerClipboardFormat(u"ExcludeClipboardContentFromMonitorProcessing");
  historyFormat_ = clipboard_.registerClipboardFormat(u"CanIncludeInClipboardHistory");
  cloudFormat_ = clipboard_.registerClipboardFormat(u"CanUploadToCloudClipboard");
}

std::optional<ClipboardSnapshot> ClipboardInserter::saveClipboard() {
  ClipboardSession session(clipboard_);
  if (!session.isOpen()) return std::nullopt;
  ClipboardSnapshot snapshot;
  for (std::uint32_t format : clipboard_.enumClipboardFormats()) {
    // Handles that are not plain memory (bitmaps, palettes) cannot be copied; keep the rest.
    if (auto bytes = clipboard_.getClipboardData(format)) snapshot.items.push_back({format, std::move(*bytes)});
  }
  return snapshot;
}

bool ClipboardInserter::readClipboardText(std::u16string& out) {
  std::optional<std::string> bytes;
  {
    ClipboardSession session(clipboard_);
    if (!session.isOpen()) return false;
    bytes = clipboard_.getClipboardData(clipfmt::UnicodeText);
  }
  out = bytes ? fromUtf16le(*bytes) : std::u16string();
  return true;
}

ClipboardInserter::WriteResult ClipboardInserter::writeOnce(const std::u16string& text, bool markForCompletion) {
  ClipboardSession session(clipboard_);
  if (session.isOpen()) {
    clipboard_.emptyClipboard();
    clipboard_.setClipboardData(clipfmt::UnicodeText, utf16leWithTerminator(text));
    if (markForCompletion) {
      registerMarks();
      if (excludeFormat_ != 0) clipboard_.setClipboardData(excludeFormat_, kDwordZero);
      if (historyFormat_ != 0) clipboard_.setClipboardData(historyFormat_, kDwordZero);
      if (cloudFormat_ != 0) clipboard_.setClipboardData(cloudFormat_, kDwordZero);
    }
    session.close();
    lastWriteSeq_ = clipboard_.getClipboardSequenceNumber();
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
    ClipboardSession session(clipboard_);
    if (!session.isOpen()) continue;
    bool ok = clipboard_.emptyClipboard();
    for (const auto& item : snapshot.items) ok = clipboard_.setClipboardData(item.format, item.bytes) && ok;
    session.close();
    lastWriteSeq_ = clipboard_.getClipboardSequenceNumber();
    if (ok) return true;
  }
  return false;
}

void ClipboardInserter::enableTimer() {
  // Enabling a running timer must not restart its interval: the restore keeps its tick timing.
  if (timerEnabled_) return;
  timerEnabled_ = true;
  timers_.setTimer(timer1_, kRestoreIntervalMs, true);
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
  if (!pending || clipboard_.getClipboardSequenceNumber() != restoreSeq_) {
    saved = saveClipboard();
    if (!saved) {
      cannotOpenMessage();
      return false;
    }
  }

  WindowHandle target = windows_.getForegroundWindow();
  ++insertDepth_;
  for (int attempt = 0; attempt < kInsertAttempts; ++attempt) {
    WriteResult result = writeOnce(str, true);
    if (result == WriteResult::CannotRead) {
      --insertDepth_;
      cannotOpenMessage();
      return false;
    }
    if (result == WriteResult::Matched) break;
    if (attempt + 1 < kInsertAttempts) timers_.doEvents();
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

void ClipboardInserter::sendPasteKeys(WindowHandle target) {
  windows_.setForegroundWindow(target);
  tlw::sendPasteKeys(keyboard_, timers_, poller_, flags_, options_.pasteMethod, PasteFlavour::Insertion);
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
  timers_.setTimer(timer1_, kRestoreIntervalMs, false);
  clipRestorePending = false;
  // Someone copied since the program's own write: that content is the user's now.
  if (clipboard_.getClipboardSequenceNumber() == restoreSeq_) restoreSnapshot(clipRestoreData);
  clipRestoreData = {};
}

}  // namespace tlw
