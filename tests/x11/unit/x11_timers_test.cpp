// The X11 desktop's timers and waits on the GLib main loop (no display needed): a running
// timer fires again and again, one stopped or restarted from its own callback does as told,
// and letting messages run for a time returns after that time.
#include <gtest/gtest.h>

#include "platform/x11/x11_desktop.h"

namespace tlw::x11 {
namespace {

struct Counter {
  std::function<void(int, int)> then;
  int count = 0;
  int id = 0;
  std::function<void()> tick() {
    return [this] {
      ++count;
      if (then) then(id, count);
    };
  }
};

TEST(X11Timers, RunStopAndRestartFromTheirOwnCallback) {
  X11Desktop desktop("");
  Counter repeating, once, twice;
  const int a = repeating.id = desktop.createTimer(repeating.tick());
  const int b = once.id = desktop.createTimer(once.tick());
  const int c = twice.id = desktop.createTimer(twice.tick());
  once.then = [&](int id, int) { desktop.runTimer(id, 1, false); };
  // Restarted with a longer interval at its first tick, stopped at its second.
  twice.then = [&](int id, int n) { desktop.runTimer(id, 5, n < 2); };
  desktop.runTimer(a, 2, true);
  desktop.runTimer(b, 1, true);
  desktop.runTimer(c, 1, true);
  const std::uint64_t t0 = desktop.tickCount();
  desktop.letMessagesRunFor(60);
  EXPECT_GE(desktop.tickCount() - t0, 60u);
  EXPECT_GE(repeating.count, 5);
  EXPECT_EQ(once.count, 1);
  EXPECT_EQ(twice.count, 2);
  desktop.runTimer(a, 2, false);
  const int stoppedAt = repeating.count;
  desktop.letMessagesRunFor(20);
  EXPECT_EQ(repeating.count, stoppedAt);
}

TEST(X11Timers, QuitBeforeTheLoopEndsItAtOnceWithTheCode) {
  X11Desktop desktop("");
  desktop.quit(3);
  EXPECT_EQ(desktop.runMessageLoop(), 3);
}

}  // namespace
}  // namespace tlw::x11
