#include "output/paste_keys.h"

#include "core/key_codes.h"
#include "output/key_events.h"

namespace tlw {

void sendPasteKeys(KeyboardPort& keyboard, TimerPort& timers, KeyPoller& poller, const ModifierFlags& flags,
                   PasteMethod method, PasteFlavour flavour) {
  const bool wrap = flavour == PasteFlavour::WrapPaste;
  // One call for the whole chord: a user key between its events would be changed by them.
  OwnKeys own(keyboard, poller);
  KeySequence keys = own.sequence();
  auto ctrlV = [&keys] { keys.plain(vk::Control, true).plain(vk::V, true).plain(vk::V, false).plain(vk::Control, false); };
  switch (method) {
    case PasteMethod::CtrlV:
      own.declare(vk::V);
      // Ctrl+Shift+V is not a paste everywhere: let Shift go first (an insertion keeps a held Ctrl).
      if (flags.shiftDown && (wrap || !flags.ctrlDown)) {
        keys.plain(vk::Shift, false);
        ctrlV();
      } else {
        ctrlV();
        if (wrap) keys.plain(vk::Shift, true);
        keys.plain(vk::Shift, false);
      }
      break;
    case PasteMethod::CtrlShiftV:
      own.declare(vk::V);
      keys.plain(vk::Control, true).plain(vk::Shift, true).plain(vk::V, true).plain(vk::V, false);
      keys.plain(vk::Shift, false).plain(vk::Control, false);
      break;
    case PasteMethod::ShiftInsert:
      if (flags.shiftDown) keys.plain(vk::Shift, false);
      keys.extended(vk::Shift, true).extended(vk::Insert, true).extended(vk::Shift, false).extended(vk::Insert, false);
      break;
    case PasteMethod::AltEP:
      if (flags.shiftDown) keys.plain(vk::Shift, false);
      if (!wrap) {
        own.declare(vk::E);
        own.declare(vk::P);
      }
      keys.plain(vk::Menu, true).plain(vk::Menu, false).plain(vk::E, true).plain(vk::E, false).plain(vk::P, true).plain(vk::P, false);
      break;
  }
  own.send(keys);
  timers.letMessagesRun();
}

}  // namespace tlw
