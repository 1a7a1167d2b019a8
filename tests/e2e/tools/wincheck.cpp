// wincheck.exe: looks at the Wine desktop from outside for the end-to-end scripts.
// Output is UTF-8 on stdout, one fact per line, so that the scripts can grep it.
//
//   wincheck text             notepad's Edit text as UTF-16 code units in hex ("" when empty)
//   wincheck text-utf8        the same text as UTF-8
//   wincheck sel              notepad's selection: "sel=START,END"
//   wincheck caret            notepad's caret in client pixels: "caret=X,Y" (GetGUIThreadInfo)
//   wincheck title            notepad's title, UTF-8
//   wincheck fg               the foreground window: "fg=HWND class='..' title='..'"
//   wincheck list             every top-level window: handle, pid, visibility, class, title, rect
//   wincheck find-title T     visible top-level windows titled exactly T, with their texts;
//                             exit 1 when there is none
//   wincheck find-text T      visible top-level windows with a child whose text is exactly T
//                             (a message box by its message); exit 1 when there is none
//   wincheck find-class C     top-level windows of class C (visible or not); exit 1 when none
//   wincheck caret-screen     notepad's caret in screen pixels: "caret=X,Y,BOTTOM"
//   wincheck focus            the focus window of the foreground thread: class and text
//   wincheck rows C           rows of the list box (or combo box) inside the top-level window of
//                             class C: "count=N sel=S row-height=H origin=X,Y box=W,H", then
//                             "row=I text='...'" per row
//   wincheck clip             the clipboard's CF_UNICODETEXT in hex, or "NO_TEXT"
//   wincheck set-clip TEXT    puts TEXT on the clipboard as CF_UNICODETEXT
//   wincheck broadcast NAME   posts the registered window message NAME to every top-level window
//   wincheck version FILE     the version resource of FILE: "product='..' version='..'"
//   wincheck procs            running processes: "pid=N name=..."
//   wincheck proc NAME        exit 0 when a process of that exe name runs, else 1
//   wincheck activate-notepad SetForegroundWindow on notepad
//   wincheck edit-text C      the text of the edit control (an Edit or RichEdit child) of the
//                             top-level window of class C, in hex as "text" prints it (WordPad:
//                             WM_GETTEXT on its RichEdit child); exit 3 when there is none
//   wincheck edit-clear C     empties that edit control (WM_SETTEXT), sends no key
//   wincheck activate C       SetForegroundWindow on the top-level window of class C
//   wincheck place C X Y W H  moves the first top-level window of class C to X,Y and sizes it W x H
//   wincheck work-area X Y    the work area of the monitor nearest to that point: "work=L,T,R,B"
//   wincheck wordpad-text     WordPad's text (its RichEdit child, WM_GETTEXT) in hex, as "text"
//   wincheck wordpad-text-utf8  the same text as UTF-8
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// Raw bytes to stdout: no CRLF translation, no code page conversion.
void out(const std::string& line) {
  std::string s = line + "\n";
  DWORD written = 0;
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &written, nullptr)) fputs(s.c_str(), stdout);
}

std::wstring textOf(HWND h) {
  // WM_GETTEXT works across processes for edit controls; GetWindowText would not.
  LRESULT n = SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
  std::wstring w(static_cast<std::size_t>(n) + 1, L'\0');
  LRESULT got = SendMessageW(h, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(w.data()));
  w.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  // Some windows answer a count larger than the text they copied: no NULs in the output.
  w.resize(std::wcslen(w.c_str()));
  return w;
}

std::wstring classOf(HWND h) {
  wchar_t c[256] = {};
  GetClassNameW(h, c, 256);
  return c;
}

std::string hex(const std::wstring& w) {
  std::string s;
  char buf[8];
  for (wchar_t c : w) {
    std::snprintf(buf, sizeof buf, s.empty() ? "%04X" : " %04X", static_cast<unsigned>(c));
    s += buf;
  }
  return s;
}

std::string describe(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  RECT r{};
  GetWindowRect(h, &r);
  char head[160];
  std::snprintf(head, sizeof head, "hwnd=%p pid=%lu visible=%d rect=%ld,%ld,%ld,%ld", static_cast<void*>(h), pid,
                IsWindowVisible(h) ? 1 : 0, r.left, r.top, r.right, r.bottom);
  return std::string(head) + " class='" + utf8(classOf(h)) + "' title='" + utf8(textOf(h)) + "'";
}

std::vector<HWND> topLevelWindows() {
  std::vector<HWND> all;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

std::vector<HWND> children(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND notepad(HWND* edit) {
  HWND top = FindWindowW(L"Notepad", nullptr);
  *edit = top ? FindWindowExW(top, nullptr, L"Edit", nullptr) : nullptr;
  return top;
}

std::vector<std::pair<DWORD, std::wstring>> processes() {
  std::vector<std::pair<DWORD, std::wstring>> list;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return list;
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof pe;
  for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe))
    list.emplace_back(pe.th32ProcessID, pe.szExeFile);
  CloseHandle(snap);
  return list;
}

