// Program, message loop, timers, message boxes, keyboard, foreign windows, screen, clipboard,
// atoms and hotkeys. The program's own windows are in program_windows.cpp.
#include "platform/numbered_timer.h"
#include "platform/win32/win32_desktop.h"

#include "platform/start_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/win32/key_hook_check.h"
#include "platform/win32/wide.h"

namespace tlw::win32 {

namespace {

HWND hwnd(WindowHandle h) { return Win32Desktop::hwndOf(h); }

Rect toRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

// What a clipboard format's handle is, so that its content can be copied out and made again.
enum class ClipKind { Memory, EnhMetafile, MetafilePict, Bitmap, Palette, Unkeepable };

// Formats in the GDI object range say nothing of the object's kind: the serialized form starts
// with a byte that does.
bool gdiObjectRange(UINT format) { return format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST; }

ClipKind kindOfGdiObject(HANDLE h) {
  switch (GetObjectType(h)) {
    case OBJ_BITMAP: return ClipKind::Bitmap;
    case OBJ_PAL: return ClipKind::Palette;
    case OBJ_ENHMETAFILE: return ClipKind::EnhMetafile;
    default: return ClipKind::Unkeepable;
  }
}

// The kind by format number alone (clipboard open). h: the format's handle when already read.
ClipKind clipKind(UINT format, HANDLE h) {
  switch (format) {
    case CF_ENHMETAFILE:
    case CF_DSPENHMETAFILE: return ClipKind::EnhMetafile;
    case CF_METAFILEPICT:
    case CF_DSPMETAFILEPICT: return ClipKind::MetafilePict;
    case CF_BITMAP:
    case CF_DSPBITMAP: return ClipKind::Bitmap;
    case CF_PALETTE: return ClipKind::Palette;
    case CF_OWNERDISPLAY: return ClipKind::Unkeepable;  // drawn by its owner when asked
    default: break;
  }
  if (gdiObjectRange(format)) return h != nullptr ? kindOfGdiObject(h) : ClipKind::Memory;
  // Private formats hold whatever their owner chose; only a memory block can be copied.
  if (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST && h != nullptr && GlobalSize(h) == 0)
    return ClipKind::Unkeepable;
  return ClipKind::Memory;
}

void putInt32(std::string& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
}
std::int32_t getInt32(const std::string& in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// Copies of the handle formats' content, as bytes; the handle itself stays the clipboard's.
std::optional<std::string> enhMetafileBytes(HENHMETAFILE h) {
  const UINT n = GetEnhMetaFileBits(h, 0, nullptr);
  if (n == 0) return std::nullopt;
  std::string bytes(n, '\0');
  if (GetEnhMetaFileBits(h, n, reinterpret_cast<BYTE*>(bytes.data())) != n) return std::nullopt;
  return bytes;
}

// METAFILEPICT: mapping mode, extents, then the metafile's bits.
std::optional<std::string> metafilePictBytes(HANDLE h) {
  if (GlobalSize(h) < sizeof(METAFILEPICT)) return std::nullopt;
  const GlobalLockGuard lock(h);
  const auto* pict = static_cast<const METAFILEPICT*>(lock.data());
  if (pict == nullptr || pict->hMF == nullptr) return std::nullopt;
  const UINT n = GetMetaFileBitsEx(pict->hMF, 0, nullptr);
  if (n == 0) return std::nullopt;
  std::string bytes;
  putInt32(bytes, pict->mm);
  putInt32(bytes, pict->xExt);
  putInt32(bytes, pict->yExt);
  bytes.resize(12 + n);
  if (GetMetaFileBitsEx(pict->hMF, n, bytes.data() + 12) != n) return std::nullopt;
  return bytes;
}

// Width, height, planes, bits per pixel, then the pixels in device-dependent rows.
std::optional<std::string> bitmapBytes(HBITMAP h) {
  BITMAP bm{};
  if (GetObjectW(h, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return std::nullopt;
  const LONG rowBytes = ((bm.bmWidth * bm.bmBitsPixel * bm.bmPlanes + 15) / 16) * 2;
  const LONG size = rowBytes * bm.bmHeight;
  std::string bytes;
  putInt32(bytes, bm.bmWidth);
  putInt32(bytes, bm.bmHeight);
  putInt32(bytes, bm.bmPlanes);
  putInt32(bytes, bm.bmBitsPixel);
  bytes.resize(16 + static_cast<std::size_t>(size));
  if (GetBitmapBits(h, size, bytes.data() + 16) == 0) return std::nullopt;
  return bytes;
}

std::optional<std::string> paletteBytes(HPALETTE h) {
  const UINT n = GetPaletteEntries(h, 0, 0, nullptr);
  if (n == 0) return std::nullopt;
  std::string bytes(n * sizeof(PALETTEENTRY), '\0');
  if (GetPaletteEntries(h, 0, n, reinterpret_cast<PALETTEENTRY*>(bytes.data())) != n) return std::nullopt;
  return bytes;
}

std::optional<std::string> memoryBytes(HANDLE h) {
  const SIZE_T size = GlobalSize(h);
  if (size == 0) return std::nullopt;
  const GlobalLockGuard lock(h);
  if (lock.data() == nullptr) return std::nullopt;
  return std::string(static_cast<const char*>(lock.data()), size);
}

// The bytes above made into a new handle of the kind; nullptr when they do not make one.
HANDLE makeEnhMetafile(const std::string& b) {
  return b.empty() ? nullptr : SetEnhMetaFileBits(static_cast<UINT>(b.size()), reinterpret_cast<const BYTE*>(b.data()));
}

HANDLE makeMetafilePict(const std::string& b) {
  if (b.size() <= 12) return nullptr;
  HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(b.size() - 12), reinterpret_cast<const BYTE*>(b.data() + 12));
  if (mf == nullptr) return nullptr;
  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT)));
  if (block) {
    const GlobalLockGuard lock(block.get());
    if (auto* pict = static_cast<METAFILEPICT*>(lock.data())) {
      pict->mm = getInt32(b, 0);
      pict->xExt = getInt32(b, 4);
      pict->yExt = getInt32(b, 8);
      pict->hMF = mf;
      return block.release();
    }
  }
  DeleteMetaFile(mf);
  return nullptr;
}

HANDLE makeBitmap(const std::string& b) {
  if (b.size() < 16) return nullptr;
  const std::int32_t w = getInt32(b, 0), h = getInt32(b, 4), planes = getInt32(b, 8), bpp = getInt32(b, 12);
  if (w <= 0 || h <= 0 || planes != 1 || bpp <= 0 || bpp > 32) return nullptr;
  const std::size_t want = static_cast<std::size_t>(((w * bpp + 15) / 16) * 2) * static_cast<std::size_t>(h);
  if (b.size() - 16 < want) return nullptr;
  return CreateBitmap(w, h, static_cast<UINT>(planes), static_cast<UINT>(bpp), b.data() + 16);
}

HANDLE makePalette(const std::string& b) {
  const std::size_t n = b.size() / sizeof(PALETTEENTRY);
  if (n == 0 || n > 65535) return nullptr;
  std::vector<char> buffer(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(n);
  std::memcpy(lp->palPalEntry, b.data(), n * sizeof(PALETTEENTRY));
  return CreatePalette(lp);
}

void deleteHandle(ClipKind kind, HANDLE h) {
  switch (kind) {
    case ClipKind::EnhMetafile: DeleteEnhMetaFile(static_cast<HENHMETAFILE>(h)); break;
    case ClipKind::MetafilePict: {
      if (const GlobalLockGuard lock(h); auto* pict = static_cast<METAFILEPICT*>(lock.data())) DeleteMetaFile(pict->hMF);
      GlobalFree(h);
      break;
    }
    case ClipKind::Bitmap:
    case ClipKind::Palette: DeleteObject(h); break;
    default: GlobalFree(h); break;
  }
}

// A clipboard data handle of its kind, ours until SetClipboardData takes it: released to the
// system on success, freed the kind's way otherwise.
class ClipHandle {
 public:
  ClipHandle(ClipKind kind, HANDLE h) : kind_(kind), h_(h) {}
  ~ClipHandle() {
    if (h_ != nullptr) deleteHandle(kind_, h_);
  }
  ClipHandle(const ClipHandle&) = delete;
  ClipHandle& operator=(const ClipHandle&) = delete;
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void releaseToSystem() { h_ = nullptr; }

 private:
  ClipKind kind_;
  HANDLE h_;
};

constexpr char kTagFor[] = {'M', 'E', 'W', 'B', 'P', 'U'};  // by ClipKind, for the GDI object range

}  // namespace

Win32Desktop::Win32Desktop(HINSTANCE instance, const std::wstring& logPath) : instance_(instance) {
  if (!logPath.empty()) {
    // Shared for reading so that a test can follow the log while the program writes it.
    logFile_.reset(CreateFileW(logPath.c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (const WindowDc screen(nullptr); screen) {
    dpiX_ = std::max(1, GetDeviceCaps(screen.get(), LOGPIXELSX));
    dpiY_ = std::max(1, GetDeviceCaps(screen.get(), LOGPIXELSY));
  }
  systemDpi_ = dpiY_;
  taskbarCreatedMessage_ = RegisterWindowMessageW(L"TaskbarCreated");
  if (logFile_) dropKeyHookMessage_ = RegisterWindowMessageW(L"Tagloomweaver.Test.DropKeyHook");
#ifdef TLW_COVERAGE
  if (logFile_) {
    coverageResetMessage_ = RegisterWindowMessageW(L"Tagloomweaver.Test.CoverageReset");
    coverageDumpMessage_ = RegisterWindowMessageW(L"Tagloomweaver.Test.CoverageDump");
    coverageStallDumpMessage_ = RegisterWindowMessageW(L"Tagloomweaver.Test.CoverageStallDump");
  }
#endif
  // Run elevated, the program would not hear a restarted shell without this exception.
  ChangeWindowMessageFilter(taskbarCreatedMessage_, MSGFLT_ADD);
  createFont();
  if (!registerClasses()) {
    log("desktop: window classes could not be registered");
    return;
  }
  if (!createMessageWindow()) {
    log("desktop: message window could not be created");
    return;
  }
  // The list: top-most, no task-bar button, never activated, no caption, created hidden (no
  // WS_VISIBLE) so nothing flashes on screen at start-up. Its sizable border is drawn and hit-tested
  // by the window itself rather than by WS_THICKFRAME: window managers treat a thick-frame window as
  // theirs to decorate and focus, and Wine without one waits two seconds at every hide for a
  // window manager's answer.
  frame_ = std::max(3, MulDiv(4, dpiX_, 96));
  // Untitled, so that a visible window titled "Tagloomweaver" is always a message box or the dialog.
  main_.reset(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"TagloomweaverList", nullptr,
                              WS_POPUP | WS_CLIPCHILDREN, 0, 0, twipsToPixelsX(2085), twipsToPixelsY(2250), nullptr,
                              nullptr, instance_, this));
  if (!main_) return;
  list_ = CreateWindowExW(0, L"LISTBOX", nullptr,
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS, 0, 0,
                          twipsToPixelsX(2055), twipsToPixelsY(2220), main_.get(), nullptr, instance_, nullptr);
  if (list_ != nullptr) {
    if (font_ != nullptr) SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // The list box's own click handling takes the focus, which activates the list window and
    // takes the foreground from the window being typed in; clicks are handled in front of it.
    SetWindowLongPtrW(list_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    listBoxProc_ = WindowProcReplacement(list_, &listBoxClickProc);
  }
  popup_.reset(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"TagloomweaverPopup", nullptr,
                               WS_POPUP | WS_BORDER, 0, 0, twipsToPixelsX(3270), twipsToPixelsY(2175), nullptr,
                               nullptr, instance_, this));
  if (logFile_) {
    const DPI_AWARENESS awareness = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
    log("desktop: dpi " + std::to_string(dpiX_) + "x" + std::to_string(dpiY_) + ", awareness " +
        std::to_string(static_cast<int>(awareness)) + ", ANSI code page " + std::to_string(GetACP()));
    const std::optional<std::uint32_t> level = ownIntegrityLevel();
    char text[48];
    std::snprintf(text, sizeof text, "desktop: integrity level 0x%04X", level ? static_cast<unsigned>(*level) : 0u);
    log(level ? text : "desktop: integrity level unknown");
  }
  if (iconLarge_) SendMessageW(main_.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(iconLarge_.get()));
  if (iconSmall_) SendMessageW(main_.get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(iconSmall_.get()));
  setTopmost(main_.get());
  if (popup_) setTopmost(popup_.get());
}

Win32Desktop::~Win32Desktop() {
  hook_.stop();
  deleteTrayIcon();
  for (const auto& [id, callback] : timers_) {
    (void)callback;
    if (messages_) KillTimer(messages_.get(), static_cast<UINT_PTR>(id));
  }
  // Nothing the core began may outlive the desktop: an open clipboard, attached thread input.
  if (clipboardOpen_) closeClipboard();
  for (const auto& [own, foreign] : attachedInputs_) AttachThreadInput(own, foreign, FALSE);
  attachedInputs_.clear();
  // The windows go first, while every member their procedures may touch is still alive; the
  // font, brush, icons, mutex and log file follow as members.
  dialog_.reset();
  popup_.reset();
  listBoxProc_.reset();  // the list box's own procedure again before it is destroyed with main_
  main_.reset();
  list_ = nullptr;
  // Last: as the clipboard's owner it is asked to render an unread paste (WM_RENDERALLFORMATS).
  messages_.reset();
}

// ---------------------------------------------------------------- the desktop's message window

namespace {
constexpr wchar_t kMessageClass[] = L"TagloomweaverDesktop";
}  // namespace

bool Win32Desktop::createMessageWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = instance_;
  wc.lpfnWndProc = messageProc;
  wc.lpszClassName = kMessageClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  messages_.reset(CreateWindowExW(0, kMessageClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, nullptr));
  if (!messages_) return false;
  // Its creation's own messages need no desktop; everything after them does.
  SetWindowLongPtrW(messages_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

LRESULT CALLBACK Win32Desktop::messageProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  return self != nullptr ? self->onDesktopMessage(h, message, wParam, lParam) : DefWindowProcW(h, message, wParam, lParam);
}

LRESULT Win32Desktop::onDesktopMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kKeyWakeMessage:
      hook_.wakeTaken();
      if (sink_ != nullptr) sink_->onKeyboard(KeyboardNews{.queued = true});
      return 0;
    case WM_HOTKEY:
      onHotkeyMessage(wParam, lParam);
      return 0;
    case WM_INPUT:
      onRawInput();
      break;  // the default procedure frees the input's data
    case WM_TIMER: {
      auto it = timers_.find(static_cast<int>(wParam));
      // The tick may end its own timer: it runs from a copy.
      if (it != timers_.end() && it->second) {
        const std::function<void()> tick = it->second;
        tick();
      }
      return 0;
    }
    // The owner's messages while a paste is offered by delayed rendering.
    case WM_RENDERFORMAT:
      clipboard_.onRenderFormat(static_cast<std::uint32_t>(wParam));
      return 0;
    case WM_RENDERALLFORMATS:
      clipboard_.onRenderAllFormats();
      return 0;
    case WM_DESTROYCLIPBOARD:
      clipboard_.onDestroyClipboard();
      return 0;
    default:
      break;  // WM_CLIPBOARDUPDATE only wakes waitForClipboardChange
  }
  return DefWindowProcW(h, message, wParam, lParam);
}

// ---------------------------------------------------------------- program

namespace {

std::wstring modulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // truncated: long paths need a bigger buffer
  }
}

