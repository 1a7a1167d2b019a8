// The keyboard of an X display on a connection of its own: the user's keys from XInput2 raw
// events (every key of every client, in order, even under another client's grab), decoded with
// the XKB state; the program's keys through XTest; hotkeys as passive grabs on the root window;
// the foreign windows' properties. Watched from the GLib main loop, no thread.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/key_gate.h"
#include "platform/key_layout.h"
#include "platform/x11/held_keys.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
typedef struct _GSource GSource;

namespace tlw::x11 {

class XkbKeymap;

class KeyCapture {
 public:
  struct Hooks {
    std::function<void()> queued;                     // key events wait in the queue
    std::function<void(int id, std::uint8_t vk)> hotkey;  // a held hotkey was pressed
    std::function<bool(unsigned long window)> ownWindow;  // a window of the program's own
    std::function<void(const std::string&)> log;
    std::function<std::uint64_t()> now;               // tickCount
  };

  // Opens its connection to the display named (the program's own display).
  KeyCapture(const std::string& displayName, Hooks hooks);
  ~KeyCapture();
  KeyCapture(const KeyCapture&) = delete;
  KeyCapture& operator=(const KeyCapture&) = delete;

  // False when the connection, XInput 2.2 or XKB is not there.
  bool ready() const { return ready_; }
  Display* display() const { return display_; }

  // Raw key and button events selected on the root: the user's keys are queued from now on.
  bool start();
  void stop();
  bool running() const { return running_; }
  bool pop(KeyEvent& out);
  // The held keys the program has taken go to the editor (right after pop, once the desktop has
  // read what it needs from before the key).
  void deliverTaken();
  std::uint64_t lastEvent() const { return lastEvent_; }

  // XTest key events; keys that type a character without a key of their own are typed on a
  // spare keycode mapped for the moment. The user's Shift, Ctrl and Alt go back to what the user
  // holds afterwards.
  void send(const std::vector<KeyInput>& keys);
  // The program has handled every key it took: Shift, Ctrl and Alt go back to what the user holds.
  void handled();
  KeyState state(int vk);
  unsigned keycodeOf(std::uint8_t vk);

  std::unique_ptr<HotkeyHold> hold(const std::vector<HotkeySpec>& keys);

  // Handles every event that has come (the loop's source calls it).
  void readEvents();

  // --- Keys in order ---
  // Once a key of the user that may make the program write has gone to the editor, the keyboard
  // is grabbed: the user's next keys come to the program, not the editor, and go on through XTest
  // as the program takes them, behind whatever it sends because of the keys before them. The grab
  // ends when the program has handled everything, or after kHoldLimitMs without that: a program
  // that hangs must not take the keyboard with it. Another client's grab (an open menu) is left
  // alone: nothing is held then.
  static constexpr std::uint64_t kHoldLimitMs = 750;
  bool holding() const { return holding_; }
  // Everything held goes to the editor now and the grab ends (the program's own menu or dialog
  // is about to take the keyboard, or the program stops).
  void releaseHold();
  // The bound kept from outside the main loop (a wait of the program's own).
  void checkHoldLimit();

  // --- Errors: a request that may fail on a window that went away ---
  // Runs requests, waits for their answers and says whether any failed.
  bool tryRequests(const std::function<void()>& requests);

 private:
  class GrabHold;
  friend class GrabHold;
  struct Grab {
    int id = 0;
    std::uint8_t vk = 0;
    bool active = false;
  };
  struct Expected {
    unsigned keycode;
    bool up;
    std::uint64_t at;
  };
  std::vector<unsigned> lockVariants() const;
  void handle(XEvent& event);
  void onRawKey(unsigned keycode, int sourceId, bool up, unsigned long time);
  // The user's key as the editor gets it: decoded, counted only where the focus is foreign.
  void userKeyDown(unsigned keycode, bool up);
  // The server repeats a held key without raw events: its repeats are counted here, on a timer
  // while it is held and exactly from the server's times when it is released.
  bool repeats(unsigned keycode) const;
  void startRepeat(unsigned keycode, unsigned long time);
  void stopRepeat();
  void catchUpRepeats(unsigned long time);
  static int onRepeatTimer(void* self);
  void onRawButton(unsigned button, int sourceId);
  void onKeymapChanged();
  void wake();
  void push(const KeyEvent& e);
  // The input focus is in another client's window (not the program's, not nowhere).
  bool focusIsForeign(bool& changed);
  unsigned relevantMods() const;
  void sendOne(unsigned keycode, bool down);
  bool typeCharacter(char32_t c);
  // The master keyboard's keys now, and the program's XTest device's as far as we know them.
  KeyboardState keyboardState();
  std::bitset<256> xtestKeys();
  void sendPlan(const KeyPlan& plan);
  // The modifier bits of the keys the user holds (every device but the program's own keys).
  unsigned userModifiers() const;
  bool isModifierKey(unsigned keycode) const;
  void closeGate();
  bool grabKeyboard();
  // Gives the first count held keys to the editor; the grab is put back if keepHolding.
  void replayHeld(std::size_t count, bool keepHolding);
  void onHeldKey(unsigned keycode, bool up, bool repeat, int sourceId, unsigned mods);
  void scheduleRead();
  // Grabs the server and reads what came before, telling nobody yet.
  void grabServer();
  static int onHoldLimit(void* self);

