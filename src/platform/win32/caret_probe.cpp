#include "platform/win32/caret_probe.h"

#include <oleacc.h>
#include <oleauto.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tlw::win32 {

namespace {

// The interface ids are spelled out: with a static link the library's IID_IAccessible is an
// import thunk, not the id's bytes.
constexpr IID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr CLSID kClsidAutomation = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
constexpr IID kIidAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
constexpr IID kIidTextPattern = {0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};
constexpr IID kIidTextPattern2 = {0x506a921a, 0xfcc9, 0x409f, {0xb2, 0x3b, 0x37, 0xeb, 0x74, 0x10, 0x68, 0x72}};
constexpr int kTextPatternId = 10014;
constexpr int kTextPattern2Id = 10024;
constexpr int kTextUnitCharacter = 0;
constexpr int kIsPasswordPropertyId = 30019;

// The few UI Automation client methods used, at their places in the interfaces' tables; the
// other places are named by number and never called.
struct UiaTextRange : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot3() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot4() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot5() = 0;
  virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int unit) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot7() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot8() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot9() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rects) = 0;
};
struct UiaTextRangeArray : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetElement(int index, UiaTextRange** range) = 0;
};
struct UiaTextPattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot3() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot4() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSelection(UiaTextRangeArray** ranges) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot6() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot7() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot8() = 0;
};
struct UiaTextPattern2 : UiaTextPattern {
  virtual HRESULT STDMETHODCALLTYPE slot9() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCaretRange(BOOL* isActive, UiaTextRange** range) = 0;
};
struct UiaElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot3() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot4() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot5() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot6() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot7() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot8() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot9() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int propertyId, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot11() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot12() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot13() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot14() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot15() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(int patternId, IUnknown** pattern) = 0;
};
struct Uia : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot3() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot4() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot5() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot6() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot7() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(UiaElement** element) = 0;
};

// COM for the life of the object, when it could be initialised.
class ComApartment {
 public:
  explicit ComApartment(DWORD model) : result_(CoInitializeEx(nullptr, model)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

// A safe array the caller owns, destroyed at the end of the scope.
struct OwnedSafeArray {
  SAFEARRAY* p = nullptr;
  ~OwnedSafeArray() {
    if (p != nullptr) SafeArrayDestroy(p);
  }
};

// The data of a safe array, accessible for the life of the object; null when access failed.
class SafeArrayData {
 public:
  explicit SafeArrayData(SAFEARRAY* array) : array_(array) {
    if (FAILED(SafeArrayAccessData(array_, &data_))) data_ = nullptr;
  }
  ~SafeArrayData() {
    if (data_ != nullptr) SafeArrayUnaccessData(array_);
  }
  SafeArrayData(const SafeArrayData&) = delete;
  SafeArrayData& operator=(const SafeArrayData&) = delete;
  void* get() const { return data_; }

 private:
  SAFEARRAY* array_;
  void* data_ = nullptr;
};

// Releases at the end of a scope.
template <typename T>
struct Ref {
  T* p = nullptr;
  ~Ref() {
    if (p != nullptr) p->Release();
  }
  T** out() { return &p; }
  void** outVoid() { return reinterpret_cast<void**>(&p); }
};

// The accessibility state of the object with the focus in window (its client area's focused child,
// or the client area itself) says "protected": a password field.
bool accessibleFocusProtected(HWND window) {
  Ref<IAccessible> client;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible, client.outVoid())) ||
      client.p == nullptr)
    return false;
  VARIANT focus;
  VariantInit(&focus);
  VARIANT state;
  VariantInit(&state);
  bool protectedState = false;
  if (SUCCEEDED(client.p->get_accFocus(&focus))) {
    if (focus.vt == VT_DISPATCH && focus.pdispVal != nullptr) {
      Ref<IAccessible> child;
      if (SUCCEEDED(focus.pdispVal->QueryInterface(kIidAccessible, child.outVoid())) && child.p != nullptr) {
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        if (SUCCEEDED(child.p->get_accState(self, &state)) && state.vt == VT_I4)
          protectedState = (state.lVal & STATE_SYSTEM_PROTECTED) != 0;
      }
    } else if (focus.vt == VT_I4) {
      if (SUCCEEDED(client.p->get_accState(focus, &state)) && state.vt == VT_I4)
        protectedState = (state.lVal & STATE_SYSTEM_PROTECTED) != 0;
    }
  }
  VariantClear(&focus);
  VariantClear(&state);
  return protectedState;
}

