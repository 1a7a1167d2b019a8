// Owners of Windows resources: each releases what it holds when it goes out of scope, so no
// early return leaks a handle, leaves a DC with our font selected or a memory block locked.
#pragma once

#include <windows.h>

#include <utility>

namespace tlw::win32 {

// The one owner of a handle released by a single call. Moves, never copies.
template <typename Traits>
class Unique {
 public:
  using Handle = typename Traits::Handle;

  Unique() = default;
  explicit Unique(Handle h) : h_(h) {}
  ~Unique() { reset(); }
  Unique(Unique&& other) noexcept : h_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::invalid(); }
  // Gives the handle up to a new owner (the clipboard, a parent menu) without releasing it.
  [[nodiscard]] Handle release() { return std::exchange(h_, Traits::invalid()); }
  void reset(Handle h = Traits::invalid()) {
    const Handle old = std::exchange(h_, h);
    if (old != Traits::invalid()) Traits::close(old);
  }

 private:
  Handle h_ = Traits::invalid();
};

namespace traits {
template <typename H, auto Close>
struct NullIsInvalid {
  using Handle = H;
  static constexpr Handle invalid() { return nullptr; }
  static void close(Handle h) { Close(h); }
};
inline void destroyWindow(HWND h) { DestroyWindow(h); }
inline void deleteGdiObject(HGDIOBJ h) { DeleteObject(h); }
inline void destroyIcon(HICON h) { DestroyIcon(h); }
inline void destroyMenu(HMENU h) { DestroyMenu(h); }
inline void closeHandle(HANDLE h) { CloseHandle(h); }
inline void unhook(HHOOK h) { UnhookWindowsHookEx(h); }
inline void unhookWinEvent(HWINEVENTHOOK h) { UnhookWinEvent(h); }
inline void globalFree(HGLOBAL h) { GlobalFree(h); }
inline void localFree(LPWSTR* p) { LocalFree(p); }
inline void regCloseKey(HKEY k) { RegCloseKey(k); }
struct File {
  using Handle = HANDLE;
  static Handle invalid() { return INVALID_HANDLE_VALUE; }
  static void close(Handle h) { CloseHandle(h); }
};
}  // namespace traits

using UniqueWindow = Unique<traits::NullIsInvalid<HWND, traits::destroyWindow>>;
using UniqueFont = Unique<traits::NullIsInvalid<HFONT, traits::deleteGdiObject>>;
using UniqueBrush = Unique<traits::NullIsInvalid<HBRUSH, traits::deleteGdiObject>>;
using UniqueIcon = Unique<traits::NullIsInvalid<HICON, traits::destroyIcon>>;
using UniqueMenu = Unique<traits::NullIsInvalid<HMENU, traits::destroyMenu>>;
using UniqueHandle = Unique<traits::NullIsInvalid<HANDLE, traits::closeHandle>>;  // mutexes, events
using UniqueFile = Unique<traits::File>;                                          // CreateFile
using UniqueHook = Unique<traits::NullIsInvalid<HHOOK, traits::unhook>>;
using UniqueWinEventHook = Unique<traits::NullIsInvalid<HWINEVENTHOOK, traits::unhookWinEvent>>;
using UniqueGlobal = Unique<traits::NullIsInvalid<HGLOBAL, traits::globalFree>>;
using UniqueArgv = Unique<traits::NullIsInvalid<LPWSTR*, traits::localFree>>;  // CommandLineToArgvW
using UniqueRegKey = Unique<traits::NullIsInvalid<HKEY, traits::regCloseKey>>;  // RegOpenKeyEx, RegCreateKeyEx

// A timer of the calling thread's own queue (SetTimer without a window; its WM_TIMER comes with
// no window), killed when the object goes.
class ThreadTimer {
 public:
  explicit ThreadTimer(UINT intervalMs) : id_(SetTimer(nullptr, 0, intervalMs, nullptr)) {}
  ~ThreadTimer() {
    if (id_ != 0) KillTimer(nullptr, id_);
  }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;

 private:
  UINT_PTR id_;
};

// A window's procedure replaced by ours (subclassing) until the object goes, then the one before
// put back, so that the window never calls into an owner that is gone. Left alone when the window
// has already gone or someone has replaced ours in turn (putting ours back would cut them out).
class WindowProcReplacement {
 public:
  WindowProcReplacement() = default;
  WindowProcReplacement(HWND window, WNDPROC ours)
      : window_(window),
        ours_(ours),
        previous_(reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ours)))) {
    if (previous_ == nullptr) window_ = nullptr;  // not replaced
  }
  ~WindowProcReplacement() { reset(); }
  WindowProcReplacement(WindowProcReplacement&& other) noexcept
      : window_(std::exchange(other.window_, nullptr)),
        ours_(std::exchange(other.ours_, nullptr)),
        previous_(std::exchange(other.previous_, nullptr)) {}
  WindowProcReplacement& operator=(WindowProcReplacement&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = std::exchange(other.window_, nullptr);
      ours_ = std::exchange(other.ours_, nullptr);
      previous_ = std::exchange(other.previous_, nullptr);
    }
    return *this;
  }
  WindowProcReplacement(const WindowProcReplacement&) = delete;
  WindowProcReplacement& operator=(const WindowProcReplacement&) = delete;

  // The procedure ours passes messages on to; null when nothing was replaced.
  WNDPROC previous() const { return previous_; }
  void reset() {
    if (window_ != nullptr && IsWindow(window_) &&
        GetWindowLongPtrW(window_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(ours_))
      SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    window_ = nullptr;
    ours_ = nullptr;
    previous_ = nullptr;
  }

 private:
  HWND window_ = nullptr;
  WNDPROC ours_ = nullptr;
  WNDPROC previous_ = nullptr;
};

// A window's client-area DC (GetDC), or with whole = true its window DC (GetWindowDC).
class WindowDc {
 public:
  explicit WindowDc(HWND window, bool whole = false)
      : window_(window), dc_(whole ? GetWindowDC(window) : GetDC(window)) {}
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint ... EndPaint.
class PaintDc {
 public:
  explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {}
  ~PaintDc() {
    if (dc_ != nullptr) EndPaint(window_, &ps_);
  }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// An object selected into a DC until the end of the scope, then the DC's previous one again.
// A null object selects nothing.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc != nullptr && object != nullptr ? SelectObject(dc, object) : nullptr) {}
  ~SelectedObject() {
    if (old_ != nullptr && old_ != HGDI_ERROR) SelectObject(dc_, old_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// GlobalLock ... GlobalUnlock of a memory block; data() is null when the lock failed.
class GlobalLockGuard {
 public:
  explicit GlobalLockGuard(HGLOBAL block) : block_(block), data_(block != nullptr ? GlobalLock(block) : nullptr) {}
  ~GlobalLockGuard() {
    if (data_ != nullptr) GlobalUnlock(block_);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL block_;
  void* data_;
};

}  // namespace tlw::win32
