// The watched keys and the spell each produces on a Japanese 106/109-key layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tlw {

class KeyTables {
 public:
  KeyTables();  // builds both tables
  void setKeyRelation();
  void setKeyCodes();
  // Spell of virtual key vk (0..255) with shift state 0 (up) or 1 (down).
  const std::u16string& spell(int vk, int shiftState) const { return keyRelation[vk][shiftState]; }
  const std::array<std::int16_t, 79>& codes() const { return keyCodes; }

 private:
  std::array<std::array<std::u16string, 2>, 256> keyRelation;
  std::array<std::int16_t, 79> keyCodes{};
};

}  // namespace tlw
