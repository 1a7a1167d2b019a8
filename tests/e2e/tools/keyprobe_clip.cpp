// keyprobe_clip.exe: plays "the user's other program" on the clipboard for the key tests.
//   keyprobe_clip set UTF8TEXT   puts the text (CF_UNICODETEXT) and a private binary format
//   keyprobe_clip get            prints "text=<hex UTF-16 units>" (or "text=none") and
//                                "data=<hex bytes>" (or "data=none"), one line each
//   keyprobe_clip set-pictures emf|all
//                                a clipboard of pictures only: an enhanced metafile (a drawing
//                                of lines, a rectangle and text); with all also a bitmap and a
//                                palette. Nothing else is put (the system may offer converted
//                                forms of them).
//   keyprobe_clip get-pictures   "emf=<hex of the metafile's bits>", "bitmap=<W>x<H>x<bpp> <hex of
//                                its pixels>", "palette=<hex of its entries>" (each "none" when
//                                absent), and "formats=<the clipboard's formats>"
//   keyprobe_clip hold-ownerdisplay UTF8TEXT MS
//                                owns the clipboard for MS ms with the text and CF_OWNERDISPLAY
//                                (content its owner draws when asked: nobody can copy it);
//                                prints "holding" once it is in place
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

std::string hex(const unsigned char* b, std::size_t n) {
  std::string line;
  char buf[8];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
    line += buf;
  }
  return line;
}

HENHMETAFILE drawing() {
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, L"probe\0picture\0");
  if (dc == nullptr) return nullptr;
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 120, 80);
  Rectangle(dc, 10, 10, 90, 60);
  TextOutW(dc, 12, 20, L"図 chart", 7);
  return CloseEnhMetaFile(dc);
}

HBITMAP smallBitmap() {
  unsigned char bits[8 * 8 * 4];
  for (std::size_t i = 0; i < sizeof bits; ++i) bits[i] = static_cast<unsigned char>(i * 7 + 3);
  return CreateBitmap(8, 8, 1, 32, bits);
}

HPALETTE smallPalette() {
  char buf[sizeof(LOGPALETTE) + 4 * sizeof(PALETTEENTRY)];
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf);
  lp->palVersion = 0x300;
  lp->palNumEntries = 4;
  const PALETTEENTRY e[4] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {12, 34, 56, 0}};
  std::memcpy(lp->palPalEntry, e, sizeof e);
  return CreatePalette(lp);
}

int setPictures(bool all) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!openWithRetry(owner)) return 3;
  EmptyClipboard();
  bool ok = SetClipboardData(CF_ENHMETAFILE, drawing()) != nullptr;
  if (all) {
    ok = SetClipboardData(CF_BITMAP, smallBitmap()) != nullptr && ok;
    ok = SetClipboardData(CF_PALETTE, smallPalette()) != nullptr && ok;
  }
  CloseClipboard();
  out(ok ? "set" : "set-failed");
  return ok ? 0 : 1;
}

int getPictures() {
  if (!openWithRetry()) return 3;
  std::string line = "emf=";
  if (auto h = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE))) {
    std::string bytes(GetEnhMetaFileBits(h, 0, nullptr), '\0');
    GetEnhMetaFileBits(h, static_cast<UINT>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data()));
    line += hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  } else {
    line += "none";
  }
  out(line);
  line = "bitmap=";
  BITMAP bm{};
  if (auto h = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)); h && GetObjectW(h, sizeof bm, &bm)) {
    std::string bits(static_cast<std::size_t>(bm.bmWidthBytes * bm.bmHeight), '\0');
    GetBitmapBits(h, static_cast<LONG>(bits.size()), bits.data());
    line += std::to_string(bm.bmWidth) + "x" + std::to_string(bm.bmHeight) + "x" + std::to_string(bm.bmBitsPixel) +
            " " + hex(reinterpret_cast<const unsigned char*>(bits.data()), bits.size());
  } else {
    line += "none";
  }
  out(line);
  line = "palette=";
  if (auto h = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE))) {
    PALETTEENTRY e[256];
    const UINT n = GetPaletteEntries(h, 0, 256, e);
    line += hex(reinterpret_cast<const unsigned char*>(e), n * sizeof(PALETTEENTRY));
  } else {
    line += "none";
  }
  out(line);
  line = "formats=";
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) line += " " + std::to_string(f);
  out(line);
  CloseClipboard();
  return 0;
}

int holdOwnerDisplay(const std::wstring& text, DWORD ms) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!openWithRetry(owner)) return 3;
  EmptyClipboard();
  const bool ok = put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  SetClipboardData(CF_OWNERDISPLAY, nullptr);
  CloseClipboard();
  out(ok ? "holding" : "set-failed");
  const ULONGLONG end = GetTickCount64() + ms;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return ok ? 0 : 1;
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
  if (cmd == L"set-pictures" && argc >= 3) return setPictures(std::wstring(argv[2]) == L"all");
  if (cmd == L"get-pictures") return getPictures();
  if (cmd == L"hold-ownerdisplay" && argc >= 4) return holdOwnerDisplay(argv[2], static_cast<DWORD>(_wtoi(argv[3])));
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
