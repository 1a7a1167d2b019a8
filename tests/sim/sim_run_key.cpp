// The current user's Run key, as far as the program uses it: named string values.
#include "core/text.h"
#include "platform/start_entry.h"
#include "sim/sim_desktop.h"

namespace tlw::sim {

std::u16string SimDesktop::programPath() {
  if (programPath_) return *programPath_;
  return utf8ToUtf16(folder_ + "/tagloomweaver.exe");
}

bool SimDesktop::startsWithSystem() {
  return start_entry::startsProgram(readRunEntry(start_entry::kName), programPath());
}

bool SimDesktop::setStartWithSystem(bool on) {
  if (!on) return deleteRunEntry(start_entry::kName);
  const std::u16string path = programPath();
  return !path.empty() && writeRunEntry(start_entry::kName, start_entry::commandFor(path));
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
