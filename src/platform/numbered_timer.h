// The Timer object for a desktop that keeps its timers by number: createTimer, runTimer and
// endTimer of the desktop, one object per number.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/desktop.h"

namespace tlw {

template <class D>
class NumberedTimer final : public Timer {
 public:
  NumberedTimer(D& desktop, std::function<void()> onTick)
      : Timer(desktop.createTimer(std::move(onTick))), desktop_(desktop) {}
  ~NumberedTimer() override { desktop_.endTimer(id()); }
  void run(std::uint32_t intervalMs, bool enabled) override { desktop_.runTimer(id(), intervalMs, enabled); }

 private:
  D& desktop_;
};

}  // namespace tlw
