// The wrap-paste entries read from insert.dat: the data the wrap-paste menu is built from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tlw {

struct InsertRow {
  std::u16string caption;  // the menu item's text
  std::int16_t leftCount = 0;
  std::u16string openText;
  std::u16string closeText;
};

struct InsertData {
  // Rows 0 and 1 stay empty (the two fixed commands); row i (2..11) belongs to menu item i.
  std::vector<InsertRow> rows = std::vector<InsertRow>(2);
};

}  // namespace tlw
