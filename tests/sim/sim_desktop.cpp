#include "sim/sim_desktop.h"

#include "platform/numbered_timer.h"
#include "platform/owned_hotkey_dialog.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

#include "core/text.h"

namespace tlw::sim {

namespace {

// Token of the system's own window procedure. runProc() tests for it before it searches procs_, so
// it needs no entry there.
constexpr std::uintptr_t kDefaultProc = 0x4FFF;

// Both sides of Shift, Ctrl and Alt report as the generic key to applications.
std::uint8_t genericKey(std::uint8_t key) {
  switch (key) {
    case vk::LShift:
    case vk::RShift:
      return vk::Shift;
    case vk::LControl:
    case vk::RControl:
      return vk::Control;
    case vk::LMenu:
    case vk::RMenu:
      return vk::Menu;
    default:
      return key;
  }
}

// The generic codes stand for the left-hand key, as keybd_event treats them.
std::uint8_t sideKey(std::uint8_t key) {
  switch (key) {
    case vk::Shift:
      return vk::LShift;
    case vk::Control:
      return vk::LControl;
    case vk::Menu:
      return vk::LMenu;
    default:
      return key;
  }
}

// Going through genericKey() covers both sides of Shift, Ctrl and Alt; the two Windows keys have
// no generic code and are tested one by one.
bool isModifierKey(std::uint8_t key) {
  std::uint8_t g = genericKey(key);
  return g == vk::Shift || g == vk::Control || g == vk::Menu || g == vk::LWin || g == vk::RWin;
}

std::string hex(std::uintptr_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << v;
  return s.str();
}

}  // namespace

// Leaves a desktop ready for use: one monitor whose work area ends 40 px above its lower edge,
// both program windows on the default procedure, and one editor in front. Much of the code reads
// monitors_.front() without a test, so the list must not become empty.
SimDesktop::SimDesktop(std::string programFolder) : folder_(std::move(programFolder)) {
  monitors_.push_back({{0, 0, 1280, 1024}, {0, 0, 1280, 984}});
  main_.procToken = kDefaultProc;
  popup_.procToken = kDefaultProc;
  main_.rect = {0, 0, 160, 200};
  popup_.rect = {0, 0, 120, 40};
  addEditor();
  foreground_ = editors_.front()->handle();
}

SimDesktop::~SimDesktop() = default;

void SimDesktop::fault(const std::string& what) { faults_.push_back(what); }

// ---------------------------------------------------------------- clock, messages, timers

void SimDesktop::advance(std::uint64_t ms) {
  for (std::uint64_t i = 0; i < ms; ++i) step();
}

// The condition is tested before each step and once more after the last, so a maxMs of 0 still
// tests it once without moving the clock.
bool SimDesktop::advanceUntil(const std::function<bool()>& pred, std::uint64_t maxMs) {
  for (std::uint64_t i = 0; i < maxMs; ++i) {
    if (pred()) return true;
    step();
  }
  return pred();
}

// The clock moves first, so everything in the step sees the same time. Expired held keys go out
// before a new repeat is made, and editors act before the program's messages and timers, which
// therefore find the editors' latest state.
void SimDesktop::step() {
  ++now_;
  if (hookRunning_) deliver(gate_.expire(now_));
  if (autoRepeat_ && repeatKey_ >= 0 && now_ >= nextRepeat_) {
    nextRepeat_ = now_ + repeatRate_;
    // A repeat enters as a user's key going down again, with no release between, so the hook sees
    // it like the first press.
    keyTransition(static_cast<std::uint8_t>(repeatKey_), true, true, false);
  }
  deliverEditorInput();
  closeDueEditorHold();
  dispatchMessages();
  fireDueTimers();
}

void SimDesktop::deliverEditorInput() {
  // Walks by index because an editor added while another runs could move the vector's storage and
  // break an iterator.
  for (std::size_t i = 0; i < editors_.size(); ++i) editors_[i]->runDue();
}

void SimDesktop::dispatchMessages() {
  // Only what was queued when the call began: a handler that posts again runs next time.
  std::size_t n = queue_.size();
  for (std::size_t i = 0; i < n && !queue_.empty(); ++i) {
    // Copied and removed before the call, because the handler may post more or call doEvents(),
    // which runs this function again on the same queue. That inner call can empty the queue, hence
    // the second test in the loop.
    PostedMessage m = queue_.front();
    queue_.pop_front();
    sendMessage(m.window, m.message, m.wParam, m.lParam);
  }
}

void SimDesktop::fireDueTimers() {
  std::vector<int> ids;
  for (const auto& [id, t] : timers_) ids.push_back(id);
  for (int id : ids) {
    Timer& t = timers_.at(id);
    // A timer whose handler is still running is not entered again.
    if (!t.enabled || t.interval == 0 || t.running || now_ < t.nextDue) continue;
    t.nextDue = now_ + std::max(t.interval, timerResolution_);
    t.running = true;
    ++t.fired;
    // The tick may end its own timer.
    const std::function<void()> tick = t.callback;
    tick();
    if (auto it = timers_.find(id); it != timers_.end()) it->second.running = false;
  }
}

void SimDesktop::letAllMessagesRunFor(std::uint32_t ms) {
  // Virtual time goes on while the program waits, with everything due in it.
  if (ms != 0) {
    advance(ms);
    return;
  }
  if (programActs_) programActs_();
  ++doEventsDepth_;
  deliverEditorInput();
  dispatchMessages();
  fireDueTimers();
  --doEventsDepth_;
}

int SimDesktop::runMessageLoop() {
  // The bound of 600000 steps, ten simulated minutes, ends the loop for a program that never
  // quits; the result is then 0.
  for (std::uint64_t i = 0; i < 600000 && !quitCode_; ++i) step();
  return quitCode_.value_or(0);
}

void SimDesktop::quit(int exitCode) {
  // The first exit code stands; later calls change nothing.
  if (!quitCode_) quitCode_ = exitCode;
}

std::unique_ptr<tlw::Timer> SimDesktop::makeTimer(std::function<void()> onTick) {
  return std::make_unique<NumberedTimer<SimDesktop>>(*this, std::move(onTick));
}

int SimDesktop::createTimer(std::function<void()> onTick) {
  int id = nextTimer_++;
  timers_[id].callback = std::move(onTick);
  return id;
}

void SimDesktop::endTimer(int timerId) { timers_.erase(timerId); }

void SimDesktop::runTimer(int timerId, std::uint32_t intervalMs, bool enabled) {
  auto it = timers_.find(timerId);
  if (it == timers_.end()) {
    fault("runTimer on unknown timer " + std::to_string(timerId));
    return;
  }
  Timer& t = it->second;
  bool restart = enabled && (!t.enabled || t.interval != intervalMs);
  t.interval = intervalMs;
  t.enabled = enabled;
  if (restart) t.nextDue = now_ + std::max(intervalMs, timerResolution_);
}

bool SimDesktop::timerEnabled(int timerId) const {
  auto it = timers_.find(timerId);
  return it != timers_.end() && it->second.enabled;
}

std::uint32_t SimDesktop::timerInterval(int timerId) const {
  auto it = timers_.find(timerId);
  return it == timers_.end() ? 0 : it->second.interval;
}

std::size_t SimDesktop::enabledTimerCount() const {
  // An enabled timer with interval 0 is left out because fireDueTimers() never fires it.
  return static_cast<std::size_t>(
      std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t.second.enabled && t.second.interval > 0; }));
}

