// caretserver.exe: a window that draws its own caret, as browsers and Electron editors do: it has
// no system caret and tells its caret only through accessibility, answering WM_GETOBJECT for
// OBJID_CARET with an IAccessible of its own.
//
//   caretserver.exe serve X Y     the window (class TlwCaretServer), its caret at client (X, Y)
//   caretserver.exe move X Y      moves the served caret of the running server
//   caretserver.exe stall MS      the server's next WM_GETOBJECT answers MS ms late (a hung window)
//   caretserver.exe where         prints "caret=SX,SY,SR,SB client=X,Y served=N": the served screen
//                                 rectangle, and how many times its place was asked (accLocation)
//
// The caret is drawn as a 2 x 18 px bar so that a screenshot shows where it is.
#include <oleacc.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kClass[] = L"TlwCaretServer";
constexpr UINT kMove = WM_APP + 1;    // wParam x, lParam y (client pixels)
constexpr UINT kStall = WM_APP + 2;   // wParam ms
constexpr UINT kWhere = WM_APP + 3;   // answers MAKELONG(x, y) of the client caret
constexpr UINT kServed = WM_APP + 4;  // answers the number of accLocation calls
constexpr int kCaretWidth = 2;
constexpr int kCaretHeight = 18;
constexpr LONG kRoleCaret = 7;  // ROLE_SYSTEM_CARET

// Spelled out: with a static link the library's IID_IAccessible is an import thunk.
constexpr IID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr IID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

HWND g_window = nullptr;
POINT g_caret{0, 0};
DWORD g_stall = 0;
LONG g_served = 0;

void out(const std::string& s) {
  std::string line = s + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

RECT caretOnScreen() {
  POINT p = g_caret;
  ClientToScreen(g_window, &p);
  return RECT{p.x, p.y, p.x + kCaretWidth, p.y + kCaretHeight};
}

// The caret object: its place and its role; everything else is not there.
class Caret final : public IAccessible {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, kIidUnknown) || IsEqualIID(iid, kIidDispatch) || IsEqualIID(iid, kIidAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n != nullptr) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override { return none(p); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* n) override {
    if (n != nullptr) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** p) override { return none(p); }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT, BSTR* s) override { return none(s); }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* s) override { return none(s); }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* s) override { return none(s); }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = kRoleCaret;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    state->vt = VT_I4;
    state->lVal = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* s) override { return none(s); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* s, VARIANT, LONG*) override { return none(s); }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* s) override { return none(s); }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* v) override { return empty(v); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* v) override { return empty(v); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR* s) override { return none(s); }
  HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return E_INVALIDARG;
    const RECT r = caretOnScreen();
    InterlockedIncrement(&g_served);
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT* v) override { return empty(v); }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG, LONG, VARIANT* v) override { return empty(v); }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  template <typename T>
  static HRESULT none(T** p) {
    if (p != nullptr) *p = nullptr;
    return S_FALSE;
  }
  static HRESULT empty(VARIANT* v) {
    if (v != nullptr) v->vt = VT_EMPTY;
    return S_FALSE;
  }
  LONG refs_ = 1;
};

LRESULT CALLBACK proc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETOBJECT:
      // Wine passes wParam 0xffffffff here and says so in its log; the answer is read all the same.
      if (static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CARET)) {
        if (g_stall != 0) {
          const DWORD ms = g_stall;
          g_stall = 0;
          Sleep(ms);
        }
        Caret* caret = new Caret;
        const LRESULT r = LresultFromObject(kIidAccessible, wParam, caret);
        caret->Release();
        return r;
      }
      break;
    case kMove:
      g_caret = POINT{static_cast<LONG>(wParam), static_cast<LONG>(lParam)};
      InvalidateRect(h, nullptr, TRUE);
      return 1;
    case kStall: g_stall = static_cast<DWORD>(wParam); return 1;
    case kWhere: return MAKELONG(g_caret.x, g_caret.y);
    case kServed: return g_served;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT bar{g_caret.x, g_caret.y, g_caret.x + kCaretWidth, g_caret.y + kCaretHeight};
      FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(h, &ps);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: break;
  }
  return DefWindowProcW(h, message, wParam, lParam);
}

int serve(int x, int y) {
  CoInitialize(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  g_caret = POINT{x, y};
  g_window = CreateWindowExW(0, kClass, L"caretserver", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                             nullptr, wc.hInstance, nullptr);
  if (g_window == nullptr) return 1;
  SetForegroundWindow(g_window);
  SetFocus(g_window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  CoUninitialize();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring cmd = argc > 1 ? argv[1] : L"";
  if (cmd == L"serve" && argc > 3) return serve(_wtoi(argv[2]), _wtoi(argv[3]));
  HWND server = FindWindowW(kClass, nullptr);
  if (server == nullptr) {
    out("no server");
    return 1;
  }
  DWORD_PTR result = 0;
  if (cmd == L"move" && argc > 3) {
    SendMessageTimeoutW(server, kMove, static_cast<WPARAM>(_wtoi(argv[2])), _wtoi(argv[3]), SMTO_ABORTIFHUNG, 5000,
                        &result);
    return result == 1 ? 0 : 1;
  }
  if (cmd == L"stall" && argc > 2) {
    SendMessageTimeoutW(server, kStall, static_cast<WPARAM>(_wtoi(argv[2])), 0, SMTO_ABORTIFHUNG, 5000, &result);
    return result == 1 ? 0 : 1;
  }
  if (cmd == L"where") {
    DWORD_PTR served = 0;
    if (!SendMessageTimeoutW(server, kWhere, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) ||
        !SendMessageTimeoutW(server, kServed, 0, 0, SMTO_ABORTIFHUNG, 5000, &served))
      return 1;
    POINT p{static_cast<SHORT>(LOWORD(result)), static_cast<SHORT>(HIWORD(result))};
    const POINT client = p;
    ClientToScreen(server, &p);
    char line[96];
    std::snprintf(line, sizeof line, "caret=%ld,%ld,%ld,%ld client=%ld,%ld served=%lu", p.x, p.y, p.x + kCaretWidth,
                  p.y + kCaretHeight, client.x, client.y, static_cast<unsigned long>(served));
    out(line);
    return 0;
  }
  out("usage: caretserver serve X Y | move X Y | stall MS | where");
  return 2;
}
