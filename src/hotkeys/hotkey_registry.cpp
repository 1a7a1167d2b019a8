#include "hotkeys/hotkey_registry.h"

#include <utility>

#include "core/key_codes.h"
#include "dictionary/dictionaries.h"
#include "output/key_events.h"

namespace tlw {

namespace {

// Atoms are 16-bit; the hotkey calls take them as a signed 16-bit number widened to int.
int widen(std::uint16_t atom) { return static_cast<std::int16_t>(atom); }

// The message carries the id as registered; only its low 32 bits are the int that was passed.
// An atom registered without the signed widening is recognised as well.
bool sameId(std::uintptr_t wParam, std::uint16_t id) {
  if (id == 0) return false;
  const auto carried = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
  return carried == widen(id) || carried == static_cast<std::int32_t>(id);
}

bool keyDown(KeyboardPort& desktop, int vk) { return (desktop.getAsyncKeyState(vk) & 0x8000) != 0; }

// Keys of the extended block (the arrows and their neighbours, the Applications key).
bool isExtendedKey(std::uint8_t key) {
  return (key >= 33 && key <= 40) || key == 45 || key == 46 || key == 93 || key == 91 || key == 92;
}

}  // namespace

HotkeyRegistry::HotkeyRegistry(KeyboardPort& keyboard, WindowPort& windows, HotkeyPort& hotkeyPort,
                               const Options& options, CandidateList& list, KeyPoller& poller, SyntheticKeys& keys)
    : keyboard_(keyboard),
      windows_(windows),
      hotkeyPort_(hotkeyPort),
      options_(options),
      list_(list),
      poller_(poller),
      keys_(keys) {}

void HotkeyRegistry::setActions(HotkeyActions actions) { actions_ = std::move(actions); }

void HotkeyRegistry::addHotkey(std::uint16_t& id, const char* atomName, std::uint32_t modifiers, std::uint32_t vk) {
  // Registering again replaces the earlier registration, so every atom keeps exactly one owner.
  removeHotkey(id);
  id = hotkeyPort_.globalAddAtom(atomName);
  hotkeyPort_.registerHotKey(windows_.mainWindow(), widen(id), modifiers, vk);
}

void HotkeyRegistry::removeHotkey(std::uint16_t& id) {
  if (id == 0) return;
  hotkeyPort_.unregisterHotKey(windows_.mainWindow(), widen(id));
  hotkeyPort_.globalDeleteAtom(id);
  id = 0;
}

void HotkeyRegistry::addUserHotkey(std::uint16_t& id, unsigned bit) {
  if (suspended_) {
    suspendedSet_ |= bit;
    return;
  }
  switch (bit) {
    case kCss:
      addHotkey(id, "HOTKEY_CSSLISTSHOW", static_cast<std::uint32_t>(settings_.cssHotkeyModifiers),
                static_cast<std::uint32_t>(settings_.cssHotkeyKey));
      break;
    case kAttribute:
      addHotkey(id, "HOTKEY_ATTRIBUTELISTSHOW", static_cast<std::uint32_t>(settings_.attributeHotkeyModifiers),
                static_cast<std::uint32_t>(settings_.attributeHotkeyKey));
      break;
    case kBR: addHotkey(id, "HOTKEY_BR", mod::Shift, vk::Return); break;
    case kExchange:
      addHotkey(id, "HOTKEY_EXCHANGE", static_cast<std::uint32_t>(settings_.exchangeHotkeyModifiers),
                static_cast<std::uint32_t>(settings_.exchangeHotkeyKey));
      break;
    default: break;
  }
}

void HotkeyRegistry::removeUserHotkey(std::uint16_t& id, unsigned bit) {
  suspendedSet_ &= ~bit;
  removeHotkey(id);
}

void HotkeyRegistry::keepKeysForFront(bool keep) {
  if (keep == suspended_) return;
  if (keep) {
    suspendedSet_ = (cssHotkeyId != 0 ? kCss : 0u) | (attributeHotkeyId != 0 ? kAttribute : 0u) |
                    (brHotkeyId != 0 ? kBR : 0u) | (exchangeHotkeyId != 0 ? kExchange : 0u);
    removeHotkey(cssHotkeyId);
    removeHotkey(attributeHotkeyId);
    removeHotkey(brHotkeyId);
    removeHotkey(exchangeHotkeyId);
    suspended_ = true;
    return;
  }
  suspended_ = false;
  const unsigned set = suspendedSet_;
  suspendedSet_ = 0;
  if (set & kCss) addUserHotkey(cssHotkeyId, kCss);
  if (set & kAttribute) addUserHotkey(attributeHotkeyId, kAttribute);
  if (set & kBR) addUserHotkey(brHotkeyId, kBR);
  if (set & kExchange) addUserHotkey(exchangeHotkeyId, kExchange);
}

void HotkeyRegistry::setHotkey() {
  registered_ = true;
  addUserHotkey(cssHotkeyId, kCss);
  addUserHotkey(attributeHotkeyId, kAttribute);
  addHotkey(onOffHotkeyId, "HOTKEY_ONOFF", static_cast<std::uint32_t>(settings_.onOffHotkeyModifiers),
            static_cast<std::uint32_t>(settings_.onOffHotkeyKey));
  if (options_.wrapPaste) setExchangeHotkey();
}

void HotkeyRegistry::deleteHotkey() {
  registered_ = false;
  removeUserHotkey(cssHotkeyId, kCss);
  removeUserHotkey(attributeHotkeyId, kAttribute);
  removeHotkey(onOffHotkeyId);
  // By what is registered rather than by the check mark, so no atom outlives its hotkey.
  deleteExchangeHotkey();
}

void HotkeyRegistry::changeHotKey(std::int16_t index, std::int32_t preHotkeyIndex, std::int16_t hotkeyIndex) {
  deleteHotkey();
  switch (index) {
    case 1:
      settings_.cssHotkeyModifiers = preHotkeyIndex;
      settings_.cssHotkeyKey = hotkeyIndex;
      break;
    case 2:
      settings_.attributeHotkeyModifiers = preHotkeyIndex;
      settings_.attributeHotkeyKey = hotkeyIndex;
      break;
    case 3:
      settings_.onOffHotkeyModifiers = preHotkeyIndex;
      settings_.onOffHotkeyKey = hotkeyIndex;
      break;
    default:
      break;
  }
  setHotkey();
}

void HotkeyRegistry::setBRHotkey() { addUserHotkey(brHotkeyId, kBR); }

void HotkeyRegistry::deleteBRHotkey() { removeUserHotkey(brHotkeyId, kBR); }

void HotkeyRegistry::setExchangeHotkey() { addUserHotkey(exchangeHotkeyId, kExchange); }

void HotkeyRegistry::deleteExchangeHotkey() { removeUserHotkey(exchangeHotkeyId, kExchange); }

void HotkeyRegistry::subclassWindow(WindowHandle window) { previousWndProc_ = hotkeyPort_.setWindowProc(window, this); }

void HotkeyRegistry::unsubclassWindow(WindowHandle window) {
  if (previousWndProc_ == WindowProcToken::None) return;
  // The token stays: a message already on its way here still reaches the restored procedure.
  hotkeyPort_.restoreWindowProc(window, previousWndProc_);
}

std::intptr_t HotkeyRegistry::windowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
  // Actions that let messages run bring further messages here; those are passed on only.
  if (!busy_) {
    busy_ = true;
    bool hotkey = message == msg::Hotkey;
    if (hotkey) {
      // The message carries the hotkey's key in the high word of lParam.
      const auto code = static_cast<std::uint8_t>((static_cast<std::uintptr_t>(lParam) >> 16) & 0xFF);
      if (actions_.beforeHotkey && !actions_.beforeHotkey(code, wParam, lParam)) {
        hotkey = false;  // put off
      } else {
        dispatch(wParam);
      }
    }
    busy_ = false;
    if (hotkey && actions_.afterHotkey) actions_.afterHotkey();
    if (hotkey && afterHotkey_) afterHotkey_();
  }
  // Read after the dispatch: an action may have restored the previous procedure (shut-down).
  return hotkeyPort_.callWindowProc(previousWndProc_, window, message, wParam, lParam);
}

