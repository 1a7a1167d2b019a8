// A paste through the clipboard, as every desktop follows it: the user's clipboard saved as the
// desktop keeps it, the offer of one text for one paste, and the consumption of that offer.
//
// The core offers a text for the paste keystroke it sends next and wants to know one thing: when
// the window it pastes into has read the text and is done with the clipboard, so that the user's
// clipboard can go back. A read by another program (a clipboard monitor) gives that program the
// text but is not the paste; someone else putting something on the clipboard meanwhile wins, and
// nothing goes back over it. How long to wait for each step is the core's business.
//
// Plain logic without any desktop's types: the Win32 desktop, the simulated desktop and the X11
// desktop feed PasteConsumption from their own clipboard events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace tlw {

// The user's clipboard as a desktop saved it, to be put back later: every form it held that could
// be kept. The core keeps, copies and hands back a saved clipboard without looking inside; the
// desktop that made it reads its own Content.
class SavedClipboard {
 public:
  class Content {
   public:
    virtual ~Content() = default;
  };
  SavedClipboard() = default;  // an empty clipboard: putting it back empties the clipboard
  SavedClipboard(std::shared_ptr<const Content> content, bool whole, std::string unkept = {})
      : content_(std::move(content)), whole_(whole), unkept_(std::move(unkept)) {}
  // Every form the clipboard held was kept: putting this back loses nothing.
  bool whole() const { return whole_; }
  // What could not be kept, in the desktop's words (for the log); empty when whole.
  const std::string& unkept() const { return unkept_; }
  // The desktop's own content; nullptr for an empty clipboard.
  const Content* content() const { return content_.get(); }
  // Copies of one saving are equal; two savings are not, whatever they hold.
  friend bool operator==(const SavedClipboard& a, const SavedClipboard& b) {
    return a.content_ == b.content_ && a.whole_ == b.whole_ && a.unkept_ == b.unkept_;
  }

 private:
  std::shared_ptr<const Content> content_;
  bool whole_ = true;
  std::string unkept_;
};

// Where a paste offer stands.
enum class PasteState : std::uint8_t {
  Offered,   // on the clipboard; the paste's window has not read it yet
  Read,      // the paste's window (its program) has read the text and may still be reading
  Done,      // that reader is finished with the clipboard: the user's may go back now
  Taken,     // someone else put something on the clipboard: theirs stays, nothing goes back
  Restored,  // the user's clipboard is back
};

// One text offered for one paste into one window, for as long as the core follows it. Ending it
// leaves the clipboard as it is; a later offer replaces it on the clipboard, after which it learns
// nothing more.
class PasteOffer {
 public:
  // Told on the user-interface thread when the state changes by itself: the first read by the
  // paste's window (Read), someone else taking the clipboard (Taken), Done where the desktop
  // learns it from an event. It comes from inside calls that let messages run; the core may end
  // the offer's run there, but must keep the object until that call has returned.
  using Listener = std::function<void(PasteState)>;
  virtual ~PasteOffer() = default;
  // Where it stands now. A desktop that has to look to know whether the reader is done (Windows:
  // whether the clipboard can be opened again) looks here, while Read.
  virtual PasteState state() = 0;
  // What the clipboard keeps once the program is done with the offer. With saved: that goes back
  // in place of the offered text (Restored); when the clipboard was taken, theirs stays and this
  // is true without touching it (Taken). Without (the program ends while the text is unread): the
  // text goes on the clipboard for real, so that a read after the end still gets it. False when
  // the clipboard cannot be had just now.
  virtual bool release(const SavedClipboard* saved) = 0;
};

// The consumption protocol of one offer, shared by the desktops: they report what the clipboard's
// readers and takers do, and the machine says where the offer stands and tells the listener of
// each change it makes by itself.
class PasteConsumption {
 public:
  explicit PasteConsumption(PasteOffer::Listener listener = {}) : listener_(std::move(listener)) {}

  PasteState state() const { return state_; }
  bool over() const { return state_ == PasteState::Taken || state_ == PasteState::Restored; }
  int targetReads() const { return targetReads_; }
  int foreignReads() const { return foreignReads_; }

  // A reader got the text; byTarget: it is the paste's window, or a window of its program. Only
  // the first read by the target moves the offer on; another program's read changes nothing.
  void read(bool byTarget) {
    if (over()) return;
    if (!byTarget) {
      ++foreignReads_;
      return;
    }
    ++targetReads_;
    if (state_ == PasteState::Offered) change(PasteState::Read);
  }
  // The reader is finished with the clipboard. Counts only after a read by the target: a monitor
  // closing the clipboard after its own read says nothing of the paste.
  void readerDone() {
    if (state_ == PasteState::Read) change(PasteState::Done);
  }
  // Someone else took the clipboard (not the program's own emptying before a write of its own).
  void taken() {
    if (!over()) change(PasteState::Taken);
  }
  // The user's clipboard was put back in place of the offer.
  void restored() {
    if (!over()) state_ = PasteState::Restored;
  }

 private:
  void change(PasteState to) {
    state_ = to;
    // A copy: the listener may end the object that holds this machine.
    if (PasteOffer::Listener told = listener_) told(to);
  }

  PasteOffer::Listener listener_;
  PasteState state_ = PasteState::Offered;
  int targetReads_ = 0;
  int foreignReads_ = 0;
};

}  // namespace tlw