int SimDesktop::timerFireCount(int timerId) const {
  auto it = timers_.find(timerId);
  return it == timers_.end() ? 0 : it->second.fired;
}

void SimDesktop::postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) {
  queue_.push_back({window, message, wParam, lParam});
}

SimDesktop::ProgramWindow* SimDesktop::programWindow(WindowHandle window) {
  if (window == kMainWindow) return &main_;
  if (window == kPopupWindow) return &popup_;
  return nullptr;
}

const SimDesktop::ProgramWindow* SimDesktop::programWindow(WindowHandle window) const {
  if (window == kMainWindow) return &main_;
  if (window == kPopupWindow) return &popup_;
  return nullptr;
}

// Runs the procedure at once and returns its result, unlike postMessage(), which only queues.
// Messages to windows that are not the program's are recorded and answered with 0.
std::intptr_t SimDesktop::sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
  ProgramWindow* w = programWindow(window);
  if (!w) {
    defaultProcMessages_.push_back({window, message, wParam, lParam});
    return 0;
  }
  return runProc(w->procToken, window, message, wParam, lParam);
}

std::intptr_t SimDesktop::runProc(std::uintptr_t token, WindowHandle window, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam) {
  if (token == kDefaultProc) {
    if (window == kMainWindow && keyWakeMessage(message, wParam, lParam)) return 0;
    if (window == kMainWindow && message == msg::Hotkey) hotkeyMessage(wParam, lParam);
    defaultProcMessages_.push_back({window, message, wParam, lParam});
    return 0;
  }
  auto it = procs_.find(token);
  if (it == procs_.end()) {
    fault("window procedure token " + hex(token) + " is unknown");
    return 0;
  }
  return it->second->windowProc(window, message, wParam, lParam);
}

// Returns the token that was in force, which the new procedure needs for callWindowProc() and for
// restoreWindowProc(). Entries in procs_ stay after a replacement, so an earlier token can still
// be called. On a bad window or a null procedure nothing changes and None comes back.
WindowProcToken SimDesktop::setWindowProc(WindowHandle window, WindowProc* proc) {
  ProgramWindow* w = programWindow(window);
  if (!w || !proc) {
    fault("setWindowProc on a window that is not the program's, or without a procedure");
    return WindowProcToken::None;
  }
  std::uintptr_t token = nextProcToken_++;
  procs_[token] = proc;
  std::uintptr_t previous = w->procToken;
  w->procToken = token;
  return static_cast<WindowProcToken>(previous);
}

void SimDesktop::restoreWindowProc(WindowHandle window, WindowProcToken previous) {
  ProgramWindow* w = programWindow(window);
  auto token = static_cast<std::uintptr_t>(previous);
  // Checked before anything is changed, so a bad token leaves the present procedure in place.
  if (!w || (token != kDefaultProc && !procs_.count(token))) {
    fault("restoreWindowProc with an unknown window or procedure");
    return;
  }
  w->procToken = token;
}

std::intptr_t SimDesktop::callWindowProc(WindowProcToken previous, WindowHandle window, std::uint32_t message,
                                         std::uintptr_t wParam, std::intptr_t lParam) {
  return runProc(static_cast<std::uintptr_t>(previous), window, message, wParam, lParam);
}

bool SimDesktop::windowProcReplaced(WindowHandle window) const {
  const ProgramWindow* w = programWindow(window);
  return w && w->procToken != kDefaultProc;
}

// ---------------------------------------------------------------- keyboard

void SimDesktop::setAsync(std::uint8_t key, bool down) {
  // Keeps the side key and its generic code in step. With both Shifts down, releasing the left one
  // leaves Shift down, because the generic state is worked out again from both sides.
  std::uint8_t side = sideKey(key);
  async_[side] = down;
  if (down) pressedSinceQuery_[side] = true;
  std::uint8_t g = genericKey(side);
  if (g != side) {
    bool any = g == vk::Shift   ? async_[vk::LShift] || async_[vk::RShift]
               : g == vk::Control ? async_[vk::LControl] || async_[vk::RControl]
                                  : async_[vk::LMenu] || async_[vk::RMenu];
    async_[g] = any;
    if (down) pressedSinceQuery_[g] = true;
  }
}

std::uint32_t SimDesktop::currentModifiers() const {
  std::uint32_t m = 0;
  if (async_[vk::Menu]) m |= mod::Alt;
  if (async_[vk::Control]) m |= mod::Ctrl;
  if (async_[vk::Shift]) m |= mod::Shift;
  if (async_[vk::LWin] || async_[vk::RWin]) m |= mod::Win;
  return m;
}

void SimDesktop::routeToForeground(std::uint8_t key, bool down, bool synthetic) {
  if (SimEditor* e = foregroundEditor()) e->receive(genericKey(key), down, synthetic);
}

// Takes a key through the stages in a fixed order: hook, key state, hotkeys, then the foreground
// editor. A replayed key was already seen by the hook when it was held, so it is not offered
// again; otherwise it could be held a second time.
void SimDesktop::keyTransition(std::uint8_t key, bool down, bool fromUser, bool injected, bool replay) {
  std::uint8_t side = sideKey(key);
  // The low-level hook sees the user's keys (and other programs'), before hotkeys take them; it
  // may hold them back, and then nothing else sees them until they are given again.
  if (keyWakeObserve(side, down, (fromUser || injected) && !replay)) {
    ++heldCount_;
    // Returning before setAsync() means a held key does not count as down yet, neither for
    // isKeyDown() nor for the hotkey modifiers below.
    return;
  }
  setAsync(side, down);
  if (down && !isModifierKey(side)) {
    std::uint32_t mods = currentModifiers();
    for (const Hotkey& h : hotkeys_) {
      // The modifiers must match exactly: with Ctrl and Shift down, a hotkey on Ctrl alone does
      // not fire.
      if (h.record.vk == genericKey(side) && (h.record.modifiers & 0xF) == mods) {
        // Remembered so that the release is swallowed too; the editor would otherwise get a key
        // going up that it never saw go down.
        swallowed_[side] = true;
        // The key goes in the high word and the modifiers in the low word: key 0x41 gives 0x410000
        // plus the modifier bits. Another program's hotkey takes the key just the same, but the
        // program gets no message.
        if (!h.record.otherProgram) postMessage(h.record.window, msg::Hotkey, static_cast<std::uintptr_t>(h.record.id),
                                                static_cast<std::intptr_t>((static_cast<std::uint32_t>(h.record.vk) << 16) | mods));
        return;
      }
    }
  }
  if (!down && swallowed_[side]) {
    swallowed_[side] = false;
    return;
  }
  // Replayed keys were typed by the user and so are not marked synthetic; injected keys and the
  // program's own are.
  routeToForeground(side, down, !fromUser && !replay);
}

void SimDesktop::deliver(const std::vector<OutgoingKey>& keys) {
  for (const OutgoingKey& k : keys) {
    const bool down = !k.key.up;
    if (k.user) {
      keyTransition(k.key.vk, down, false, false, true);
    } else {
      const SentKey sent = sentKeyOf(k.key);
      sentKeys_.push_back(sent);
      if (!sentBatches_.empty()) sentBatches_.back().push_back(sent);
      if (k.key.unit != 0) {
        // No key of the layout: the foreground window gets the character, nothing else changes.
        if (SimEditor* e = foregroundEditor()) e->receive(SimEditor::kPacketKey, down, true, k.key.unit);
        continue;
      }
      keyTransition(k.key.vk, down, false, false);
    }
  }
}

