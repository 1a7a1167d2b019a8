// The current user's Run key, as far as the program uses it: named string values.
#include "core/text.h"
#include "sim/sim_desktop.h"

namespace tlw::sim {

std::u16string SimDesktop::programPath() {
  if (programPath_) return *programPath_;
  return utf8ToUtf16(folder_ + "/tagloomweaver.exe");
}

std::optional<std::u16string> SimDesktop::readRunEntry(const std::u16string& name) {
  if (runKeyFails_) return std::nullopt;
  auto it = runEntries_.find(name);
  if (it == runEntries_.end()) return std::nullopt;
  return it->second;
}

bool SimDesktop::writeRunEntry(const std::u16string& name, const std::u16string& command) {
  if (runKeyFails_) return false;
  runEntries_[name] = command;
  return true;
}

bool SimDesktop::deleteRunEntry(const std::u16string& name) {
  if (runKeyFails_) return false;
  runEntries_.erase(name);
  return true;
}

}  // namespace tlw::sim
