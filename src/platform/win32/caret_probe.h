// Asks the foreign application for its caret through accessibility (OBJID_CARET) and UI
// Automation (the focused element's text pattern). Both questions go to the application and wait
// on it, so they run on a worker thread and the asker waits at most a bound: a hung application
// costs one showing the bound, and later showings nothing while that question is out. A worker
// stuck in one application does not hold up questions to others: they go to another worker.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "platform/win32/caret_search.h"

namespace tlw::win32 {

enum class CaretQuestion { Accessibility, Automation };

class CaretProbe {
 public:
  CaretProbe();
  // Ends the worker, which releases UI Automation and COM on its way out. A worker still inside
  // a hung application is left to the end of the process.
  ~CaretProbe();
  CaretProbe(const CaretProbe&) = delete;
  CaretProbe& operator=(const CaretProbe&) = delete;

  // The caret in screen pixels, asked of window (accessibility) or of the focused element
  // (automation; window is then the foreground window the element belongs to). Waits at most
  // timeoutMs; an answer that comes later is dropped. password: the source says the focused
  // control hides what is typed.
  CaretAnswer ask(CaretQuestion question, HWND window, DWORD timeoutMs, RECT& out, bool& password);

  struct Shared;

 private:
  // Workers stuck in hung applications, at most, before questions are skipped outright.
  static constexpr std::size_t kMaxWorkers = 3;
  std::vector<std::shared_ptr<Shared>> workers_;
};

const char* caretAnswerName(CaretAnswer answer);

}  // namespace tlw::win32
