#include "hotkeys/hotkey_registry.h"

#include <iterator>
#include <utility>

#include "core/key_codes.h"
#include "dictionary/dictionaries.h"
#include "output/key_events.h"

namespace tlw {

namespace {

bool keyDown(KeyboardPort& desktop, int vk) { return desktop.keyState(vk).down; }

}  // namespace

HotkeyRegistry::HotkeyRegistry(KeyboardPort& keyboard, HotkeyPort& hotkeyPort, Settings& settings,
                               CandidateList& list, KeyPoller& poller, SyntheticKeys& keys)
    : keyboard_(keyboard),
      hotkeyPort_(hotkeyPort),
      settings_(settings),
      list_(list),
      poller_(poller),
      keys_(keys) {
  // The hotkeys follow their settings: the line-break hotkey is held exactly while there is a
  // text to insert, the wrap-paste hotkey while wrap paste is on, and a changed user hotkey
  // re-registers the group.
  settings_.onChange([this](SettingChange what) {
    switch (what) {
      case SettingChange::LineBreak: {
        const bool wanted = settings_.options().lineBreak != LineBreak::None;
        if (wanted && !br_) setBRHotkey();
        if (!wanted && br_) deleteBRHotkey();
        break;
      }
      case SettingChange::WrapPaste:
        if (settings_.options().wrapPaste) {
          setExchangeHotkey();
        } else {
          deleteExchangeHotkey();
        }
        break;
      case SettingChange::UserHotkeys:
        deleteHotkey();
        setHotkey();
        break;
      default:
        break;
    }
  });
}

void HotkeyRegistry::setActions(HotkeyActions actions) { actions_ = std::move(actions); }

void HotkeyRegistry::addHotkey(std::unique_ptr<HotkeyHold>& hold, int id, const char* name, std::uint32_t modifiers,
                               std::uint32_t vk) {
  // Holding again replaces the earlier hold, so every name keeps exactly one owner.
  hold.reset();
  hold = hotkeyPort_.holdHotkeys({HotkeySpec{id, name, modifiers, vk}});
}

bool HotkeyRegistry::holds(int id) const {
  switch (id) {
    case hotkey::StyleSheet: return css_ != nullptr;
    case hotkey::Attribute: return attribute_ != nullptr;
    case hotkey::OnOff: return onOff_ != nullptr;
    case hotkey::LineBreak: return br_ != nullptr;
    case hotkey::WrapPaste: return exchange_ != nullptr;
    default: return false;
  }
}

void HotkeyRegistry::holdUserHotkey(unsigned bit) {
  if (suspended_) {
    suspendedSet_ |= bit;
    return;
  }
  const HotkeySettings& h = settings_.hotkeys();
  switch (bit) {
    case kCss:
      addHotkey(css_, hotkey::StyleSheet, "HOTKEY_CSSLISTSHOW", static_cast<std::uint32_t>(h.cssHotkeyModifiers),
                static_cast<std::uint32_t>(h.cssHotkeyKey));
      break;
    case kAttribute:
      addHotkey(attribute_, hotkey::Attribute, "HOTKEY_ATTRIBUTELISTSHOW",
                static_cast<std::uint32_t>(h.attributeHotkeyModifiers), static_cast<std::uint32_t>(h.attributeHotkeyKey));
      break;
    case kBR: addHotkey(br_, hotkey::LineBreak, "HOTKEY_BR", mod::Shift, vk::Return); break;
    case kExchange:
      addHotkey(exchange_, hotkey::WrapPaste, "HOTKEY_EXCHANGE", static_cast<std::uint32_t>(h.exchangeHotkeyModifiers),
                static_cast<std::uint32_t>(h.exchangeHotkeyKey));
      break;
    default: break;
  }
}

void HotkeyRegistry::releaseUserHotkey(unsigned bit) {
  suspendedSet_ &= ~bit;
  switch (bit) {
    case kCss: css_.reset(); break;
    case kAttribute: attribute_.reset(); break;
    case kBR: br_.reset(); break;
    case kExchange: exchange_.reset(); break;
    default: break;
  }
}

void HotkeyRegistry::keepKeysForFront(bool keep) {
  if (keep == suspended_) return;
  if (keep) {
    suspendedSet_ = (css_ ? kCss : 0u) | (attribute_ ? kAttribute : 0u) | (br_ ? kBR : 0u) | (exchange_ ? kExchange : 0u);
    css_.reset();
    attribute_.reset();
    br_.reset();
    exchange_.reset();
    suspended_ = true;
    return;
  }
  suspended_ = false;
  const unsigned set = suspendedSet_;
  suspendedSet_ = 0;
  for (unsigned bit : {kCss, kAttribute, kBR, kExchange}) {
    if (set & bit) holdUserHotkey(bit);
  }
}

void HotkeyRegistry::setHotkey() {
  registered_ = true;
  holdUserHotkey(kCss);
  holdUserHotkey(kAttribute);
  addHotkey(onOff_, hotkey::OnOff, "HOTKEY_ONOFF", static_cast<std::uint32_t>(settings_.hotkeys().onOffHotkeyModifiers),
            static_cast<std::uint32_t>(settings_.hotkeys().onOffHotkeyKey));
  if (settings_.options().wrapPaste) setExchangeHotkey();
}

void HotkeyRegistry::deleteHotkey() {
  registered_ = false;
  releaseUserHotkey(kCss);
  releaseUserHotkey(kAttribute);
  onOff_.reset();
  // By what is held rather than by the check mark, so no hold outlives its setting.
  deleteExchangeHotkey();
}

void HotkeyRegistry::setBRHotkey() { holdUserHotkey(kBR); }

void HotkeyRegistry::deleteBRHotkey() { releaseUserHotkey(kBR); }

void HotkeyRegistry::setExchangeHotkey() { holdUserHotkey(kExchange); }

void HotkeyRegistry::deleteExchangeHotkey() { releaseUserHotkey(kExchange); }

namespace {
const HotkeySpec kNavigationKeys[] = {
    {hotkey::ListUp, "HOTKEY_UP", 0, vk::Up},
    {hotkey::ListDown, "HOTKEY_DOWN", 0, vk::Down},
    {hotkey::ListPageUp, "HOTKEY_ROLLUP", 0, vk::Prior},
    {hotkey::ListPageDown, "HOTKEY_ROLLDOWN", 0, vk::Next},
    {hotkey::ListEnter, "HOTKEY_RETURN", 0, vk::Return},
    {hotkey::ListTab, "HOTKEY_TAB", 0, vk::Tab},
};
}  // namespace

std::uint8_t HotkeyRegistry::navigationKey(int id) {
  for (const HotkeySpec& key : kNavigationKeys)
    if (key.id == id) return static_cast<std::uint8_t>(key.vk);
  return 0;
}

bool HotkeyRegistry::holdListKeys() {
  if (listKeysHeld_) return true;
  if (listKeysGate_ && !listKeysGate_()) return false;
  listKeys_ = hotkeyPort_.holdHotkeys({std::begin(kNavigationKeys), std::end(kNavigationKeys)});
  listKeysHeld_ = true;
  return true;
}

void HotkeyRegistry::releaseListKeys() {
  listKeysHeld_ = false;
  listKeys_.reset();
}

void HotkeyRegistry::onHotkey(int id, std::uint8_t vk) {
  // Actions that let messages run bring further presses here; those are dropped.
  if (busy_) return;
  busy_ = true;
  bool handled = true;
  if (actions_.beforeHotkey && !actions_.beforeHotkey(id, vk)) {
    handled = false;  // put off
  } else {
    dispatch(id);
  }
  busy_ = false;
  if (handled && actions_.afterHotkey) actions_.afterHotkey();
  if (handled && afterHotkey_) afterHotkey_();
}

void HotkeyRegistry::maskAltRelease(std::int32_t modifiers) {
  // The hotkey took the letter but not Alt: the foreign window sees Alt go down and up alone and
  // opens its menu bar, which then eats the next keys. A key event between them prevents that.
  if ((static_cast<std::uint32_t>(modifiers) & mod::Alt) == 0 || !keyDown(keyboard_, vk::Menu) ||
      keyDown(keyboard_, vk::Control))
    return;
  OwnKeys own(keyboard_, poller_);
  KeySequence keys = own.sequence();
  keys.plain(vk::Control, true).plain(vk::Control, false);
  own.send(keys, {vk::Control});
}

std::uint8_t HotkeyRegistry::passableKey(int id) const {
  std::int32_t key = 0;
  switch (id) {
    case hotkey::LineBreak: key = vk::Return; break;
    case hotkey::StyleSheet: key = settings_.hotkeys().cssHotkeyKey; break;
    case hotkey::Attribute: key = settings_.hotkeys().attributeHotkeyKey; break;
    case hotkey::WrapPaste: key = settings_.hotkeys().exchangeHotkeyKey; break;
    default: break;
  }
  return static_cast<std::uint8_t>(key);
}

void HotkeyRegistry::passOn(std::uint8_t key) {
  // The modifiers are the user's, as they hold them: the hotkey took only its key. Sent once, in
  // the hotkey's place among the user's keys (the keys held behind it wait for this send).
  const bool extended = (key >= 33 && key <= 40) || key == 45 || key == 46 || key == 91 || key == 92 || key == 93;
  KeySequence keys(keyboard_);
  if (extended) {
    keys.extended(key, true).extended(key, false);
  } else {
    keys.plain(key, true).plain(key, false);
  }
  keys.send();
}

void HotkeyRegistry::dispatch(int id) {
  // The user may have gone elsewhere since the list came up; then its hotkeys are not theirs.
  if (placeCheck_) placeCheck_();
  if (const std::uint8_t key = navigationKey(id);
      key != 0 && actions_.listKeyGone && actions_.listKeyGone(key))
    return;
  if (const std::uint8_t key = passableKey(id); key != 0 && actions_.frontKeepsKeys && actions_.frontKeepsKeys()) {
    passOn(key);
    return;
  }
  if (id != hotkey::OnOff && actions_.foregroundRefuses && actions_.foregroundRefuses()) return;
  if (id == hotkey::ListUp) {
    list_.listMoveUp();
  } else if (id == hotkey::ListDown) {
    list_.listMoveDown();
  } else if (id == hotkey::ListPageUp) {
    list_.listMoveRollup();
  } else if (id == hotkey::ListPageDown) {
    list_.listMoveRollDown();
  } else if (id == hotkey::ListEnter) {
    // The poller still sees Enter go down; it must not come back as typing.
    OwnKeys(keyboard_, poller_).declare(vk::Return);
    if (actions_.decide) actions_.decide();
  } else if (id == hotkey::ListTab) {
    OwnKeys(keyboard_, poller_).declare(vk::Tab);
    if (actions_.decide) actions_.decide();
  } else if (id == hotkey::StyleSheet) {
    maskAltRelease(settings_.hotkeys().cssHotkeyModifiers);
    if (actions_.showModeList) actions_.showModeList(ModeStyleSheet);
  } else if (id == hotkey::Attribute) {
    maskAltRelease(settings_.hotkeys().attributeHotkeyModifiers);
    if (actions_.showModeList) actions_.showModeList(ModeAttribute);
  } else if (id == hotkey::OnOff) {
    maskAltRelease(settings_.hotkeys().onOffHotkeyModifiers);
    if (actions_.onOff) actions_.onOff();
  } else if (id == hotkey::LineBreak) {
    if (actions_.lineBreak) {
      actions_.lineBreak();
    } else {
      keys_.insertBR();
    }
  } else if (id == hotkey::WrapPaste) {
    maskAltRelease(settings_.hotkeys().exchangeHotkeyModifiers);
    if (actions_.startExchange) actions_.startExchange();
  }
}

}  // namespace tlw
