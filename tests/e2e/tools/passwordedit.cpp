// passwordedit.exe: a log-in form for the end-to-end tests: one password edit control (the
// Edit control's password style) in a window titled "passwordedit". Nothing typed there may be
// completed, and nothing pasted into it.
//
//   passwordedit.exe --log FILE
//
// Log lines, each "<ms since start> <what>": "READY", "PASTE" (the edit control got WM_PASTE, or
// Ctrl+V, Shift+Insert), "KEY <vk> shift=<0|1>" for every key-down the edit control gets,
// "TEXT <hex UTF-16 units>" after every change of the text ("TEXT" alone when empty).
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

HANDLE gLog = INVALID_HANDLE_VALUE;
ULONGLONG gStart = 0;
HWND gEdit = nullptr;
WNDPROC gEditProc = nullptr;

void logLine(const std::string& what) {
  if (gLog == INVALID_HANDLE_VALUE) return;
  std::string line = std::to_string(GetTickCount64() - gStart) + " " + what + "\n";
  DWORD written = 0;
  WriteFile(gLog, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void logText() {
  const int n = GetWindowTextLengthW(gEdit);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(gEdit, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  std::string line = "TEXT";
  char buf[8];
  for (wchar_t c : text) {
    std::snprintf(buf, sizeof buf, " %04X", static_cast<unsigned>(c));
    line += buf;
  }
  logLine(line);
}

LRESULT CALLBACK editProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (message == WM_KEYDOWN) {
    logLine("KEY " + std::to_string(wParam) + " shift=" + (shift ? "1" : "0"));
    if (wParam == VK_INSERT && shift) logLine("PASTE");
  }
  if (message == WM_PASTE || (message == WM_CHAR && wParam == 0x16)) logLine("PASTE");
  return CallWindowProcW(gEditProc, h, message, wParam, lParam);
}

LRESULT CALLBACK mainProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      if (gEdit != nullptr) SetFocus(gEdit);
      return 0;
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == gEdit && HIWORD(wParam) == EN_CHANGE) logText();
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

int wmain() {
  gStart = GetTickCount64();
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) == L"--log")
      gLog = CreateFileW(argv[++i], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (argv != nullptr) LocalFree(argv);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = mainProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"TlwPasswordForm";
  if (!RegisterClassW(&wc)) return 1;
  HWND main = CreateWindowExW(0, wc.lpszClassName, L"passwordedit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 560, 420,
                              140, nullptr, nullptr, instance, nullptr);
  if (main == nullptr) return 1;
  gEdit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD |
                          ES_AUTOHSCROLL, 20, 30, 360, 26, main, nullptr, instance, nullptr);
  if (gEdit == nullptr) return 1;
  gEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(gEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editProc)));
  SetForegroundWindow(main);
  SetFocus(gEdit);
  logLine("READY");

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (gLog != INVALID_HANDLE_VALUE) CloseHandle(gLog);
  return 0;
}
