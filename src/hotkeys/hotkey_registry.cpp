#include "hotkeys/hotkey_registry.h"

#include <utility>

namespace tlw {

namespace {

constexpr std::uint8_t kVkControl = 17;
constexpr std::uint8_t kVkAlt = 18;
constexpr std::uint8_t kVkReturn = 13;
constexpr std::uint8_t kVkTab = 9;
constexpr std::int32_t kModAlt = 1;
constexpr std::uint32_t kModShift = 4;

// Atoms are 16-bit; the hotkey calls take them as a signed 16-bit number widened to int.
int widen(std::uint16_t atom) { return static_cast<std::int16_t>(atom); }

// The message carries the id as registered; only its low 32 bits are the int that was passed.
// An atom registered without the signed widening is recognised as well.
bool sameId(std::uintptr_t wParam, std::uint16_t id) {
  if (id == 0) return false;
  const auto carried = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
  return carried == widen(id) || carried == static_cast<std::int32_t>(id);
}

bool keyDown(Desktop& desktop, int vk) { return (desktop.getAsyncKeyState(vk) & 0x8000) != 0; }

}  // namespace

HotkeyRegistry::HotkeyRegistry(Desktop& desktop, CompletionState& state, const SettingsMenu& menu,
                               CandidateList& list, TypingMachine& typing, KeyPoller& poller, SyntheticKeys& keys)
    : desktop_(desktop),
      state_(state),
      menu_(menu),
      list_(list),
      typing_(typing),
      poller_(poller),
      keys_(keys) {}

void HotkeyRegistry::setActions(HotkeyActions actions) { actions_ = std::move(actions); }

void HotkeyRegistry::addHotkey(std::uint16_t& id, const char* atomName, std::uint32_t modifiers, std::uint32_t vk) {
  // Registering again replaces the earlier registration, so every atom keeps exactly one owner.
  removeHotkey(id);
  id = desktop_.globalAddAtom(atomName);
  desktop_.registerHotKey(desktop_.mainWindow(), widen(id), modifiers, vk);
}

void HotkeyRegistry::removeHotkey(std::uint16_t& id) {
  if (id == 0) return;
  desktop_.unregisterHotKey(desktop_.mainWindow(), widen(id));
  desktop_.globalDeleteAtom(id);
  id = 0;
}

void HotkeyRegistry::setHotkey() {
  state_.hotkeysRegistered = true;
  addHotkey(cssHotkeyId, "HOTKEY_CSSLISTSHOW", static_cast<std::uint32_t>(state_.cssHotkeyModifiers),
            static_cast<std::uint32_t>(state_.cssHotkeyKey));
  addHotkey(attributeHotkeyId, "HOTKEY_ATTRIBUTELISTSHOW", static_cast<std::uint32_t>(state_.attributeHotkeyModifiers),
            static_cast<std::uint32_t>(state_.attributeHotkeyKey));
  addHotkey(onOffHotkeyId, "HOTKEY_ONOFF", static_cast<std::uint32_t>(state_.onOffHotkeyModifiers),
            static_cast<std::uint32_t>(state_.onOffHotkeyKey));
  if (menu_.mnuTagInsert.checked) setExchangeHotkey();
}

void HotkeyRegistry::deleteHotkey() {
  state_.hotkeysRegistered = false;
  removeHotkey(cssHotkeyId);
  removeHotkey(attributeHotkeyId);
  removeHotkey(onOffHotkeyId);
  // By what is registered rather than by the check mark, so no atom outlives its hotkey.
  deleteExchangeHotkey();
}

void HotkeyRegistry::changeHotKey(std::int16_t index, std::int32_t preHotkeyIndex, std::int16_t hotkeyIndex) {
  deleteHotkey();
  switch (index) {
    case 1:
      state_.cssHotkeyModifiers = preHotkeyIndex;
      state_.cssHotkeyKey = hotkeyIndex;
      break;
    case 2:
      state_.attributeHotkeyModifiers = preHotkeyIndex;
      state_.attributeHotkeyKey = hotkeyIndex;
      break;
    case 3:
      state_.onOffHotkeyModifiers = preHotkeyIndex;
      state_.onOffHotkeyKey = hotkeyIndex;
      break;
    default:
      break;
  }
  setHotkey();
}

void HotkeyRegistry::setBRHotkey() { addHotkey(brHotkeyId, "HOTKEY_BR", kModShift, kVkReturn); }

void HotkeyRegistry::deleteBRHotkey() { removeHotkey(brHotkeyId); }

void HotkeyRegistry::setExchangeHotkey() {
  addHotkey(exchangeHotkeyId, "HOTKEY_EXCHANGE", static_cast<std::uint32_t>(state_.exchangeHotkeyModifiers),
            static_cast<std::uint32_t>(state_.exchangeHotkeyKey));
}

void HotkeyRegistry::deleteExchangeHotkey() { removeHotkey(exchangeHotkeyId); }

void HotkeyRegistry::subclassWindow(WindowHandle window) {
  previousWndProc_ = desktop_.setWindowProc(window, this);
}

void HotkeyRegistry::unsubclassWindow(WindowHandle window) {
  if (previousWndProc_ == WindowProcToken::None) return;
  // The token stays: a message already on its way here still reaches the restored procedure.
  desktop_.restoreWindowProc(window, previousWndProc_);
}

std::intptr_t HotkeyRegistry::windowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
  // Actions that let messages run bring further messages here; those are passed on only.
  if (!busy_) {
    busy_ = true;
    if (message == msg::Hotkey) dispatch(wParam);
    busy_ = false;
  }
  // Read after the dispatch: an action may have restored the previous procedure (shut-down).
  return desktop_.callWindowProc(previousWndProc_, window, message, wParam, lParam);
}

