// Wrap paste: the foreign selection stripped of tags, wrapped in an insert.dat row, or carried
// into a new element.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "completion/typing_machine.h"
#include "dictionary/insert_data.h"
#include "keyboard/key_poller.h"
#include "output/clipboard_inserter.h"
#include "output/synthetic_keys.h"
#include "platform/desktop.h"
#include "settings/options.h"
#include "ui/candidate_list.h"
#include "ui/description_popup.h"

namespace tlw {

class WrapPaste {
 public:
  using LogLine = std::function<void(const std::string&)>;
  WrapPaste(KeyboardPort& keyboard, ClipboardPort& clipboardPort, WindowPort& windows, ShellPort& shell,
            TimerPort& timers, const Options& options, const ModifierFlags& flags, const InsertData& insertData,
            KeyPoller& poller, ClipboardInserter& clipboard, SyntheticKeys& keys, CandidateList& list,
            DescriptionPopup& popup, Completion& typing, LogLine log = {});
  // Any desktop that plays all these roles (the program's, or a test's).
  template <class D>
  WrapPaste(D& desktop, const Options& options, const ModifierFlags& flags, const InsertData& insertData,
            KeyPoller& poller, ClipboardInserter& clipboard, SyntheticKeys& keys, CandidateList& list,
            DescriptionPopup& popup, Completion& typing)
      : WrapPaste(static_cast<KeyboardPort&>(desktop), static_cast<ClipboardPort&>(desktop),
                  static_cast<WindowPort&>(desktop), static_cast<ShellPort&>(desktop), static_cast<TimerPort&>(desktop),
                  options, flags, insertData, poller, clipboard, keys, list, popup, typing,
                  [&desktop](const std::string& line) { desktop.log(line); }) {}

  // How long the editor may take to copy the selection. A large selection in a busy editor takes
  // a few hundred ms; with no copy by then nothing is written over the selection.
  static constexpr std::uint32_t kCopyBoundMs = 1000;
  // After a copy that did not come in time, how long a late one is still watched for: landing
  // while the user has not touched a key, it is the program's doing, and the user's clipboard
  // goes back over it.
  // Short, since a copy the user makes with the mouse alone in that time would be undone too.
  static constexpr std::uint64_t kLateCopyWatchMs = 5000;
  static constexpr std::uint32_t kLateCopyCheckMs = 50;
  ~WrapPaste();
  WrapPaste(const WrapPaste&) = delete;
  WrapPaste& operator=(const WrapPaste&) = delete;

  // mnuExchange(0..11): the two fixed commands, then one item per insert.dat row.
  static constexpr std::size_t kMenuItems = 12;

  // Copies the foreign selection and shows mnuExchangePaste at the mouse pointer; the chosen
  // item runs before this returns. Without a copy within kCopyBoundMs (nothing selected, or an
  // editor that does not copy) no menu is shown and nothing is written.
  void startExchange();
  // The Click of mnuExchange(Index).
  void mnuExchangeClick(std::int16_t Index);

  // mnuExchangePaste as menu entries; an entry's id is its index + 1.
  std::vector<MenuEntry> menuEntries() const;

  // The watch for a late copy.
  void onTimer();
  bool watchingLateCopy() const { return late_.has_value(); }
  int lateTimerId() const { return lateTimer_->id(); }

  const std::u16string& text() const { return exchangeText; }
  WindowHandle window() const { return exchangeWindow; }

 private:
  void paste(std::int16_t leftCount);
  void sendPasteKeys();
  enum class Copy { Copied, NoCopy, Unreadable };
  Copy copySelection();
  void giveBackClipboard();
  // The log line always; the balloon once per kind and run.
  void tell(const std::string& logLine, const std::u16string& balloon, bool& told);
  void log(const std::string& line) {
    if (log_) log_(line);
  }

  KeyboardPort& keyboard_;
  ClipboardPort& clipboardPort_;
  WindowPort& windows_;
  ShellPort& shell_;
  TimerPort& timers_;
  const Options& options_;
  const ModifierFlags& flags_;
  const InsertData& insertData_;
  KeyPoller& poller_;
  ClipboardInserter& clipboard_;
  SyntheticKeys& keys_;
  CandidateList& list_;
  DescriptionPopup& popup_;
  Completion& typing_;
  LogLine log_;
  bool busy_ = false;  // a wrap paste is under way (its waits let hotkeys run)
  bool toldNoCopy_ = false;
  bool toldNotWhole_ = false;
  struct LateCopy {
    SavedClipboard clipboard;  // the user's, from before the copy keystroke
    std::uint32_t sequence = 0;   // the clipboard's change count when the wait gave up
    std::uint64_t until = 0;
    // The hook's last key event at the first check, once the keys held during the wait have
    // gone on; a key event after it means the user went on.
    std::optional<std::uint64_t> keysAt;
  };
  std::optional<LateCopy> late_;
  std::unique_ptr<Timer> lateTimer_;
  void watchForLateCopy();
  void stopLateWatch();

  SavedClipboard exchangeSavedClip;
  std::u16string exchangeText;
  WindowHandle exchangeWindow = WindowHandle::None;
};

}  // namespace tlw
