// Writes text into the foreground application through the clipboard and a paste keystroke,
// and puts the user's clipboard back afterwards.
//
// The text is offered by delayed rendering: the program owns the clipboard with CF_UNICODETEXT
// announced and no data (marked so that clipboard history and the cloud clipboard skip it), and
// renders it when the application reads it on the paste. Once the application has closed the
// clipboard again, the user's whole clipboard (every format, pictures and bitmaps as duplicates,
// saved before the first paste of a run) goes back at once. Until the read the completion stays
// on the clipboard, so that a busy application pastes it and not the user's text; a paste that
// nobody reads within kUnreadBoundMs is given up and the user's clipboard comes back then. A
// clipboard holding a format that cannot be kept is not taken at all: the text is typed as
// characters instead. A paste waits (at most kNextPasteWaitMs) for the one before it to be read,
// so quick completions land in order and the user's clipboard comes back once, whole.
// Someone else taking the clipboard meanwhile wins: nothing is restored over their copy. A read by
// a program other than the paste's target (a clipboard monitor) renders the text but does not
// count as the paste: the user's clipboard then comes back at the unread bound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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
  // Formats the clipboard held that could not be copied: putting this back would lose them.
  std::vector<std::uint32_t> unkept;
  bool whole() const { return unkept.empty(); }
  friend bool operator==(const ClipboardSnapshot&, const ClipboardSnapshot&) = default;
};

class ClipboardInserter : public ClipboardOwner {
 public:
  using LogLine = std::function<void(const std::string&)>;
  ClipboardInserter(KeyboardPort& keyboard, ClipboardPort& clipboardPort, WindowPort& windows, ShellPort& shell,
                    TimerPort& timers, KeyPoller& poller, const ModifierFlags& flags, const Options& options,
                    LogLine log = {});
  // Any desktop that plays all these roles (the program's, or a test's); its log gets the
  // diagnostic lines of the paste (read, restored, not read).
  template <class D>
  ClipboardInserter(D& desktop, KeyPoller& poller, const ModifierFlags& flags, const Options& options)
      : ClipboardInserter(static_cast<KeyboardPort&>(desktop), static_cast<ClipboardPort&>(desktop),
                          static_cast<WindowPort&>(desktop), static_cast<ShellPort&>(desktop),
                          static_cast<TimerPort&>(desktop), poller, flags, options,
                          [&desktop](const std::string& line) { desktop.log(line); }) {}
  ~ClipboardInserter() override;
  ClipboardInserter(const ClipboardInserter&) = delete;
  ClipboardInserter& operator=(const ClipboardInserter&) = delete;

  // Writes str at the caret of the window in the foreground when the call begins. False when
  // nothing was pasted: that window is not the one the completion was typed in, or the clipboard
  // could not be opened (the message has been shown). No key was sent then, so the caller must
  // not go on as if the text had arrived (no caret moves, no list shown again).
  bool clipInsert(const std::u16string& str);
  // Asked with the foreground window before every insertion: false keeps the text out of it.
  void setTargetCheck(std::function<bool(WindowHandle)> mayWriteInto) { mayWriteInto_ = std::move(mayWriteInto); }
  // The paste method of the application in front, where it has one of its own.
  void setPasteMethodFor(std::function<std::optional<PasteMethod>()> ofFront) { pasteMethodFor_ = std::move(ofFront); }
  // The keystroke that pastes now: the application's own, else the menu's.
  PasteMethod pasteMethod() const;
  // Runs right before the message that the clipboard could not be opened: the list and its hotkeys
  // go away first, so what the user sees matches where the keys go.
  void setBeforeFailureMessage(std::function<void()> hook) { beforeFailureMessage_ = std::move(hook); }
  // Makes clipContents the clipboard text, marked as the program's own; sends no keys. Up to 11
  // attempts; silent when all fail. A paste still pending is waited for first; the run ends.
  void setClip(const std::u16string& clipContents);
  // The watch of a pending paste: the unread bound, and the close of the clipboard after a read.
  void onTimer();

  // ClipboardOwner
  void onRenderFormat(std::uint32_t format) override;
  void onRenderAllFormats() override;
  void onDestroyClipboard() override;

  // Shut-down: a paste not read yet gets its text for real (the program cannot answer later);
  // a paste already read gets the user's clipboard back if the clipboard can be opened.
  void shutDown();

  // --- Building blocks, also for wrap paste ---

