// The cream description box beside the candidate list.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop.h"
#include "ui/twips.h"

namespace tlw {

class CaretLocator;

class DescriptionPopup {
 public:
  DescriptionPopup(Desktop& desktop, const CaretLocator& locator);

  // Decodes the escapes of str (written back into str), shows it in the label, sizes the box.
  void setText(std::u16string& str);
  // Places the box next to the list window and shows it; false or an empty caption hides it.
  void form2_visible(bool flag);
  bool isVisible() const;
  void hide();  // hides the box directly
  const std::u16string& caption() const { return caption_; }
  TwipsRect bounds() const;  // current place and size, twips

 private:
  Desktop& desktop_;
  const CaretLocator& locator_;
  std::u16string caption_;
};

}  // namespace tlw
