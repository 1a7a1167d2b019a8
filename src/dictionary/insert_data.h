// The wrap-paste entries read from insert.dat, and the items of the wrap-paste menu.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/menu_model.h"

namespace tlw {

struct InsertRow {
  std::int16_t leftCount = 0;
  std::u16string openText;
  std::u16string closeText;
};

struct InsertData {
  // Rows 0 and 1 stay empty; row i (2..11) belongs to menu item i.
  std::vector<InsertRow> rows = std::vector<InsertRow>(2);
  // mnuExchange(0..11): the two fixed commands, then the entries.
  std::array<MenuItemState, 12> mnuExchange = makeItems();

  static std::array<MenuItemState, 12> makeItems() {
    std::array<MenuItemState, 12> items;
    items[0] = {u"タグを外す", false, true, true};
    items[1] = {u"e.終了タグ直前に貼り付け", false, true, true};
    for (std::size_t i = 2; i < items.size(); ++i) items[i] = {u"", false, false, false};
    return items;
  }
};

}  // namespace tlw
