// latencyprobe.exe: how soon a typed "<" shows in notepad and how soon the program's list appears.
//
//   latencyprobe TRIALS [GAP_MS]
//
// Each trial sends Shift+comma with SendInput into notepad (which must have the focus), then
// watches two things without sending either window a message (so that the watching does not
// hold notepad's thread up): notepad's caret moving (GetGUIThreadInfo of notepad's thread, the
// echo) and the program's list window becoming visible. Then Esc closes the list, Backspace
// takes the "<" away, and it waits a randomised GAP_MS (default 400) +-50 % so that keys do not
// fall at one phase of a timer. Prints one line per trial and the medians:
//   trial=I echo_ms=E list_ms=L
//   median_echo_ms=E median_list_ms=L p90_echo_ms=.. p90_list_ms=.. ratio=L/E trials=N missed=M
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

double nowMs() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(freq.QuadPart);
}

void out(const std::string& line) {
  std::string s = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
}

INPUT key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

void tap(WORD vk) {
  INPUT in[2] = {key(vk, false), key(vk, true)};
  SendInput(2, in, sizeof(INPUT));
}

bool caretX(DWORD thread, LONG& x) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread, &info)) return false;
  x = info.rcCaret.left;
  return true;
}

// Waits (polling) until pred holds; false after timeoutMs.
template <typename Pred>
bool waitFor(Pred pred, double timeoutMs) {
  const double end = nowMs() + timeoutMs;
  while (nowMs() < end) {
    if (pred()) return true;
    Sleep(1);
  }
  return pred();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const double at = p * static_cast<double>(v.size() - 1);
  const auto lo = static_cast<std::size_t>(at);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int trials = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20;
  const int gap = argc > 2 ? std::max(50, _wtoi(argv[2])) : 400;
  HWND notepad = FindWindowW(L"Notepad", nullptr);
  HWND list = FindWindowW(L"TagloomweaverList", nullptr);
  if (notepad == nullptr || list == nullptr) {
    out(notepad == nullptr ? "error=no notepad" : "error=no list window");
    return 2;
  }
  const DWORD thread = GetWindowThreadProcessId(notepad, nullptr);
  SetForegroundWindow(notepad);
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> jitter(gap / 2, gap + gap / 2);
  std::vector<double> echoes, lists;
  int missed = 0;
  for (int i = 0; i < trials; ++i) {
    LONG x0 = 0;
    if (IsWindowVisible(list) || !caretX(thread, x0)) {
      out("error=the list is open or notepad has no caret before trial " + std::to_string(i));
      return 3;
    }
    INPUT lt[4] = {key(VK_SHIFT, false), key(VK_OEM_COMMA, false), key(VK_OEM_COMMA, true), key(VK_SHIFT, true)};
    double echo = -1, shown = -1;
    const double t0 = nowMs();
    SendInput(4, lt, sizeof(INPUT));
    // A tight loop: each check is a call to the wine server, not a message to either window.
    while (nowMs() - t0 < 2000 && (echo < 0 || shown < 0)) {
      LONG x = x0;
      if (echo < 0 && caretX(thread, x) && x != x0) echo = nowMs() - t0;
      if (shown < 0 && IsWindowVisible(list)) shown = nowMs() - t0;
    }
    char line[128];
    std::snprintf(line, sizeof line, "trial=%d echo_ms=%.3f list_ms=%.3f", i, echo, shown);
    out(line);
    if (echo < 0 || shown < 0) ++missed;
    if (echo >= 0 && shown >= 0) {
      echoes.push_back(echo);
      lists.push_back(shown);
    }
    // Esc closes the list; Backspace takes the "<" back out of notepad.
    tap(VK_ESCAPE);
    waitFor([&] { return !IsWindowVisible(list); }, 2000);
    Sleep(50);
    tap(VK_BACK);
    waitFor([&] {
      LONG x = 0;
      return caretX(thread, x) && x == x0;
    }, 2000);
    Sleep(static_cast<DWORD>(jitter(rng)));
  }
  const double me = percentile(echoes, 0.5), ml = percentile(lists, 0.5);
  char line[256];
  std::snprintf(line, sizeof line,
                "median_echo_ms=%.3f median_list_ms=%.3f p90_echo_ms=%.3f p90_list_ms=%.3f ratio=%.2f trials=%d missed=%d",
                me, ml, percentile(echoes, 0.9), percentile(lists, 0.9), me > 0 ? ml / me : 0.0, trials, missed);
  out(line);
  return missed == trials ? 1 : 0;
}
