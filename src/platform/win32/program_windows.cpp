// The program's own windows: the candidate list (main window), the description popup, the
// hotkey dialog, the notification icon and the pop-up menu.
#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <functional>

#include "platform/owned_hotkey_dialog.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_handles.h"

#ifdef TLW_COVERAGE
extern "C" void __gcov_reset(void);
extern "C" void __gcov_dump(void);
#endif

namespace tlw::win32 {

namespace {

constexpr wchar_t kListClass[] = L"TagloomweaverList";
constexpr wchar_t kPopupClass[] = L"TagloomweaverPopup";
constexpr wchar_t kDialogClass[] = L"TagloomweaverHotkeyDialog";

constexpr COLORREF kPopupColour = RGB(250, 250, 231);
constexpr int kLabelOffsetTwips = 50;  // the popup's label sits this far inside its border

// Dialog controls, in tab order. Command1 and Command2 take IDOK and IDCANCEL so that Enter and
// Esc work through IsDialogMessage.
constexpr int kIdCommand1 = IDOK;
constexpr int kIdCommand2 = IDCANCEL;
constexpr int kIdLabel = 100;
constexpr int kIdCheck1 = 101;
constexpr int kIdCombo = 105;

HWND hwnd(WindowHandle h) { return Win32Desktop::hwndOf(h); }

int CALLBACK fontExists(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool haveFont(const wchar_t* face) {
  const WindowDc dc(nullptr);
  if (!dc) return false;
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(dc.get(), &lf, fontExists, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

}  // namespace

// ---------------------------------------------------------------- set-up

void Win32Desktop::createFont() {
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  LOGFONTW lf{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    lf = ncm.lfMessageFont;
  } else {
    lf.lfHeight = -MulDiv(9, dpiY_, 72);
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, L"MS Shell Dlg 2", LF_FACESIZE - 1);
  }
  // The Japanese UI faces read better than the message font where Windows has them; the size
  // stays the message font's, which is already at the system DPI.
  for (const wchar_t* face : {L"Yu Gothic UI", L"Meiryo UI"}) {
    if (haveFont(face)) {
      std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), L'\0');
      wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
      lf.lfCharSet = DEFAULT_CHARSET;
      break;
    }
  }
  baseFont_ = lf;
  font_ = fontFor(dpiX_);
}

HFONT Win32Desktop::fontFor(int dpi) {
  auto it = fonts_.find(dpi);
  if (it != fonts_.end()) return it->second.get();
  LOGFONTW lf = baseFont_;
  // The same size in points on every monitor: the height follows the DPI.
  lf.lfHeight = MulDiv(baseFont_.lfHeight, dpi, systemDpi_);
  UniqueFont font(CreateFontIndirectW(&lf));
  HFONT h = font.get();
  if (h != nullptr) fonts_.emplace(dpi, std::move(font));
  return h;
}

bool Win32Desktop::registerClasses() {
  iconLarge_.reset(static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                                 LR_DEFAULTCOLOR)));
  iconSmall_.reset(static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                 LR_DEFAULTCOLOR)));
  popupBrush_.reset(CreateSolidBrush(kPopupColour));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = iconLarge_.get();
  wc.hIconSm = iconSmall_.get();

  wc.lpfnWndProc = mainProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kListClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

  wc.lpfnWndProc = popupProc;
  wc.hbrBackground = popupBrush_.get();
  wc.lpszClassName = kPopupClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

  // A dialog class: DefDlgProc then does what IsDialogMessage asks of the dialog (the next
  // control on Tab, the default button on Enter, Cancel on Esc).
  wc.lpfnWndProc = dialogProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kDialogClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  return true;
}

// ---------------------------------------------------------------- window procedures

namespace {

// Each of our windows carries its desktop in GWLP_USERDATA, set while it is being created.
Win32Desktop* desktopOf(HWND h, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  return reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

}  // namespace

LRESULT CALLBACK Win32Desktop::mainProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32Desktop* self = desktopOf(h, message, lParam);
  return self != nullptr ? self->onMainMessage(h, message, wParam, lParam) : DefWindowProcW(h, message, wParam, lParam);
}

