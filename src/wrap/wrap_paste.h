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
  WrapPaste(Desktop& desktop, const Options& options, const ModifierFlags& flags, const InsertData& insertData,
            KeyPoller& poller, ClipboardInserter& clipboard, SyntheticKeys& keys, CandidateList& list,
            DescriptionPopup& popup, TypingMachine& typing);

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
  void key(std::uint8_t code, bool down);
  void extKey(std::uint8_t code, bool down);
  bool copySelection();
  void giveBackClipboard();

  Desktop& desktop_;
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
