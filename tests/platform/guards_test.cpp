// The clipboard session and the thread attachment end on every way out of a scope. The fakes
// implement only what each guard uses.
#include "platform/win32/caret_search.h"
#include "platform/win32/clipboard_protocol.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tlw {
namespace {

struct FakeClipboard {
  bool opens = true;
  int openCalls = 0;
  int closeCalls = 0;
  bool openClipboard() {
    ++openCalls;
    return opens;
  }
  bool closeClipboard() {
    ++closeCalls;
    return true;
  }
};

bool readsWithEarlyReturn(FakeClipboard& c, bool leaveEarly) {
  ClipboardSession<FakeClipboard> session(c);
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
    ClipboardSession<FakeClipboard> session(c);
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
