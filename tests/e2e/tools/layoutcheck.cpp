// layoutcheck.exe: reads the keyboard layout of this thread the way the key hook reads the
// foreground window's (one table per layout, ToUnicodeEx without touching any dead-key state)
// and prints, for every key the poller watches and both Shift states, the spell the hook path
// gives next to the fixed table's. Exit status 0 when every one is equal.
//
//   layoutcheck.exe            lines "KEY <vk> <shift> <hook spell hex> <table spell hex>"
//                              for the keys that differ, then "CHECKED <n> DIFFER <m>"
//   layoutcheck.exe --all      a line for every key, equal or not
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <deque>
#include <string>

#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "platform/key_layout.h"
#include "platform/win32/keyboard_layouts.h"
#include "settings/options.h"

namespace {

using namespace tlw;

// Only hook events, handed to the poller as the desktop hands them.
class EventsOnly : public KeyboardPort {
 public:
  std::deque<KeyEvent> events;
  KeyState keyState(int) override { return {}; }
  KeyHookStart runKeyHook(bool on) override { return {on}; }
  bool nextKeyEvent(KeyEvent& out) override {
    if (events.empty()) return false;
    out = events.front();
    events.pop_front();
    return true;
  }
  void sendKeys(const std::vector<KeyInput>&) override {}
  void keysHandled() override {}
  std::uint64_t keyHookLastEvent() override { return 0; }
  bool takeRefusedKeys() override { return false; }
};

std::string hex(const std::u16string& s) {
  if (s.empty()) return "-";
  std::string out;
  char one[8];
  for (char16_t c : s) {
    std::snprintf(one, sizeof one, "%s%04X", out.empty() ? "" : ".", static_cast<unsigned>(c));
    out += one;
  }
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool all = argc > 1 && std::wcscmp(argv[1], L"--all") == 0;
  HKL hkl = GetKeyboardLayout(0);
  const bool keepsState = win32::toUnicodeKeepsState();
  auto layout = std::make_unique<KeyLayout>();
  win32::readKeyboardLayout(hkl, keepsState, *layout);
  std::printf("LAYOUT %08llX keeps-state-flag=%d answered=%d\n",
              static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hkl)), keepsState ? 1 : 0,
              layout->answered() ? 1 : 0);

  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  if (auto get = reinterpret_cast<RtlGetVersionFn>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"))))
    get(&version);
  std::printf("WINDOWS %lu.%lu.%lu\n", version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
  // What the layout gives with AltGr, and where it has dead keys (informational).
  for (int vk : {0x51, 0x45, 0x37, 0x30, 0xDB, 0xE2}) {
    std::printf("ALTGR %02X %s\n", vk, hex(layout->key(static_cast<std::uint8_t>(vk), layoutState(false, true, false)).text).c_str());
  }
  for (int vk = 0; vk < 256; ++vk) {
    for (int state = 0; state < 2; ++state) {
      const LayoutKey& k = layout->key(static_cast<std::uint8_t>(vk), state);
      if (k.dead) std::printf("DEAD %02X %d %s\n", vk, state, hex(k.text).c_str());
    }
  }

  EventsOnly keyboard;
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller(keyboard, tables, flags, options, CaptureMode::KeyEvents);
  int checked = 0, differ = 0;
  const auto& codes = tables.codes();
  for (std::size_t i = 3; i < codes.size(); ++i) {
    for (bool shift : {false, true}) {
      KeyEvent e;
      e.vk = static_cast<std::uint8_t>(codes[i]);
      e.shift = shift;
      DeadKeyState dead;
      typeWithLayout(e, *layout, false, dead);
      keyboard.events.push_back(e);
      const std::u16string got = poller.getPushedSpell();
      const std::u16string& want = tables.spell(codes[i], shift ? 1 : 0);
      ++checked;
      if (got != want) ++differ;
      if (all || got != want)
        std::printf("KEY %d %d %s %s%s\n", codes[i], shift ? 1 : 0, hex(got).c_str(), hex(want).c_str(),
                    got == want ? "" : " DIFFERS");
    }
  }
  // What the hook adds to a character key: the layout of the window (which comes with the
  // caret's answer the hook asks for anyway) asked, its table looked up.
  {
    win32::KeyboardLayouts layouts;
    HWND window = GetForegroundWindow();
    if (window == nullptr) window = GetDesktopWindow();
    LARGE_INTEGER f0, r0, r1;
    QueryPerformanceFrequency(&f0);
    QueryPerformanceCounter(&r0);
    layouts.layoutOfWindow(window);
    layouts.readPending();
    QueryPerformanceCounter(&r1);
    std::printf("READ %.1f ms (one layout)\n",
                1e3 * static_cast<double>(r1.QuadPart - r0.QuadPart) / static_cast<double>(f0.QuadPart));
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    constexpr int kKeys = 2000;
    DeadKeyState dead;
    int typed = 0;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < kKeys; ++i) {
      const KeyLayout* l = layouts.layoutOfWindow(window);
      KeyEvent e;
      e.vk = static_cast<std::uint8_t>('A' + i % 26);
      if (l != nullptr) typeWithLayout(e, *l, false, dead);
      typed += e.character != 0 ? 1 : 0;
    }
    QueryPerformanceCounter(&t1);
    std::printf("PER-KEY %.2f us (%d keys, %d characters)\n",
                1e6 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart) / kKeys, kKeys,
                typed);
  }
  std::printf("CHECKED %d DIFFER %d\n", checked, differ);
  return differ == 0 ? 0 : 1;
}
