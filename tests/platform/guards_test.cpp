// The clipboard session and the thread attachment end on every way out of a scope. The fakes
// implement only the role each guard uses.
#include "platform/guards.h"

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

// Only the thread calls of the window role matter here; the rest is never called.
struct FakeThreads : WindowPort {
  bool attaches = true;
  std::vector<std::pair<bool, std::uint32_t>> calls;  // attach or detach, foreign thread
  bool attachThreadInput(std::uint32_t, std::uint32_t foreign, bool attach) override {
    calls.emplace_back(attach, foreign);
    return attaches;
  }
  WindowHandle getForegroundWindow() override { return WindowHandle::None; }
  bool setForegroundWindow(WindowHandle) override { return false; }
  std::uint32_t getWindowThreadProcessId(WindowHandle) override { return 0; }
  std::uint32_t getCurrentThreadId() override { return 0; }
  WindowHandle getFocus() override { return WindowHandle::None; }
  WindowHandle getFocusOf(WindowHandle) override { return WindowHandle::None; }
  FrontApplication frontApplication() override { return {}; }
  FrontApplication applicationOf(WindowHandle) override { return {}; }
  bool getCaretPos(Point&) override { return false; }
  bool getWindowRect(WindowHandle, Rect&) override { return false; }
  std::u16string getClassName(WindowHandle) override { return u""; }
  bool getCursorPos(Point&) override { return false; }
  std::u16string getWindowText(WindowHandle) override { return u""; }
  void setWindowText(WindowHandle, const std::u16string&) override {}
  bool isWindow(WindowHandle) override { return false; }
  std::optional<InputMethodState> queryInputMethod(WindowHandle) override { return std::nullopt; }
  bool sameProcess(WindowHandle, WindowHandle) override { return false; }
  bool getWorkArea(Rect&) override { return false; }
  MonitorInfo monitorFromPoint(Point) override { return {}; }
  Size screenSize() override { return {}; }
  double twipsPerPixelX() override { return 15; }
  double twipsPerPixelY() override { return 15; }
  bool getGuiThreadCaret(std::uint32_t, GuiThreadCaret&) override { return false; }
  CaretAnswer accessibleCaret(WindowHandle, std::uint32_t, Rect&) override { return CaretAnswer::NoCaret; }
  CaretAnswer automationCaret(std::uint32_t, Rect&) override { return CaretAnswer::NoCaret; }
  std::uint32_t monitorDpi(Point) override { return 96; }
  std::uint32_t currentDpi() override { return 96; }
  void useDpi(std::uint32_t) override {}
  WindowHandle mainWindow() override { return WindowHandle::None; }
  WindowHandle popupWindow() override { return WindowHandle::None; }
  std::optional<std::uint32_t> integrityLevel(WindowHandle) override { return std::nullopt; }
  bool getProgramWindowRect(WindowHandle, Rect&) override { return false; }
  void moveProgramWindow(WindowHandle, const Rect&) override {}
  void showProgramWindow(WindowHandle, bool) override {}
  bool isProgramWindowVisible(WindowHandle) override { return false; }
  void setTopmost(WindowHandle) override {}
  void setListRows(const std::vector<std::u16string>&) override {}
  void setListSelection(int) override {}
  int getListSelection() override { return -1; }
  void resizeListBox(const Rect&) override {}
  Size setPopupLabel(const std::u16string&) override { return {}; }
};

TEST(ThreadAttachment, DetachesExactlyWhatItAttached) {
  FakeThreads t;
  {
    ThreadAttachment a(t, 1, 7);
    EXPECT_TRUE(a.attached());
  }
  EXPECT_EQ(t.calls, (std::vector<std::pair<bool, std::uint32_t>>{{true, 7}, {false, 7}}));

  FakeThreads refused;
  refused.attaches = false;
  {
    ThreadAttachment a(refused, 1, 7);
    EXPECT_FALSE(a.attached());
  }
  EXPECT_EQ(refused.calls.size(), 1u) << "a failed attachment is not undone";
}

}  // namespace
}  // namespace tlw