const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

std::u16string Win32Desktop::programPath() { return fromWide(modulePath()); }

bool Win32Desktop::startsWithSystem() {
  return start_entry::startsProgram(readRunEntry(start_entry::kName), programPath());
}

bool Win32Desktop::setStartWithSystem(bool on) {
  if (!on) return deleteRunEntry(start_entry::kName);
  const std::u16string path = programPath();
  return !path.empty() && writeRunEntry(start_entry::kName, start_entry::commandFor(path));
}

std::optional<std::u16string> Win32Desktop::readRunEntry(const std::u16string& name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return std::nullopt;
  const UniqueRegKey owner(opened);
  HKEY key = owner.get();
  std::optional<std::u16string> result;
  const std::wstring valueName = toWide(name);
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
        ERROR_SUCCESS) {
      data.resize(size / sizeof(wchar_t));
      while (!data.empty() && data.back() == L'\0') data.pop_back();
      result = fromWide(data);
    }
  }
  return result;
}

bool Win32Desktop::writeRunEntry(const std::u16string& name, const std::u16string& command) {
  HKEY created = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &created, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const UniqueRegKey key(created);
  const std::wstring data = toWide(command);
  const LSTATUS status =
      RegSetValueExW(key.get(), toWide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  log(status == ERROR_SUCCESS ? "desktop: run entry written" : "desktop: run entry not written");
  return status == ERROR_SUCCESS;
}

bool Win32Desktop::deleteRunEntry(const std::u16string& name) {
  HKEY raw = nullptr;
  const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &raw);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  const UniqueRegKey key(raw);
  const LSTATUS status = RegDeleteValueW(key.get(), toWide(name).c_str());
  const bool ok = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  log(ok ? "desktop: run entry removed" : "desktop: run entry not removed");
  return ok;
}

