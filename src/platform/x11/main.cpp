// tagloomweaver (Linux X11): builds the desktop, starts the program and runs the GTK main loop.
//   tagloomweaver [--log <file>] [--no-key-wake]
//   --log          appends diagnostic lines (UTF-8) to the file
//   --no-key-wake  runs the 1 ms input tick all the time instead of waking for each key
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "core/text.h"
#include "platform/x11/atspi_caret.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_files.h"

#if defined(__SANITIZE_ADDRESS__)
// GTK keeps its caches until the process ends; the leak report at exit would be theirs.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
  std::string logPath;
  bool keyWake = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) logPath = argv[++i];
    if (std::strcmp(argv[i], "--no-key-wake") == 0) keyWake = false;
  }
  // Nothing in the process may launch a D-Bus session of its own (GTK's accessibility bridge
  // would, at gtk_init, without a session bus).
  tlw::x11::keepDBusFromLaunching();
  // The program follows X11 clients; under Wayland it runs through XWayland.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    const tlw::Language language = tlw::x11::localeLanguage(tlw::x11::processEnvironment());
    std::fprintf(stderr, "Tagloomweaver: %s\n", tlw::utf16ToUtf8(tlw::text(tlw::Text::WindowNotCreated, language)).c_str());
    return 1;
  }
  tlw::x11::X11Desktop desktop(logPath);
  if (!desktop.ready()) {
    const std::string message = tlw::utf16ToUtf8(tlw::text(tlw::Text::WindowNotCreated, desktop.userLanguage()));
    std::fprintf(stderr, "Tagloomweaver: %s\n", message.c_str());
    return 1;
  }
  desktop.log("desktop: started");
  int code = 0;
  {
    tlw::App app(desktop);
    app.setKeyWake(keyWake);
    code = app.start() ? desktop.runMessageLoop() : desktop.exitCode();
  }
  desktop.log("desktop: exit " + std::to_string(code));
  return code;
}
