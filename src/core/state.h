// The completion state record shared by the completion, list, hotkey, settings and wrap code,
// with the values start-up gives it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dictionary/tag_data.h"
#include "platform/desktop.h"

namespace tlw {

// Completion modes, also the indices of the three dictionaries.
inline constexpr std::int16_t ModeElement = 0;
inline constexpr std::int16_t ModeStyleSheet = 1;
inline constexpr std::int16_t ModeAttribute = 2;

// Put into typedText after some acceptances: matches nothing until it is cleared.
inline const std::u16string kSentinel(35, u'*');

struct TitleFlashState {
  bool restorePending = false;
  WindowHandle window = WindowHandle::None;
  std::u16string savedTitle;
};

struct CompletionState {
  std::array<TagDataList, 3> tagLists;
  std::u16string typedText;
  std::int16_t currentElement = -1;
  std::int16_t savedElement = -1;
  const std::u16string quotePair = u"\"\"";
  std::u16string exactMatchText;
  std::int16_t completionMode = ModeElement;
  bool forcedListPending = false;
  bool hotkeysRegistered = false;
  bool inTag = false;
  std::int32_t cssHotkeyModifiers = 1;
  std::int16_t cssHotkeyKey = 83;
  std::int32_t attributeHotkeyModifiers = 1;
  std::int16_t attributeHotkeyKey = 65;
  std::int32_t onOffHotkeyModifiers = 6;
  std::int32_t onOffHotkeyKey = 90;
  std::int32_t exchangeHotkeyModifiers = 0;
  std::int16_t exchangeHotkeyKey = 93;
  std::u16string brText = u"<br>";
  bool placeListAtCaret = true;
  std::u16string preClosePasteData;
  std::u16string statusText;
  TitleFlashState titleFlash;

  TagDataList& activeDictionary() { return tagLists[static_cast<std::size_t>(completionMode)]; }
  const TagDataList& activeDictionary() const { return tagLists[static_cast<std::size_t>(completionMode)]; }
  void setPreClosePasteData(const std::u16string& strData) { preClosePasteData = strData; }
};

// Modifier state at the last poll, and the CapsLock option.
struct ModifierFlags {
  bool shiftDown = false;
  bool ctrlDown = false;
  bool altDown = false;
  bool capsLockMode = false;
};

}  // namespace tlw
