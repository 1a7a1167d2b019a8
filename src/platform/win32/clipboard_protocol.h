// How the Win32 desktop answers the clipboard role: Windows' clipboard calls, delayed rendering
// of the offered text, the history and cloud marks, and the reader's close. Free of <windows.h>
// and written against any desktop D that offers the clipboard by Windows' own calls, so the
// simulated desktop answers by this very code and the protocol is tested natively.
//
// D provides: openClipboard, closeClipboard, emptyClipboard, enumClipboardFormats,
// getClipboardData, clipboardFormatKeepable, setClipboardData, registerClipboardFormat,
// announceClipboardFormat (SetClipboardData with no data), renderClipboardText (a text format
// converted as Windows converts, during a render request or with the clipboard open),
// clipboardOwnedByProgram (GetClipboardOwner), clipboardOpenerWindow (GetOpenClipboardWindow),
// sameProcess, letMessagesRun and log.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/paste_offer.h"

namespace tlw {

// Standard clipboard formats used by name.
namespace clipfmt {
inline constexpr std::uint32_t Text = 1;          // CF_TEXT
inline constexpr std::uint32_t UnicodeText = 13;  // CF_UNICODETEXT
inline constexpr std::uint32_t OemText = 7;       // CF_OEMTEXT
inline constexpr std::uint32_t Locale = 16;       // CF_LOCALE
}  // namespace clipfmt

// The clipboard, open for the life of the object when the open succeeded.
template <class C>
class ClipboardSession {
 public:
  explicit ClipboardSession(C& clipboard) : clipboard_(clipboard), open_(clipboard.openClipboard()) {}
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
  C& clipboard_;
  bool open_;
};

// A saved clipboard as Windows holds it: every format that could be copied, in the order the
// clipboard listed them, as bytes (pictures, bitmaps and palettes as copies of their content).
struct SavedFormats : SavedClipboard::Content {
  struct Item {
    std::uint32_t format = 0;
    std::string bytes;
    friend bool operator==(const Item&, const Item&) = default;
  };
  std::vector<Item> items;
  std::vector<std::uint32_t> unkept;  // formats that could not be copied
};

// The formats of a saved clipboard; nullptr for an empty one (or one another desktop made).
inline const SavedFormats* savedFormats(const SavedClipboard& saved) {
  return dynamic_cast<const SavedFormats*>(saved.content());
}

namespace clipboard_text {
inline std::string utf16leWithTerminator(const std::u16string& text) {
  std::string bytes;
  bytes.reserve(2 * (text.size() + 1));
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  bytes.append(2, '\0');
  return bytes;
}

// Up to the terminator.
inline std::u16string fromUtf16le(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto c =
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}
}  // namespace clipboard_text

template <class D>
class WindowsClipboard {
 public:
  // An announcement that the clipboard did not take as asked (not listed, or not ours) is made
  // again, letting messages run in between.
  static constexpr int kAnnounceAttempts = 3;

  explicit WindowsClipboard(D& desktop) : d_(desktop) {}
  ~WindowsClipboard() {
    for (Offer* o : offers_) o->owner_ = nullptr;
  }
  WindowsClipboard(const WindowsClipboard&) = delete;
  WindowsClipboard& operator=(const WindowsClipboard&) = delete;

  std::optional<SavedClipboard> save() {
    ClipboardSession<D> session(d_);
    if (!session.isOpen()) return std::nullopt;
    auto content = std::make_shared<SavedFormats>();
    for (std::uint32_t format : d_.enumClipboardFormats()) {
      if (!d_.clipboardFormatKeepable(format)) {
        content->unkept.push_back(format);
      } else if (auto bytes = d_.getClipboardData(format)) {
        content->items.push_back({format, std::move(*bytes)});
      }
    }
    std::string unkept;
    if (!content->unkept.empty()) {
      unkept = "format";
      for (std::uint32_t f : content->unkept) unkept.append(" ").append(std::to_string(f));
    }
    const bool whole = content->unkept.empty();
    return SavedClipboard(std::move(content), whole, std::move(unkept));
  }