void SimDesktop::pressKey(std::uint8_t key) {
  std::uint8_t side = sideKey(key);
  // Only the last pressed key that is not a modifier repeats, so pressing Ctrl while A is held
  // leaves A repeating.
  if (!isModifierKey(side)) {
    repeatKey_ = side;
    nextRepeat_ = now_ + repeatDelay_;
  }
  keyTransition(side, true, true, false);
}

void SimDesktop::releaseKey(std::uint8_t key) {
  std::uint8_t side = sideKey(key);
  // Releasing a different key does not stop the repeat.
  if (repeatKey_ == side) repeatKey_ = -1;
  keyTransition(side, false, true, false);
}

void SimDesktop::tap(std::uint8_t key, std::uint32_t holdMs) {
  pressKey(key);
  advance(holdMs);
  releaseKey(key);
}

void SimDesktop::chord(std::initializer_list<std::uint8_t> modifiers, std::uint8_t key, std::uint32_t holdMs) {
  for (std::uint8_t m : modifiers) {
    pressKey(m);
    advance(5);
  }
  tap(key, holdMs);
  advance(5);
  // Modifiers go up in the reverse of the order they went down, so the first pressed is released
  // last.
  std::vector<std::uint8_t> reversed(modifiers.begin(), modifiers.end());
  for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) releaseKey(*it);
}

void SimDesktop::typeText(const std::u16string& text, std::uint32_t holdMs, std::uint32_t gapMs) {
  SimEditor* target = foregroundEditor();
  if (target != nullptr && target->keyboardLayout()) {
    const SimLayout layout = *target->keyboardLayout();
    for (char16_t c : text) {
      std::vector<LayoutStroke> strokes = strokesFor(layout, c);
      if (strokes.empty()) throw std::invalid_argument("typeText: the layout has no key for U+" + hex(c));
      for (const LayoutStroke& k : strokes) {
        std::vector<std::uint8_t> mods;
        if (k.altGr) mods = {vk::Control, vk::Menu};
        if (k.shift && !async_[vk::Shift]) mods.push_back(vk::Shift);
        for (std::uint8_t m : mods) {
          pressKey(m);
          advance(5);
        }
        tap(k.vk, holdMs);
        for (auto it = mods.rbegin(); it != mods.rend(); ++it) {
          advance(5);
          releaseKey(*it);
        }
        advance(gapMs);
      }
    }
    return;
  }
  for (char16_t c : text) {
    std::optional<KeyStroke> k = keyForChar(c);
    if (!k) throw std::invalid_argument("typeText: no key types U+" + hex(c));
    bool shiftNeeded = k->shift && !async_[vk::Shift];
    if (shiftNeeded) {
      pressKey(vk::Shift);
      advance(5);
    }
    tap(k->vk, holdMs);
    if (shiftNeeded) {
      advance(5);
      releaseKey(vk::Shift);
    }
    advance(gapMs);
  }
}

bool SimDesktop::isKeyDown(std::uint8_t key) const { return async_[key]; }

void SimDesktop::setAutoRepeat(bool on, std::uint32_t delayMs, std::uint32_t rateMs) {
  autoRepeat_ = on;
  repeatDelay_ = delayMs;
  repeatRate_ = std::max<std::uint32_t>(rateMs, 1);
}

void SimDesktop::injectKeyFromOtherProgram(std::uint8_t key, bool down) { keyTransition(key, down, false, true); }

// The high bit tells whether the key is down now, the low bit whether it went down since the last
// query. Reading clears the low bit: a tap between two queries answers 1, and the next query 0.
std::int16_t SimDesktop::getAsyncKeyState(int key) {
  if (key < 0 || key > 255) return 0;
  std::uint16_t r = async_[key] ? 0x8000 : 0;
  if (pressedSinceQuery_[key]) r |= 1;
  pressedSinceQuery_[key] = false;
  return static_cast<std::int16_t>(r);
}

void SimDesktop::keybdEvent(std::uint8_t key, std::uint8_t scan, std::uint32_t flags) {
  // Runs before the refusal test, so a foreground window changed here decides whether the key is
  // refused.
  if (programActs_) programActs_();
  // Windows drops input meant for a window of a higher integrity level (the sender learns it
  // from SendInput's result).
  if (refusesSyntheticKeys(foreground_)) {
    refusedKeys_.push_back({key, scan, flags});
    keysRefused_ = true;
    return;
  }
  sentKeys_.push_back({key, scan, flags});
  // Neither a user's nor an injected key, so the hook is not offered it as something to hold.
  keyTransition(key, (flags & keyflag::KeyUp) == 0, false, false);
}

SentKey SimDesktop::sentKeyOf(const KeyInput& k) {
  std::uint32_t flags = (k.extended ? keyflag::ExtendedKey : 0u) | (k.up ? keyflag::KeyUp : 0u);
  if (k.unit != 0) return SentKey{0, 0, flags | keyflag::Unicode, k.unit};
  return SentKey{k.vk, static_cast<std::uint8_t>(k.extended ? scanCodeOf(k.vk) : 0u), flags, 0};
}

void SimDesktop::sendKeys(const std::vector<KeyInput>& keys) {
  if (programActs_) programActs_();
  // One SendInput: the held keys the program took, its keys, the modifiers put back; nothing
  // of the user's comes between them.
  sentBatches_.emplace_back();
  // Windows drops input meant for a window of a higher integrity level: one SendInput, all of it.
  if (refusesSyntheticKeys(foreground_)) {
    for (const KeyInput& k : keys) {
      SentKey refused = sentKeyOf(k);
      refused.unit = 0;
      refusedKeys_.push_back(refused);
    }
    keysRefused_ = true;
    return;
  }
  if (hookRunning_) {
    deliver(gate_.prepareSend(keys, now_));
    return;
  }
  std::vector<OutgoingKey> own;
  for (const KeyInput& k : keys) own.push_back(OutgoingKey{k, false});
  deliver(own);
}

void SimDesktop::keysHandled() {
  if (!hookRunning_) return;
  std::vector<OutgoingKey> out = gate_.prepareHandled(now_);
  // A batch is opened only when there is something to send, so a call with nothing to put out
  // leaves no empty entry.
  if (!out.empty()) {
    sentBatches_.emplace_back();
    deliver(out);
  }
  gate_.opened();
}

std::uint32_t SimDesktop::scanCodeOf(std::uint32_t key) {
  static const std::map<std::uint32_t, std::uint32_t> scan = {
      {8, 0x0E},    {9, 0x0F},    {13, 0x1C},   {16, 0x2A},   {17, 0x1D},   {18, 0x38},   {27, 0x01},
      {32, 0x39},   {33, 0x49},   {34, 0x51},   {35, 0x4F},   {36, 0x47},   {37, 0x4B},   {38, 0x48},
      {39, 0x4D},   {40, 0x50},   {45, 0x52},   {46, 0x53},   {48, 0x0B},   {49, 0x02},   {50, 0x03},
      {51, 0x04},   {52, 0x05},   {53, 0x06},   {54, 0x07},   {55, 0x08},   {56, 0x09},   {57, 0x0A},
      {65, 0x1E},   {66, 0x30},   {67, 0x2E},   {68, 0x20},   {69, 0x12},   {70, 0x21},   {71, 0x22},
      {72, 0x23},   {73, 0x17},   {74, 0x24},   {75, 0x25},   {76, 0x26},   {77, 0x32},   {78, 0x31},
      {79, 0x18},   {80, 0x19},   {81, 0x10},   {82, 0x13},   {83, 0x1F},   {84, 0x14},   {85, 0x16},
      {86, 0x2F},   {87, 0x11},   {88, 0x2D},   {89, 0x15},   {90, 0x2C},   {91, 0x5B},   {92, 0x5C},
      {93, 0x5D},   {0xA0, 0x2A}, {0xA1, 0x36}, {0xA2, 0x1D}, {0xA3, 0x1D}, {0xA4, 0x38}, {0xA5, 0x38},
      {186, 0x28},  {187, 0x27},  {188, 0x33},  {189, 0x0C},  {190, 0x34},  {191, 0x35},  {192, 0x1A},
      {219, 0x1B},  {220, 0x7D},  {221, 0x2B},  {222, 0x0D},  {226, 0x73},
  };
  auto it = scan.find(key);
  return it == scan.end() ? 0 : it->second;
}

