// The three dictionaries, read once at start-up and read-only afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dictionary/tag_data.h"

namespace tlw {

// Completion modes, also the indices of the three dictionaries.
inline constexpr std::int16_t ModeElement = 0;
inline constexpr std::int16_t ModeStyleSheet = 1;
inline constexpr std::int16_t ModeAttribute = 2;

struct Dictionaries {
  std::array<TagDataList, 3> tagLists;

  const TagDataList& operator[](std::int16_t mode) const { return tagLists[static_cast<std::size_t>(mode)]; }
};

}  // namespace tlw
