// A file of the program's folder as each desktop spells its path: the folder, one separator, the
// name with its "/" in the desktop's separator.
#pragma once

#include <string>

namespace tlw {

inline std::u16string programFileIn(std::u16string folder, char16_t separator, std::u16string name) {
  if (folder.empty() || folder.back() != separator) folder.push_back(separator);
  for (char16_t& c : name)
    if (c == u'/') c = separator;
  return folder + name;
}

}  // namespace tlw