namespace {

// RID of the mandatory label of a process's token; nullopt when it cannot be read.
std::optional<std::uint32_t> tokenIntegrity(HANDLE process) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return std::nullopt;
  const UniqueHandle owner(raw);
  HANDLE token = owner.get();
  std::optional<std::uint32_t> level;
  DWORD size = 0;
  GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size != 0 && GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count > 0) level = *GetSidSubAuthority(sid, count - 1);
  }
  return level;
}

}  // namespace

std::optional<std::uint32_t> Win32Desktop::ownIntegrityLevel() { return tokenIntegrity(GetCurrentProcess()); }

bool Win32Desktop::takeRefusedKeys() {
  const bool refused = keysRefused_;
  keysRefused_ = false;
  return refused;
}

std::u16string Win32Desktop::programFolder() {
  const std::wstring path = modulePath();
  const std::size_t slash = path.find_last_of(L"\\/");
  return fromWide(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
}

std::optional<std::string> Win32Desktop::fileContent(const std::u16string& path) {
  const UniqueFile f(CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size) || size.QuadPart < 0 || size.QuadPart >= (1LL << 30)) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(f.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr))
      return std::nullopt;
    if (got == 0) break;  // the file shrank while we read
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

std::u16string Win32Desktop::ansiToUnicode(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
  return fromWide(w);
}

bool Win32Desktop::acquireSingleInstance() {
  if (instanceMutex_) return true;
  UniqueHandle m(CreateMutexW(nullptr, FALSE, L"Local\\Tagloomweaver.SingleInstance"));
  if (!m) return true;  // without a mutex we cannot tell; better to run than to refuse
  if (GetLastError() == ERROR_ALREADY_EXISTS) return false;
  instanceMutex_ = std::move(m);
  return true;
}

std::optional<std::string> Win32Desktop::readSetting(const std::u16string& path, const std::string& section,
                                                     const std::string& key) {
  // The initialization-file reader, as GetPrivateProfileIntW itself asks it: an empty answer is
  // a missing or blank key.
  wchar_t buffer[256];
  const DWORD n = GetPrivateProfileStringW(asciiToWide(section).c_str(), asciiToWide(key).c_str(), L"", buffer,
                                           static_cast<DWORD>(std::size(buffer)), toWide(path).c_str());
  if (n == 0) return std::nullopt;
  return wideToUtf8(std::wstring_view(buffer, n));
}

bool Win32Desktop::writeSetting(const std::u16string& path, const std::string& section, const std::string& key,
                                const std::string& value) {
  return WritePrivateProfileStringW(asciiToWide(section).c_str(), utf8ToWide(key).c_str(),
                                    utf8ToWide(value).c_str(), toWide(path).c_str()) != FALSE;
}

void Win32Desktop::logGuiObjects(const char* when) {
  if (!logFile_) return;
  HANDLE self = GetCurrentProcess();
  const DWORD gdi = GetGuiResources(self, GR_GDIOBJECTS), user = GetGuiResources(self, GR_USEROBJECTS);
  // Windows refuses a process more than 10,000 of either: a count that grows with use is a leak.
  // A process with windows always has some of both; none means the system does not count them.
  log(std::string("desktop: gui objects ") + when + ": gdi " + std::to_string(gdi) + " (peak " +
      std::to_string(GetGuiResources(self, GR_GDIOBJECTS_PEAK)) + "), user " + std::to_string(user) + " (peak " +
      std::to_string(GetGuiResources(self, GR_USEROBJECTS_PEAK)) + ")" +
      (gdi == 0 && user == 0 ? ", not counted by this system" : ""));
}

void Win32Desktop::log(const std::string& utf8Line) {
  if (!logFile_) return;
  SYSTEMTIME t;
  GetLocalTime(&t);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u.%03u ", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  std::string line = stamp + utf8Line + "\n";  // LF: the log is read by Linux test scripts
  std::lock_guard<std::mutex> lock(logMutex_);
  DWORD written = 0;
  WriteFile(logFile_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// ---------------------------------------------------------------- message loop and timers

bool Win32Desktop::dispatchOne(MSG& msg) {
  if (msg.message == WM_QUIT) {
    quitting_ = true;
    exitCode_ = static_cast<int>(msg.wParam);
    return false;
  }
  // Tab, Enter and Esc in the hotkey dialog.
  if (dialog_ && IsDialogMessageW(dialog_.get(), &msg)) return true;
  TranslateMessage(&msg);
  const ULONGLONG t0 = GetTickCount64();
  DispatchMessageW(&msg);
  if (GetTickCount64() - t0 >= 100) {
    wchar_t cls[64] = {};
    if (msg.hwnd != nullptr) GetClassNameW(msg.hwnd, cls, 64);
    char what[160];
    std::snprintf(what, sizeof what, "message 0x%04X wParam %lld to '%s'", msg.message,
                  static_cast<long long>(msg.wParam), wideToUtf8(cls).c_str());
    logIfSlow(what, t0);
  }
  return true;
}

void Win32Desktop::letPendingMessagesRun() {
  if (modalDepth_ > 0) return;
  MSG msg;
  while (!quitting_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!dispatchOne(msg)) break;
  }
}

void Win32Desktop::letAllMessagesRunFor(std::uint32_t ms) {
  if (ms == 0) {
    letPendingMessagesRun();
    return;
  }
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    letPendingMessagesRun();
    const ULONGLONG now = GetTickCount64();
    if (now >= end || quitting_) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
  }
}

