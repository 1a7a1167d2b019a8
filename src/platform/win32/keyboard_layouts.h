// The keyboard layouts of the windows the user types in, each read once from the system and kept
// (a table per layout), so that a key costs a lookup. Used by the key hook's thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/key_layout.h"

namespace tlw::win32 {

// What every layout key types in each state of the layout hkl. Asked without touching the dead-key
// state of any window: with ToUnicodeEx's "keep the keyboard state" flag where Windows has it
// (Windows 10 1607 and later); before that, a dead key is known by MapVirtualKeyEx's answer and
// never given to ToUnicodeEx.
void readKeyboardLayout(HKL hkl, bool keepsStateFlag, KeyLayout& out);

// Whether this Windows knows ToUnicodeEx's flag 4 (build 14393 and later).
bool toUnicodeKeepsState();

class KeyboardLayouts {
 public:
  // The layout in force in the thread of the foreground window (each window's thread may have
  // its own, and the user may switch it at any time); nullptr when none answers.
  const KeyLayout* foregroundLayout();
  // How many layouts have been read so far (diagnostics).
  std::size_t readCount() const { return cache_.size(); }

 private:
  const KeyLayout* layout(HKL hkl);
  std::vector<std::pair<HKL, std::unique_ptr<KeyLayout>>> cache_;
  int keepsState_ = -1;  // unknown until the first layout is read
};

}  // namespace tlw::win32
