// imeprobe.exe: what asking notepad's input method costs and answers, from another process.
//
//   imeprobe.exe [--count N]
//
// Prints three lines:
//   "query answer=<none|open=O mode=0xM> median=MS p95=MS"  Win32Desktop::queryInputMethod on
//       notepad's window, N times, as the program asks it;
//   "default-ime-window=0x..."                              ImmGetDefaultIMEWnd of notepad's edit;
//   "ime-window found=0|1 open=O mode=0xM median=MS p95=MS" the hidden "IME" window of notepad's
//       thread asked directly with both WM_IME_CONTROL queries, N times: the round trip that a
//       system whose input method answers pays.
#include <windows.h>
// After windows.h, which they need.
#include <imm.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/win32_desktop.h"

namespace {

double nowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t{};
  QueryPerformanceCounter(&t);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void printFigures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  std::printf(" median=%.4f p95=%.4f\n", median, p95);
}

BOOL CALLBACK findImeWindow(HWND window, LPARAM found) {
  wchar_t name[16];
  if (GetClassNameW(window, name, 16) > 0 && std::wstring(name) == L"IME") {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain() {
  int count = 200;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) == L"--count") count = std::max(1, _wtoi(argv[i + 1]));
  }
  if (argv != nullptr) LocalFree(argv);

  HWND notepad = FindWindowW(L"Notepad", nullptr);
  if (notepad == nullptr) {
    std::printf("no notepad\n");
    return 1;
  }
  HWND edit = FindWindowExW(notepad, nullptr, L"Edit", nullptr);

  tlw::win32::Win32Desktop desktop(GetModuleHandleW(nullptr), L"");
  const auto handle = static_cast<tlw::WindowHandle>(reinterpret_cast<std::uintptr_t>(notepad));
  std::vector<double> times;
  std::optional<tlw::InputMethodState> answer;
  for (int i = 0; i < count; ++i) {
    const double t0 = nowMs();
    answer = desktop.queryInputMethod(handle);
    times.push_back(nowMs() - t0);
  }
  if (answer)
    std::printf("query answer=open=%d kana=%d full-width=%d", answer->open ? 1 : 0, answer->kana ? 1 : 0,
                answer->fullWidth ? 1 : 0);
  else
    std::printf("query answer=none");
  printFigures(times);

  std::printf("default-ime-window=%p\n", static_cast<void*>(ImmGetDefaultIMEWnd(edit != nullptr ? edit : notepad)));

  HWND ime = nullptr;
  EnumThreadWindows(GetWindowThreadProcessId(notepad, nullptr), findImeWindow, reinterpret_cast<LPARAM>(&ime));
  if (ime == nullptr) {
    std::printf("ime-window found=0\n");
    return 0;
  }
  times.clear();
  DWORD_PTR open = 0, mode = 0;
  for (int i = 0; i < count; ++i) {
    const double t0 = nowMs();
    SendMessageTimeoutW(ime, WM_IME_CONTROL, 0x0005, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 30, &open);
    SendMessageTimeoutW(ime, WM_IME_CONTROL, 0x0001, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 30, &mode);
    times.push_back(nowMs() - t0);
  }
  std::printf("ime-window found=1 open=%u mode=0x%x", static_cast<unsigned>(open), static_cast<unsigned>(mode));
  printFigures(times);
  return 0;
}