  bool restore(const SavedClipboard& saved) {
    ClipboardSession<D> session(d_);
    if (!session.isOpen()) return false;
    emptyOwn();
    return putItems(saved);
  }

  std::optional<std::u16string> text() {
    std::optional<std::string> bytes;
    {
      ClipboardSession<D> session(d_);
      if (!session.isOpen()) return std::nullopt;
      bytes = d_.getClipboardData(clipfmt::UnicodeText);
    }
    return bytes ? clipboard_text::fromUtf16le(*bytes) : std::u16string();
  }

  bool setText(const std::u16string& text) {
    {
      ClipboardSession<D> session(d_);
      if (session.isOpen()) {
        emptyOwn();
        d_.setClipboardData(clipfmt::UnicodeText, clipboard_text::utf16leWithTerminator(text));
        setMarks();
      }
    }
    ClipboardSession<D> session(d_);
    if (!session.isOpen()) return false;
    std::optional<std::string> bytes = d_.getClipboardData(clipfmt::UnicodeText);
    return bytes && clipboard_text::fromUtf16le(*bytes) == text;
  }

  // The program owns the clipboard with CF_UNICODETEXT announced and no data, and renders it when
  // someone reads it.
  std::unique_ptr<PasteOffer> offer(const std::u16string& text, WindowHandle target, PasteOffer::Listener listener) {
    auto made = std::make_unique<Offer>(*this, text, target, std::move(listener));
    // A render request while announcing is for this text already.
    Offer* before = live_;
    live_ = made.get();
    bool announced = false;
    for (int attempt = 0; attempt < kAnnounceAttempts; ++attempt) {
      const Announce result = announceOnce();
      if (result == Announce::CannotOpen) break;
      announced = true;
      if (result == Announce::Matched) break;
      if (attempt + 1 < kAnnounceAttempts) d_.letMessagesRun();
    }
    if (!announced) {
      // The clipboard still holds what it held, an earlier offer's text among what it may be.
      live_ = offers_.count(before) != 0 ? before : nullptr;
      return nullptr;
    }
    return made;
  }

  // --- The clipboard owner's messages, from the desktop's message window ---

  // WM_RENDERFORMAT: put the offered text on the clipboard in the format asked for.
  void onRenderFormat(std::uint32_t format) {
    if (live_ == nullptr) {
      d_.log("clipboard: render request for format " + std::to_string(format) + " with nothing offered");
      return;
    }
    Offer& o = *live_;
    // Opened without a window: assume the target.
    const WindowHandle opener = d_.clipboardOpenerWindow();
    const bool foreign =
        opener != WindowHandle::None && o.target_ != WindowHandle::None && !d_.sameProcess(opener, o.target_);
    if (!d_.renderClipboardText(format, o.text_)) {
      d_.log("clipboard: format " + std::to_string(format) + " was asked for and not rendered");
      return;
    }
    if (foreign) d_.log("clipboard: read by a program other than the paste's; the text stays until the bound");
    o.consumption_.read(!foreign);
  }

  // WM_RENDERALLFORMATS: the window goes away while it owns the clipboard; an unread offer gets
  // its text for real, as nobody can answer a later request.
  void onRenderAllFormats() {
    if (live_ == nullptr || live_->consumption_.state() != PasteState::Offered) return;
    if (live_->release(nullptr)) d_.log("clipboard: the pending paste's text rendered as the window closes");
  }

  // WM_DESTROYCLIPBOARD: someone emptied the clipboard while the program owned it. Windows tells
  // the owner of its own EmptyClipboard as well; that one is not a taking-over.
  void onDestroyClipboard() {
    if (ownEmpty_ || live_ == nullptr) return;
    Offer* o = live_;
    live_ = nullptr;
    o->consumption_.taken();  // the last use: the listener may end the offer
  }