LRESULT CALLBACK Win32Desktop::popupProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32Desktop* self = desktopOf(h, message, lParam);
  return self != nullptr ? self->onPopupMessage(h, message, wParam, lParam) : DefWindowProcW(h, message, wParam, lParam);
}

LRESULT CALLBACK Win32Desktop::dialogProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32Desktop* self = desktopOf(h, message, lParam);
  return self != nullptr ? self->onDialogMessage(h, message, wParam, lParam) : DefDlgProcW(h, message, wParam, lParam);
}

LRESULT Win32Desktop::onMainMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
#ifdef TLW_COVERAGE
  // First, so that as little as possible of this procedure runs around a reset or a write.
  if (message == coverageResetMessage_ && coverageResetMessage_ != 0) {
    log("desktop: coverage counters reset (test)");
    __gcov_reset();
    return 0;
  }
  if (message == coverageDumpMessage_ && coverageDumpMessage_ != 0) {
    __gcov_dump();
    log("desktop: coverage counters written (test)");
    return 0;
  }
  if (message == coverageStallDumpMessage_ && coverageStallDumpMessage_ != 0) {
    // A key typed meanwhile runs on the hook thread only: its wake waits behind this message.
    // Shorter than the hold limit (750 ms), after which the hook would let held keys go itself.
    log("desktop: coverage: this thread stalls 600 ms (test)");
    Sleep(600);
    __gcov_dump();
    log("desktop: coverage counters written (test)");
    return 0;
  }
#endif
  if (message == taskbarCreatedMessage_ && taskbarCreatedMessage_ != 0) {
    // The new shell knows no icon of ours: it comes back with the tip it had.
    if (trayWanted_) {
      trayAdded_ = false;
      addTrayIcon();
    }
    return 0;
  }
  if (message == dropKeyHookMessage_ && dropKeyHookMessage_ != 0) {
    log("desktop: key hook removed (test)");
    hook_.dropForTest();
    return 0;
  }
  switch (message) {
    case kTrayMessage:
      if (sink_ != nullptr)
        sink_->onUserAction(LOWORD(lParam) == WM_RBUTTONUP ? UserAction::TrayMenuRequest : UserAction::TrayPointer);
      return 0;
    case WM_HOTKEY:
      onHotkeyMessage(wParam, lParam);
      return 0;
    case kKeyWakeMessage:
      hook_.wakeTaken();
      if (sink_ != nullptr) sink_->onKeyboard(KeyboardNews{.queued = true});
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
    // The main window owns the clipboard while a paste is offered by delayed rendering.
    case WM_RENDERFORMAT:
      clipboard_.onRenderFormat(static_cast<std::uint32_t>(wParam));
      return 0;
    case WM_RENDERALLFORMATS:
      clipboard_.onRenderAllFormats();
      return 0;
    case WM_DESTROYCLIPBOARD:
      clipboard_.onDestroyClipboard();
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;  // clicking a row must leave the foreign window active
    case WM_WINDOWPOSCHANGING:
      // No move or resize activates the list, the user's own resizing included (Wine would also
      // hand an activated window to the window manager, dropping the mouse in mid-drag).
      reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOACTIVATE;
      break;
    case WM_WINDOWPOSCHANGED:
      noteOwnWindow(h, reinterpret_cast<const WINDOWPOS*>(lParam));
      break;
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == list_ && HIWORD(wParam) == LBN_DBLCLK) {
        if (sink_ != nullptr) sink_->onUserAction(UserAction::ListChosen);
        return 0;
      }
      break;
    case WM_DPICHANGED:
      forgetKnown();
      return onDpiChanged(h, wParam, lParam);
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
      forgetKnown();  // monitors, work areas or scales may be others now
      break;
    case WM_NCCALCSIZE: {
      // The sizing border is non-client, as a thick frame's would be.
      auto* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      InflateRect(r, -frame_, -frame_);
      if (r->right < r->left) r->right = r->left;
      if (r->bottom < r->top) r->bottom = r->top;
      return 0;
    }
    case WM_NCPAINT:
      paintListFrame(h);
      return 0;
    case WM_NCACTIVATE:
      return TRUE;  // there is no caption to paint as active or inactive
    case WM_NCHITTEST:
      return listHitTest(h, lParam);
    case WM_NCLBUTTONDOWN: {
      // The sizing loop may activate the list; the window being typed in gets the foreground back.
      HWND before = GetForegroundWindow();
      const LRESULT r = DefWindowProcW(h, message, wParam, lParam);
      if (before != nullptr && before != h && GetForegroundWindow() == h && IsWindow(before))
        SetForegroundWindow(before);
      return r;
    }
    case WM_ENTERSIZEMOVE:
      userSizing_ = true;
      break;
    case WM_EXITSIZEMOVE:
      userSizing_ = false;
      break;
    case WM_SIZE:
      // Only the user's resizing; the program's own moves already place the list box.
      if (userSizing_ && sink_ != nullptr) sink_->onUserAction(UserAction::ListResized);
      return 0;
    case WM_CLOSE:
      // A close request (taskkill without /f): the program ends through its shut-down.
      if (sink_ != nullptr)
        sink_->onUserAction(UserAction::CloseRequested);
      else
        quit(0);
      return 0;
    case WM_QUERYENDSESSION:
      // Another program may still cancel the logoff: end only when WM_ENDSESSION confirms it.
      return TRUE;
    case WM_ENDSESSION:
      if (wParam != FALSE && sink_ != nullptr) sink_->onUserAction(UserAction::CloseRequested);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(h, message, wParam, lParam);
}