void HotkeyRegistry::maskAltRelease(std::int32_t modifiers) {
  // The hotkey took the letter but not Alt: the foreign window sees Alt go down and up alone and
  // opens its menu bar, which then eats the next keys. A key event between them prevents that.
  if ((static_cast<std::uint32_t>(modifiers) & mod::Alt) == 0 || !keyDown(keyboard_, vk::Menu) ||
      keyDown(keyboard_, vk::Control))
    return;
  poller_.addPreSpell(vk::Control);
  KeySequence(keyboard_).plain(vk::Control, true).plain(vk::Control, false).send();
}

bool HotkeyRegistry::giveBack(std::uintptr_t wParam) {
  for (const CandidateList::ReleasedHotkey& h : list_.releasedHotkeys()) {
    if (!sameId(wParam, h.id)) continue;
    // The key goes to the window in front as if it had never been a hotkey; the user's own
    // modifiers apply to it as they are. Enter and Tab are plain keys, the others extended. A key
    // typed just before may have closed the list, or the user left it: either way the same.
    KeySequence keys(keyboard_);
    if (h.vk == vk::Return || h.vk == vk::Tab) {
      keys.plain(h.vk, true).plain(h.vk, false);
    } else {
      keys.extended(h.vk, true).extended(h.vk, false);
    }
    keys.send();
    return true;
  }
  return false;
}

