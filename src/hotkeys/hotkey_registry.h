// The user hotkeys, the line-break hotkey, the list's keys while it is shown, and the dispatch of
// every hotkey's press.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "keyboard/key_poller.h"
#include "output/edit_writer.h"
#include "output/synthetic_keys.h"
#include "platform/desktop.h"
#include "settings/settings.h"
#include "ui/candidate_list.h"

namespace tlw {

// Actions that live in parts built on top of the registry.
struct HotkeyActions {
  std::function<void()> onOff;                          // mnuOffChange
  std::function<void()> startExchange;                  // wrap paste
  std::function<void()> decide;                         // Enter or Tab on the shown list
  std::function<void(std::int16_t mode)> showModeList;  // the style-sheet or attribute hotkey
  // True when the foreground window takes no synthetic keys: every hotkey but the on/off switch
  // is then dropped (the action has abandoned the completion).
  std::function<bool()> foregroundRefuses;
  // True when the application in front keeps its keys (its rule says off, or the focus is a
  // password field): every hotkey but the on/off switch goes to it as the key it is.
  std::function<bool()> frontKeepsKeys;
  // Around every dispatched hotkey, for the one typed order: before, the keys typed ahead of the
  // hotkey's press (its virtual key) are handled, or the hotkey is put off (false: not now, the
  // message comes again); after, the keys that came meanwhile.
  std::function<bool(int id, std::uint8_t vk)> beforeHotkey;
  std::function<void()> afterHotkey;
  // Shift+Enter: the line break, and whatever it ends first. Unset: the line break alone.
  std::function<void()> lineBreak;
  // One of the list's keys (its virtual key), after the place check: true when the typing
  // decision gave it back to the window in front (the list was gone), and nothing else happens.
  std::function<bool(std::uint8_t vk)> listKeyGone;
};

class HotkeyRegistry : public ListKeys {
 public:
  HotkeyRegistry(KeyboardPort& keyboard, HotkeyPort& hotkeyPort, Settings& settings, CandidateList& list,
                 KeyPoller& poller, SyntheticKeys& keys);
  // Any desktop that plays all these roles (the program's, or a test's).
  template <class D>
  HotkeyRegistry(D& desktop, Settings& settings, CandidateList& list, KeyPoller& poller, SyntheticKeys& keys)
      : HotkeyRegistry(static_cast<KeyboardPort&>(desktop), static_cast<HotkeyPort&>(desktop), settings, list, poller, keys) {}
  void setActions(HotkeyActions actions);
  // Asked first at every hotkey: a completion the user has left ends, and its list with it; a
  // navigation hotkey whose list is gone then goes to listKeyGone.
  void setPlaceCheck(std::function<void()> check) { placeCheck_ = std::move(check); }
  // Runs after each dispatched hotkey, so the owner can see to work it left for later.
  void setAfterHotkey(std::function<void()> after) { afterHotkey_ = std::move(after); }

  // The user hotkeys' settings, as their owner keeps them.
  const HotkeySettings& settings() const { return settings_.hotkeys(); }
  // True between setHotkey and deleteHotkey.
  bool registered() const { return registered_; }

  void setHotkey();
  void deleteHotkey();
  void setBRHotkey();
  void deleteBRHotkey();
  // Wrap-paste hotkey alone, for the menu item that switches it.
  void setExchangeHotkey();
  void deleteExchangeHotkey();

  // While the application in front keeps its keys, every hotkey but the on/off switch is let go,
  // so that the key the program passes on to it does not come back as the hotkey; they are
  // taken again when it is no longer in front. Holding meanwhile only notes what to take.
  void keepKeysForFront(bool keep);
  bool keysKeptForFront() const { return suspended_; }

  // A held hotkey was pressed (hotkey:: ids). Presses that come while an action runs (it let
  // messages run) are dropped.
  void onHotkey(int id, std::uint8_t vk);
  // True while the hotkey (hotkey:: id) is held.
  bool holds(int id) const;
  bool hotkeyDispatchBusy() const { return busy_; }

  // ListKeys: the list's navigation keys, held while it is shown (one hold, ended when it hides).
  bool holdListKeys() override;
  void releaseListKeys() override;
  // Asked before the list's keys are taken; false keeps the list hidden (the focused window's
  // input method composes, and Enter and Tab belong to it).
  void setListKeysGate(std::function<bool()> mayHold) { listKeysGate_ = std::move(mayHold); }
  // The key of a navigation hotkey (hotkey::ListUp ... hotkey::ListTab); 0 for other ids.
  static std::uint8_t navigationKey(int id);

 private:
  void addHotkey(std::unique_ptr<HotkeyHold>& hold, int id, const char* name, std::uint32_t modifiers,
                 std::uint32_t vk);
  void dispatch(int id);
  // The hotkeys let go for the application in front, by the bits below.
  enum Suspended : unsigned { kCss = 1, kAttribute = 2, kBR = 4, kExchange = 8 };
  void holdUserHotkey(unsigned bit);
  void releaseUserHotkey(unsigned bit);
  // The key of a user hotkey that the application in front may keep; 0 for the others.
  std::uint8_t passableKey(int id) const;
  void passOn(std::uint8_t key);
  // Keeps the foreign window out of its menu bar after an Alt hotkey.
  void maskAltRelease(std::int32_t modifiers);

  KeyboardPort& keyboard_;
  HotkeyPort& hotkeyPort_;
  Settings& settings_;
  CandidateList& list_;
  KeyPoller& poller_;
  SyntheticKeys& keys_;
  HotkeyActions actions_;
  std::function<void()> placeCheck_;
  std::function<void()> afterHotkey_;
  bool registered_ = false;
  std::unique_ptr<HotkeyHold> css_, attribute_, onOff_, br_, exchange_;
  std::unique_ptr<HotkeyHold> listKeys_;
  bool listKeysHeld_ = false;
  std::function<bool()> listKeysGate_;
  bool busy_ = false;
  bool suspended_ = false;
  unsigned suspendedSet_ = 0;
};

}  // namespace tlw
