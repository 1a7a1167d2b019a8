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

// Our input thread attached to a foreign one for the life of the object, when attaching succeeded.
class ThreadAttachment {
 public:
  ThreadAttachment(WindowPort& windows, std::uint32_t ownThread, std::uint32_t foreignThread)
      : windows_(windows),
        ownThread_(ownThread),
        foreignThread_(foreignThread),
        attached_(windows.attachThreadInput(ownThread, foreignThread, true)) {}
  ~ThreadAttachment() {
    if (attached_) windows_.attachThreadInput(ownThread_, foreignThread_, false);
  }
  ThreadAttachment(const ThreadAttachment&) = delete;
  ThreadAttachment& operator=(const ThreadAttachment&) = delete;

  bool attached() const { return attached_; }

 private:
  WindowPort& windows_;
  std::uint32_t ownThread_;
  std::uint32_t foreignThread_;
  bool attached_;
};

}  // namespace tlw
