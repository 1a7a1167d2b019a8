// clipwatch.exe: notes every change of the clipboard's sequence number, for the restore-latency
// benchmark. It never opens the clipboard, so it cannot be mistaken for a paste.
//
//   clipwatch.exe --log FILE [--for MS]     (60000 ms by default)
//
// Log lines: "READY", then "<ms since start, 0.1 ms> <sequence number>" per change.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>
#include <string>

int wmain() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring path;
  DWORD forMs = 60000;
  for (int i = 1; argv != nullptr && i + 1 < argc; ++i) {
    std::wstring a = argv[i];
    if (a == L"--log") path = argv[++i];
    else if (a == L"--for")
      forMs = static_cast<DWORD>(_wtoi(argv[++i]));
  }
  if (argv != nullptr) LocalFree(argv);
  HANDLE log = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  auto write = [&](const std::string& line) {
    std::string s = line + "\n";
    DWORD written = 0;
    WriteFile(log, s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
  };
  LARGE_INTEGER freq, start, now;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&start);
  DWORD last = GetClipboardSequenceNumber();
  write("READY");
  for (;;) {
    QueryPerformanceCounter(&now);
    const double ms = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
    if (ms > forMs) break;
    const DWORD seq = GetClipboardSequenceNumber();
    if (seq != last) {
      last = seq;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.1f %lu", ms, static_cast<unsigned long>(seq));
      write(buf);
    }
    Sleep(1);
  }
  CloseHandle(log);
  return 0;
}
