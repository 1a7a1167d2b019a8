// The clipboard on X11: the CLIPBOARD selection, on a connection of its own that the GLib main loop
// watches. Owning the selection means answering every request for it for as long as the program
// runs, so the user's clipboard is saved in every target it offers (INCR transfers received) and
// served again after a paste, and a paste's text is served until its reader is done with it.
//
// The moment a paste is consumed: the requestor deletes the property that carried the text (the
// last, zero-length chunk of an INCR transfer). A requestor of another client than the paste's
// window (a clipboard manager) gets the text but is not the paste. Someone else taking CLIPBOARD
// meanwhile wins (SelectionClear): nothing is served over their copy.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/paste_offer.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace tlw::x11 {

// One target of a saved clipboard, as the owner gave it (format-32 items in Xlib's long form).
struct SavedTarget {
  unsigned long target = 0;
  unsigned long type = 0;
  int format = 8;
  std::string data;
  std::size_t items() const;
};

// What the user's clipboard held, every target that could be copied.
class X11SavedContent : public SavedClipboard::Content {
 public:
  std::vector<SavedTarget> targets;
  std::vector<std::string> names;  // the targets' names, for the log and tests
};

class X11Clipboard {
 public:
  X11Clipboard();
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;
  bool ready() const { return display_ != nullptr; }

  // --- ClipboardPort ---
  std::optional<SavedClipboard> saveClipboard();
  bool restoreClipboard(const SavedClipboard& saved);
  std::optional<std::u16string> readClipboardText();
  bool setClipboardText(const std::u16string& text);
  std::uint32_t clipboardChangeCount();
  // Offers text for the paste into target (an X window of the application in front).
  std::unique_ptr<PasteOffer> offerPaste(const std::u16string& text, WindowHandle target,
                                         PasteOffer::Listener listener);

  // Handles what the clipboard's readers and takers ask, and nothing else, for at most maxMs or
  // until something was handled (TimerPort::waitForSentMessages).
  void serveFor(std::uint32_t maxMs);
  // Handles every event already queued (the GLib source does this by itself).
  void dispatch();
  // Right before synthetic keys go out. An X11 paste is asynchronous: the editor asks for the
  // text and inserts it when it comes, so keys sent after the paste keystroke (the caret moves
  // back into the text) would overtake it. The first keys after an offer are its paste keystroke;
  // keys after those wait until the paste's reader is done, at most kKeysAfterPasteBoundMs.
  void beforeKeys();
  // Until the reader of the paste keystroke sent last is done (the same bound): the user's keys
  // held meanwhile go after its text.
  void awaitPasteRead();

  // Called at least every kWatchMs while the clipboard waits for an answer (the key hold's
  // bound is kept meanwhile).
  void setWaitWatch(std::function<void()> watch) { waitWatch_ = std::move(watch); }
  static constexpr std::uint64_t kWatchMs = 25;

  // How long one answer of another clipboard owner may take (each target, each INCR chunk).
  static constexpr std::uint32_t kAnswerBoundMs = 1000;
  // A clipboard manager copies every target before it answers (a large clipboard in INCR chunks).
  static constexpr std::uint32_t kHandOverBoundMs = 3000;
  static constexpr std::uint32_t kKeysAfterPasteBoundMs = 2000;
  // Targets a saved clipboard never keeps: they describe the selection, not its content.
  static bool skippedTarget(const std::string& name);

  struct Offer;  // the PasteOffer of the current paste
  // For tests and the log.
  std::uint64_t lastReadAt() const { return lastReadAt_; }
  std::uint64_t lastDoneAt() const { return lastDoneAt_; }

 private:
  enum class Serving { Nothing, Text, Saved };
  struct Transfer;  // an INCR answer under way

  bool own(Serving what);
  void disown();
  // Asks a clipboard manager to take over what the program serves; false when none does.
  bool handOver();
  unsigned long serverTime();
  void handle(XEvent& event);
  void onRequest(XEvent& event);
  void onPropertyDelete(unsigned long window, unsigned long property);
  void onSelectionClear(unsigned long time);
  bool answer(unsigned long requestor, unsigned long property, unsigned long type, int format, const std::string& data,
              bool text);
  void watch(unsigned long window);
  void unwatch(unsigned long window);
  bool sameClient(unsigned long a, unsigned long b) const;
  // Waits for an event that pred accepts, handling the others; false at the deadline.
  bool waitFor(const std::function<bool(XEvent&)>& pred, std::uint64_t deadline);
  // One target of the current owner, INCR included; nullopt when refused or not in time.
  enum class Received { Got, Refused, Late };
  Received receive(unsigned long target, SavedTarget& out);
  unsigned long atom(const char* name);
  std::string atomName(unsigned long atom);

  Display* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned int source_ = 0;
  unsigned long clipboard_ = 0;
  unsigned long ownedSince_ = 0;  // the timestamp of our ownership; 0 while not owner
  Serving serving_ = Serving::Nothing;
  bool handedOver_ = false;  // a clipboard manager took what is served over
  std::string text_;  // UTF-8 of the offered or set text
  std::shared_ptr<const X11SavedContent> saved_;
  Offer* offer_ = nullptr;
  WindowHandle target_ = WindowHandle::None;
  std::uint32_t changes_ = 0;
  int xfixesEvent_ = -1;
  std::size_t maxProperty_ = 0;
  unsigned long resourceMask_ = 0;
  bool handledSomething_ = false;
  bool pasteKeysDue_ = false;   // an offer waits for its paste keystroke
  bool pasteInFlight_ = false;  // the paste keystroke went out; its reader may not be done yet
  std::map<std::pair<unsigned long, unsigned long>, std::unique_ptr<Transfer>> transfers_;
  // Text properties written for the paste's reader, until it deletes them.
  std::set<std::pair<unsigned long, unsigned long>> textProps_;
  std::map<unsigned long, int> watched_;  // requestor windows we asked for property events
  std::map<std::string, unsigned long> atoms_;
  std::uint64_t lastReadAt_ = 0;
  std::uint64_t lastDoneAt_ = 0;
  std::function<void()> waitWatch_;
};

}  // namespace tlw::x11