int Win32Desktop::runMessageLoop() {
  MSG msg;
  while (!quitting_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      quitting_ = true;
      exitCode_ = static_cast<int>(msg.wParam);
      break;
    }
    dispatchOne(msg);
  }
  return exitCode_;
}

void Win32Desktop::quit(int exitCode) {
  if (quitting_) return;
  exitCode_ = exitCode;
  quitting_ = true;  // no further events run, even those a pending letMessagesRun would dispatch
  PostQuitMessage(exitCode);
}

std::unique_ptr<Timer> Win32Desktop::makeTimer(std::function<void()> onTick) {
  return std::make_unique<NumberedTimer<Win32Desktop>>(*this, std::move(onTick));
}

int Win32Desktop::createTimer(std::function<void()> onTick) {
  const int id = nextTimerId_++;
  timers_[id] = std::move(onTick);
  return id;
}

void Win32Desktop::endTimer(int timerId) {
  if (timers_.erase(timerId) != 0 && messages_) KillTimer(messages_.get(), static_cast<UINT_PTR>(timerId));
}

void Win32Desktop::runTimer(int timerId, std::uint32_t intervalMs, bool enabled) {
  if (!messages_ || timers_.find(timerId) == timers_.end()) return;
  if (enabled && intervalMs > 0) {
    // SetTimer with the same id restarts the interval, as a re-enabled toolkit timer does.
    SetTimer(messages_.get(), static_cast<UINT_PTR>(timerId), std::max<UINT>(intervalMs, USER_TIMER_MINIMUM), nullptr);
  } else {
    KillTimer(messages_.get(), static_cast<UINT_PTR>(timerId));
  }
}

// ---------------------------------------------------------------- message boxes

MessageBoxResult Win32Desktop::askUser(const std::u16string& text, const std::u16string& title, MessageBoxIcon icon,
                                          MessageBoxButtons buttons) {
  UINT flags = MB_TOPMOST | MB_SETFOREGROUND;
  flags |= buttons == MessageBoxButtons::YesNo ? MB_YESNO : MB_OK;
  if (icon == MessageBoxIcon::Warning) flags |= MB_ICONEXCLAMATION;
  log("desktop: message box \"" + wideToUtf8(toWide(title)) + "\": " + wideToUtf8(toWide(text)));
  enterModal();
  const int answer = MessageBoxW(nullptr, toWide(text).c_str(), toWide(title).c_str(), flags);
  leaveModal();
  const MessageBoxResult result =
      answer == IDYES ? MessageBoxResult::Yes : answer == IDNO ? MessageBoxResult::No : MessageBoxResult::Ok;
  log(std::string("desktop: message box answered ") +
      (result == MessageBoxResult::Yes ? "Yes" : result == MessageBoxResult::No ? "No" : "Ok"));
  return result;
}

// ---------------------------------------------------------------- keyboard

void Win32Desktop::sendKeys(const std::vector<KeyInput>& keys) {
  const ULONGLONG t0 = GetTickCount64();
  bool sent = true;
  if (hook_.running()) {
    sent = hook_.sendKeys(keys);
  } else {
    std::vector<OutgoingKey> own;
    for (const KeyInput& k : keys) own.push_back(OutgoingKey{k, false});
    sent = KeyHook::send(own, kOwnKeyMarker);
  }
  if (!sent) {
    keysRefused_ = true;
    log("desktop: keys refused");
  }
  logIfSlow("SendInput", t0);
  if (logFile_) {
    std::string line = "desktop: keys";
    for (const KeyInput& k : keys) {
      char one[32];
      std::snprintf(one, sizeof one, " 0x%02X%s%s", k.vk, k.up ? "up" : "down", k.extended ? "x" : "");
      line += one;
    }
    log(line);
  }
}

void Win32Desktop::keysHandled() {
  if (hook_.running()) hook_.keysHandled();
}

KeyHookStart Win32Desktop::runKeyHook(bool on) {
  if (!on) {
    stopKeyHook();
    return {};
  }
  const KeyHookStart started = startKeyHook();
  if (!started.hooked || hookWatched_) return started;
  // The system drops a slow hook without a word; raw input beside it shows that.
  if (!inputWatched_) {
    inputWatched_ = watchKeyboardInput();
    if (!inputWatched_) log("KEY HOOK UNWATCHED: a dropped key hook would go unnoticed");
    else hookCheckTimer_ = createTimer([this] { checkKeyHook(); });
  }
  hookWatched_ = inputWatched_;
  lastInput_ = 0;
  return started;
}

KeyHookStart Win32Desktop::startKeyHook() {
  if (hook_.running()) {
    const bool ok = hook_.reinstall();
    log(ok ? "desktop: key hook installed again" : "desktop: key hook could not be installed again");
    return {ok};
  }
  if (logFile_) hook_.setLog([this](const std::string& line) { log(line); });
  hook_.setWake(messages_.get(), kKeyWakeMessage);
  const bool ok = hook_.start();
  log(ok ? "desktop: key hook started" : "desktop: key hook refused");
  return {ok};
}

void Win32Desktop::stopKeyHook() {
  hook_.stop();
  hookWatched_ = false;
  if (hookCheckArmed_) runTimer(hookCheckTimer_, 0, false);
  hookCheckArmed_ = false;
}

bool Win32Desktop::watchKeyboardInput() {
  // Raw input reaches the message window for every key, in the background too (INPUTSINK), and
  // is not removed for being slow as a hook is.
  RAWINPUTDEVICE device{};
  device.usUsagePage = 0x01;  // generic desktop controls
  device.usUsage = 0x06;      // keyboard
  device.dwFlags = RIDEV_INPUTSINK;
  device.hwndTarget = messages_.get();
  const bool ok = messages_ && RegisterRawInputDevices(&device, 1, sizeof device) != FALSE;
  log(ok ? "desktop: watching keyboard input" : "desktop: no watch of keyboard input");
  return ok;
}

// Every keyboard input of any source: noted, and the check armed if it is not. Nothing else runs
// per key, so a live hook costs the key next to nothing.
void Win32Desktop::onRawInput() {
  if (!hookWatched_) return;
  // The message's own time (32-bit tick count) on the 64-bit clock: it may be older than now
  // when this thread was busy.
  const ULONGLONG now = GetTickCount64();
  const DWORD age = static_cast<DWORD>(now) - static_cast<DWORD>(GetMessageTime());
  lastInput_ = std::max<std::uint64_t>(lastInput_, age <= now ? now - age : now);
  if (hookCheckArmed_) return;
  hookCheckArmed_ = true;
  runTimer(hookCheckTimer_, kHookCheckDelayMs, true);
}

