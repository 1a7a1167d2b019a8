#include "platform/win32/keyboard_layouts.h"

#include <windows.h>

namespace tlw::win32 {

namespace {

constexpr UINT kKeepKeyboardState = 0x4;

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

void keyState(BYTE (&state)[256], int layoutState) {
  for (BYTE& b : state) b = 0;
  if (layoutState & 1) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
  if (layoutState & 2) state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_MENU] = state[VK_RMENU] = 0x80;
  if (layoutState & 4) state[VK_CAPITAL] = 0x01;
}

// Characters a layout gives, without the control characters some states produce.
std::u16string printable(const WCHAR* buf, int n) {
  std::u16string text;
  for (int i = 0; i < n; ++i) {
    if (buf[i] >= 0x20 && buf[i] != 0x7F) text.push_back(static_cast<char16_t>(buf[i]));
  }
  return text;
}

}  // namespace

bool toUnicodeKeepsState() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return false;
  auto get = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (get == nullptr) return false;
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (get(&v) != 0) return false;
  return v.dwMajorVersion > 10 || (v.dwMajorVersion == 10 && v.dwBuildNumber >= 14393);
}

void readKeyboardLayout(HKL hkl, bool keepsStateFlag, KeyLayout& out) {
  const UINT flags = keepsStateFlag ? kKeepKeyboardState : 0;
  BYTE state[256];
  WCHAR buf[8];
  const UINT spaceScan = MapVirtualKeyExW(VK_SPACE, MAPVK_VK_TO_VSC, hkl);
  // A dead key asked leaves a waiting accent behind where the flag is unknown (and in an input
  // context under Wine): a space ends it again.
  auto endDeadKey = [&] {
    BYTE none[256] = {};
    ToUnicodeEx(VK_SPACE, spaceScan, none, buf, 8, flags, hkl);
  };
  for (int vk = 1; vk < 256; ++vk) {
    const auto key = static_cast<std::uint8_t>(vk);
    if (!isLayoutKey(key)) continue;
    const UINT scan = MapVirtualKeyExW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC, hkl);
    if (!keepsStateFlag) {
      // Without the flag a dead key must not reach ToUnicodeEx at all; its accent is what the key
      // shows unshifted, for every state.
      const UINT ch = MapVirtualKeyExW(static_cast<UINT>(vk), MAPVK_VK_TO_CHAR, hkl);
      if ((ch & 0x80000000u) != 0) {
        for (int s = 0; s < 8; ++s) out.set(key, s, LayoutKey{std::u16string(1, static_cast<char16_t>(ch & 0xFFFF)), true});
        continue;
      }
    }
    for (int s = 0; s < 8; ++s) {
      keyState(state, s);
      const int n = ToUnicodeEx(static_cast<UINT>(vk), scan, state, buf, 8, flags, hkl);
      if (n < 0) {
        out.set(key, s, LayoutKey{std::u16string(1, static_cast<char16_t>(buf[0])), true});
        endDeadKey();
      } else if (n > 0) {
        out.set(key, s, LayoutKey{printable(buf, n), false});
      }
    }
  }
}

HKL KeyboardLayouts::layoutOf(HWND window) {
  if (window == nullptr) window = GetForegroundWindow();
  if (window != lastWindow_) {
    lastWindow_ = window;
    lastThread_ = window != nullptr ? GetWindowThreadProcessId(window, nullptr) : 0;
  }
  return GetKeyboardLayout(lastThread_);
}

const KeyLayout* KeyboardLayouts::cached(HKL hkl) const {
  for (const auto& entry : cache_) {
    if (entry.first == hkl) return entry.second.get();
  }
  return nullptr;
}

const KeyLayout* KeyboardLayouts::layoutOfWindow(HWND window) {
  HKL hkl = layoutOf(window);
  if (hkl == nullptr) return nullptr;
  const KeyLayout* layout = cached(hkl);
  if (layout == nullptr) {
    pending_ = hkl;
    return nullptr;
  }
  return layout->answered() ? layout : nullptr;
}

void KeyboardLayouts::read(HKL hkl) {
  if (hkl == nullptr || cached(hkl) != nullptr) return;
  if (keepsState_ < 0) keepsState_ = toUnicodeKeepsState() ? 1 : 0;
  auto layout = std::make_unique<KeyLayout>();
  readKeyboardLayout(hkl, keepsState_ == 1, *layout);
  cache_.emplace_back(hkl, std::move(layout));
}

void KeyboardLayouts::readPending() {
  read(pending_);
  pending_ = nullptr;
}

void KeyboardLayouts::readForeground() { read(layoutOf(nullptr)); }

}  // namespace tlw::win32
