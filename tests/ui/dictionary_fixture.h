// Builds small dictionaries for the ui tests.
#pragma once

#include <string>
#include <vector>

#include "dictionary/tag_data.h"

namespace tlw::uitest {

struct Row {
  std::u16string name;
  std::u16string description;
};

struct Entry {
  std::u16string name;
  std::u16string description;
  std::u16string close;
  std::vector<Row> rows;
};

// setAttribute names no element, so an entry's rows must directly follow its own setElement call.
inline TagDataList makeDictionary(const std::vector<Entry>& entries) {
  TagDataList dict;
  // Passes the count less one, the last index: three entries give 2, an empty list gives -1.
  dict.setTagLength(static_cast<std::int16_t>(entries.size()) - 1);
  for (const Entry& e : entries) {
    dict.setElement(e.name, e.description, e.close);
    for (const Row& r : e.rows) dict.setAttribute(r.name, r.description, u"");
  }
  return dict;
}

}  // namespace tlw::uitest
