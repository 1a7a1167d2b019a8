// Writes text into the foreground application through the clipboard and a paste keystroke,
// and puts the user's clipboard back afterwards.
//
// The user's clipboard is saved whole (every format that can be copied) before the first
// insertion of a run and put back byte for byte by the restore timer (Timer1, 300 ms), unless
// something else wrote to the clipboard in the meantime. Text the program writes for a
// completion is CF_UNICODETEXT, marked so that clipboard history and the cloud clipboard skip it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/key_poller.h"
#include "platform/desktop.h"
#include "settings/options.h"

namespace tlw {

// Every format of the clipboard that could be copied, in the order the clipboard listed them.
struct ClipboardSnapshot {
  struct Item {
    std::uint32_t format = 0;
    std::string bytes;
    friend bool operator==(const Item&, const Item&) = default;
  };
  std::vector<Item> items;
  friend bool operator==(const ClipboardSnapshot&, const ClipboardSnapshot&) = default;
};

class ClipboardInserter : public TimerCallback {
 public:
  ClipboardInserter(KeyboardPort& keyboard, ClipboardPort& clipboardPort, WindowPort& windows, ShellPort& shell,
                    TimerPort& timers, KeyPoller& poller, const ModifierFlags& flags, const Options& options);
  // Any desktop that plays all these roles (the program's, or a test's).
  template <class D>
  ClipboardInserter(D& desktop, KeyPoller& poller, const ModifierFlags& flags, const Options& options)
      : ClipboardInserter(static_cast<KeyboardPort&>(desktop), static_cast<ClipboardPort&>(desktop),
                          static_cast<WindowPort&>(desktop), static_cast<ShellPort&>(desktop),
                          static_cast<TimerPort&>(desktop), poller, flags, options) {}
  ClipboardInserter(const ClipboardInserter&) = delete;
  ClipboardInserter& operator=(const ClipboardInserter&) = delete;

  // Writes str at the caret of the window in the foreground when the call begins. False when
  // the clipboard could not be opened: the message has been shown and no key was sent, so the
  // caller must not go on as if the text had arrived (no caret moves, no list shown again).
  bool clipInsert(const std::u16string& str);
  // Runs right before the message "クリップボードを開けませんでした": the list and its hotkeys
  // go away first, so what the user sees matches where the keys go.
  void setBeforeFailureMessage(std::function<void()> hook) { beforeFailureMessage_ = std::move(hook); }
  // Makes clipContents the clipboard text, marked as the program's own; sends no keys. Up to 11
  // attempts; silent when all fail.
  void setClip(const std::u16string& clipContents);
  // The restore tick (Timer1, 300 ms).
  void onTimer(int timerId) override;

  // --- Building blocks, also for wrap paste ---

  // All copyable formats of the clipboard; nullopt when it cannot be opened. Formats whose data
  // cannot be copied (getClipboardData gives nullopt) are left out.
  std::optional<ClipboardSnapshot> saveClipboard();
  // The clipboard's CF_UNICODETEXT up to its terminator ("" when there is none); false when the
  // clipboard cannot be opened.
  bool readClipboardText(std::u16string& out);
  // One write of text as CF_UNICODETEXT (with the history/cloud exclusion marks when
  // markForCompletion), then a read-back; true when the clipboard then holds exactly text.
  bool writeText(const std::u16string& text, bool markForCompletion);
  // Puts a snapshot back on the clipboard as it was (an empty snapshot empties it); up to 11
  // attempts, true on success. Records the sequence number after the write like writeText.
  bool restoreSnapshot(const ClipboardSnapshot& snapshot);
  // Clipboard sequence number right after the program's last own write (writeText,
  // restoreSnapshot, setClip, clipInsert).
  std::uint32_t lastWriteSequence() const { return lastWriteSeq_; }
  // Wrap paste's arming of the restore: the restore will put snapshot back, unless the sequence
  // number has moved from sequenceAfterWrite by then. Timer1 is enabled; the pending flag is
  // left as it is (from idle the restore then comes at the second tick).
  void armRestore(const ClipboardSnapshot& snapshot, std::uint32_t sequenceAfterWrite);

  // --- State, for tests ---
  bool timerEnabled() const { return timerEnabled_; }
  bool clipRestorePendingFlag() const { return clipRestorePending; }
  const ClipboardSnapshot& restoreData() const { return clipRestoreData; }
  int timerId() const { return timer1_; }

  static constexpr std::uint32_t kRestoreIntervalMs = 300;
  static constexpr int kInsertAttempts = 3;
  static constexpr int kSetClipAttempts = 11;

 private:
  enum class WriteResult { Matched, Mismatch, CannotRead };
  WriteResult writeOnce(const std::u16string& text, bool markForCompletion);
  void sendPasteKeys(WindowHandle target);
  void enableTimer();
  void registerMarks();
  void cannotOpenMessage();

  KeyboardPort& keyboard_;
  ClipboardPort& clipboard_;
  WindowPort& windows_;
  ShellPort& shell_;
  TimerPort& timers_;
  KeyPoller& poller_;
  const ModifierFlags& flags_;
  const Options& options_;
  int timer1_ = 0;
  bool timerEnabled_ = false;
  bool clipRestorePending = false;
  ClipboardSnapshot clipRestoreData;
  std::uint32_t lastWriteSeq_ = 0;
  std::uint32_t restoreSeq_ = 0;  // the sequence number the armed restore expects
  int insertDepth_ = 0;
  bool marksRegistered_ = false;
  std::uint32_t excludeFormat_ = 0;
  std::uint32_t historyFormat_ = 0;
  std::uint32_t cloudFormat_ = 0;
  std::function<void()> beforeFailureMessage_;
};

}  // namespace tlw
