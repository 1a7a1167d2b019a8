// In-memory dictionaries: a TagDataList is one dictionary (elements in file order), a TagData
// one element (row 0 the element itself, rows 1.. its attribute or value rows).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tlw {

class TagData {
 public:
  TagData();
  void setTagData(const std::u16string& name, const std::u16string& account, const std::u16string& other);
  std::u16string getTagData(std::int16_t index, std::int16_t NameAccount) const;
  // Read without copying; "" past lastRow.
  const std::u16string& tagText(std::int16_t index, std::int16_t column) const;
  std::int16_t getArrayLength() const { return lastRow; }
  void changeTagData(std::int16_t index, const std::u16string& name, const std::u16string& account,
                     const std::u16string& other);
  // Never below -1: there is no row before "no row".
  void decrementArrayLength() {
    if (lastRow >= 0) --lastRow;
  }
  void changeTagName(std::int16_t index, const std::u16string& name);

 private:
  using Row = std::array<std::u16string, 3>;
  std::vector<Row> rows;
  std::int16_t lastRow = -1;
};

class TagDataList {
 public:
  void setTagLength(std::int16_t arrayLength);
  void setElement(const std::u16string& name, const std::u16string& account, const std::u16string& other);
  void setAttribute(const std::u16string& name, const std::u16string& account, const std::u16string& other);
  void changeString(std::int16_t elementIndex, std::int16_t attributetIndex, const std::u16string& name,
                    const std::u16string& account, const std::u16string& other);
  std::int16_t getAttributeLength(std::int16_t index) const;
  std::u16string getData(std::int16_t elementIndex, std::int16_t attributeIndex, std::int16_t NameOrAccount) const;
  // Read without copying; the hot paths (filtering on every keystroke) use this.
  const std::u16string& data(std::int16_t elementIndex, std::int16_t attributeIndex, std::int16_t column) const;
  std::int16_t getElementLength() const { return lastElement; }
  // Never below -1, as for the rows.
  void decrementElementLength() {
    if (lastElement >= 0) --lastElement;
  }
  void decrementAttributeLength(std::int16_t elementIndex);
  void changeName(std::int16_t elementIndex, std::int16_t attributeIndex, const std::u16string& name);
  void addNewElement(const std::u16string& name, const std::u16string& account, const std::u16string& other);
  void addNewTag(std::int16_t index, const std::u16string& name, const std::u16string& account,
                 const std::u16string& other);
  std::int16_t getElementCursor() const { return elementCursor; }

 private:
  std::vector<TagData> elements;
  std::int16_t elementCursor = -1;
  std::int16_t lastElement = -1;
};

}  // namespace tlw
