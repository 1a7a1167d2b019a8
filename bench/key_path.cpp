// Which source files one typed ">" that closes "<p" runs through, in the whole program on the
// simulated desktop. Built with coverage (--coverage, see docs/architecture.md), it resets the
// counters once "<p" is typed and its list is shown, types ">", lets the paste be read and the
// user's clipboard come back, and writes the counters: gcov then names every file that ran.
// Built without coverage it says so and does nothing.
#include <cstdio>

#include "app/app.h"
#include "core/text.h"
#include "sim/sim_desktop.h"

extern "C" void __gcov_reset(void) __attribute__((weak));
extern "C" void __gcov_dump(void) __attribute__((weak));

int main() {
  if (__gcov_reset == nullptr || __gcov_dump == nullptr) {
    std::puts("key_path: built without coverage; build it with --coverage to see the files");
    return 1;
  }
  tlw::sim::SimDesktop desktop(TLW_SOURCE_DIR "/tests/fixtures/basic");
  tlw::App app(desktop);
  if (!app.start()) return 1;
  desktop.typeText(u"<p");
  desktop.advance(700);
  const bool listed = desktop.isProgramWindowVisible(desktop.mainWindow());
  __gcov_reset();
  desktop.typeText(u">");
  desktop.advance(700);
  __gcov_dump();
  std::printf("key_path: list shown before \">\": %s; editor: %s\n", listed ? "yes" : "no",
              tlw::utf16ToUtf8(desktop.editor().textWithCaret()).c_str());
  return 0;
}
