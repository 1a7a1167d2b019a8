// The Win32 desktop's decision that Windows dropped its key hook (platform/win32/key_hook_check.h).
#include "platform/win32/key_hook_check.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tlw::win32 {
namespace {

TEST(KeyHookCheck, DroppedOnlyWhenInputCameWellAfterTheHooksLastEvent) {
  struct Case {
    const char* what;
    std::uint64_t lastInput;
    std::uint64_t hookLast;
    bool dropped;
  };
  const Case cases[] = {
      {"nothing seen yet", 0, 0, false},
      {"the hook saw the same key", 90000, 90000, false},
      {"the hook a little behind (a busy thread)", 90000, 89800, false},
      {"exactly the lag apart", 90000, 90000 - kHookLagMs, false},
      {"just past the lag", 90000, 90000 - kHookLagMs - 1, true},
      {"keys typed long after the hook went quiet", 95000, 90000, true},
      {"the hook never saw a key", 5000, 0, true},
      // The hook sees the program's own keys before their raw input is read: no wrap-around.
      {"the hook ahead of the input", 90000, 90400, false},
      {"input before the first hook event", 100, 300, false},
  };
  for (const Case& c : cases) EXPECT_EQ(keyHookDropped(c.lastInput, c.hookLast), c.dropped) << c.what;
}

}  // namespace
}  // namespace tlw::win32
