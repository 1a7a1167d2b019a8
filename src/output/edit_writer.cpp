#include "output/edit_writer.h"

#include "core/texts.h"

namespace tlw {

namespace {
const std::u16string kErrorLast = u"               m(_ _)m";
}  // namespace

bool Decision::hasPaste() const {
  for (const Effect& e : effects)
    if (e.kind == Effect::Kind::Paste) return true;
  return false;
}

EditWriter::EditWriter(ClipboardInserter& clipboard, KeyboardPort& keyboard, KeyPoller& poller, CandidateList& list,
                       DescriptionPopup& popup, WindowPort& windows, ShellPort& shell, const Options& options)
    : clipboard_(clipboard),
      own_(keyboard, poller),
      list_(list),
      popup_(popup),
      windows_(windows),
      shell_(shell),
      options_(options) {}

Outcome EditWriter::carryOut(const Decision& decision) {
  Outcome outcome;
  for (std::size_t i = 0; i < decision.effects.size(); ++i) {
    if (run(decision.effects[i])) continue;
    outcome.refused = true;
    outcome.refusedAt = i;
    for (const Effect& r : decision.ifRefused) run(r);
    break;
  }
  outcome.listShown = list_.isVisible();
  return outcome;
}

bool EditWriter::run(const Effect& e) {
  using K = Effect::Kind;
  switch (e.kind) {
    case K::Paste:
      return e.text.empty() || clipboard_.clipInsert(e.text);
    case K::MoveLeft:
      own_.moveLeft(e.count);
      break;
    case K::SeenAsDown:
      own_.declare(static_cast<std::int16_t>(e.count));
      break;
    case K::SetRows:
      list_.setRows(e.rows);
      break;
    case K::SelectFirstRow:
      list_.selectFirstRow();
      break;
    case K::ShowList: {
      // The list never takes the foreground, but a showing may still move it: it goes back to
      // the window that was in front.
      const WindowHandle foreign = windows_.front().window;
      const bool held = listKeys_ == nullptr || listKeys_->holdListKeys();
      if (list_.show(e.text, e.placement, held)) {
        windows_.bringToFront(foreign);
      } else if (listKeys_ != nullptr) {
        listKeys_->releaseListKeys();
      }
      break;
    }
    case K::HideList:
      hideList();
      break;
    case K::HideListWindow:
      list_.form_visible(false);
      if (listKeys_ != nullptr) listKeys_->releaseListKeys();
      break;
    case K::HidePopup:
      popup_.form2_visible(false);
      break;
    case K::GiveBack: {
      // As if it had never been a hotkey: the user's own modifiers apply to it as they hold them.
      // Enter and Tab are plain keys, the others of the keyboard's second block.
      const auto key = static_cast<std::uint8_t>(e.count);
      KeySequence keys = own_.sequence();
      if (key == vk::Return || key == vk::Tab) {
        keys.plain(key, true).plain(key, false);
      } else {
        keys.extended(key, true).extended(key, false);
      }
      keys.send();
      break;
    }
    case K::EmptyListingError: {
      const Language l = options_.language;
      const std::u16string second = text(e.count != 0 ? Text::ListErrorNames : Text::ListErrorRows, l);
      shell_.askUser(text(Text::ListErrorFirst, l) + (u"\r\n" + second) + u"\r\n" + kErrorLast,
                     text(Text::ListErrorTitle, l), MessageBoxIcon::Warning, MessageBoxButtons::Ok);
      break;
    }
  }
  return true;
}

void EditWriter::hideList() {
  list_.hide();
  if (listKeys_ != nullptr) listKeys_->releaseListKeys();
}

}  // namespace tlw