LRESULT CALLBACK Win32Desktop::listBoxClickProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (self == nullptr || self->listBoxProc_.previous() == nullptr) return DefWindowProcW(h, message, wParam, lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Select the row under the pointer as the list box would, without its SetFocus.
      const LRESULT hit = CallWindowProcW(self->listBoxProc_.previous(), h, LB_ITEMFROMPOINT, 0, lParam);
      if (HIWORD(hit) == 0) {
        CallWindowProcW(self->listBoxProc_.previous(), h, LB_SETCURSEL, LOWORD(hit), 0);
        if (message == WM_LBUTTONDBLCLK)
          SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), LBN_DBLCLK), reinterpret_cast<LPARAM>(h));
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return 0;
    case WM_MOUSEMOVE:
      if (wParam & MK_LBUTTON) return 0;  // no drag selection without the press that starts it
      break;
    default:
      break;
  }
  return CallWindowProcW(self->listBoxProc_.previous(), h, message, wParam, lParam);
}

LRESULT Win32Desktop::listHitTest(HWND h, LPARAM lParam) {
  RECT w;
  GetWindowRect(h, &w);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  // Corners take a larger grip so that they can be hit at all.
  const int corner = 2 * frame_;
  const bool left = x < w.left + frame_, right = x >= w.right - frame_;
  const bool top = y < w.top + frame_, bottom = y >= w.bottom - frame_;
  const bool nearLeft = x < w.left + corner, nearRight = x >= w.right - corner;
  const bool nearTop = y < w.top + corner, nearBottom = y >= w.bottom - corner;
  if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
  if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
  if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
  if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

void Win32Desktop::paintListFrame(HWND h) {
  const WindowDc dc(h, true);
  if (!dc) return;
  RECT w;
  GetWindowRect(h, &w);
  RECT r{0, 0, w.right - w.left, w.bottom - w.top};
  // A one-pixel line outside, the face colour inside it: thin to look at, wide enough to grip.
  RECT inner = r;
  InflateRect(&inner, -frame_, -frame_);
  ExcludeClipRect(dc.get(), inner.left, inner.top, inner.right, inner.bottom);
  FillRect(dc.get(), &r, GetSysColorBrush(COLOR_BTNFACE));
  FrameRect(dc.get(), &r, GetSysColorBrush(COLOR_WINDOWFRAME));
}

LRESULT Win32Desktop::onPopupMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_WINDOWPOSCHANGING:
      reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOACTIVATE;
      break;
    case WM_WINDOWPOSCHANGED:
      noteOwnWindow(h, reinterpret_cast<const WINDOWPOS*>(lParam));
      break;
    case WM_LBUTTONUP:
      if (sink_ != nullptr) sink_->onUserAction(UserAction::PopupClicked);
      return 0;
    case WM_DPICHANGED:
      forgetKnown();
      return onDpiChanged(h, wParam, lParam);
    case WM_PAINT:
      paintPopup(h);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(h, message, wParam, lParam);
}

