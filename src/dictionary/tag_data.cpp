/*
 * Fills, edits and reads a dictionary in which each element is a growing table of three-text rows.
 * One way to fill it is setTagLength, then setElement for each element followed by setAttribute
 * for its further rows, with a shared cursor linking the calls. The other is addNewElement and
 * addNewTag, which leave the cursor alone. Lengths are last indices, so -1 means empty. Shortening
 * only lowers that index and keeps the storage for later reuse.
 */
#include "dictionary/tag_data.h"

#include <cstdint>

namespace tlw {

namespace {
// Has static lifetime because tagText and data return references to it for bad indices.
const std::u16string kEmpty;
}

TagData::TagData() : rows(1) {}

void TagData::setTagData(const std::u16string& name, const std::u16string& account, const std::u16string& other) {
  // Rows are addressed by int16: a row past 32767 could never be read back, and counting on
  // would wrap the index negative.
  if (lastRow == INT16_MAX) return;
  ++lastRow;
  // After decrementArrayLength the slot still exists and is simply overwritten. With lastRow
  // lowered from 4 to 3, the next call writes row 4 again without growing.
  if (rows.size() <= static_cast<std::size_t>(lastRow)) rows.resize(static_cast<std::size_t>(lastRow) + 1);
  rows[static_cast<std::size_t>(lastRow)] = {name, account, other};
}

std::u16string TagData::getTagData(std::int16_t index, std::int16_t NameAccount) const {
  return tagText(index, NameAccount);
}

// The reference points into rows, so a later setTagData that grows the vector can invalidate it;
// getTagData returns a copy instead.
const std::u16string& TagData::tagText(std::int16_t index, std::int16_t column) const {
  if (index > lastRow || index < 0 || column < 0 || column > 2) return kEmpty;
  return rows[static_cast<std::size_t>(index)][static_cast<std::size_t>(column)];
}

void TagData::changeTagData(std::int16_t index, const std::u16string& name, const std::u16string& account,
                            const std::u16string& other) {
  if (index > lastRow || index < 0) return;
  rows[static_cast<std::size_t>(index)] = {name, account, other};
}

void TagData::changeTagName(std::int16_t index, const std::u16string& name) {
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
  rows[static_cast<std::size_t>(index)][0] = name;
}

void TagDataList::setTagLength(std::int16_t arrayLength) {
  // Below -1 is taken as -1 (empty), so that a later addNewElement starts at index 0.
  lastElement = arrayLength < -1 ? std::int16_t{-1} : arrayLength;
  // The argument is the highest index, not a count: 2 gives elements 0, 1 and 2, each without
  // rows. Earlier contents are discarded.
  elements.assign(static_cast<std::size_t>(lastElement + 1), TagData());
}

void TagDataList::setElement(const std::u16string& name, const std::u16string& account, const std::u16string& other) {
  // The cursor moves even when no element is left to fill, so the setAttribute calls that follow
  // are dropped instead of landing on the previous element.
  ++elementCursor;
  if (elementCursor <= lastElement && elementCursor >= 0)
    elements[static_cast<std::size_t>(elementCursor)].setTagData(name, account, other);
}

void TagDataList::setAttribute(const std::u16string& name, const std::u16string& account,
                               const std::u16string& other) {
  // Outside the model when the cursor is before or past the array; ignore rather than crash.
  if (elementCursor < 0 || static_cast<std::size_t>(elementCursor) >= elements.size()) return;
  elements[static_cast<std::size_t>(elementCursor)].setTagData(name, account, other);
}

void TagDataList::changeString(std::int16_t elementIndex, std::int16_t attributetIndex, const std::u16string& name,
                               const std::u16string& account, const std::u16string& other) {
  if (elementIndex > lastElement || elementIndex < 0) return;
  elements[static_cast<std::size_t>(elementIndex)].changeTagData(attributetIndex, name, account, other);
}

std::int16_t TagDataList::getAttributeLength(std::int16_t index) const {
  // A result of -1 means a bad index or no rows; 0 means the element's own row without attributes.
  if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) return -1;
  return elements[static_cast<std::size_t>(index)].getArrayLength();
}

std::u16string TagDataList::getData(std::int16_t elementIndex, std::int16_t attributeIndex,
                                    std::int16_t NameOrAccount) const {
  return data(elementIndex, attributeIndex, NameOrAccount);
}

const std::u16string& TagDataList::data(std::int16_t elementIndex, std::int16_t attributeIndex,
                                        std::int16_t column) const {
  if (elementIndex < 0 || static_cast<std::size_t>(elementIndex) >= elements.size()) return kEmpty;
  return elements[static_cast<std::size_t>(elementIndex)].tagText(attributeIndex, column);
}

void TagDataList::decrementAttributeLength(std::int16_t elementIndex) {
  if (elementIndex < 0 || static_cast<std::size_t>(elementIndex) >= elements.size()) return;
  elements[static_cast<std::size_t>(elementIndex)].decrementArrayLength();
}

void TagDataList::changeName(std::int16_t elementIndex, std::int16_t attributeIndex, const std::u16string& name) {
  if (elementIndex < 0 || static_cast<std::size_t>(elementIndex) >= elements.size()) return;
  elements[static_cast<std::size_t>(elementIndex)].changeTagName(attributeIndex, name);
}

void TagDataList::addNewElement(const std::u16string& name, const std::u16string& account,
                                const std::u16string& other) {
  if (lastElement == INT16_MAX) return;
  ++lastElement;
  if (elements.size() <= static_cast<std::size_t>(lastElement))
    elements.resize(static_cast<std::size_t>(lastElement) + 1);
  // A slot left by decrementElementLength still holds its old rows. Without this reset, setTagData
  // would append after them and the new element's name would miss row 0.
  elements[static_cast<std::size_t>(lastElement)] = TagData();
  elements[static_cast<std::size_t>(lastElement)].setTagData(name, account, other);
}

void TagDataList::addNewTag(std::int16_t index, const std::u16string& name, const std::u16string& account,
                            const std::u16string& other) {
  if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) return;
  // Appends after the element's last row, which makes it row 0 if the element has none yet.
  elements[static_cast<std::size_t>(index)].setTagData(name, account, other);
}

}  // namespace tlw
