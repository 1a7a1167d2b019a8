#include "output/paste_keys.h"

#include "core/key_codes.h"
#include "output/key_events.h"

namespace tlw {

void sendPasteKeys(KeyboardPort& keyboard, TimerPort& timers, KeyPoller& poller, const ModifierFlags& flags,
                   PasteMethod method, PasteFlavour flavour) {
  const bool wrap = flavour == PasteFlavour::WrapPaste;
  auto key = [&keyboard](std::uint8_t v, bool down) { sendPlainKey(keyboard, v, down); };
  auto extKey = [&keyboard](std::uint8_t v, bool down) { sendExtendedKey(keyboard, v, down); };
  auto ctrlV = [&key] {
    key(vk::Control, true);
    key(vk::V, true);
    key(vk::V, false);
    key(vk::Control, false);
  };
  switch (method) {
    case PasteMethod::CtrlV:
      poller.addPreSpell(vk::V);
      // Ctrl+Shift+V is not a paste everywhere: let Shift go first (an insertion keeps a held Ctrl).
      if (flags.shiftDown && (wrap || !flags.ctrlDown)) {
        key(vk::Shift, false);
        timers.doEvents();
        ctrlV();
      } else {
        ctrlV();
        if (wrap) key(vk::Shift, true);
        key(vk::Shift, false);
      }
      break;
    case PasteMethod::ShiftInsert:
      if (flags.shiftDown) key(vk::Shift, false);
      extKey(vk::Shift, true);
      extKey(vk::Insert, true);
      extKey(vk::Shift, false);
      extKey(vk::Insert, false);
      break;
    case PasteMethod::AltEP:
      if (flags.shiftDown) key(vk::Shift, false);
      if (!wrap) {
        poller.addPreSpell(vk::E);
        poller.addPreSpell(vk::P);
      }
      key(vk::Menu, true);
      key(vk::Menu, false);
      key(vk::E, true);
      key(vk::E, false);
      key(vk::P, true);
      key(vk::P, false);
      break;
  }
  timers.doEvents();
}

}  // namespace tlw