KeyHookStart SimDesktop::startKeyHook() {
  // Running, the hook is installed again (it may have been dropped); the queue stays.
  if (hookRunning_) {
    if (!hookAvailable_) return {false};
    hookDropped_ = false;
    return {true};
  }
  if (!hookRunning_ && hookAvailable_) {
    gate_.reset(ModifierState{async_[vk::Shift], async_[vk::Control], async_[vk::Menu]});
    hookForeground_ = foreground_;
  }
  hookRunning_ = hookAvailable_;
  hookDropped_ = false;
  return {hookRunning_};
}

void SimDesktop::stopKeyHook() {
  if (!hookRunning_) return;
  // The held keys are taken from the gate and delivered below, so stopping the hook loses none of
  // them.
  std::vector<OutgoingKey> held = gate_.releaseAll();
  hookRunning_ = false;
  hookDropped_ = false;
  deliver(held);
}

// Hands the program one queued event, false when there is none or the hook is off. Keys that
// become due by this go out before the return, and a hotkey press among the held ones is posted as
// the same message keyTransition() would post.
bool SimDesktop::nextKeyEvent(KeyEvent& out) {
  if (!hookRunning_) return false;
  std::optional<KeyGate::Raised> raised;
  if (!gate_.take(out, &raised)) return false;
  // A held key goes out as soon as the program takes it, before the program acts on it.
  deliver(gate_.prepareDeliveries());
  if (raised) {
    // A held press of a hotkey: Windows' part is done here.
    postMessage(raised->window, msg::Hotkey, static_cast<std::uintptr_t>(raised->id),
                static_cast<std::intptr_t>((raised->vk << 16) | raised->modifiers));
  }
  return true;
}

// ---------------------------------------------------------------- hotkeys and atoms

class SimDesktop::AtomHotkeys : public HotkeyHold {
 public:
  AtomHotkeys(SimDesktop& d, const std::vector<HotkeySpec>& keys) : d_(d) {
    for (const HotkeySpec& k : keys) atoms_.push_back(d_.globalAddAtom(k.name));
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const int id = static_cast<std::int16_t>(atoms_[i]);
      d_.hotkeyIds_[id] = keys[i].id;
      d_.registerHotKey(kMainWindow, id, keys[i].modifiers, keys[i].vk);
    }
  }
  ~AtomHotkeys() override {
    for (std::uint16_t atom : atoms_) d_.unregisterHotKey(kMainWindow, static_cast<std::int16_t>(atom));
    for (std::uint16_t atom : atoms_) d_.globalDeleteAtom(atom);
  }
  AtomHotkeys(const AtomHotkeys&) = delete;
  AtomHotkeys& operator=(const AtomHotkeys&) = delete;

 private:
  SimDesktop& d_;
  std::vector<std::uint16_t> atoms_;
};

std::unique_ptr<HotkeyHold> SimDesktop::holdHotkeys(const std::vector<HotkeySpec>& keys) {
  return std::make_unique<AtomHotkeys>(*this, keys);
}

void SimDesktop::hotkeyMessage(std::uintptr_t wParam, std::intptr_t lParam) {
  const auto registered = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
  auto it = hotkeyIds_.find(registered);
  if (it == hotkeyIds_.end()) it = hotkeyIds_.find(static_cast<std::int16_t>(static_cast<std::uint16_t>(registered)));
  if (it == hotkeyIds_.end() || sink_ == nullptr) return;
  sink_->onUserAction(UserAction::HotkeyPressed,
                      HotkeyPress{it->second, static_cast<std::uint8_t>((static_cast<std::uintptr_t>(lParam) >> 16) & 0xFF)});
}

std::uint16_t SimDesktop::globalAddAtom(const std::string& name) {
  if (name.empty() || name.size() > 255) return 0;
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // Atom names compare without regard to case.
  for (auto& [atom, rec] : atoms_) {
    // A name already present gains a reference and keeps its atom, so each add needs its own
    // delete.
    if (lower(rec.name) == lower(name)) {
      ++rec.references;
      return atom;
    }
  }
  // The tries equal the number of atoms from 0xC000 to 0xFFFF, so the loop looks at each once,
  // wraps at the top and gives 0 when all are taken.
  for (int tries = 0; tries < 0x4000; ++tries) {
    std::uint16_t atom = nextAtom_;
    nextAtom_ = nextAtom_ == 0xFFFF ? 0xC000 : static_cast<std::uint16_t>(nextAtom_ + 1);
    if (!atoms_.count(atom)) {
      atoms_[atom] = {atom, name, 1};
      return atom;
    }
  }
  return 0;
}

void SimDesktop::globalDeleteAtom(std::uint16_t atom) {
  auto it = atoms_.find(atom);
  if (it == atoms_.end()) {
    fault("globalDeleteAtom of an atom that is not live: " + hex(atom));
    return;
  }
  // The atom goes only with its last reference: added twice, it survives the first delete.
  if (--it->second.references <= 0) atoms_.erase(it);
}

std::vector<AtomRecord> SimDesktop::atoms() const {
  std::vector<AtomRecord> out;
  for (const auto& [atom, rec] : atoms_) out.push_back(rec);
  return out;
}

std::optional<std::uint16_t> SimDesktop::findAtom(const std::string& name) const {
  for (const auto& [atom, rec] : atoms_) {
    // Compares exactly, unlike globalAddAtom(), which ignores case.
    if (rec.name == name) return atom;
  }
  return std::nullopt;
}

std::string SimDesktop::atomName(std::uint16_t atom) const {
  auto it = atoms_.find(atom);
  return it == atoms_.end() ? std::string() : it->second.name;
}

// Refuses a combination that is already registered, by the program itself or by another one. Only
// the low four modifier bits are compared and stored here, so the same keys with a different
// higher flag still collide; the gate gets the modifiers as passed.
bool SimDesktop::registerHotKey(WindowHandle window, int id, std::uint32_t modifiers, std::uint32_t key) {
  if (key == 0 || key > 255) return false;
  if (findHotkey(modifiers & 0xF, key)) return false;
  for (const Hotkey& h : hotkeys_) {
    if (h.record.otherProgram && h.record.vk == key && h.record.modifiers == (modifiers & 0xF)) return false;
  }
  hotkeys_.push_back({{window, id, modifiers & 0xF, key, false}});
  gate_.addHotkey(window, id, modifiers, key);
  return true;
}

bool SimDesktop::unregisterHotKey(WindowHandle window, int id) {
  for (auto it = hotkeys_.begin(); it != hotkeys_.end(); ++it) {
    if (!it->record.otherProgram && it->record.window == window && it->record.id == id) {
      hotkeys_.erase(it);
      // The gate keeps its own list of hotkeys, so both must be changed together or it would go on
      // treating the key as one.
      gate_.removeHotkey(id);
      return true;
    }
  }
  return false;
}