std::uint8_t HotkeyRegistry::passableKey(std::uintptr_t wParam) const {
  std::int32_t key = 0;
  if (sameId(wParam, brHotkeyId)) {
    key = vk::Return;
  } else if (sameId(wParam, cssHotkeyId)) {
    key = settings_.cssHotkeyKey;
  } else if (sameId(wParam, attributeHotkeyId)) {
    key = settings_.attributeHotkeyKey;
  } else if (sameId(wParam, exchangeHotkeyId)) {
    key = settings_.exchangeHotkeyKey;
  }
  return static_cast<std::uint8_t>(key);
}

bool HotkeyRegistry::passOn(std::uint8_t key) {
  // The modifiers are the user's, as they hold them: the hotkey took only its key. Sent once, in
  // the hotkey's place among the user's keys (the keys held behind it wait for this send).
  KeySequence keys(keyboard_);
  if (isExtendedKey(key)) {
    keys.extended(key, true).extended(key, false);
  } else {
    keys.plain(key, true).plain(key, false);
  }
  keys.send();
  return true;
}

void HotkeyRegistry::dispatch(std::uintptr_t wParam) {
  // The user may have gone elsewhere since the list came up; then its hotkeys are not theirs.
  if (placeCheck_) placeCheck_();
  if (!list_.isVisible() && giveBack(wParam)) return;
  // Read before asking: the answer may let the hotkeys go, and their ids with them.
  if (const std::uint8_t key = passableKey(wParam); key != 0 && actions_.frontKeepsKeys && actions_.frontKeepsKeys()) {
    passOn(key);
    return;
  }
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
    poller_.addPreSpell(vk::Return);
    if (actions_.decide) actions_.decide();
  } else if (sameId(wParam, list_.tabHotkeyId)) {
    poller_.addPreSpell(vk::Tab);
    if (actions_.decide) actions_.decide();
  } else if (sameId(wParam, cssHotkeyId)) {
    maskAltRelease(settings_.cssHotkeyModifiers);
    if (actions_.showModeList) actions_.showModeList(ModeStyleSheet);
  } else if (sameId(wParam, attributeHotkeyId)) {
    maskAltRelease(settings_.attributeHotkeyModifiers);
    if (actions_.showModeList) actions_.showModeList(ModeAttribute);
  } else if (sameId(wParam, onOffHotkeyId)) {
    maskAltRelease(settings_.onOffHotkeyModifiers);
    if (actions_.onOff) actions_.onOff();
  } else if (sameId(wParam, brHotkeyId)) {
    keys_.insertBR();
  } else if (sameId(wParam, exchangeHotkeyId)) {
    maskAltRelease(settings_.exchangeHotkeyModifiers);
    if (actions_.startExchange) actions_.startExchange();
  }
}

}  // namespace tlw