int usage() {
  out("usage: wincheck text|text-utf8|sel|caret|caret-screen|title|fg|focus|list|find-title T|find-class C|"
      "find-text T|rows C|clip|set-clip TEXT|broadcast NAME|version FILE|procs|proc NAME|activate-notepad|"
      "activate C|place C X Y W H|wordpad-text|wordpad-text-utf8");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return usage();
  const std::wstring cmd = argv[1];
  const std::wstring arg = argc > 2 ? argv[2] : L"";

  if (cmd == L"list") {
    out("fg=" + describe(GetForegroundWindow()));
    for (HWND h : topLevelWindows()) out(describe(h));
    return 0;
  }
  if (cmd == L"fg") {
    out("fg=" + describe(GetForegroundWindow()));
    return 0;
  }
  if (cmd == L"find-title" && argc > 2) {
    int found = 0;
    for (HWND h : topLevelWindows()) {
      if (!IsWindowVisible(h) || textOf(h) != arg) continue;
      ++found;
      out(describe(h));
      // A message box's text is its static child; the buttons follow.
      for (HWND c : children(h)) {
        RECT r{};
        GetWindowRect(c, &r);
        out("  child class='" + utf8(classOf(c)) + "' text='" + utf8(textOf(c)) + "' rect=" + std::to_string(r.left) +
            "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom));
      }
    }
    return found > 0 ? 0 : 1;
  }
  if (cmd == L"find-text" && argc > 2) {
    int found = 0;
    for (HWND h : topLevelWindows()) {
      if (!IsWindowVisible(h)) continue;
      for (HWND c : children(h)) {
        if (textOf(c) != arg) continue;
        ++found;
        out(describe(h));
        break;
      }
    }
    return found > 0 ? 0 : 1;
  }
  if (cmd == L"find-class" && argc > 2) {
    int found = 0;
    for (HWND h : topLevelWindows()) {
      if (classOf(h) != arg) continue;
      ++found;
      out(describe(h));
    }
    return found > 0 ? 0 : 1;
  }
  if (cmd == L"focus") {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    HWND fg = GetForegroundWindow();
    if (fg == nullptr || !GetGUIThreadInfo(GetWindowThreadProcessId(fg, nullptr), &gti) || gti.hwndFocus == nullptr) {
      out("focus=none");
      return 1;
    }
    out("focus class='" + utf8(classOf(gti.hwndFocus)) + "' text='" + utf8(textOf(gti.hwndFocus)) + "'");
    return 0;
  }
  if (cmd == L"rows" && argc > 2) {
    HWND top = FindWindowW(arg.c_str(), nullptr);
    if (top == nullptr) return 1;
    for (HWND c : children(top)) {
      const std::wstring cls = classOf(c);
      const bool combo = _wcsicmp(cls.c_str(), L"ComboBox") == 0;
      if (!combo && _wcsicmp(cls.c_str(), L"ListBox") != 0) continue;
      const LRESULT count = SendMessageW(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
      const LRESULT sel = SendMessageW(c, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
      RECT item{};
      if (!combo) SendMessageW(c, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
      POINT origin{0, 0};
      ClientToScreen(c, &origin);
      RECT box{};
      GetWindowRect(c, &box);
      out("count=" + std::to_string(count) + " sel=" + std::to_string(sel) + " row-height=" +
          std::to_string(item.bottom - item.top) + " origin=" + std::to_string(origin.x) + "," +
          std::to_string(origin.y) + " box=" + std::to_string(box.right - box.left) + "," +
          std::to_string(box.bottom - box.top));
      for (LRESULT i = 0; i < count; ++i) {
        const LRESULT n = SendMessageW(c, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
        SendMessageW(c, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(w.data()));
        w.resize(static_cast<std::size_t>(n > 0 ? n : 0));
        out("row=" + std::to_string(i) + " text='" + utf8(w) + "'");
      }
      return 0;
    }
    return 1;
  }
  if (cmd == L"clip") {
    if (!OpenClipboard(nullptr)) {
      out("NO_CLIPBOARD");
      return 1;
    }
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    const wchar_t* p = h ? static_cast<const wchar_t*>(GlobalLock(h)) : nullptr;
    if (p == nullptr) {
      CloseClipboard();
      out("NO_TEXT");
      return 1;
    }
    std::wstring w(p, wcsnlen(p, GlobalSize(h) / sizeof(wchar_t)));
    GlobalUnlock(h);
    CloseClipboard();
    out(hex(w));
    return 0;
  }
  if (cmd == L"set-clip" && argc > 2) {
    if (!OpenClipboard(nullptr)) return 1;
    EmptyClipboard();
    const std::size_t bytes = (arg.size() + 1) * sizeof(wchar_t);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(g), arg.c_str(), bytes);
    GlobalUnlock(g);
    const bool ok = SetClipboardData(CF_UNICODETEXT, g) != nullptr;
    CloseClipboard();
    return ok ? 0 : 1;
  }
  if (cmd == L"broadcast" && argc > 2) {
    const UINT message = RegisterWindowMessageW(arg.c_str());
    return PostMessageW(HWND_BROADCAST, message, 0, 0) ? 0 : 1;
  }
  if (cmd == L"version" && argc > 2) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(arg.c_str(), &ignored);
    if (size == 0) return 1;
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(arg.c_str(), 0, size, data.data())) return 1;
    auto value = [&](const wchar_t* name) {
      wchar_t* text = nullptr;
      UINT length = 0;
      std::wstring path = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
      if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) || text == nullptr)
        return std::string();
      return utf8(std::wstring(text, wcsnlen(text, length)));
    };
    out("product='" + value(L"ProductName") + "' version='" + value(L"ProductVersion") + "' file='" +
        value(L"OriginalFilename") + "'");
    return 0;
  }
  if (cmd == L"procs") {
    for (const auto& [pid, name] : processes()) out("pid=" + std::to_string(pid) + " name=" + utf8(name));
    return 0;
  }
  if (cmd == L"proc" && argc > 2) {
    for (const auto& [pid, name] : processes()) {
      if (_wcsicmp(name.c_str(), arg.c_str()) == 0) {
        out("pid=" + std::to_string(pid) + " name=" + utf8(name));
        return 0;
      }
    }
    return 1;
  }

  if ((cmd == L"edit-text" || cmd == L"edit-clear" || cmd == L"activate") && argc > 2) {
    HWND window = FindWindowW(arg.c_str(), nullptr);
    HWND box = nullptr;
    if (window != nullptr) {
      for (HWND c : children(window)) {
        const std::wstring cls = classOf(c);
        if (_wcsnicmp(cls.c_str(), L"Edit", 4) == 0 || _wcsnicmp(cls.c_str(), L"RichEdit", 8) == 0) {
          box = c;
          break;
        }
      }
    }
    if (cmd == L"activate") {
      if (window == nullptr) return 3;
      out("activated=" + std::to_string(SetForegroundWindow(window) ? 1 : 0));
      return 0;
    }
    if (box == nullptr) {
      out("NO_EDIT");
      return 3;
    }
    if (cmd == L"edit-clear") {
      SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    } else {
      out(hex(textOf(box)));
    }
    return 0;
  }
  if (cmd == L"work-area" && argc > 3) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    const POINT p{_wtoi(argv[2]), _wtoi(argv[3])};
    if (!GetMonitorInfoW(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &mi)) return 1;
    out("work=" + std::to_string(mi.rcWork.left) + "," + std::to_string(mi.rcWork.top) + "," +
        std::to_string(mi.rcWork.right) + "," + std::to_string(mi.rcWork.bottom));
    return 0;
  }
  if (cmd == L"place" && argc > 6) {
    HWND h = FindWindowW(arg.c_str(), nullptr);
    if (h == nullptr) return 1;
    const int x = _wtoi(argv[3]), y = _wtoi(argv[4]), w = _wtoi(argv[5]), hgt = _wtoi(argv[6]);
    return SetWindowPos(h, nullptr, x, y, w, hgt, SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
  }
  if (cmd == L"wordpad-text" || cmd == L"wordpad-text-utf8") {
    HWND wordpad = FindWindowW(L"WORDPADTOP", nullptr);
    HWND rich = nullptr;
    for (HWND c : wordpad ? children(wordpad) : std::vector<HWND>{}) {
      if (_wcsnicmp(classOf(c).c_str(), L"RichEdit", 8) == 0) {
        rich = c;
        break;
      }
    }
    if (rich == nullptr) {
      out("NO_WORDPAD");
      return 3;
    }
    out(cmd == L"wordpad-text" ? hex(textOf(rich)) : utf8(textOf(rich)));
    return 0;
  }

  HWND edit = nullptr;
  HWND top = notepad(&edit);
  if (top == nullptr || edit == nullptr) {
    out("NO_NOTEPAD");
    return 3;
  }
  if (cmd == L"text") {
    out(hex(textOf(edit)));
  } else if (cmd == L"text-utf8") {
    out(utf8(textOf(edit)));
  } else if (cmd == L"sel") {
    DWORD s = 0, e = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    out("sel=" + std::to_string(s) + "," + std::to_string(e));
  } else if (cmd == L"caret") {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &gti) || gti.hwndCaret == nullptr) {
      out("caret=none");
      return 1;
    }
    out("caret=" + std::to_string(gti.rcCaret.left) + "," + std::to_string(gti.rcCaret.top));
  } else if (cmd == L"caret-screen") {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &gti) || gti.hwndCaret == nullptr) {
      out("caret=none");
      return 1;
    }
    POINT a{gti.rcCaret.left, gti.rcCaret.top}, b{gti.rcCaret.left, gti.rcCaret.bottom};
    ClientToScreen(gti.hwndCaret, &a);
    ClientToScreen(gti.hwndCaret, &b);
    out("caret=" + std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(b.y));
  } else if (cmd == L"title") {
    out(utf8(textOf(top)));
  } else if (cmd == L"activate-notepad") {
    BOOL ok = SetForegroundWindow(top);
    out("activated=" + std::to_string(ok ? 1 : 0));
  } else {
    return usage();
  }
  return 0;
}
