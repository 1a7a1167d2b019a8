// The cream description box beside the candidate list.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop.h"
#include "ui/layout.h"

namespace tlw {

class CandidateList;
class CaretLocator;

class DescriptionPopup {
 public:
  DescriptionPopup(WindowPort& windows, const CaretLocator& locator);

  // The list window the box is placed against (the list attaches itself).
  void attachList(const CandidateList& list) { list_ = &list; }

  // Decodes the escapes of str (written back into str), shows it in the label, sizes the box
  // (and, while shown, places it again for that size).
  void setText(std::u16string& str);
  // Places the box next to the list window, inside the work area and off the caret's line, and
  // shows it; false or an empty caption hides it.
  void form2_visible(bool flag);
  bool isVisible() const { return visible_; }
  void hide();  // hides the box directly
  const std::u16string& caption() const { return caption_; }
  LayoutRect bounds() const { return bounds_; }  // current place and size, pixels

  static constexpr std::int32_t kDesignWidth = 3270;   // twips: 218 px at 100 %
  static constexpr std::int32_t kDesignHeight = 2175;  // twips: 145 px at 100 %

 private:
  void measure();
  void place();  // beside the list, for the current size
  LayoutRect listBounds() const;
  void pushGeometry();

  WindowPort& windows_;
  const CaretLocator& locator_;
  const CandidateList* list_ = nullptr;
  std::u16string caption_;
  LayoutRect bounds_;
  bool visible_ = false;
};

}  // namespace tlw
