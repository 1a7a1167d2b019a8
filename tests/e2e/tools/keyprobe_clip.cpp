// keyprobe_clip.exe: plays "the user's other program" on the clipboard for the key tests.
//   keyprobe_clip set UTF8TEXT   puts the text (CF_UNICODETEXT) and a private binary format
//   keyprobe_clip get            prints "text=<hex UTF-16 units>" (or "text=none") and
//                                "data=<hex bytes>" (or "data=none"), one line each
// Exit 3 when the clipboard cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const wchar_t kPrivateFormat[] = L"Tagloomweaver Probe Data";
const unsigned char kPrivateBytes[] = {0x00, 0x01, 0xFF, 0x00, 0x7A, 0x7A, 0x00};

void out(const std::string& line) {
  std::string s = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
}

bool openWithRetry(HWND owner = nullptr) {
  for (int i = 0; i < 50; ++i) {
    if (OpenClipboard(owner)) return true;
    Sleep(20);
  }
  return false;
}

bool put(UINT format, const void* data, SIZE_T size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (h == nullptr) return false;
  std::memcpy(GlobalLock(h), data, size);
  GlobalUnlock(h);
  if (SetClipboardData(format, h) == nullptr) {
    GlobalFree(h);
    return false;
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  UINT priv = RegisterClipboardFormatW(kPrivateFormat);
  std::wstring cmd = argv[1];
  if (cmd == L"set" && argc >= 3) {
    std::wstring text = argv[2];
    // Without an owner window EmptyClipboard leaves the clipboard ownerless and SetClipboardData
    // fails; a message-only window will do.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!openWithRetry(owner)) return 3;
    EmptyClipboard();
    bool ok = put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t)) &&
              put(priv, kPrivateBytes, sizeof kPrivateBytes);
    CloseClipboard();
    out(ok ? "set" : "set-failed");
    return ok ? 0 : 1;
  }
  if (cmd == L"get") {
    if (!openWithRetry()) return 3;
    char buf[8];
    std::string line = "text=";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      const auto* w = static_cast<const wchar_t*>(GlobalLock(h));
      for (const wchar_t* p = w; p && *p; ++p) {
        std::snprintf(buf, sizeof buf, line.size() > 5 ? " %04X" : "%04X", static_cast<unsigned>(*p));
        line += buf;
      }
      GlobalUnlock(h);
    } else {
      line += "none";
    }
    out(line);
    line = "data=";
    if (HANDLE h = GetClipboardData(priv)) {
      const auto* b = static_cast<const unsigned char*>(GlobalLock(h));
      SIZE_T size = GlobalSize(h);
      for (SIZE_T i = 0; b && i < size; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
        line += buf;
      }
      GlobalUnlock(h);
    } else {
      line += "none";
    }
    out(line);
    CloseClipboard();
    return 0;
  }
  return 2;
}