void Win32Desktop::paintPopup(HWND h) {
  const PaintDc dc(h);
  if (!dc) return;
  const SelectedObject font(dc.get(), font_);
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(), GetSysColor(COLOR_WINDOWTEXT));
  RECT client;
  GetClientRect(h, &client);
  RECT r{twipsToPixelsX(kLabelOffsetTwips), twipsToPixelsY(kLabelOffsetTwips), client.right, client.bottom};
  DrawTextW(dc.get(), popupText_.c_str(), static_cast<int>(popupText_.size()), &r,
            DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
}

// ---------------------------------------------------------------- program windows

ListWindowState Win32Desktop::showList(const ListWindowView& view) {
  if (view.rows != nullptr) setListRows(*view.rows);
  if (view.selection) setListSelection(*view.selection);
  if (view.place) moveProgramWindow(handleOf(main_.get()), *view.place);
  if (view.box) resizeListBox(*view.box);
  if (view.visible) showProgramWindow(handleOf(main_.get()), *view.visible);
  ListWindowState state;
  state.selection = getListSelection();
  Rect r;
  if (getProgramWindowRect(handleOf(main_.get()), r)) state.place = r;
  return state;
}

Size Win32Desktop::showPopup(const PopupWindowView& view) {
  Size size;
  if (view.text != nullptr) size = setPopupLabel(*view.text);
  if (view.place) moveProgramWindow(handleOf(popup_.get()), *view.place);
  if (view.visible) showProgramWindow(handleOf(popup_.get()), *view.visible);
  return size;
}

