// Turns the keyboard's state into at most one spell per input tick.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/state.h"
#include "keyboard/key_tables.h"
#include "platform/desktop.h"

namespace tlw {

class KeyPoller {
 public:
  KeyPoller(Desktop& desktop, const KeyTables& tables, ModifierFlags& flags);

  // The spell of the first newly pressed watched key, or "".
  std::u16string getPushedSpell();
  // Declares a key as already down, so that the next poll does not report it.
  void addPreSpell(std::int16_t keyIndex);

 private:
  Desktop& desktop_;
  const KeyTables& tables_;
  ModifierFlags& flags_;
  std::array<std::int16_t, 245> pushedKeys{};
  std::array<std::int16_t, 245> preSpellKeys{};
  std::int16_t preSpellCount = 0;
};

}  // namespace tlw