void Win32Desktop::checkKeyHook() {
  runTimer(hookCheckTimer_, 0, false);
  hookCheckArmed_ = false;
  if (!hookWatched_) return;
  const std::uint64_t hookLast = hook_.lastEvent();
  if (!keyHookDropped(lastInput_, hookLast)) return;
  log("desktop: the key hook saw no key for " + std::to_string(lastInput_ - hookLast) +
      " ms of keyboard input; installing it again");
  if (startKeyHook()) {  // running, it is installed again
    log("KEY HOOK REINSTALLED");
    return;
  }
  // Gone for good: the core polls the keys from now on.
  hookWatched_ = false;
  if (sink_ != nullptr) sink_->onKeyboard(KeyboardNews{.hookLost = true});
}

// ---------------------------------------------------------------- foreign windows

WindowHandle Win32Desktop::foregroundWindow() { return handleOf(GetForegroundWindow()); }

namespace {

// ES_PASSWORD means a password only on the edit controls (plain and rich); other classes use the
// bit for other styles. Both reads are of the window's own record, no message to its thread.
bool hidesTyping(HWND focus) {
  wchar_t name[256];
  const int n = GetClassNameW(focus, name, static_cast<int>(std::size(name)));
  std::wstring cls(name, static_cast<std::size_t>(n > 0 ? n : 0));
  for (wchar_t& c : cls) c = static_cast<wchar_t>(towlower(c));
  return cls.find(L"edit") != std::wstring::npos && (GetWindowLongPtrW(focus, GWL_STYLE) & ES_PASSWORD) != 0;
}

}  // namespace

FrontWindow Win32Desktop::front() {
  FrontWindow f;
  const HWND fg = GetForegroundWindow();
  if (fg == nullptr) return f;
  f.window = handleOf(fg);
  const DWORD thread = GetWindowThreadProcessId(fg, nullptr);
  // The list, the popup, the dialog, message boxes and menus all belong to the program's thread.
  f.own = thread == GetCurrentThreadId();
  if (thread == 0 || f.own) return f;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(thread, &info) && info.hwndFocus != nullptr) {
    f.focus = handleOf(info.hwndFocus);
    f.password = hidesTyping(info.hwndFocus);
  }
  return f;
}

bool Win32Desktop::bringToFront(WindowHandle window) {
  if (window == WindowHandle::None || !IsWindow(hwnd(window))) return false;
  const ULONGLONG t0 = GetTickCount64();
  const bool ok = SetForegroundWindow(hwnd(window)) != FALSE;
  logIfSlow("SetForegroundWindow", t0);
  return ok;
}

std::uint32_t Win32Desktop::getWindowThreadProcessId(WindowHandle window) {
  return GetWindowThreadProcessId(hwnd(window), nullptr);
}

bool Win32Desktop::attachThreadInput(std::uint32_t ownThread, std::uint32_t foreignThread, bool attach) {
  const bool ok = AttachThreadInput(ownThread, foreignThread, attach ? TRUE : FALSE) != FALSE;
  const auto pair = std::make_pair(static_cast<DWORD>(ownThread), static_cast<DWORD>(foreignThread));
  if (attach) {
    if (ok) attachedInputs_.insert(pair);
  } else if (auto it = attachedInputs_.find(pair); it != attachedInputs_.end()) {
    attachedInputs_.erase(it);
  }
  return ok;
}

WindowHandle Win32Desktop::getFocus() { return handleOf(GetFocus()); }

WindowHandle Win32Desktop::getFocusOf(WindowHandle window) {
  const DWORD thread = GetWindowThreadProcessId(hwnd(window), nullptr);
  if (thread == 0) return WindowHandle::None;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread, &info)) return WindowHandle::None;
  return handleOf(info.hwndFocus);
}


FrontApplication Win32Desktop::applicationOf(WindowHandle window) {
  FrontApplication app;
  HWND top = hwnd(window);
  if (top == nullptr) return app;
  wchar_t name[256];
  int n = GetClassNameW(top, name, static_cast<int>(std::size(name)));
  if (n > 0) app.windowClass = fromWide(std::wstring_view(name, static_cast<std::size_t>(n)));
  DWORD pid = 0;
  const DWORD thread = GetWindowThreadProcessId(top, &pid);
  // Asked at each change of the window in front: the name and the rights of the last process
  // asked are kept (a process keeps its integrity level for its life).
  if (pid != 0 && pid == frontPid_) {
    app.program = frontProgram_;
    app.elevated = frontElevated_;
  } else if (UniqueHandle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)}) {
    if (!ownIntegrity_) ownIntegrity_ = ownIntegrityLevel();
    // A level that cannot be read proves nothing.
    const std::optional<std::uint32_t> theirs = tokenIntegrity(process.get());
    app.elevated = theirs && *ownIntegrity_ && **ownIntegrity_ < *theirs;
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(process.get(), 0, path, &size)) {
      std::wstring_view full(path, size);
      const std::size_t slash = full.find_last_of(L"\\/");
      app.program = fromWide(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
      frontPid_ = pid;
      frontProgram_ = app.program;
      frontElevated_ = app.elevated;
    }
  }
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (thread != 0 && GetGUIThreadInfo(thread, &info) && info.hwndFocus != nullptr)
    app.passwordFocus = hidesTyping(info.hwndFocus);
  return app;
}

void Win32Desktop::noteOwnWindow(HWND h, const WINDOWPOS* pos) {
  bool visible = IsWindowVisible(h) != FALSE;
  if (pos != nullptr && (pos->flags & SWP_HIDEWINDOW)) visible = false;
  if (pos != nullptr && (pos->flags & SWP_SHOWWINDOW)) visible = true;
  RECT r{};
  GetWindowRect(h, &r);
  hook_.setOwnWindow(h == main_.get() ? 0 : 1, visible, r.left, r.top, r.right, r.bottom);
}

void Win32Desktop::enterModal() {
  // The menu's or the box's keys and clicks are for it: none is held back or taken as the user
  // leaving while it is open.
  if (++modalDepth_ == 1) hook_.setOwnModalLoop(true);
}

void Win32Desktop::leaveModal() {
  if (--modalDepth_ == 0) hook_.setOwnModalLoop(false);
}