bool Win32Desktop::getProgramWindowRect(WindowHandle window, Rect& out) {
  HWND h = hwnd(window);
  if (!isOwnWindow(h)) return false;
  if (const std::optional<Rect>& pending = pendingPlace(h)) {
    out = *pending;
    return true;
  }
  RECT r{};
  if (!GetWindowRect(h, &r)) return false;
  out = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

void Win32Desktop::moveProgramWindow(WindowHandle window, const Rect& pixels) {
  HWND h = hwnd(window);
  if (!isOwnWindow(h)) return;
  if (!IsWindowVisible(h)) {
    pendingPlace(h) = pixels;
    return;
  }
  pendingPlace(h).reset();
  placing_ = true;
  SetWindowPos(h, nullptr, pixels.left, pixels.top, std::max(0, pixels.width()), std::max(0, pixels.height()),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  placing_ = false;
}

void Win32Desktop::showProgramWindow(WindowHandle window, bool visible) {
  HWND h = hwnd(window);
  if (!isOwnWindow(h)) return;
  if (visible) {
    // Shown above the foreign window without taking the foreground from it, in one call with
    // the move it was given while hidden.
    std::optional<Rect>& pending = pendingPlace(h);
    placing_ = true;
    if (pending)
      SetWindowPos(h, HWND_TOPMOST, pending->left, pending->top, std::max(0, pending->width()),
                   std::max(0, pending->height()), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else
      SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    placing_ = false;
    pending.reset();
    if (h == popup_.get()) InvalidateRect(h, nullptr, TRUE);
  } else if (IsWindowVisible(h)) {
    ShowWindow(h, SW_HIDE);
  }
}

void Win32Desktop::placeNow(HWND h) {
  std::optional<Rect>& pending = pendingPlace(h);
  if (!pending) return;
  const Rect r = *pending;
  pending.reset();
  placing_ = true;
  SetWindowPos(h, nullptr, r.left, r.top, std::max(0, r.width()), std::max(0, r.height()),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  placing_ = false;
}

void Win32Desktop::setTopmost(HWND h) {
  // No SWP_SHOWWINDOW: the window becomes top-most while it stays hidden.
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Desktop::setListRows(const std::vector<std::u16string>& rows) {
  if (list_ == nullptr) return;
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  SendMessageW(list_, LB_INITSTORAGE, rows.size(), static_cast<LPARAM>(rows.size() * 32));
  for (const std::u16string& row : rows) {
    const std::wstring w = toWide(row);
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
  }
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

void Win32Desktop::setListSelection(int row) {
  if (list_ != nullptr) SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

int Win32Desktop::getListSelection() {
  if (list_ == nullptr) return -1;
  const LRESULT r = SendMessageW(list_, LB_GETCURSEL, 0, 0);
  return r == LB_ERR ? -1 : static_cast<int>(r);
}

void Win32Desktop::resizeListBox(const Rect& pixelsInClient) {
  if (list_ == nullptr) return;
  // The core sizes the list box by the window's outer size; keep it inside the client area so
  // its last row and its scroll bar are not hidden under the border.
  placeNow(main_.get());
  RECT client{0, 0, 0, 0};
  GetClientRect(main_.get(), &client);
  const int right = std::min<int>(pixelsInClient.right, client.right);
  const int bottom = std::min<int>(pixelsInClient.bottom, client.bottom);
  MoveWindow(list_, pixelsInClient.left, pixelsInClient.top, std::max(0, right - pixelsInClient.left),
             wholeRows(std::max(0, bottom - pixelsInClient.top)), TRUE);
}

int Win32Desktop::wholeRows(int height) const {
  // No half row at the bottom. The strip left below the last row has the list box's own colour
  // (the list window's background).
  const LRESULT row = SendMessageW(list_, LB_GETITEMHEIGHT, 0, 0);
  if (row > 0 && row != LB_ERR && height >= row) height -= static_cast<int>(height % row);
  return height;
}

LRESULT Win32Desktop::onDpiChanged(HWND h, WPARAM wParam, LPARAM lParam) {
  const int dpi = LOWORD(wParam);
  // Our own moves already have the size of the caret's monitor.
  if (placing_ || dpi <= 0) return 0;
  // The scale of the monitor under the window changed: the same physical size at the new DPI,
  // as the rectangle that comes with the message has it.
  useDpi(static_cast<std::uint32_t>(dpi));
  pendingPlace(h).reset();  // the system's rectangle wins
  RECT before{};
  GetWindowRect(h, &before);
  const RECT* r = reinterpret_cast<const RECT*>(lParam);
  SetWindowPos(h, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  const int oldHeight = before.bottom - before.top, newHeight = r->bottom - r->top;
  if (h == main_.get() && list_ != nullptr && oldHeight > 0) {
    RECT box{};
    GetWindowRect(list_, &box);
    RECT client{};
    GetClientRect(main_.get(), &client);
    SetWindowPos(list_, nullptr, 0, 0, std::min<int>(MulDiv(box.right - box.left, newHeight, oldHeight), client.right),
                 wholeRows(std::min<int>(MulDiv(box.bottom - box.top, newHeight, oldHeight), client.bottom)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  log("desktop: dpi changed to " + std::to_string(dpi));
  return 0;
}

Size Win32Desktop::setPopupLabel(const std::u16string& text) {
  popupText_ = toWide(text);
  std::string logged = wideToUtf8(popupText_);
  for (std::size_t at = logged.find("\r\n"); at != std::string::npos; at = logged.find("\r\n", at)) logged.replace(at, 2, " / ");
  log("desktop: popup text: " + logged);
  Size size;
  if (const WindowDc dc(popup_.get()); dc) {
    const SelectedObject font(dc.get(), font_);
    RECT r{0, 0, 0, 0};
    // Auto-sized, no word wrap: every line of the text is one line of the label.
    DrawTextW(dc.get(), popupText_.c_str(), static_cast<int>(popupText_.size()), &r,
              DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
    size = Size{r.right - r.left, r.bottom - r.top};
  }
  if (popup_) InvalidateRect(popup_.get(), nullptr, TRUE);
  return size;
}

// ---------------------------------------------------------------- shell

bool Win32Desktop::setTrayIcon(const std::optional<std::u16string>& tip) {
  if (!tip) {
    trayWanted_ = false;
    deleteTrayIcon();
    return true;
  }
  if (trayWanted_) {
    setTrayTip(*tip);
    return trayAdded_;
  }
  trayWanted_ = true;
  tray_ = NOTIFYICONDATAW{};
  tray_.cbSize = sizeof tray_;
  tray_.hWnd = main_.get();
  tray_.uID = 1;
  tray_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  tray_.uCallbackMessage = kTrayMessage;
  tray_.hIcon = iconSmall_ ? iconSmall_.get() : LoadIconW(nullptr, IDI_APPLICATION);
  const std::wstring w = toWide(*tip);
  wcsncpy(tray_.szTip, w.c_str(), (sizeof tray_.szTip / sizeof tray_.szTip[0]) - 1);
  return addTrayIcon();
}

bool Win32Desktop::addTrayIcon() {
  trayAdded_ = Shell_NotifyIconW(NIM_ADD, &tray_) != FALSE;
  // A shell that kept our icon (a TaskbarCreated sent while it still shows) refuses a second add.
  if (!trayAdded_) trayAdded_ = Shell_NotifyIconW(NIM_MODIFY, &tray_) != FALSE;
  log(trayAdded_ ? "desktop: tray icon added" : "desktop: tray icon refused");
  return trayAdded_;
}

void Win32Desktop::setTrayTip(const std::u16string& tip) {
  const std::wstring w = toWide(tip);
  if (w != tray_.szTip) log("desktop: tray tip: " + wideToUtf8(w));
  tray_.szTip[0] = L'\0';
  wcsncpy(tray_.szTip, w.c_str(), (sizeof tray_.szTip / sizeof tray_.szTip[0]) - 1);
  if (!trayAdded_) return;
  NOTIFYICONDATAW change = tray_;
  change.uFlags = NIF_TIP;
  Shell_NotifyIconW(NIM_MODIFY, &change);
}

void Win32Desktop::showTrayBalloon(const std::u16string& title, const std::u16string& text) {
  if (!trayAdded_) return;
  NOTIFYICONDATAW balloon = tray_;
  balloon.uFlags = NIF_INFO;
  balloon.dwInfoFlags = NIIF_WARNING;
  wcsncpy(balloon.szInfoTitle, toWide(title).c_str(), (sizeof balloon.szInfoTitle / sizeof balloon.szInfoTitle[0]) - 1);
  wcsncpy(balloon.szInfo, toWide(text).c_str(), (sizeof balloon.szInfo / sizeof balloon.szInfo[0]) - 1);
  const bool shown = Shell_NotifyIconW(NIM_MODIFY, &balloon) != FALSE;
  log(shown ? "desktop: balloon shown" : "desktop: balloon refused");
}

Language Win32Desktop::userLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::Japanese : Language::English;
}

void Win32Desktop::deleteTrayIcon() {
  if (!trayAdded_) return;
  Shell_NotifyIconW(NIM_DELETE, &tray_);
  trayAdded_ = false;
}

UniqueMenu Win32Desktop::buildMenu(const std::vector<MenuEntry>& entries) {
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) return menu;
  for (const MenuEntry& e : entries) {
    if (!e.visible) continue;
    if (e.caption == u"-") {
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::wstring caption = toWide(e.caption);
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    mi.fType = MFT_STRING | (e.radio ? MFT_RADIOCHECK : 0);
    mi.fState = (e.checked ? MFS_CHECKED : MFS_UNCHECKED) | (e.enabled ? MFS_ENABLED : MFS_GRAYED);
    mi.wID = static_cast<UINT>(e.id);
    mi.dwTypeData = caption.data();
    UniqueMenu submenu;
    if (!e.children.empty()) {
      submenu = buildMenu(e.children);
      mi.fMask |= MIIM_SUBMENU;
      mi.hSubMenu = submenu.get();
    }
    // Once inserted, a sub-menu belongs to its parent and is destroyed with it.
    if (InsertMenuItemW(menu.get(), static_cast<UINT>(GetMenuItemCount(menu.get())), TRUE, &mi))
      (void)submenu.release();
  }
  return menu;
}

int Win32Desktop::showMenu(WindowHandle owner, const std::vector<MenuEntry>& entries, Point at) {
  const UniqueMenu menu = buildMenu(entries);
  if (!menu) return 0;
  HWND h = hwnd(owner);
  // Without the foreground the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(h);
  // Every row's text, sub-menus' too: what the user reads, for the log.
  std::function<void(const std::vector<MenuEntry>&)> logRows = [&](const std::vector<MenuEntry>& rows) {
    for (const MenuEntry& e : rows) {
      if (e.visible && e.caption != u"-") log("desktop: menu row: " + wideToUtf8(toWide(e.caption)));
      logRows(e.children);
    }
  };
  logRows(entries);
  log("desktop: menu open");
  enterModal();
  const int id = static_cast<int>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, h, nullptr));
  leaveModal();
  PostMessageW(h, WM_NULL, 0, 0);
  log("desktop: menu closed, chose " + std::to_string(id));
  return id;
}

// ---------------------------------------------------------------- hotkey dialog

std::unique_ptr<HotkeyDialogWindow> Win32Desktop::openHotkeyDialog(const HotkeyDialogView& view) {
  showHotkeyDialog(view);
  if (!dialog_) return nullptr;
  return std::make_unique<OwnedHotkeyDialog<Win32Desktop>>(*this);
}

void Win32Desktop::showHotkeyDialog(const HotkeyDialogView& view) {
  std::string texts = wideToUtf8(toWide(view.caption)) + " | " + wideToUtf8(toWide(view.label));
  for (const std::u16string& t : view.checkLabels) texts += " | " + wideToUtf8(toWide(t));
  for (const std::u16string& t : view.comboRows) texts += " | " + wideToUtf8(toWide(t));
  texts += " | " + wideToUtf8(toWide(view.changeLabel)) + " | " + wideToUtf8(toWide(view.cancelLabel));
  log("desktop: hotkey dialog texts: " + texts);
  if (dialog_) {
    // An open dialog keeps what the user set in it.
    SetWindowTextW(dialog_.get(), toWide(view.caption).c_str());
    SetWindowTextW(dialogLabel_, toWide(view.label).c_str());
    ShowWindow(dialog_.get(), SW_SHOW);
    SetForegroundWindow(dialog_.get());
    return;
  }
  // Layout in twips of the client area; the client is 2715 x 1890 so that both buttons fit.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
  // The dialog opens on the primary work area: at that monitor's DPI, wherever the list was last.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int dpi = static_cast<int>(monitorDpi(Point{(work.left + work.right) / 2, (work.top + work.bottom) / 2}));
  auto px = [dpi](int twips) { return MulDiv(twips, dpi, 1440); };
  HFONT dialogFont = fontFor(dpi);
  RECT frame{0, 0, px(2715), px(1890)};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;
  dialog_.reset(CreateWindowExW(exStyle, kDialogClass, toWide(view.caption).c_str(), style, x, y, width, height,
                                nullptr, nullptr, instance_, this));
  if (!dialog_) return;

  auto control = [&](const wchar_t* cls, const std::u16string& text, DWORD controlStyle, int id, int left, int top,
                     int w, int h) {
    HWND c =
        CreateWindowExW(0, cls, toWide(text).c_str(), WS_CHILD | WS_VISIBLE | controlStyle, px(left), px(top), px(w),
                        px(h), dialog_.get(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    if (c != nullptr && dialogFont != nullptr) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
    return c;
  };
  // The label is wider than the client in the original layout; it is cut at the client's edge.
  dialogLabel_ = control(L"STATIC", view.label, SS_CENTER | SS_NOPREFIX, kIdLabel, 0, 100, 2715, 240);
  const int checkTops[4] = {360, 720, 1080, 1440};
  for (int i = 0; i < 4; ++i) {
    const std::u16string text = i < static_cast<int>(view.checkLabels.size()) ? view.checkLabels[i] : u"";
    dialogChecks_[i] =
        control(L"BUTTON", text, BS_AUTOCHECKBOX | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), kIdCheck1 + i, 120,
                checkTops[i], 1095, 300);
  }
  // The list part drops down about ten rows.
  dialogCombo_ = control(L"COMBOBOX", u"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
                         kIdCombo, 1320, 360, 1335, 3000);
  for (const std::u16string& row : view.comboRows) {
    const std::wstring w = toWide(row);
    SendMessageW(dialogCombo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
  }
  if (view.comboSelection >= 0) SendMessageW(dialogCombo_, CB_SETCURSEL, static_cast<WPARAM>(view.comboSelection), 0);
  control(L"BUTTON", view.changeLabel, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, kIdCommand1, 1320, 840, 1215, 375);
  control(L"BUTTON", view.cancelLabel, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kIdCommand2, 1320, 1320, 1215, 375);
  SendMessageW(dialog_.get(), DM_SETDEFID, kIdCommand1, 0);
  if (iconSmall_) SendMessageW(dialog_.get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(iconSmall_.get()));
  ShowWindow(dialog_.get(), SW_SHOW);
  SetForegroundWindow(dialog_.get());
  SetFocus(dialogChecks_[0]);
  log("desktop: hotkey dialog open");
}

void Win32Desktop::setHotkeyDialogLabel(const std::u16string& text) {
  log("desktop: hotkey dialog label: " + wideToUtf8(toWide(text)));
  if (dialogLabel_ != nullptr) SetWindowTextW(dialogLabel_, toWide(text).c_str());
}

std::optional<HotkeyDialogInput> Win32Desktop::readHotkeyDialog() {
  if (!dialog_) return std::nullopt;
  HotkeyDialogInput input;
  for (int i = 0; i < 4; ++i)
    input.checks[i] = SendMessageW(dialogChecks_[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
  const int length = GetWindowTextLengthW(dialogCombo_);
  std::wstring text(static_cast<std::size_t>(std::max(0, length)) + 1, L'\0');
  GetWindowTextW(dialogCombo_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(0, length)));
  // The edit part may have been typed over after a row was picked: the row counts only while
  // the text still is that row's.
  LRESULT row = SendMessageW(dialogCombo_, CB_GETCURSEL, 0, 0);
  if (row != CB_ERR) {
    const LRESULT rowLength = SendMessageW(dialogCombo_, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
    std::wstring rowText(static_cast<std::size_t>(std::max<LRESULT>(0, rowLength)) + 1, L'\0');
    SendMessageW(dialogCombo_, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(rowText.data()));
    rowText.resize(static_cast<std::size_t>(std::max<LRESULT>(0, rowLength)));
    if (rowText != text) row = CB_ERR;
  }
  if (row == CB_ERR) row = SendMessageW(dialogCombo_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(text.c_str()));
  input.comboSelection = row == CB_ERR ? -1 : static_cast<int>(row);
  return input;
}

void Win32Desktop::closeHotkeyDialog() {
  if (!dialog_) return;
  // Closed before it is destroyed: the messages of its destruction already see no dialog.
  UniqueWindow d = std::move(dialog_);
  dialogLabel_ = nullptr;
  dialogCombo_ = nullptr;
  std::fill(std::begin(dialogChecks_), std::end(dialogChecks_), nullptr);
  d.reset();
  log("desktop: hotkey dialog closed");
}

LRESULT Win32Desktop::onDialogMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == kIdCommand1 || LOWORD(wParam) == kIdCommand2)) {
        if (sink_ != nullptr)
          sink_->onUserAction(LOWORD(wParam) == kIdCommand1 ? UserAction::DialogChange : UserAction::DialogCancel);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (sink_ != nullptr)
        sink_->onUserAction(UserAction::DialogCancel);
      else
        closeHotkeyDialog();
      return 0;
    default:
      break;
  }
  return DefDlgProcW(h, message, wParam, lParam);
}

}  // namespace tlw::win32
