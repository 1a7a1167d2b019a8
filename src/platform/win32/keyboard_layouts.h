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

// Reading a layout asks Windows some four hundred questions: quick on Windows, tens of
// milliseconds under Wine. The key hook's procedure must not wait for that, so a layout not read
// yet is only noted there (its keys go by the fixed table meanwhile) and read right after the
// procedure has returned.
class KeyboardLayouts {
 public:
  // The layout in force in the thread of the foreground window (each window's thread may have
  // its own, and the user may switch it at any time); nullptr when none answers or it is not
  // read yet (then readPending() reads it).
  const KeyLayout* foregroundLayout() { return layoutOfWindow(nullptr); }
  // The same for the thread of window (nullptr: the foreground window).
  const KeyLayout* layoutOfWindow(HWND window);
  // A layout was asked for that is not read yet.
  bool pending() const { return pending_ != nullptr; }
  // Reads the layout last asked for and not read yet.
  void readPending();
  // Reads the foreground window's layout now (at start, before any key).
  void readForeground();
  // How many layouts have been read so far (diagnostics).
  std::size_t readCount() const { return cache_.size(); }

 private:
  const KeyLayout* cached(HKL hkl) const;
  HKL layoutOf(HWND window);
  void read(HKL hkl);
  HKL pending_ = nullptr;
  std::vector<std::pair<HKL, std::unique_ptr<KeyLayout>>> cache_;
  int keepsState_ = -1;  // unknown until the first layout is read
  // The thread of the last window asked: a window keeps its thread, and the foreground window
  // seldom changes between keys.
  HWND lastWindow_ = nullptr;
  DWORD lastThread_ = 0;
};

}  // namespace tlw::win32