void HotkeyRegistry::maskAltRelease(std::int32_t modifiers) {
  // The hotkey took the letter but not Alt: the foreign window sees Alt go down and up alone and
  // opens its menu bar, which then eats the next keys. A key event between them prevents that.
  if ((modifiers & kModAlt) == 0 || !keyDown(desktop_, kVkAlt) || keyDown(desktop_, kVkControl)) return;
  poller_.addPreSpell(kVkControl);
  desktop_.keybdEvent(kVkControl, 0, 0);
  desktop_.keybdEvent(kVkControl, 0, keyflag::KeyUp);
}

void HotkeyRegistry::dispatch(std::uintptr_t wParam) {
  if (!sameId(wParam, onOffHotkeyId) && actions_.foregroundRefuses && actions_.foregroundRefuses()) return;
  if (sameId(wParam, list_.upHotkeyId)) {
    list_.listMoveUp();
  } else if (sameId(wParam, list_.downHotkeyId)) {
    list_.listMoveDown();
  } else if (sameId(wParam, list_.rollUpHotkeyId)) {
    list_.listMoveRollup();
  } else if (sameId(wParam, list_.rollDownHotkeyId)) {
    list_.listMoveRollDown();
  } else if (sameId(wParam, list_.returnHotkeyId)) {
    // The poller still sees Enter go down; it must not come back as typing.
    poller_.addPreSpell(kVkReturn);
    typing_.checkSpell(u"decide");
  } else if (sameId(wParam, list_.tabHotkeyId)) {
    poller_.addPreSpell(kVkTab);
    typing_.checkSpell(u"decide");
  } else if (sameId(wParam, cssHotkeyId)) {
    maskAltRelease(state_.cssHotkeyModifiers);
    typing_.setMode(ModeStyleSheet);
    list_.forcedShowList();
  } else if (sameId(wParam, attributeHotkeyId)) {
    maskAltRelease(state_.attributeHotkeyModifiers);
    typing_.setMode(ModeAttribute);
    list_.forcedShowList();
  } else if (sameId(wParam, onOffHotkeyId)) {
    maskAltRelease(state_.onOffHotkeyModifiers);
    if (actions_.onOff) actions_.onOff();
  } else if (sameId(wParam, brHotkeyId)) {
    keys_.insertBR();
  } else if (sameId(wParam, exchangeHotkeyId)) {
    maskAltRelease(state_.exchangeHotkeyModifiers);
    if (actions_.startExchange) actions_.startExchange();
  }
}

}  // namespace tlw
