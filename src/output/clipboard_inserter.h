// Writes text into the foreground application through the clipboard and a paste keystroke,
// and puts the user's clipboard back afterwards.
//
// The text is offered for the paste (ClipboardPort::offerPaste: the desktop gives it only when
// read, marked so that clipboard history and the cloud clipboard skip it). Once the application
// is done with the clipboard after its read, the user's whole clipboard (every form the desktop
// could keep, saved before the first paste of a run) goes back at once. Until the read the
// completion stays on the clipboard, so that a busy application pastes it and not the user's
// text; a paste that nobody reads within kUnreadBoundMs is given up and the user's clipboard
// comes back then. A clipboard holding a form that cannot be kept is not taken at all: the text
// is typed as characters instead. A paste waits (at most kNextPasteWaitMs) for the one before it
// to be read, so quick completions land in order and the user's clipboard comes back once, whole.
// Someone else taking the clipboard meanwhile wins: nothing is restored over their copy. A read by
// a program other than the paste's target (a clipboard monitor) gets the text but does not count
// as the paste: the user's clipboard then comes back at the unread bound.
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

class ClipboardInserter {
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
  ~ClipboardInserter();
  ClipboardInserter(const ClipboardInserter&) = delete;
  ClipboardInserter& operator=(const ClipboardInserter&) = delete;

  // Writes str at the caret of the window in the foreground when the call begins. False when
  // nothing was pasted: that window is not the one the completion was typed in, or the clipboard
  // could not be opened (the message has been shown). No key was sent then, so the caller must
  // not go on as if the text had arrived (no caret moves, no list shown again).
  bool clipInsert(const std::u16string& str);
  // Asked with the foreground window before every insertion: false keeps the text out of it.
  void setTargetCheck(std::function<bool(WindowHandle)> mayWriteInto) { mayWriteInto_ = std::move(mayWriteInto); }
  // The paste method of the application the paste goes to, where it has one of its own.
  void setPasteMethodFor(std::function<std::optional<PasteMethod>(WindowHandle target)> ofTarget) {
    pasteMethodFor_ = std::move(ofTarget);
  }
  // The keystroke that pastes into target: its application's own, else the menu's.
  PasteMethod pasteMethod(WindowHandle target) const;
  // Runs right before the message that the clipboard could not be opened: the list and its hotkeys
  // go away first, so what the user sees matches where the keys go.
  void setBeforeFailureMessage(std::function<void()> hook) { beforeFailureMessage_ = std::move(hook); }
  // Makes clipContents the clipboard text, marked as the program's own; sends no keys. Up to 11
  // attempts; silent when all fail. A paste still pending is waited for first; the run ends.
  void setClip(const std::u16string& clipContents);
  // The watch of a pending paste: the unread bound, and the close of the clipboard after a read.
  void onTimer();

  // Shut-down: a paste not read yet gets its text for real (the program cannot answer later);
  // a paste already read gets the user's clipboard back if the clipboard can be opened.
  void shutDown();

  // --- Building blocks, also for wrap paste ---

  // Waits for a pending paste to be read and puts the user's clipboard back, so that the
  // clipboard holds what the user had; then nothing is pending.
  void settle();
  // The user's whole clipboard; nullopt when it cannot be had. One that holds a form that cannot
  // be kept is not whole(). Settles first; a paste still unread after the wait stays offered
  // (the application may read it any moment), and the clipboard saved for it is the answer.
  std::optional<SavedClipboard> saveClipboard();
  // The clipboard's text ("" when there is none); false when the clipboard cannot be had. Settles
  // first.
  bool readClipboardText(std::u16string& out);
  // Puts a saved clipboard back as it was (an empty one empties it); up to 11 attempts, true on
  // success.
  bool restoreSnapshot(const SavedClipboard& snapshot);
  // Offers text for the paste that the caller sends to target next, with userClipboard as what
  // comes back after it (nullptr: the clipboard as it is now, unless a run is pending, whose saved
  // clipboard stays). Waits for a pending paste first. False when the clipboard could not be had.
  bool offer(const std::u16string& text, const SavedClipboard* userClipboard, WindowHandle target);
  // The paste keystroke for the offer has been sent: the unread bound starts now.
  void pasteSent();

  // --- State, for tests and probes ---
  enum class Phase { Idle, Offered, Rendered };
  Phase phase() const { return phase_; }
  bool pastePending() const { return phase_ != Phase::Idle; }
  const SavedClipboard& restoreData() const { return clipRestoreData; }
  int timerId() const { return timer1_->id(); }
  int restoreCount() const { return restoreCount_; }

  // How long an unread paste keeps the completion on the clipboard: an application busy for
  // seconds (Windows calls a window hung after 5 s) still pastes the completion, never the user's
  // clipboard; past this the paste is taken for lost and the user's clipboard comes back.
  static constexpr std::uint64_t kUnreadBoundMs = 30000;
  // How long the next completion (or wrap paste) waits for an unread paste before it goes ahead:
  // the wait answers only sent messages, so the program does nothing else meanwhile.
  static constexpr std::uint64_t kNextPasteWaitMs = 2000;
  // After a read, how long the reader may keep the clipboard before the restore gives up.
  static constexpr std::uint64_t kCloseBoundMs = 5000;
  // The watch timer's interval: the close is noticed at the next timer tick after it.
  static constexpr std::uint32_t kWatchIntervalMs = 1;
  static constexpr int kSetClipAttempts = 11;

 private:
  // Waits for the paste before to be read and done with, or for kNextPasteWaitMs; true when a run
  // is still going (its saved clipboard in clipRestoreData, not yet put back). A paste still unread
  // stays Offered.
  bool waitForPrevious();
  enum class OfferResult { Offered, CannotOpen, NotWhole };
  OfferResult offerText(const std::u16string& text, const SavedClipboard* userClipboard, WindowHandle target);
  // What the offer of generation gen says by itself: read by its window, taken by someone else.
  void offerChanged(std::uint64_t gen, PasteState state);
  // Types str into target as characters (the clipboard is not touched).
  void typeText(WindowHandle target, const std::u16string& str);
  // The reader is done with the clipboard: the user's may go back.
  bool readerClosed();
  bool restoreNow();  // puts the user's clipboard back; false when the clipboard cannot be had
  // inListener: called from the offer's own report, which still runs; the offer ends later.
  void endRun(bool inListener = false);
  void setWatch(bool on);
  void sendPasteKeys(WindowHandle target);
  void cannotOpenMessage();
  void logRead();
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
  SavedClipboard clipRestoreData;
  std::unique_ptr<PasteOffer> offer_;    // the newest offer of the run
  std::unique_ptr<PasteOffer> retired_;  // ended from inside its own report; dropped later
  std::uint64_t offerGen_ = 0;           // which offer's reports count
  bool offering_ = false;                // inside offerPaste: its reports wait for its answer
  bool readWhileOffering_ = false;
  bool takenWhileOffering_ = false;
  std::uint64_t offeredAt_ = 0;
  std::uint64_t renderedAt_ = 0;
  int restoreCount_ = 0;
  std::function<bool(WindowHandle)> mayWriteInto_;
  std::function<std::optional<PasteMethod>(WindowHandle)> pasteMethodFor_;
  std::function<void()> beforeFailureMessage_;
};

}  // namespace tlw