 private:
  class Offer final : public PasteOffer {
   public:
    Offer(WindowsClipboard& owner, std::u16string text, WindowHandle target, Listener listener)
        : owner_(&owner), text_(std::move(text)), target_(target), consumption_(std::move(listener)) {
      owner.offers_.insert(this);
    }
    ~Offer() override {
      if (owner_ == nullptr) return;
      owner_->offers_.erase(this);
      if (owner_->live_ == this) owner_->live_ = nullptr;
    }
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;

    PasteState state() override {
      // The reader asked for the text with the clipboard open; once the program can open it, the
      // reader has closed it: the paste has what it needs.
      if (consumption_.state() == PasteState::Read && owner_ != nullptr &&
          ClipboardSession<D>(owner_->d_).isOpen())
        consumption_.readerDone();
      return consumption_.state();
    }

    bool release(const SavedClipboard* saved) override { return saved != nullptr ? putBack(*saved) : keepText(); }

    bool putBack(const SavedClipboard& saved) {
      if (owner_ == nullptr || consumption_.over()) return true;
      D& d = owner_->d_;
      ClipboardSession<D> session(d);
      if (!session.isOpen()) return false;
      // Owned by someone else: they copied, and their copy wins (WM_DESTROYCLIPBOARD said so too).
      if (!d.clipboardOwnedByProgram()) return true;
      owner_->emptyOwn();
      owner_->putItems(saved);
      consumption_.restored();
      if (owner_->live_ == this) owner_->live_ = nullptr;
      return true;
    }

    bool keepText() {
      if (owner_ == nullptr) return false;
      D& d = owner_->d_;
      ClipboardSession<D> session(d);
      if (!session.isOpen()) return false;
      if (d.clipboardOwnedByProgram()) d.renderClipboardText(clipfmt::UnicodeText, text_);
      return true;
    }

    WindowsClipboard* owner_;
    std::u16string text_;
    WindowHandle target_;
    PasteConsumption consumption_;
  };

  enum class Announce { Matched, Mismatch, CannotOpen };
  Announce announceOnce() {
    std::vector<std::uint32_t> formats;
    bool owned = false;
    {
      ClipboardSession<D> session(d_);
      if (!session.isOpen()) return Announce::CannotOpen;
      emptyOwn();
      d_.announceClipboardFormat(clipfmt::UnicodeText);
      setMarks();
      formats = d_.enumClipboardFormats();
      owned = d_.clipboardOwnedByProgram();
    }
    const bool listed = std::find(formats.begin(), formats.end(), clipfmt::UnicodeText) != formats.end();
    return owned && listed ? Announce::Matched : Announce::Mismatch;
  }

  bool putItems(const SavedClipboard& saved) {
    bool ok = true;
    if (const SavedFormats* formats = savedFormats(saved)) {
      for (const auto& item : formats->items) ok = d_.setClipboardData(item.format, item.bytes) && ok;
    }
    return ok;
  }

  void emptyOwn() {
    ownEmpty_ = true;
    d_.emptyClipboard();
    ownEmpty_ = false;
  }

  // Clipboard history, the cloud clipboard and clipboard monitors leave the program's own text out.
  void setMarks() {
    if (!marksRegistered_) {
      marksRegistered_ = true;
      excludeFormat_ = d_.registerClipboardFormat(u"ExcludeClipboardContentFromMonitorProcessing");
      historyFormat_ = d_.registerClipboardFormat(u"CanIncludeInClipboardHistory");
      cloudFormat_ = d_.registerClipboardFormat(u"CanUploadToCloudClipboard");
    }
    const std::string dwordZero(4, '\0');
    for (std::uint32_t f : {excludeFormat_, historyFormat_, cloudFormat_}) {
      if (f != 0) d_.setClipboardData(f, dwordZero);
    }
  }

  D& d_;
  Offer* live_ = nullptr;      // the offer the clipboard holds, if any
  std::set<Offer*> offers_;    // every offer object still alive
  bool ownEmpty_ = false;      // inside the program's own EmptyClipboard
  bool marksRegistered_ = false;
  std::uint32_t excludeFormat_ = 0;
  std::uint32_t historyFormat_ = 0;
  std::uint32_t cloudFormat_ = 0;
};

}  // namespace tlw