bool SimDesktop::takeHotkeyByOtherProgram(std::uint32_t modifiers, std::uint32_t key) {
  for (const Hotkey& h : hotkeys_) {
    if (h.record.vk == key && h.record.modifiers == (modifiers & 0xF)) return false;
  }
  // The gate is not told, because it would otherwise raise a message for a hotkey that is not the
  // program's.
  hotkeys_.push_back({{WindowHandle::None, 0, modifiers & 0xF, key, true}});
  return true;
}

void SimDesktop::releaseHotkeyOfOtherProgram(std::uint32_t modifiers, std::uint32_t key) {
  std::erase_if(hotkeys_, [&](const Hotkey& h) {
    return h.record.otherProgram && h.record.vk == key && h.record.modifiers == (modifiers & 0xF);
  });
}

std::vector<HotkeyRecord> SimDesktop::hotkeys() const {
  std::vector<HotkeyRecord> out;
  for (const Hotkey& h : hotkeys_) {
    if (!h.record.otherProgram) out.push_back(h.record);
  }
  return out;
}

std::optional<HotkeyRecord> SimDesktop::findHotkey(std::uint32_t modifiers, std::uint32_t key) const {
  for (const Hotkey& h : hotkeys_) {
    if (!h.record.otherProgram && h.record.vk == key && h.record.modifiers == (modifiers & 0xF)) return h.record;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- foreign windows

SimEditor& SimDesktop::addEditor(const std::u16string& title) {
  // The focus control gets the handle after its window's, and the next editor starts 0x10 higher,
  // so the handles do not collide. Each editor also gets a thread of its own.
  auto window = static_cast<WindowHandle>(nextWindow_);
  auto focus = static_cast<WindowHandle>(nextWindow_ + 1);
  nextWindow_ += 0x10;
  // Held by pointer, so the returned reference stays valid when the vector grows.
  editors_.push_back(std::unique_ptr<SimEditor>(new SimEditor(*this, window, focus, nextThread_++)));
  SimEditor& e = *editors_.back();
  e.setTitle(title);
  return e;
}

// Also finds destroyed editors, unlike the window queries below, so a test can still look at one
// after it has closed. An unknown handle throws.
SimEditor& SimDesktop::editor(WindowHandle window) {
  for (auto& e : editors_) {
    if (e->handle() == window || e->isControl(window)) return *e;
  }
  throw std::out_of_range("no editor with handle " + hex(static_cast<std::uintptr_t>(window)));
}

SimEditor* SimDesktop::foregroundEditor() {
  for (auto& e : editors_) {
    if (e->handle() == foreground_ && !e->destroyed_) return e.get();
  }
  return nullptr;
}

void SimDesktop::destroyEditor(WindowHandle window) {
  SimEditor& e = editor(window);
  // The object stays in editors_ and is only marked, which keeps references to it valid. Its
  // waiting input is dropped, and if it was in front no window is afterwards.
  e.destroyed_ = true;
  e.pending_.clear();
  if (foreground_ == e.handle()) foreground_ = WindowHandle::None;
}

bool SimDesktop::bringToFront(WindowHandle window) {
  if (setForegroundFails_ || !windowExists(window)) return false;
  foreground_ = window;
  return true;
}

std::uint32_t SimDesktop::getWindowThreadProcessId(WindowHandle window) {
  if (programWindow(window)) return kOwnThread;
  if (window == kTaskbarWindow) return kTaskbarThread;
  if (window == kMonitorWindow) return kMonitorThread;
  for (auto& e : editors_) {
    if (!e->destroyed_ && (e->handle() == window || e->isControl(window))) return e->threadId();
  }
  // Zero stands for an unknown or destroyed window; sameProcess() relies on it so that two such
  // windows do not count as one program.
  return 0;
}

bool SimDesktop::attachThreadInput(std::uint32_t ownThread, std::uint32_t foreignThread, bool attach) {
  if (attachFails_ || ownThread != kOwnThread || foreignThread == kOwnThread) return false;
  bool known = false;
  for (auto& e : editors_) known = known || (!e->destroyed_ && e->threadId() == foreignThread);
  if (!known) return false;
  auto it = std::find(attached_.begin(), attached_.end(), foreignThread);
  if (attach) {
    // Attaching twice succeeds but is stored once, so a single detach ends it; a detach without an
    // attach fails.
    if (it == attached_.end()) attached_.push_back(foreignThread);
    return true;
  }
  if (it == attached_.end()) return false;
  attached_.erase(it);
  return true;
}

WindowHandle SimDesktop::getFocus() {
  // Only while attached does the program share the foreign thread's focus.
  for (auto& e : editors_) {
    // With several threads attached, the one attached first decides.
    if (!e->destroyed_ && !attached_.empty() && e->threadId() == attached_.front()) return e->focusHandle();
  }
  return WindowHandle::None;
}

// Needs an attached thread, as getFocus() does, and gives client coordinates of the focus control
// rather than screen ones.
bool SimDesktop::getCaretPos(Point& out) {
  out = {};
  caretQueries_.push_back("caretpos");
  for (auto& e : editors_) {
    if (!e->destroyed_ && !attached_.empty() && e->threadId() == attached_.front()) {
      // Without a system caret GetCaretPos still succeeds, with (0, 0).
      if (e->caretSource() == SimEditor::CaretSource::System) out = e->caretClientPos();
      return true;
    }
  }
  return false;
}

bool SimDesktop::getWindowRect(WindowHandle window, Rect& out) {
  if (window == kTaskbarWindow) {
    const MonitorInfo& m = monitors_.front();
    // The taskbar is the strip between the work area and the lower edge of the first monitor: at
    // the start, y from 984 to 1024 over the full width.
    out = {m.bounds.left, m.work.bottom, m.bounds.right, m.bounds.bottom};
    return true;
  }
  if (const ProgramWindow* w = programWindow(window)) {
    out = w->rect;
    return true;
  }
  for (auto& e : editors_) {
    if (e->destroyed_) continue;
    if (e->handle() == window) {
      out = e->rect();
      return true;
    }
    if (e->isControl(window)) {
      out = e->focusRect();
      return true;
    }
  }
  return false;
}

FrontApplication SimDesktop::applicationOf(WindowHandle window) {
  ++applicationQuestions_;
  FrontApplication app;
  if (programWindow(window)) {
    app = {u"tagloomweaver.exe", windowClassOf(window), false};
  } else if (window == kTaskbarWindow) {
    app = {u"", windowClassOf(window), false};
  } else {
    for (auto& e : editors_) {
      if (!e->destroyed_ && e->handle() == window) app = {e->programName(), e->windowClassName(), e->passwordFocus()};
    }
  }
  if (window != WindowHandle::None) {
    // A level that cannot be read proves nothing.
    const std::optional<std::uint32_t> theirs = integrityLevel(window);
    const std::optional<std::uint32_t> own = integrityLevel(WindowHandle::None);
    app.elevated = theirs && own && *theirs > *own;
  }
  return app;
}

std::u16string SimDesktop::windowClassOf(WindowHandle window) {
  if (programWindow(window)) return u"TlwForm";
  if (window == kTaskbarWindow) return u"Shell_TrayWnd";
  for (auto& e : editors_) {
    if (e->destroyed_) continue;
    if (e->handle() == window) return e->windowClassName();
    if (e->isControl(window)) return e->className();
  }
  return u"";
}

bool SimDesktop::pointerPosition(Point& out) {
  out = cursor_;
  return true;
}

std::u16string SimDesktop::titleOf(WindowHandle window, const std::u16string* newTitle) {
  if (newTitle != nullptr) setTitleOf(window, *newTitle);
  if (window == kMainWindow) return u"Tagloomweaver";
  for (auto& e : editors_) {
    if (!e->destroyed_ && e->handle() == window) return e->title();
  }
  return u"";
}

void SimDesktop::setTitleOf(WindowHandle window, const std::u16string& text) {
  for (auto& e : editors_) {
    if (!e->destroyed_ && e->handle() == window) {
      const std::size_t kept = e->titleKeptChars();
      e->setTitle(kept != 0 && text.size() > kept ? text.substr(0, kept) : text);
    }
  }
}

bool SimDesktop::windowExists(WindowHandle window) {
  if (programWindow(window) || window == kTaskbarWindow) return true;
  for (auto& e : editors_) {
    if (!e->destroyed_ && (e->handle() == window || e->isControl(window))) return true;
  }
  return false;
}

// ---------------------------------------------------------------- screen

void SimDesktop::setMonitors(const std::vector<MonitorInfo>& monitors) {
  // An empty list is ignored because the first monitor is read without a test elsewhere.
  if (!monitors.empty()) monitors_ = monitors;
}

bool SimDesktop::getWorkArea(Rect& out) {
  if (workAreaFails_) return false;
  out = monitors_.front().work;
  return true;
}

std::optional<Rect> SimDesktop::primaryWorkArea() {
  Rect work;
  if (!getWorkArea(work)) return std::nullopt;
  return work;
}

std::optional<MonitorInfo> SimDesktop::monitor(std::optional<Point> at) {
  if (at) return monitorAt(*at);
  const std::optional<Rect> work = primaryWorkArea();
  if (!work) return std::nullopt;
  MonitorInfo primary = monitorAt(Point{monitors_.front().bounds.left, monitors_.front().bounds.top});
  primary.work = *work;
  return primary;
}

MonitorInfo SimDesktop::monitorAt(Point p) {
  auto distance = [&](const Rect& r) {
    long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
  };
  const MonitorInfo* best = &monitors_.front();
  for (const MonitorInfo& m : monitors_) {
    if (distance(m.bounds) < distance(best->bounds)) best = &m;
  }
  MonitorInfo answer = *best;
  answer.dpi = baseDpi();
  for (std::size_t i = 0; i < monitors_.size() && i < monitorDpis_.size(); ++i) {
    if (monitors_[i].bounds == best->bounds) answer.dpi = monitorDpis_[i];
  }
  return answer;
}

Size SimDesktop::screenSize() {
  const Rect& r = monitors_.front().bounds;
  return {r.width(), r.height()};
}

// ---------------------------------------------------------------- clipboard

const SimDesktop::ClipEntry* SimDesktop::findClip(std::uint32_t format) const {
  for (const ClipEntry& e : clip_) {
    if (e.format == format) return &e;
  }
  return nullptr;
}

bool SimDesktop::openClipboard() {
  // Only a running program opens the clipboard: a copy started after an exit has its window.
  ownerWindowGone_ = false;
  if (clipboardHeld_ || editorHoldsClipboard_) return false;
  clipboardOpen_ = true;
  return true;
}

bool SimDesktop::closeClipboard() {
  if (!clipboardOpen_) {
    fault("closeClipboard while the clipboard is not open");
    return false;
  }
  clipboardOpen_ = false;
  return true;
}

bool SimDesktop::emptyClipboard() {
  if (!clipboardOpen_) {
    fault("emptyClipboard while the clipboard is not open");
    return false;
  }
  // As on Windows, the owner hears of every emptying, its own included.
  if (programOwnsClipboard_ && !ownerWindowGone_) winClipboard_.onDestroyClipboard();
  programOwnsClipboard_ = true;
  clip_.clear();
  clipboardChanged();
  return true;
}

std::vector<std::uint32_t> SimDesktop::enumClipboardFormats() {
  if (!clipboardOpen_) {
    fault("enumClipboardFormats while the clipboard is not open");
    return {};
  }
  return clipboardFormats();
}

std::vector<std::uint32_t> SimDesktop::clipboardFormats() const {
  std::vector<std::uint32_t> out;
  for (const ClipEntry& e : clip_) out.push_back(e.format);
  // The system offers each text format converted into the other.
  bool text = findClip(clipfmt::Text) != nullptr, unicode = findClip(clipfmt::UnicodeText) != nullptr;
  // The converted format is listed last, after those really stored: with Unicode text alone the
  // list is UnicodeText, then Text.
  if (text && !unicode) out.push_back(clipfmt::UnicodeText);
  if (unicode && !text) out.push_back(clipfmt::Text);
  return out;
}

std::optional<std::string> SimDesktop::clipboardBytes(std::uint32_t format) const {
  const ClipEntry* e = findClip(format);
  if (!e) return std::nullopt;
  return e->bytes;
}

bool SimDesktop::clipboardFormatKeepable(std::uint32_t format) {
  if (!clipboardOpen_) fault("clipboardFormatKeepable while the clipboard is not open");
  const ClipEntry* e = findClip(format);
  return e == nullptr || e->delayed || e->bytes.has_value();
}

bool SimDesktop::waitForClipboardChange(std::uint32_t since, std::uint32_t maxMs) {
  // Everything runs on meanwhile, a millisecond at a time, as in the message loop.
  if (programActs_) programActs_();
  for (std::uint32_t i = 0; i < maxMs && clipSequence_ == since; ++i) step();
  return clipSequence_ != since;
}

std::optional<std::string> SimDesktop::getClipboardData(std::uint32_t format) {
  if (!clipboardOpen_) {
    fault("getClipboardData while the clipboard is not open");
    return std::nullopt;
  }
  if (const ClipEntry* e = findClip(format)) {
    if (e->delayed) return readForEditor(format);  // the owner is asked, the program itself included
    return e->bytes;
  }
  if (format == clipfmt::UnicodeText) {
    if (const ClipEntry* t = findClip(clipfmt::Text); t && t->bytes) {
      std::string bytes = *t->bytes;
      // Cuts at the first null byte. When there is none, find() gives the largest size_t and min()
      // keeps the full length: "ab", a null and "c" become "ab", while "abc" stays.
      bytes.resize(std::min(bytes.size(), bytes.find('\0')));
      return unicodeTextBytes(fromCp932(bytes));
    }
  }
  if (format == clipfmt::Text) {
    if (const ClipEntry* u = findClip(clipfmt::UnicodeText); u && u->bytes) {
      return toCp932(textFromUnicodeBytes(*u->bytes)) + std::string(1, '\0');
    }
  }
  return std::nullopt;
}

bool SimDesktop::setClipboardData(std::uint32_t format, const std::string& bytes) {
  // An owner answering a render request sets the data while the reader has the clipboard open, so
  // rendering_ is accepted in place of the program's own open.
  if (!clipboardOpen_ && !rendering_) {
    fault("setClipboardData while the clipboard is not open");
    return false;
  }
  putClipboard(format, bytes, false);
  return true;
}

void SimDesktop::putClipboard(std::uint32_t format, const std::string& bytes, bool replace) {
  // Replacing stands for a copy by another program: the owner is told and everything stored goes.
  // Without it the format joins those already there.
  if (replace) {
    anotherProgramTakesClipboard();
    clip_.clear();
  }
  auto it = std::find_if(clip_.begin(), clip_.end(), [&](const ClipEntry& e) { return e.format == format; });
  if (it != clip_.end()) {
    // Filled in place, so an announced format keeps its position in the list and no longer counts
    // as delayed.
    it->bytes = bytes;
    it->delayed = false;
  } else {
    clip_.push_back({format, bytes});
  }
  clipboardChanged();
}

void SimDesktop::setUnkeepableFormat(std::uint32_t format) {
  auto it = std::find_if(clip_.begin(), clip_.end(), [&](const ClipEntry& e) { return e.format == format; });
  if (it != clip_.end()) {
    it->bytes.reset();
  } else {
    clip_.push_back({format, std::nullopt});
  }
  clipboardChanged();
}

void SimDesktop::userCopies(const std::u16string& text) { putClipboard(clipfmt::UnicodeText, unicodeTextBytes(text)); }

// Looks at the stored bytes without opening the clipboard and without asking the owner to render,
// so a format that is only announced gives no text here.
std::optional<std::u16string> SimDesktop::clipboardText() const {
  if (const ClipEntry* u = findClip(clipfmt::UnicodeText); u && u->bytes) return textFromUnicodeBytes(*u->bytes);
  if (const ClipEntry* t = findClip(clipfmt::Text); t && t->bytes) {
    std::string bytes = *t->bytes;
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return fromCp932(bytes);
  }
  return std::nullopt;
}

std::optional<std::u16string> SimDesktop::clipboardTextForEditor() const {
  if (clipboardBusy()) return std::nullopt;
  return clipboardText();
}

void SimDesktop::editorCopies(const std::u16string& text) {
  // A busy clipboard makes the editor's copy fail silently, and the old content stays.
  if (clipboardBusy()) return;
  putClipboard(clipfmt::UnicodeText, unicodeTextBytes(text));
}

std::uint32_t SimDesktop::registerClipboardFormat(const std::u16string& name) {
  if (name.empty()) return 0;
  auto it = clipFormatNames_.find(name);
  // A name registered before gets the same id again.
  if (it != clipFormatNames_.end()) return it->second;
  std::uint32_t id = nextClipFormat_++;
  clipFormatNames_[name] = id;
  return id;
}

// ---------------------------------------------------------------- message boxes and menus

void SimDesktop::runModalLoop() {
  ++modalDepth_;
  // Only the outermost box or menu switches the gate, so closing a nested one does not end
  // pass-through for the one around it. Keys held until now go out here, as the program does not
  // take them while it is inside the loop.
  if (modalDepth_ == 1 && hookRunning_) deliver(gate_.setPassThrough(true));
  advance(modalLoopMs_);
  if (modalDepth_ == 1 && hookRunning_) gate_.setPassThrough(false);
  --modalDepth_;
}

MessageBoxResult SimDesktop::askUser(const std::u16string& text, const std::u16string& title,
                                        MessageBoxIcon icon, MessageBoxButtons buttons) {
  MessageBoxResult answer = buttons == MessageBoxButtons::YesNo ? MessageBoxResult::Yes : MessageBoxResult::Ok;
  if (!messageBoxAnswers_.empty()) {
    answer = messageBoxAnswers_.front();
    messageBoxAnswers_.pop_front();
  }
  MessageBoxRecord record;
  record.text = text;
  record.title = title;
  record.icon = icon;
  record.buttons = buttons;
  record.answer = answer;
  record.listShown = main_.visible;
  record.popupShown = popup_.visible;
  record.hotkeys = hotkeys();
  runModalLoop();
  bool fits = buttons == MessageBoxButtons::Ok ? answer == MessageBoxResult::Ok : answer != MessageBoxResult::Ok;
  if (!fits) fault("a scripted message-box answer does not fit the box's buttons");
  messageBoxes_.push_back(std::move(record));
  return answer;
}

// Searches depth first and returns the first entry with the caption, hidden and disabled ones
// included; choosing by caption uses the stricter findChoosable().
const MenuEntry* SimDesktop::findMenuEntry(const std::vector<MenuEntry>& entries, const std::u16string& caption) {
  for (const MenuEntry& e : entries) {
    if (e.caption == caption) return &e;
    if (const MenuEntry* inner = findMenuEntry(e.children, caption)) return inner;
  }
  return nullptr;
}

std::optional<int> SimDesktop::findMenuId(const std::vector<MenuEntry>& entries, const std::u16string& caption) {
  const MenuEntry* e = findMenuEntry(entries, caption);
  if (!e) return std::nullopt;
  return e->id;
}

namespace {

// Only entries a user can reach: visible, enabled, and inside visible, enabled sub-menus.
const MenuEntry* findChoosable(const std::vector<MenuEntry>& entries, const std::u16string& caption) {
  for (const MenuEntry& e : entries) {
    if (!e.visible || !e.enabled) continue;
    // An entry with children only opens its sub-menu, so it cannot be chosen itself.
    if (e.caption == caption && e.children.empty()) return &e;
    if (const MenuEntry* inner = findChoosable(e.children, caption)) return inner;
  }
  return nullptr;
}

}  // namespace

void SimDesktop::answerNextMenu(int id) {
  menuAnswers_.push_back([id](const MenuRecord&) { return id; });
}

void SimDesktop::answerNextMenuByCaption(const std::u16string& caption) {
  // The caption is looked up when the menu opens, not now, because the entries and their ids are
  // known only then.
  menuAnswers_.push_back([caption](const MenuRecord& menu) {
    const MenuEntry* e = findChoosable(menu.entries, caption);
    if (!e) throw std::logic_error("the open menu has no choosable entry " + utf16ToUtf8(caption));
    return e->id;
  });
}

void SimDesktop::answerNextMenuWith(MenuAnswer answer) { menuAnswers_.push_back(std::move(answer)); }

int SimDesktop::showMenu(WindowHandle owner, const std::vector<MenuEntry>& entries, Point at) {
  MenuRecord record{owner, entries, at, 0};
  runModalLoop();
  if (!menuAnswers_.empty()) {
    MenuAnswer answer = std::move(menuAnswers_.front());
    menuAnswers_.pop_front();
    record.chosen = answer(record);
  }
  menus_.push_back(record);
  return record.chosen;
}

// ---------------------------------------------------------------- program windows

bool SimDesktop::getProgramWindowRect(WindowHandle window, Rect& out) {
  const ProgramWindow* w = programWindow(window);
  if (!w) return false;
  out = w->rect;
  return true;
}

void SimDesktop::moveProgramWindow(WindowHandle window, const Rect& pixels) {
  if (ProgramWindow* w = programWindow(window)) {
    w->rect = pixels;
  } else {
    fault("moveProgramWindow on a window that is not the program's");
  }
}

void SimDesktop::showProgramWindow(WindowHandle window, bool visible) {
  if (ProgramWindow* w = programWindow(window)) {
    w->visible = visible;
  } else {
    fault("showProgramWindow on a window that is not the program's");
  }
}

bool SimDesktop::isProgramWindowVisible(WindowHandle window) {
  const ProgramWindow* w = programWindow(window);
  return w && w->visible;
}

void SimDesktop::setTopmost(WindowHandle window) {
  if (ProgramWindow* w = programWindow(window)) w->topmost = true;
}

Rect SimDesktop::programWindowRect(WindowHandle window) const {
  const ProgramWindow* w = programWindow(window);
  return w ? w->rect : Rect{};
}

bool SimDesktop::isTopmost(WindowHandle window) const {
  const ProgramWindow* w = programWindow(window);
  return w && w->topmost;
}

void SimDesktop::setListRows(const std::vector<std::u16string>& rows) {
  listRows_ = rows;
  // The old selection is dropped because its number could point at a different row, or none, in
  // the new list.
  listSelection_ = -1;
}

void SimDesktop::setListSelection(int row) {
  // -1 means no selection and is allowed; with 3 rows the range is -1 to 2.
  if (row < -1 || row >= static_cast<int>(listRows_.size())) {
    fault("setListSelection(" + std::to_string(row) + ") with " + std::to_string(listRows_.size()) + " rows");
    return;
  }
  listSelection_ = row;
}

void SimDesktop::clickListRow(int row) {
  if (!main_.visible || row < 0 || row >= static_cast<int>(listRows_.size())) {
    throw std::logic_error("clickListRow: the list is hidden or has no row " + std::to_string(row));
  }
  listSelection_ = row;
}

void SimDesktop::doubleClickListRow(int row) {
  clickListRow(row);
  if (sink_) sink_->onUserAction(UserAction::ListChosen);
}

void SimDesktop::userResizesList(std::int32_t width, std::int32_t height) {
  main_.rect.right = main_.rect.left + width;
  main_.rect.bottom = main_.rect.top + height;
  if (sink_) sink_->onUserAction(UserAction::ListResized);
}

Size SimDesktop::setPopupLabel(const std::u16string& text) {
  popupLabel_ = text;
  std::int32_t lines = 1, longest = 0, current = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The carriage return of a pair is skipped so that the pair counts as one line break; a lone
    // one still counts. "ab", a pair and "cde" give 2 lines and a longest line of 3, so 21 by 30
    // px at scale 1.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    if (text[i] == u'\n' || text[i] == u'\r') {
      ++lines;
      current = 0;
      continue;
    }
    longest = std::max(longest, ++current);
  }
  // The popup's font follows the DPI.
  const double scale = dpiScale();
  return {static_cast<std::int32_t>(7 * longest * scale + 0.5), static_cast<std::int32_t>(15 * lines * scale + 0.5)};
}

