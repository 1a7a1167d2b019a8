// caretbench.exe: how long each caret source takes on this desktop, the way the program asks it.
//
//   caretbench.exe CLASS [N]   asks N times (20 by default) for the caret of the top-level window
//                              of that class: the system caret, the accessibility caret and UI
//                              Automation; prints one line per source:
//                              "source=NAME answer=ANSWER median_ms=M max_ms=X n=N"
//   caretbench.exe stall MS    against caretserver.exe: its next accessibility answer comes MS ms
//                              late; prints what three questions in a row answered and took:
//                              "stalled answer=... ms=..." "next answer=... ms=..." "after answer=... ms=..."
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/caret_probe.h"

namespace {

using tlw::CaretAnswer;
using tlw::win32::caretAnswerName;
using tlw::win32::CaretProbe;
using tlw::win32::CaretQuestion;

constexpr DWORD kBoundMs = 100;  // as the program asks

void out(const std::string& s) {
  std::string line = s + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

double nowMs() {
  LARGE_INTEGER t{}, f{};
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

void report(const char* source, const char* answer, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  char line[160];
  std::snprintf(line, sizeof line, "source=%s answer=%s median_ms=%.3f max_ms=%.3f n=%zu", source, answer, median,
                ms.back(), ms.size());
  out(line);
}

int bench(HWND window, int n) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  CaretProbe probe;
  std::vector<double> gui, acc, uia;
  std::string guiAnswer, accAnswer, uiaAnswer;
  HWND focus = window;
  for (int i = 0; i < n; ++i) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    double t0 = nowMs();
    const BOOL ok = GetGUIThreadInfo(thread, &info);
    gui.push_back(nowMs() - t0);
    guiAnswer = !ok ? "unanswered" : info.hwndCaret != nullptr ? "found" : "none";
    if (ok && info.hwndFocus != nullptr) focus = info.hwndFocus;
    RECT r{};
    bool password = false;
    t0 = nowMs();
    accAnswer = caretAnswerName(probe.ask(CaretQuestion::Accessibility, focus, kBoundMs, r, password));
    acc.push_back(nowMs() - t0);
    t0 = nowMs();
    uiaAnswer = caretAnswerName(probe.ask(CaretQuestion::Automation, nullptr, kBoundMs, r, password));
    uia.push_back(nowMs() - t0);
  }
  report("system", guiAnswer.c_str(), gui);
  report("accessibility", accAnswer.c_str(), acc);
  report("automation", uiaAnswer.c_str(), uia);
  return 0;
}

int stall(DWORD ms) {
  HWND server = FindWindowW(L"TlwCaretServer", nullptr);
  if (server == nullptr) {
    out("no server");
    return 1;
  }
  DWORD_PTR done = 0;
  SendMessageTimeoutW(server, WM_APP + 2, ms, 0, SMTO_ABORTIFHUNG, 5000, &done);
  CaretProbe probe;
  auto ask = [&](const char* name) {
    RECT r{};
    bool password = false;
    const double t0 = nowMs();
    const CaretAnswer a = probe.ask(CaretQuestion::Accessibility, server, kBoundMs, r, password);
    char line[128];
    std::snprintf(line, sizeof line, "%s answer=%s ms=%.3f", name, caretAnswerName(a), nowMs() - t0);
    out(line);
  };
  ask("stalled");
  ask("next");
  Sleep(ms + 200);  // the late answer comes and is dropped; the source is free again
  ask("after");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring a1 = argc > 1 ? argv[1] : L"";
  if (a1 == L"stall" && argc > 2) return stall(static_cast<DWORD>(_wtoi(argv[2])));
  if (a1.empty()) {
    out("usage: caretbench CLASS [N] | stall MS");
    return 2;
  }
  HWND window = FindWindowW(a1.c_str(), nullptr);
  if (window == nullptr) {
    out("no window of class " + std::string(a1.begin(), a1.end()));
    return 1;
  }
  return bench(window, argc > 2 ? std::max(1, _wtoi(argv[2])) : 20);
}
