// tagloomweaver.exe: builds the real desktop, starts the program and runs its message loop.
//   tagloomweaver.exe [--log <file>] [--no-key-wake]
//   --log          appends diagnostic lines (UTF-8) to the file
//   --no-key-wake  runs the 1 ms input tick all the time, as before the key hook woke the
//                  program (to measure one against the other)
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "app/app.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/wide.h"

namespace {

std::wstring logPathFromCommandLine() {
  int argc = 0;
  const tlw::win32::UniqueArgv argv(CommandLineToArgvW(GetCommandLineW(), &argc));
  if (!argv) return {};
  std::wstring path;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wstring(argv.get()[i]) == L"--log") path = argv.get()[i + 1];
  }
  return path;
}

bool hasFlag(const wchar_t* flag) {
  int argc = 0;
  const tlw::win32::UniqueArgv argv(CommandLineToArgvW(GetCommandLineW(), &argc));
  if (!argv) return false;
  for (int i = 1; i < argc; ++i) {
    if (std::wstring(argv.get()[i]) == flag) return true;
  }
  return false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  tlw::win32::Win32Desktop desktop(instance, logPathFromCommandLine());
  if (!desktop.ready()) {
    // No settings are read yet: the message speaks the language of the user's Windows.
    const std::wstring message = tlw::win32::toWide(tlw::text(tlw::Text::WindowNotCreated, desktop.userLanguage()));
    MessageBoxW(nullptr, message.c_str(), L"Tagloomweaver", MB_ICONEXCLAMATION | MB_OK);
    return 1;
  }
  desktop.log("desktop: started");
  desktop.logGuiObjects("at start");
  int code = 0;
  {
    tlw::App app(desktop);
    app.setKeyWake(!hasFlag(L"--no-key-wake"));
    code = app.start() ? desktop.runMessageLoop() : desktop.exitCode();
  }
  desktop.logGuiObjects("at exit");
  desktop.log("desktop: exit " + std::to_string(code));
  return code;
}
