// slowedit.exe: a small editor for the end-to-end tests that is busy when a paste comes: on
// Ctrl+V it does nothing for a while (the thread sleeps, as a busy application's would), then
// pastes the way an edit control does. Its window is titled "slowedit" ("slowedit-text" and
// "slowedit-oem" with --read).
//
//   slowedit.exe --log FILE [--delay MS] [--read text|oem] [--copy-delay MS[,MS...]] [--title T]
//                                                               (delay 800 by default)
//
// --copy-delay: a copy (Ctrl+C) does nothing for that long, then the edit control copies; the
// n-th copy waits the n-th delay of the list, the last one for every copy after it. A delay
// written with a "t" (1500t) is waited for by a timer, the window going on with its input
// meanwhile, as an editor that copies in the background; otherwise the thread sleeps.
// --read text|oem: the paste reads CF_TEXT or CF_OEMTEXT itself (after CF_LOCALE, as programs
// that convert ANSI text do) and inserts it converted from that code page, instead of the edit
// control's own paste of CF_UNICODETEXT.
//
// Log lines, each "<ms since start> <what>": "READY", "PASTE-KEY" (Ctrl+V arrived),
// "READ" (the delay is over, the edit control reads the clipboard now), "COPY-KEY" (Ctrl+C
// arrived), "COPIED" (the edit control has copied),
// "TEXT <hex UTF-16 units>" after every change of the text ("TEXT" alone when empty).
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

HANDLE gLog = INVALID_HANDLE_VALUE;
ULONGLONG gStart = 0;
DWORD gDelay = 800;
HWND gEdit = nullptr;
WNDPROC gEditProc = nullptr;
UINT gReadFormat = 0;  // 0: the edit control's own paste
std::wstring gTitle;
struct CopyDelay {
  DWORD ms;
  bool background;
};
std::vector<CopyDelay> gCopyDelays;
std::size_t gCopies = 0;
constexpr UINT_PTR kCopyTimer = 1;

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

// Reads the clipboard in an ANSI text format and inserts it at the caret.
void pasteAnsi(HWND edit) {
  if (!OpenClipboard(edit)) {
    logLine("OPEN-FAILED");
    return;
  }
  LCID lcid = 0;
  if (HANDLE h = GetClipboardData(CF_LOCALE)) {
    if (const auto* p = static_cast<const LCID*>(GlobalLock(h))) {
      lcid = *p;
      GlobalUnlock(h);
    }
  }
  std::wstring text;
  if (HANDLE h = GetClipboardData(gReadFormat)) {
    if (const auto* p = static_cast<const char*>(GlobalLock(h))) {
      const UINT cp = gReadFormat == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
      const int n = MultiByteToWideChar(cp, 0, p, -1, nullptr, 0);
      text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      if (n > 0) MultiByteToWideChar(cp, 0, p, -1, text.data(), n);
      if (!text.empty()) text.pop_back();  // the terminator
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  char buf[32];
  std::snprintf(buf, sizeof buf, "LOCALE %04lX", static_cast<unsigned long>(lcid));
  logLine(buf);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT CALLBACK editProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam == 0x03 && !gCopyDelays.empty()) {  // Ctrl+C
    logLine("COPY-KEY");
    const CopyDelay d = gCopyDelays[std::min(gCopies++, gCopyDelays.size() - 1)];
    if (d.background) {
      SetTimer(h, kCopyTimer, d.ms, nullptr);
      return 0;
    }
    Sleep(d.ms);
    const LRESULT r = CallWindowProcW(gEditProc, h, message, wParam, lParam);
    logLine("COPIED");
    return r;
  }
  if (message == WM_TIMER && wParam == kCopyTimer) {
    KillTimer(h, kCopyTimer);
    SendMessageW(h, WM_COPY, 0, 0);
    logLine("COPIED");
    return 0;
  }
  if (message == WM_CHAR && wParam == 0x16) {  // Ctrl+V
    logLine("PASTE-KEY");
    Sleep(gDelay);
    logLine("READ");
    if (gReadFormat != 0) {
      pasteAnsi(h);
      return 0;
    }
  }
  return CallWindowProcW(gEditProc, h, message, wParam, lParam);
}

LRESULT CALLBACK mainProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (gEdit != nullptr) MoveWindow(gEdit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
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
    std::wstring a = argv[i];
    if (a == L"--log") {
      gLog = CreateFileW(argv[++i], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    } else if (a == L"--delay") {
      gDelay = static_cast<DWORD>(_wtoi(argv[++i]));
    } else if (a == L"--title") {
      gTitle = argv[++i];
    } else if (a == L"--copy-delay") {
      for (const wchar_t* p = argv[++i]; *p != 0;) {
        CopyDelay d{static_cast<DWORD>(_wtoi(p)), false};
        while (*p != 0 && *p != L',') d.background = d.background || *p++ == L't';
        gCopyDelays.push_back(d);
        if (*p == L',') ++p;
      }
    } else if (a == L"--read") {
      std::wstring f = argv[++i];
      gReadFormat = f == L"oem" ? CF_OEMTEXT : f == L"text" ? CF_TEXT : 0;
    }
  }
  if (argv != nullptr) LocalFree(argv);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = mainProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"TlwSlowEdit";
  if (!RegisterClassW(&wc)) return 1;
  const wchar_t* title = !gTitle.empty()              ? gTitle.c_str()
                         : gReadFormat == CF_TEXT      ? L"slowedit-text"
                         : gReadFormat == CF_OEMTEXT ? L"slowedit-oem"
                                                     : L"slowedit";
  HWND main = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 640, 400, nullptr,
                              nullptr, instance, nullptr);
  if (main == nullptr) return 1;
  RECT client;
  GetClientRect(main, &client);
  gEdit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0,
                          client.right, client.bottom, main, nullptr, instance, nullptr);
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