bool Win32Desktop::waitForEcho(DWORD thread, GUITHREADINFO& info) {
  // Woken by the hook, the program can get here before the editor has handled the key it
  // typed: while the caret is still where it was before that key, give the editor a moment.
  const KeyHook::CaretBeforeKey before = hook_.caretBeforeLastKey();
  if (!before.valid || thread == 0 || GetWindowThreadProcessId(before.window, nullptr) != thread) return false;
  const auto unmoved = [&] {
    return info.hwndCaret == before.window && info.rcCaret.left == before.caret.left &&
           info.rcCaret.top == before.caret.top;
  };
  if (!unmoved() || GetTickCount64() >= before.at + kEchoWaitMs) return false;
  LARGE_INTEGER t0{}, now{}, frequency{};
  QueryPerformanceCounter(&t0);
  QueryPerformanceFrequency(&frequency);
  // What the placement asks right after the echo, asked while the editor is still busy: the
  // class of the focus window and the monitor (and its DPI) of the caret.
  RECT window{};
  if (GetWindowRect(info.hwndCaret, &window)) {
    const Point at{window.left + info.rcCaret.left, window.top + info.rcCaret.top};
    monitorAt(at);
  }
  windowClassOf(handleOf(info.hwndFocus != nullptr ? info.hwndFocus : info.hwndCaret));
  // The editor usually answers within a millisecond: the first few are watched closely (a
  // Sleep(1) would add a whole scheduler tick to the list's appearance), the rest at 1 ms.
  const LONGLONG closely = frequency.QuadPart * 3 / 1000;
  do {
    QueryPerformanceCounter(&now);
    if (now.QuadPart - t0.QuadPart < closely)
      SwitchToThread();
    else
      Sleep(1);
    GUITHREADINFO next{};
    next.cbSize = sizeof next;
    if (!GetGUIThreadInfo(thread, &next)) break;
    info = next;
  } while (unmoved() && GetTickCount64() < before.at + kEchoWaitMs);
  if (logFile_) {
    QueryPerformanceCounter(&now);
    char line[96];
    std::snprintf(line, sizeof line, "desktop: waited %.3f ms for the editor's caret to move",
                  1000.0 * static_cast<double>(now.QuadPart - t0.QuadPart) / static_cast<double>(frequency.QuadPart));
    log(line);
  }
  return true;
}

bool Win32Desktop::getCaretPos(Point& out) {
  POINT p{};
  if (!GetCaretPos(&p)) return false;
  const KeyHook::CaretBeforeKey before = hook_.caretBeforeLastKey();
  if (before.valid) {
    const DWORD thread = GetWindowThreadProcessId(before.window, nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(thread, &info) && waitForEcho(thread, info) && !GetCaretPos(&p)) return false;
  }
  out = Point{p.x, p.y};
  return true;
}

bool Win32Desktop::getWindowRect(WindowHandle window, Rect& out) {
  RECT r{};
  if (!GetWindowRect(hwnd(window), &r)) return false;
  out = toRect(r);
  return true;
}

std::u16string Win32Desktop::windowClassOf(WindowHandle window) {
  // A window keeps its class for life.
  const ULONGLONG now = GetTickCount64();
  if (knownClass_.window != nullptr && knownClass_.window == hwnd(window) && now - knownClass_.at < kKnownForMs)
    return knownClass_.name;
  wchar_t name[128];
  const int n = GetClassNameW(hwnd(window), name, 128);
  std::u16string result = n > 0 ? fromWide(std::wstring_view(name, static_cast<std::size_t>(n))) : std::u16string();
  if (n > 0) knownClass_ = KnownClass{hwnd(window), result, now};
  return result;
}

bool Win32Desktop::pointerPosition(Point& out) {
  POINT p{};
  if (!GetCursorPos(&p)) return false;
  out = Point{p.x, p.y};
  return true;
}

std::u16string Win32Desktop::titleOf(WindowHandle window, const std::u16string* newTitle) {
  if (newTitle != nullptr) SetWindowTextW(hwnd(window), toWide(*newTitle).c_str());
  // The whole title: a title cut short here would come back cut short after the title flash.
  const int length = GetWindowTextLengthW(hwnd(window));
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int n = GetWindowTextW(hwnd(window), text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(0, n)));
  return fromWide(text);
}



// ---------------------------------------------------------------- screen

std::optional<Rect> Win32Desktop::primaryWorkArea() {
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return std::nullopt;
  return toRect(r);
}

std::optional<MonitorInfo> Win32Desktop::monitor(std::optional<Point> at) {
  if (at) return monitorAt(*at);
  // The primary monitor: the work area as the system gives it, the screen at the origin.
  const std::optional<Rect> work = primaryWorkArea();
  if (!work) return std::nullopt;
  const Size s = screenSize();
  return MonitorInfo{Rect{0, 0, s.width, s.height}, *work,
                     monitorDpi(Point{(work->left + work->right) / 2, (work->top + work->bottom) / 2})};
}

const Win32Desktop::KnownMonitor* Win32Desktop::knownMonitor(Point p) const {
  const KnownMonitor& k = knownMonitor_;
  // Monitors do not overlap: a point inside the known one's rectangle is on it.
  if (k.at == 0 || GetTickCount64() - k.at >= kKnownForMs) return nullptr;
  if (p.x < k.bounds.left || p.x >= k.bounds.right || p.y < k.bounds.top || p.y >= k.bounds.bottom) return nullptr;
  return &k;
}

MonitorInfo Win32Desktop::monitorAt(Point p) {
  if (const KnownMonitor* k = knownMonitor(p)) return MonitorInfo{k->bounds, k->work, monitorDpi(p)};
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  HMONITOR m = MonitorFromPoint(POINT{p.x, p.y}, MONITOR_DEFAULTTONEAREST);
  if (m == nullptr || !GetMonitorInfoW(m, &mi)) {
    const Size s = screenSize();
    const Rect work = primaryWorkArea().value_or(Rect{0, 0, s.width, s.height});
    return MonitorInfo{Rect{0, 0, s.width, s.height}, work, monitorDpi(p)};
  }
  MonitorInfo info{toRect(mi.rcMonitor), toRect(mi.rcWork)};
  if (!(knownMonitor_.bounds == info.bounds)) knownMonitor_.dpi = 0;
  knownMonitor_.bounds = info.bounds;
  knownMonitor_.work = info.work;
  knownMonitor_.at = GetTickCount64();
  info.dpi = monitorDpi(p);
  return info;
}