  // Waits for a pending paste to be read and puts the user's clipboard back, so that the
  // clipboard holds what the user had; then nothing is pending.
  void settle();
  // Every format of the user's clipboard; nullopt when it cannot be opened. Formats that cannot be
  // kept are named in `unkept`. Settles first; a paste still unread after the wait stays offered
  // (the application may read it any moment), and the clipboard saved for it is the answer.
  std::optional<ClipboardSnapshot> saveClipboard();
  // The clipboard's CF_UNICODETEXT up to its terminator ("" when there is none); false when the
  // clipboard cannot be opened. Settles first.
  bool readClipboardText(std::u16string& out);
  // Puts a snapshot back on the clipboard as it was (an empty snapshot empties it); up to 11
  // attempts, true on success.
  bool restoreSnapshot(const ClipboardSnapshot& snapshot);
  // Offers text for the paste that the caller sends to target next, with userClipboard as what
  // comes back after it (nullptr: the clipboard as it is now, unless a run is pending, whose saved
  // clipboard stays). Waits for a pending paste first. False when the clipboard could not be opened.
  bool offer(const std::u16string& text, const ClipboardSnapshot* userClipboard, WindowHandle target);
  // The paste keystroke for the offer has been sent: the unread bound starts now.
  void pasteSent();

  // --- State, for tests and probes ---
  enum class Phase { Idle, Offered, Rendered };
  Phase phase() const { return phase_; }
  bool pastePending() const { return phase_ != Phase::Idle; }
  const ClipboardSnapshot& restoreData() const { return clipRestoreData; }
  int timerId() const { return timer1_->id(); }
  int restoreCount() const { return restoreCount_; }

  // How long an unread paste keeps the completion on the clipboard: an application busy for
  // seconds (Windows calls a window hung after 5 s) still pastes the completion, never the user's
  // clipboard; past this the paste is taken for lost and the user's clipboard comes back.
  static constexpr std::uint64_t kUnreadBoundMs = 30000;
  // How long the next completion (or wrap paste) waits for an unread paste before it goes ahead:
  // the wait answers only sent messages, so the program does nothing else meanwhile.
  static constexpr std::uint64_t kNextPasteWaitMs = 2000;
  // After a read, how long the reader may keep the clipboard open before the restore gives up.
  static constexpr std::uint64_t kCloseBoundMs = 5000;
  // The watch timer's interval: the close is noticed at the next timer tick after it.
  static constexpr std::uint32_t kWatchIntervalMs = 1;
  static constexpr int kInsertAttempts = 3;
  static constexpr int kSetClipAttempts = 11;

 private:
  enum class WriteResult { Matched, Mismatch, CannotOpen };
  WriteResult writeOnce(const std::u16string& text);
  WriteResult announceOnce();
  // Waits for the paste before to be read and closed, or for kNextPasteWaitMs; true when a run is
  // still going (its saved clipboard in clipRestoreData, not yet put back). A paste still unread
  // stays Offered.
  bool waitForPrevious();
  enum class OfferResult { Offered, CannotOpen, NotWhole };
  OfferResult offerText(const std::u16string& text, const ClipboardSnapshot* userClipboard, WindowHandle target);
  // Types str into target as characters (the clipboard is not touched).
  void typeText(WindowHandle target, const std::u16string& str);
  // The reader has closed the clipboard again: the program can open it (and closes it at once).
  bool readerClosed();
  bool restoreNow();  // opens, puts the user's clipboard back; false when it cannot open
  void endRun();
  void emptyOwn();
  void setWatch(bool on);
  void sendPasteKeys(WindowHandle target);
  void registerMarks();
  void setMarks();
  void cannotOpenMessage();
  std::optional<ClipboardSnapshot> readAll();
  std::uint64_t now() { return timers_.tickCount(); }
  void log(const std::string& line) {
    if (log_) log_(line);
  }

  KeyboardPort& keyboard_;
  ClipboardPort& clipboard_;
  WindowPort& windows_;
  ShellPort& shell_;
  TimerPort& timers_;
  KeyPoller& poller_;
  const ModifierFlags& flags_;
  const Options& options_;
  LogLine log_;
  std::unique_ptr<Timer> timer1_;
  bool watching_ = false;
  Phase phase_ = Phase::Idle;
  bool runActive_ = false;  // clipRestoreData holds the user's clipboard, to be put back
  ClipboardSnapshot clipRestoreData;
  std::u16string offerText_;
  WindowHandle offerTarget_ = WindowHandle::None;
  std::uint64_t offeredAt_ = 0;
  std::uint64_t renderedAt_ = 0;
  bool ownEmpty_ = false;  // inside the program's own EmptyClipboard
  int restoreCount_ = 0;
  bool marksRegistered_ = false;
  std::uint32_t excludeFormat_ = 0;
  std::uint32_t historyFormat_ = 0;
  std::uint32_t cloudFormat_ = 0;
  std::function<bool(WindowHandle)> mayWriteInto_;
  std::function<std::optional<PasteMethod>()> pasteMethodFor_;
  std::function<void()> beforeFailureMessage_;
};

}  // namespace tlw
