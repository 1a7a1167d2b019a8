// The input method of the focused window in another program, asked through the default IME
// window of that window's thread.
#include "platform/win32/win32_desktop.h"

#include <imm.h>

#include <cstdio>

namespace tlw::win32 {

namespace {
// IMC_ sub-commands of WM_IME_CONTROL (immdev.h, not in every SDK's imm.h).
constexpr WPARAM kGetConversionMode = 0x0001;
constexpr WPARAM kGetOpenStatus = 0x0005;
// A program that is busy must not hold typing up: after this long it counts as no answer.
constexpr UINT kAnswerTimeoutMs = 30;

// SMTO_BLOCK: nothing else runs on this thread meanwhile, so the query brings no re-entrancy.
bool askIme(HWND ime, WPARAM command, DWORD_PTR& result) {
  return SendMessageTimeoutW(ime, WM_IME_CONTROL, command, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                             &result) != 0;
}
}  // namespace

std::optional<InputMethodState> Win32Desktop::queryInputMethod(WindowHandle window) {
  LARGE_INTEGER t0{}, t1{}, frequency{};
  QueryPerformanceCounter(&t0);
  HWND top = hwndOf(window);
  std::optional<InputMethodState> answer;
  const char* what = "no window";
  DWORD_PTR mode = 0;  // IME_CMODE_* bits
  if (top != nullptr) {
    // The focus may be a child (the edit control) of another thread than the caller's.
    HWND focus = top;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    const DWORD thread = GetWindowThreadProcessId(top, nullptr);
    if (thread != 0 && GetGUIThreadInfo(thread, &info) && info.hwndFocus != nullptr) focus = info.hwndFocus;
    HWND ime = ImmGetDefaultIMEWnd(focus);
    DWORD_PTR open = 0;
    if (ime == nullptr) {
      what = "no IME window";
    } else if (!askIme(ime, kGetOpenStatus, open) || !askIme(ime, kGetConversionMode, mode)) {
      what = "no answer";
    } else {
      answer = InputMethodState{open != 0, (mode & IME_CMODE_NATIVE) != 0, (mode & IME_CMODE_FULLSHAPE) != 0};
      what = "answered";
    }
  }
  if (logFile_) {
    QueryPerformanceCounter(&t1);
    QueryPerformanceFrequency(&frequency);
    const double ms = frequency.QuadPart > 0 ? 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) /
                                                   static_cast<double>(frequency.QuadPart)
                                             : 0.0;
    char line[160];
    if (answer) {
      std::snprintf(line, sizeof line, "desktop: IME query %s open=%d mode=0x%x in %.3f ms", what, answer->open ? 1 : 0,
                    static_cast<unsigned>(mode), ms);
    } else {
      std::snprintf(line, sizeof line, "desktop: IME query %s in %.3f ms", what, ms);
    }
    log(line);
  }
  return answer;
}

}  // namespace tlw::win32