Size Win32Desktop::screenSize() { return Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// ---------------------------------------------------------------- caret sources, monitor DPI

namespace {
double millisecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now{}, frequency{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart > 0 ? 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart : 0;
}

std::string timed(const char* source, const char* answer, double ms) {
  char line[128];
  std::snprintf(line, sizeof line, "desktop: %s caret %s in %.3f ms", source, answer, ms);
  return line;
}
}  // namespace

bool Win32Desktop::getGuiThreadCaret(std::uint32_t thread, GuiThreadCaret& out) {
  LARGE_INTEGER t0{};
  QueryPerformanceCounter(&t0);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // Never waits on the thread itself: the system keeps this record for every thread.
  const bool ok = thread != 0 && GetGUIThreadInfo(thread, &info) != FALSE;
  // The system caret is read first, so it is the one that may not have moved yet.
  if (ok) waitForEcho(thread, info);
  out = GuiThreadCaret{};
  if (ok) {
    out.focus = handleOf(info.hwndFocus);
    out.caretWindow = handleOf(info.hwndCaret);
    out.caret = toRect(info.rcCaret);
  }
  if (logFile_)
    log(timed("system", !ok ? "unanswered" : info.hwndCaret != nullptr ? "found" : "none", millisecondsSince(t0)));
  return ok;
}

CaretAnswer Win32Desktop::askProbe(CaretQuestion question, HWND window, std::uint32_t timeoutMs, Rect& screen,
                                   bool& password) {
  LARGE_INTEGER t0{};
  QueryPerformanceCounter(&t0);
  if (caretProbe_ == nullptr) caretProbe_ = std::make_unique<CaretProbe>();
  RECT r{};
  const CaretAnswer answer = caretProbe_->ask(question, window, timeoutMs, r, password);
  if (answer == CaretAnswer::Found) screen = toRect(r);
  if (logFile_) {
    std::string line = timed(question == CaretQuestion::Accessibility ? "accessibility" : "automation",
                             caretAnswerName(answer), millisecondsSince(t0));
    if (answer == CaretAnswer::Found)
      line += " at " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
              std::to_string(r.bottom) + (password ? " password" : "");
    log(line);
  }
  return answer;
}

CaretAnswer Win32Desktop::accessibleCaret(WindowHandle window, std::uint32_t timeoutMs, Rect& screen, bool& password) {
  password = false;
  if (window == WindowHandle::None) return CaretAnswer::NoCaret;
  return askProbe(CaretQuestion::Accessibility, hwnd(window), timeoutMs, screen, password);
}

CaretAnswer Win32Desktop::automationCaret(std::uint32_t timeoutMs, Rect& screen, bool& password) {
  password = false;
  return askProbe(CaretQuestion::Automation, GetForegroundWindow(), timeoutMs, screen, password);
}

std::uint32_t Win32Desktop::monitorDpi(Point p) {
  if (!shcoreTried_) {
    // Windows 8.1 and later; loaded by name so that the exe still starts without it.
    shcoreTried_ = true;
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll"))
      getDpiForMonitor_ = reinterpret_cast<decltype(getDpiForMonitor_)>(
          reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
  }
  if (const KnownMonitor* k = knownMonitor(p); k != nullptr && k->dpi != 0) return k->dpi;
  UINT x = 0, y = 0;
  HMONITOR monitor = MonitorFromPoint(POINT{p.x, p.y}, MONITOR_DEFAULTTONEAREST);
  // MDT_EFFECTIVE_DPI (0): the scale the user chose for that monitor.
  const std::uint32_t dpi =
      monitor != nullptr && getDpiForMonitor_ != nullptr && getDpiForMonitor_(monitor, 0, &x, &y) == S_OK && y > 0
          ? y
          : static_cast<std::uint32_t>(systemDpi_);
  if (knownMonitor(p) != nullptr) knownMonitor_.dpi = dpi;
  return dpi;
}

void Win32Desktop::useDpi(std::uint32_t dpi) {
  if (dpi == 0 || static_cast<int>(dpi) == dpiX_) return;
  dpiX_ = dpiY_ = static_cast<int>(dpi);
  frame_ = std::max(3, MulDiv(4, dpiX_, 96));
  font_ = fontFor(dpiX_);
  if (list_ != nullptr && font_ != nullptr) SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  // The sizing border follows the DPI too.
  if (main_)
    SetWindowPos(main_.get(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  if (popup_) InvalidateRect(popup_.get(), nullptr, TRUE);
  log("desktop: dpi " + std::to_string(dpiX_));
}

int Win32Desktop::twipsToPixelsX(int twips) const { return MulDiv(twips, dpiX_, 1440); }
int Win32Desktop::twipsToPixelsY(int twips) const { return MulDiv(twips, dpiY_, 1440); }

// ---------------------------------------------------------------- clipboard

// Clipboard calls can wait on other programs (Wine syncs the clipboard with X selections): the
// log says when one was slow.
void Win32Desktop::logIfSlow(const char* what, unsigned long long startedAt) {
  const ULONGLONG ms = GetTickCount64() - startedAt;
  if (ms >= 100 && logFile_) log(std::string("desktop: ") + what + " took " + std::to_string(ms) + " ms");
}

bool Win32Desktop::openClipboard() {
  const ULONGLONG t0 = GetTickCount64();
  // With no owner window EmptyClipboard leaves the clipboard ownerless and SetClipboardData fails.
  bool ok = OpenClipboard(messages_.get()) != FALSE;
  // Another program (Wine's own clipboard bridge to X among them) holds it open for a moment
  // after each change: a few more tries within 20 ms before giving up. Render requests are
  // answered meanwhile, so a reader that has it open and asks us for a format is not kept waiting.
  for (int attempt = 0; !ok && attempt < 10; ++attempt) {
    waitForSentMessages(2);
    ok = OpenClipboard(messages_.get()) != FALSE;
  }
  if (ok && GetTickCount64() - t0 >= 5 && logFile_)
    log("desktop: OpenClipboard took " + std::to_string(GetTickCount64() - t0) + " ms");
  logIfSlow(ok ? "OpenClipboard" : "OpenClipboard (failed)", t0);
  if (ok) {
    clipboardOpen_ = true;
    writing_.reset();
  }
  return ok;
}

bool Win32Desktop::closeClipboard() {
  const ULONGLONG t0 = GetTickCount64();
  const bool ok = CloseClipboard() != FALSE;
  logIfSlow("CloseClipboard", t0);
  clipboardOpen_ = false;
  if (writing_) {
    // From here until the sequence number moves the clipboard holds exactly these blocks.
    ownWrite_ = std::move(*writing_);
    ownWrite_.sequence = GetClipboardSequenceNumber();
    writing_.reset();
  }
  return ok;
}

bool Win32Desktop::emptyClipboard() {
  const ULONGLONG t0 = GetTickCount64();
  const bool ok = EmptyClipboard() != FALSE;
  logIfSlow("EmptyClipboard", t0);
  ownWrite_ = OwnWrite{};
  if (ok) writing_.emplace();
  return ok;
}

std::vector<std::uint32_t> Win32Desktop::enumClipboardFormats() {
  const ULONGLONG t0 = GetTickCount64();
  std::vector<std::uint32_t> formats;
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) formats.push_back(f);
  logIfSlow("EnumClipboardFormats", t0);
  return formats;
}

const std::string* Win32Desktop::ownClipboardBytes(std::uint32_t format) const {
  if (ownWrite_.sequence == 0 || GetClipboardSequenceNumber() != ownWrite_.sequence) return nullptr;
  if (GetClipboardOwner() != messages_.get()) return nullptr;
  auto it = ownWrite_.blocks.find(format);
  return it != ownWrite_.blocks.end() ? &it->second : nullptr;
}

bool Win32Desktop::clipboardFormatKeepable(std::uint32_t format) {
  // Only the ranges whose kind depends on the handle need to ask for it.
  const bool byHandle = gdiObjectRange(format) || (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST);
  return clipKind(format, byHandle ? GetClipboardData(format) : nullptr) != ClipKind::Unkeepable;
}

std::optional<std::string> Win32Desktop::getClipboardData(std::uint32_t format) {
  if (format == CF_OWNERDISPLAY) return std::nullopt;
  // Wine keeps a block of about 1 kB for every GetClipboardData call, one read back after each
  // completion's write among them. While nothing has changed the clipboard since our own write
  // it holds exactly what we gave it, so that is the answer without asking.
  if (const std::string* own = ownClipboardBytes(format)) return *own;
  const ULONGLONG t0 = GetTickCount64();
  HANDLE h = GetClipboardData(format);
  logIfSlow(("GetClipboardData(" + std::to_string(format) + ")").c_str(), t0);
  if (h == nullptr) return std::nullopt;
  const ClipKind kind = clipKind(format, h);
  std::optional<std::string> bytes;
  switch (kind) {
    case ClipKind::Memory: bytes = memoryBytes(h); break;
    case ClipKind::EnhMetafile: bytes = enhMetafileBytes(static_cast<HENHMETAFILE>(h)); break;
    case ClipKind::MetafilePict: bytes = metafilePictBytes(h); break;
    case ClipKind::Bitmap: bytes = bitmapBytes(static_cast<HBITMAP>(h)); break;
    case ClipKind::Palette: bytes = paletteBytes(static_cast<HPALETTE>(h)); break;
    case ClipKind::Unkeepable: return std::nullopt;
  }
  if (bytes && gdiObjectRange(format)) bytes->insert(bytes->begin(), kTagFor[static_cast<int>(kind)]);
  return bytes;
}

bool Win32Desktop::setClipboardData(std::uint32_t format, const std::string& bytes) {
  ClipKind kind = clipKind(format, nullptr);
  std::string content = bytes;
  if (gdiObjectRange(format) && !content.empty()) {
    const char* at = std::find(std::begin(kTagFor), std::end(kTagFor), content.front());
    kind = at != std::end(kTagFor) ? static_cast<ClipKind>(at - std::begin(kTagFor)) : ClipKind::Memory;
    content.erase(content.begin());
  }
  HANDLE made = nullptr;
  switch (kind) {
    case ClipKind::EnhMetafile: made = makeEnhMetafile(content); break;
    case ClipKind::MetafilePict: made = makeMetafilePict(content); break;
    case ClipKind::Bitmap: made = makeBitmap(content); break;
    case ClipKind::Palette: made = makePalette(content); break;
    case ClipKind::Unkeepable: return false;
    case ClipKind::Memory: {
      UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<SIZE_T>(content.size(), 1)));
      if (!block) return false;
      {
        const GlobalLockGuard lock(block.get());
        if (lock.data() == nullptr) return false;
        if (!content.empty()) std::memcpy(lock.data(), content.data(), content.size());
      }
      made = block.release();
      break;
    }
  }
  ClipHandle handle(kind, made);
  if (!handle) return false;
  const ULONGLONG t0 = GetTickCount64();
  HANDLE set = SetClipboardData(format, handle.get());
  logIfSlow("SetClipboardData", t0);
  if (set == nullptr) return false;  // still ours: freed as handle goes
  handle.releaseToSystem();
  if (writing_) writing_->blocks[format] = bytes.empty() ? std::string(1, '\0') : bytes;
  return true;
}

bool Win32Desktop::waitForClipboardChange(std::uint32_t since, std::uint32_t maxMs) {
  // WM_CLIPBOARDUPDATE wakes the wait as soon as the copy lands; the short timeout covers a
  // system that does not send it, and a modal loop that takes the messages itself.
  const bool listening = messages_ && AddClipboardFormatListener(messages_.get()) != FALSE;
  const ULONGLONG end = GetTickCount64() + maxMs;
  bool changed = false;
  for (;;) {
    letMessagesRun();
    changed = GetClipboardSequenceNumber() != since;
    const ULONGLONG now = GetTickCount64();
    if (changed || quitting_ || now >= end) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 10)), QS_ALLINPUT);
  }
  if (listening) RemoveClipboardFormatListener(messages_.get());
  return changed;
}