void SimDesktop::clickPopup() {
  if (!popup_.visible) throw std::logic_error("clickPopup: the popup is hidden");
  if (sink_) sink_->onUserAction(UserAction::PopupClicked);
}

// ---------------------------------------------------------------- shell

bool SimDesktop::addTrayIcon(WindowHandle window, const std::u16string& tip) {
  // A second icon is refused while one is present.
  if (trayAddFails_ || trayPresent_) return false;
  trayPresent_ = true;
  trayTip_ = tip;
  trayWindow_ = window;
  return true;
}

void SimDesktop::deleteTrayIcon() { trayPresent_ = false; }

bool SimDesktop::setTrayIcon(const std::optional<std::u16string>& tip) {
  if (!tip) {
    trayWanted_ = false;
    deleteTrayIcon();
    return true;
  }
  if (trayWanted_) {
    setTrayTip(*tip);
    return trayPresent_;
  }
  trayWanted_ = true;
  return addTrayIcon(kMainWindow, *tip);
}

void SimDesktop::trayEvent(std::uint32_t mouseMessage) {
  if (!trayPresent_) throw std::logic_error("trayEvent: there is no icon to act on");
  bool button = mouseMessage >= 0x0201 && mouseMessage <= 0x0209;
  if (trayClickActivatesTaskbar_ && button) foreground_ = kTaskbarWindow;
  if (sink_) sink_->onUserAction(mouseMessage == msg::RButtonUp ? UserAction::TrayMenuRequest : UserAction::TrayPointer);
}

