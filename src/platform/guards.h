// Scope guards for desktop sessions that must end on every way out of a function.
#pragma once

#include <cstdint>

#include "platform/desktop.h"

namespace tlw {

// The clipboard, open for the life of the object when the open succeeded.
class ClipboardSession {
 public:
  explicit ClipboardSession(ClipboardPort& clipboard) : clipboard_(clipboard), open_(clipboard.openClipboard()) {}
  ~ClipboardSession() { close(); }
  ClipboardSession(const ClipboardSession&) = delete;
  ClipboardSession& operator=(const ClipboardSession&) = delete;

  bool isOpen() const { return open_; }
  // Closes before the end of the scope (idempotent).
  void close() {
    if (open_) clipboard_.closeClipboard();
    open_ = false;
  }

 private:
  ClipboardPort& clipboard_;
  bool open_;
};

}  // namespace tlw