  Hooks hooks_;
  Display* display_ = nullptr;
  bool ready_ = false;
  bool running_ = false;
  int xiOpcode_ = 0;
  int xkbEventBase_ = 0;
  int xtestKeyboard_ = -1;  // the slave device of XTest events
  int masterKeyboard_ = -1;  // the core keyboard
  unsigned long root_ = 0;
  unsigned long activeWindowAtom_ = 0;
  GSource* source_ = nullptr;
  std::unique_ptr<XkbKeymap> keymap_;
  unsigned mods_ = 0;  // the XKB state's effective modifiers and group
  int group_ = 0;
  unsigned numLockMask_ = 0;
  DeadKeyState dead_;
  std::deque<KeyEvent> queue_;
  std::deque<Expected> expected_;  // the program's own XTest keys not seen back yet
  // Keys in order.
  bool holding_ = false;            // our grab of the core keyboard is on
  std::uint64_t holdSince_ = 0;     // since then the program has not handled what it took
  unsigned holdTimer_ = 0;
  std::vector<HeldKey> held_;       // the user's keys that came to the grab, in order
  std::uint64_t pushed_ = 0, popped_ = 0;  // events ever queued and taken
  unsigned lastRawKeycode_ = 0;     // the last raw key event of the user's, and its queued event
  std::uint64_t lastRawSeq_ = 0;
  struct HeldPress {
    std::uint64_t seq;  // its queued event
    unsigned keycode;
    unsigned mods;
  };
  std::deque<HeldPress> heldPresses_;  // presses queued while holding, until the program takes them
  std::bitset<256> userDown_;       // the keys the user holds (from the raw events)
  void* xtestDevice_ = nullptr;  // the XTest device opened (an XDevice), to ask what it holds
  ModifierKeys modifierKeys_;
  unsigned managedMods_ = 0;        // the modifier bits set for held keys: all but the locks
  bool wakePending_ = false;
  std::uint64_t lastEvent_ = 0;
  unsigned long lastFocus_ = 0;
  bool lastFocusForeign_ = true;
  bool focusKnown_ = false;
  unsigned long watchedFocus_ = 0;  // the focus window whose focus events we follow
  bool grabbedAway_ = false;        // another client has grabbed the keyboard from it
  std::deque<unsigned long> ownGrabSerials_;  // the requests of our hold's latest grabs
  unsigned ownGrabKey_ = 0;         // the key of our own hotkey grab that is active
  ModifierState userMods_;  // Shift, Ctrl, Alt as the user's own keys left them
  std::optional<ModifierState> sentMods_;  // as the program's keys left them, until handled()
  unsigned stepMods_ = 0;  // the modifier bits the step's keys left for the editor
  bool quiet_ = false;  // reading events without waking anyone
  unsigned idleSource_ = 0;  // tells what was read quietly
  std::vector<std::pair<int, std::uint8_t>> deferredHotkeys_;
  bool userShift_[2] = {}, userCtrl_[2] = {}, userAlt_[2] = {};
  bool pressedSince_[256] = {};
  std::vector<unsigned> keycodesOfVk_[256];
  std::map<std::pair<unsigned, unsigned>, Grab> grabs_;  // (keycode, modifiers) -> hotkey
  struct Repeat {
    unsigned keycode = 0;  // 0: no key repeats
    unsigned long pressed = 0;  // server time of the press
    unsigned emitted = 0;
    unsigned source = 0;
  };
  Repeat repeat_;
  unsigned repeatDelay_ = 660, repeatInterval_ = 40;  // ms, as XKB says
  bool repeatOn_ = true;
  unsigned char perKeyRepeat_[32] = {};
};

}  // namespace tlw::x11