void SimDesktop::taskbarCreated() {
  trayPresent_ = false;
  // The desktop shows the program's icon again, with the tip it had.
  if (trayWanted_) addTrayIcon(trayWindow_, trayTip_);
}

std::unique_ptr<HotkeyDialogWindow> SimDesktop::openHotkeyDialog(const HotkeyDialogView& view) {
  showHotkeyDialog(view);
  return std::make_unique<OwnedHotkeyDialog<SimDesktop>>(*this);
}

void SimDesktop::showHotkeyDialog(const HotkeyDialogView& view) {
  // A dialog already open keeps what the user set in it.
  if (!dialogOpen_) {
    // A fresh opening clears the check boxes and takes the combo row from the view. A later call
    // while open replaces only what is shown, not the input.
    dialogInput_ = HotkeyDialogInput{};
    dialogInput_.comboSelection = view.comboSelection;
  }
  dialogOpen_ = true;
  ++dialogShowCount_;
  dialogView_ = view;
  dialogLabel_ = view.label;
}

std::optional<HotkeyDialogInput> SimDesktop::readHotkeyDialog() {
  if (!dialogOpen_) return std::nullopt;
  return dialogInput_;
}

void SimDesktop::setDialogCheck(int index, bool checked) {
  if (!dialogOpen_ || index < 0 || index > 3) throw std::logic_error("setDialogCheck: no such check box");
  dialogInput_.checks[index] = checked;
}

