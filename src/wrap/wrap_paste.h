// Wrap paste: the foreign selection stripped of tags, wrapped in an insert.dat row, or carried
// into a new element.
#pragma once

#include <cstdint>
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
  WrapPaste(KeyboardPort& keyboard, ClipboardPort& clipboardPort, WindowPort& windows, ShellPort& shell,
            TimerPort& timers, const Options& options, const ModifierFlags& flags, const InsertData& insertData,
            KeyPoller& poller, ClipboardInserter& clipboard, SyntheticKeys& keys, CandidateList& list,
            DescriptionPopup& popup, TypingMachine& typing);
  // Any desktop that plays all these roles (the program's, or a test's).
  template <class D>
  WrapPaste(D& desktop, const Options& options, const ModifierFlags& flags, const InsertData& insertData,
            KeyPoller& poller, ClipboardInserter& clipboard, SyntheticKeys& keys, CandidateList& list,
            DescriptionPopup& popup, TypingMachine& typing)
      : WrapPaste(static_cast<KeyboardPort&>(desktop), static_cast<ClipboardPort&>(desktop),
                  static_cast<WindowPort&>(desktop), static_cast<ShellPort&>(desktop), static_cast<TimerPort&>(desktop),
                  options, flags, insertData, poller, clipboard, keys, list, popup, typing) {}

  // mnuExchange(0..11): the two fixed commands, then one item per insert.dat row.
  static constexpr std::size_t kMenuItems = 12;

  // Copies the foreign selection and shows mnuExchangePaste at the mouse pointer; the chosen
  // item runs before this returns.
  void startExchange();
  // The Click of mnuExchange(Index).
  void mnuExchangeClick(std::int16_t Index);

  // mnuExchangePaste as menu entries; an entry's id is its index + 1.
  std::vector<MenuEntry> menuEntries() const;

  const std::u16string& text() const { return exchangeText; }
  WindowHandle window() const { return exchangeWindow; }

 private:
  void paste(std::int16_t leftCount);
  void sendPasteKeys();
  bool copySelection();
  void giveBackClipboard();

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
  TypingMachine& typing_;

  ClipboardSnapshot exchangeSavedClip;
  std::u16string exchangeText;
  WindowHandle exchangeWindow = WindowHandle::None;
};

}  // namespace tlw