CaretAnswer accessibleCaret(HWND window, RECT& out, bool& password) {
  Ref<IAccessible> caret;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CARET), kIidAccessible, caret.outVoid())) ||
      caret.p == nullptr)
    return CaretAnswer::NoCaret;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  LONG left = 0, top = 0, width = 0, height = 0;
  if (FAILED(caret.p->accLocation(&left, &top, &width, &height, self))) return CaretAnswer::NoCaret;
  out = RECT{left, top, left + width, top + height};
  password = accessibleFocusProtected(window);
  return CaretAnswer::Found;
}

// The first rectangle of a text range, screen pixels.
bool firstRectangle(UiaTextRange* range, RECT& out) {
  OwnedSafeArray rects;
  if (FAILED(range->GetBoundingRectangles(&rects.p)) || rects.p == nullptr) return false;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(rects.p, 1, &lower)) || FAILED(SafeArrayGetUBound(rects.p, 1, &upper)) ||
      upper - lower + 1 < 4)
    return false;
  const SafeArrayData data(rects.p);
  const auto* values = static_cast<const double*>(data.get());
  if (values == nullptr) return false;
  const LONG left = static_cast<LONG>(values[0]), top = static_cast<LONG>(values[1]);
  out = RECT{left, top, left + static_cast<LONG>(values[2]), top + static_cast<LONG>(values[3])};
  return true;
}

CaretAnswer automationCaret(Uia* automation, RECT& out, bool& password) {
  if (automation == nullptr) return CaretAnswer::NoCaret;
  Ref<UiaElement> element;
  if (FAILED(automation->GetFocusedElement(element.out())) || element.p == nullptr) return CaretAnswer::NoCaret;
  VARIANT isPassword;
  VariantInit(&isPassword);
  if (SUCCEEDED(element.p->GetCurrentPropertyValue(kIsPasswordPropertyId, &isPassword)) && isPassword.vt == VT_BOOL)
    password = isPassword.boolVal != VARIANT_FALSE;
  VariantClear(&isPassword);
  Ref<UiaTextRange> range;
  // The caret range where the element has one; otherwise the selection, which is empty at the caret.
  Ref<IUnknown> pattern2;
  if (SUCCEEDED(element.p->GetCurrentPattern(kTextPattern2Id, pattern2.out())) && pattern2.p != nullptr) {
    Ref<UiaTextPattern2> text2;
    BOOL active = FALSE;
    if (SUCCEEDED(pattern2.p->QueryInterface(kIidTextPattern2, text2.outVoid())) && text2.p != nullptr)
      text2.p->GetCaretRange(&active, range.out());
  }
  if (range.p == nullptr) {
    Ref<IUnknown> pattern;
    Ref<UiaTextPattern> text;
    Ref<UiaTextRangeArray> selection;
    int count = 0;
    if (FAILED(element.p->GetCurrentPattern(kTextPatternId, pattern.out())) || pattern.p == nullptr ||
        FAILED(pattern.p->QueryInterface(kIidTextPattern, text.outVoid())) || text.p == nullptr ||
        FAILED(text.p->GetSelection(selection.out())) || selection.p == nullptr ||
        FAILED(selection.p->get_Length(&count)) || count < 1 || FAILED(selection.p->GetElement(0, range.out())) ||
        range.p == nullptr)
      return CaretAnswer::NoCaret;
  }
  if (firstRectangle(range.p, out)) return CaretAnswer::Found;
  // A range without width has no rectangle in many applications: the character at the caret has
  // its left edge there.
  if (SUCCEEDED(range.p->ExpandToEnclosingUnit(kTextUnitCharacter)) && firstRectangle(range.p, out)) {
    out.right = out.left + 1;
    return CaretAnswer::Found;
  }
  return CaretAnswer::NoCaret;
}

}  // namespace