void SimDesktop::setDialogComboSelection(int row) {
  if (!dialogOpen_ || row < -1 || row >= static_cast<int>(dialogView_.comboRows.size())) {
    throw std::logic_error("setDialogComboSelection: no such row");
  }
  dialogInput_.comboSelection = row;
}

void SimDesktop::clickDialog(int button) {
  if (!dialogOpen_) throw std::logic_error("clickDialog: the dialog is closed");
  if (sink_) sink_->onUserAction(button == 1 ? UserAction::DialogChange : UserAction::DialogCancel);
}

// ---------------------------------------------------------------- program

void SimDesktop::requestClose() {
  if (sink_) sink_->onUserAction(UserAction::CloseRequested);
}

bool SimDesktop::acquireSingleInstance() {
  // The sim is one process: a restarted App may acquire it again.
  return !anotherInstance_;
}

void SimDesktop::programExited() {
  timers_.clear();
  procs_.clear();
  for (ProgramWindow* w : {&main_, &popup_}) {
    w->procToken = kDefaultProc;
    w->visible = false;
    w->topmost = false;
  }
  std::erase_if(hotkeys_, [](const Hotkey& h) { return !h.record.otherProgram; });
  std::erase_if(queue_, [&](const PostedMessage& m) { return programWindow(m.window) != nullptr; });
  listRows_.clear();
  listSelection_ = -1;
  popupLabel_.clear();
  clipboardOpen_ = false;
  // The owner window is gone: what it announced and never rendered goes with it.
  std::erase_if(clip_, [](const ClipEntry& e) { return e.delayed; });
  ownerWindowGone_ = true;
  programOwnsClipboard_ = false;
  stopKeyHook();
  wakePosted_ = false;
  attached_.clear();
  trayPresent_ = false;
  trayWanted_ = false;
  dialogOpen_ = false;
  sink_ = nullptr;
  quitCode_.reset();
}

bool SimDesktop::hasLogLine(const std::string& line) const {
  return std::find(logLines_.begin(), logLines_.end(), line) != logLines_.end();
}

std::u16string SimDesktop::programFolder() { return utf8ToUtf16(folder_); }

std::optional<std::string> SimDesktop::fileContent(const std::u16string& path) {
  std::string p = utf16ToUtf8(path);
  struct stat st {};
  if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::u16string SimDesktop::ansiToUnicode(const std::string& bytes) { return fromCp932(bytes); }

}  // namespace tlw::sim