void Win32Desktop::announceClipboardFormat(std::uint32_t format) {
  // Returns NULL (with a stale last error) although the format is announced: nothing to check.
  SetClipboardData(format, nullptr);
}

bool Win32Desktop::renderClipboardText(std::uint32_t format, const std::u16string& text) {
  std::string bytes;
  if (format == CF_UNICODETEXT) {
    bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    bytes.append(2, '\0');
  } else if (format == CF_TEXT || format == CF_OEMTEXT) {
    const UINT codePage = format == CF_TEXT ? CP_ACP : CP_OEMCP;
    const std::wstring wide = toWide(text);
    const int n = wide.empty() ? 0
                               : WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                                     0, nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(n));
    if (n > 0)
      WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, nullptr, nullptr);
    bytes.push_back('\0');
  } else if (format == CF_LOCALE) {
    const LCID lcid = GetUserDefaultLCID();
    bytes.assign(reinterpret_cast<const char*>(&lcid), sizeof lcid);
  } else {
    return false;
  }
  return setClipboardData(format, bytes);
}

bool Win32Desktop::sameProcess(WindowHandle a, WindowHandle b) {
  DWORD pa = 0, pb = 0;
  GetWindowThreadProcessId(hwnd(a), &pa);
  GetWindowThreadProcessId(hwnd(b), &pb);
  return pa != 0 && pa == pb;
}

void Win32Desktop::waitForSentMessages(std::uint32_t maxMs) {
  // Wakes on a message sent from another thread (a render request) and answers it; posted
  // messages are neither waited for nor taken, so a menu's own loop loses nothing either.
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  MsgWaitForMultipleObjectsEx(0, nullptr, maxMs, QS_SENDMESSAGE, 0);
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

std::uint32_t Win32Desktop::registerClipboardFormat(const std::u16string& name) {
  return RegisterClipboardFormatW(toWide(name).c_str());
}

// ---------------------------------------------------------------- hotkeys

// The hotkeys of one hold: a global atom each, then each registered under its atom, as the
// program always did; the end unregisters them all, then gives the atoms back.
class Win32Desktop::AtomHotkeys : public HotkeyHold {
 public:
  AtomHotkeys(Win32Desktop& desktop, const std::vector<HotkeySpec>& keys) : desktop_(desktop) {
    for (const HotkeySpec& k : keys) atoms_.push_back(GlobalAddAtomW(asciiToWide(k.name).c_str()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // Atoms are 16-bit; the hotkey calls take them as a signed 16-bit number widened to int.
      const int id = static_cast<std::int16_t>(atoms_[i]);
      desktop_.hotkeyIds_[id] = keys[i].id;
      // A key another program has stays unregistered; the hold takes nothing for it.
      if (RegisterHotKey(desktop_.messages_.get(), id, keys[i].modifiers, keys[i].vk)) {
        // The hook must know which presses Windows takes as the program's hotkeys.
        desktop_.hook_.addHotkey(handleOf(desktop_.messages_.get()), id, keys[i].modifiers, keys[i].vk);
      }
    }
  }
  ~AtomHotkeys() override {
    for (ATOM atom : atoms_) {
      const int id = static_cast<std::int16_t>(atom);
      desktop_.hook_.removeHotkey(id);
      UnregisterHotKey(desktop_.messages_.get(), id);
    }
    for (ATOM atom : atoms_) GlobalDeleteAtom(atom);
  }
  AtomHotkeys(const AtomHotkeys&) = delete;
  AtomHotkeys& operator=(const AtomHotkeys&) = delete;

 private:
  Win32Desktop& desktop_;
  std::vector<ATOM> atoms_;
};

std::unique_ptr<HotkeyHold> Win32Desktop::holdHotkeys(const std::vector<HotkeySpec>& keys) {
  return std::make_unique<AtomHotkeys>(*this, keys);
}

void Win32Desktop::onHotkeyMessage(WPARAM wParam, LPARAM lParam) {
  // The message carries the id as registered; only its low 32 bits are the int that was passed.
  const auto registered = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
  if (logFile_) log("desktop: hotkey id=" + std::to_string(static_cast<int>(wParam)));
  auto it = hotkeyIds_.find(registered);
  // An atom registered without the signed widening is recognised as well.
  if (it == hotkeyIds_.end()) it = hotkeyIds_.find(static_cast<std::int16_t>(static_cast<std::uint16_t>(registered)));
  if (it == hotkeyIds_.end() || sink_ == nullptr) return;
  sink_->onUserAction(UserAction::HotkeyPressed,
                      HotkeyPress{it->second, static_cast<std::uint8_t>((static_cast<std::uintptr_t>(lParam) >> 16) & 0xFF)});
}

}  // namespace tlw::win32