struct CaretProbe::Shared {
  std::mutex m;
  std::condition_variable wake;      // the worker waits for a question or the end
  std::condition_variable answered;  // the asker waits for the answer, or the end of the worker
  bool stop = false;
  bool exited = false;
  bool busy = false;  // a question is out; a late one stays out until the application answers
  unsigned long long asked = 0;
  unsigned long long done = 0;
  CaretQuestion question = CaretQuestion::Accessibility;
  HWND window = nullptr;
  CaretAnswer answer = CaretAnswer::NoCaret;
  RECT rect{};
  bool password = false;
};

namespace {

// Answers questions until told to stop. COM once for the life of the worker: everything it asks
// goes through COM. The automation object, declared after it, is released before COM ends, and
// both before the worker says it has exited.
void answerUntilStopped(const std::shared_ptr<CaretProbe::Shared>& s) {
  const ComApartment com(COINIT_MULTITHREADED);
  Ref<Uia> automation;
  bool automationTried = false;
  std::unique_lock<std::mutex> lock(s->m);
  for (;;) {
    s->wake.wait(lock, [&] { return s->stop || s->asked != s->done; });
    if (s->stop) break;
    const unsigned long long number = s->asked;
    const CaretQuestion question = s->question;
    HWND window = s->window;
    lock.unlock();
    RECT rect{};
    bool password = false;
    CaretAnswer answer = CaretAnswer::NoCaret;
    if (question == CaretQuestion::Accessibility) {
      answer = accessibleCaret(window, rect, password);
    } else {
      if (!automationTried) {
        // Not there on every system (Wine has no UI Automation client): then never an answer.
        automationTried = true;
        if (FAILED(CoCreateInstance(kClsidAutomation, nullptr, CLSCTX_INPROC_SERVER, kIidAutomation,
                                    automation.outVoid())))
          automation.p = nullptr;
      }
      answer = automationCaret(automation.p, rect, password);
    }
    lock.lock();
    s->done = number;
    s->answer = answer;
    s->rect = rect;
    s->password = password;
    s->busy = false;
    s->answered.notify_all();
  }
}

void workerLoop(const std::shared_ptr<CaretProbe::Shared>& s) {
  answerUntilStopped(s);
  std::lock_guard<std::mutex> lock(s->m);
  s->exited = true;
  s->answered.notify_all();
}

}  // namespace

CaretProbe::CaretProbe() = default;

CaretProbe::~CaretProbe() {
  for (const auto& w : workers_) {
    std::lock_guard<std::mutex> lock(w->m);
    w->stop = true;
    w->wake.notify_all();
  }
  // A moment for the workers to release COM; one inside a hung application is not waited for.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  for (const auto& w : workers_) {
    std::unique_lock<std::mutex> lock(w->m);
    w->answered.wait_until(lock, until, [&] { return w->exited; });
  }
}

CaretAnswer CaretProbe::ask(CaretQuestion question, HWND window, DWORD timeoutMs, RECT& out, bool& password) {
  std::shared_ptr<Shared> idle;
  for (const auto& w : workers_) {
    std::lock_guard<std::mutex> lock(w->m);
    // The same question still out to the same window: that application has not answered yet.
    if (w->busy && w->question == question && w->window == window) return CaretAnswer::Busy;
    if (!w->busy && !w->exited && idle == nullptr) idle = w;
  }
  if (idle == nullptr) {
    if (workers_.size() >= kMaxWorkers) return CaretAnswer::Busy;
    idle = std::make_shared<Shared>();
    workers_.push_back(idle);
    std::thread([s = idle] { workerLoop(s); }).detach();
  }
  Shared& w = *idle;
  std::unique_lock<std::mutex> lock(w.m);
  w.question = question;
  w.window = window;
  w.busy = true;
  const unsigned long long number = ++w.asked;
  w.wake.notify_one();
  if (!w.answered.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return w.done == number || w.exited; }) ||
      w.done != number)
    return CaretAnswer::TimedOut;
  out = w.rect;
  password = w.password;
  return w.answer;
}

const char* caretAnswerName(CaretAnswer answer) {
  switch (answer) {
    case CaretAnswer::Found: return "found";
    case CaretAnswer::NoCaret: return "none";
    case CaretAnswer::TimedOut: return "timed out";
    case CaretAnswer::Busy: return "busy";
  }
  return "?";
}

}  // namespace tlw::win32
