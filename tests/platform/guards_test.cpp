// The clipboard session and the thread attachment end on every way out of a scope. The fakes
// implement only what each guard uses.
#include "platform/guards.h"
#include "platform/win32/caret_search.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tlw {
namespace {

struct FakeClipboard : ClipboardPort {
  bool opens = true;
  int openCalls = 0;
  int closeCalls = 0;
  bool openClipboard() override {
    ++openCalls;
    return opens;
  }
  bool closeClipboard() override {
    ++closeCalls;
    return true;
  }
  bool emptyClipboard() override { return true; }
  std::vector<std::uint32_t> enumClipboardFormats() override { return {}; }
  std::optional<std::string> getClipboardData(std::uint32_t) override { return std::nullopt; }
  bool setClipboardData(std::uint32_t, const std::string&) override { return true; }
  std::uint32_t registerClipboardFormat(const std::u16string&) override { return 0; }
  std::uint32_t getClipboardSequenceNumber() override { return 0; }
  bool clipboardFormatKeepable(std::uint32_t) override { return true; }
  bool waitForClipboardChange(std::uint32_t, std::uint32_t) override { return false; }
  void setClipboardOwner(ClipboardOwner*) override {}
  void announceClipboardFormat(std::uint32_t) override {}
  bool setClipboardText(std::uint32_t, const std::u16string&) override { return false; }
  bool clipboardOwnedByProgram() override { return false; }
  WindowHandle clipboardOpenerWindow() override { return WindowHandle::None; }
};

bool readsWithEarlyReturn(FakeClipboard& c, bool leaveEarly) {
  ClipboardSession session(c);
  if (!session.isOpen()) return false;
  if (leaveEarly) return false;
  return true;
}

TEST(ClipboardSession, EveryWayOutClosesWhatWasOpened) {
  for (bool early : {false, true}) {
    FakeClipboard c;
    readsWithEarlyReturn(c, early);
    EXPECT_EQ(c.openCalls, 1);
    EXPECT_EQ(c.closeCalls, 1) << (early ? "early return" : "to the end");
  }
  FakeClipboard refused;
  refused.opens = false;
  EXPECT_FALSE(readsWithEarlyReturn(refused, false));
  EXPECT_EQ(refused.closeCalls, 0) << "a clipboard that did not open is not closed";

  FakeClipboard c;
  {
    ClipboardSession session(c);
    session.close();
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(c.closeCalls, 1);
  }
  EXPECT_EQ(c.closeCalls, 1) << "closed once, before the end of the scope";
}

// Only the thread calls matter here.
struct FakeThreads {
  bool attaches = true;
  std::vector<std::pair<bool, std::uint32_t>> calls;  // attach or detach, foreign thread
  bool attachThreadInput(std::uint32_t, std::uint32_t foreign, bool attach) {
    calls.emplace_back(attach, foreign);
    return attaches;
  }
};

TEST(ThreadAttachment, DetachesExactlyWhatItAttached) {
  FakeThreads t;
  {
    ThreadAttachment<FakeThreads> a(t, 1, 7);
    EXPECT_TRUE(a.attached());
  }
  EXPECT_EQ(t.calls, (std::vector<std::pair<bool, std::uint32_t>>{{true, 7}, {false, 7}}));

  FakeThreads refused;
  refused.attaches = false;
  {
    ThreadAttachment<FakeThreads> a(refused, 1, 7);
    EXPECT_FALSE(a.attached());
  }
  EXPECT_EQ(refused.calls.size(), 1u) << "a failed attachment is not undone";
}

}  // namespace
}  // namespace tlw
