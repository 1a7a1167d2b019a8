// A desktop that only has a keyboard: scripted GetAsyncKeyState answers and hook events, for
// the poller's rules. Everything else answers "nothing".
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/desktop.h"

namespace tlw::test {

class FakeKeyboard : public Desktop {
 public:
  // Keys down now (high bit) and keys pressed since the last query (low bit, cleared by a query).
  void down(int vk) { down_[static_cast<std::size_t>(vk)] = true; since_[static_cast<std::size_t>(vk)] = true; }
  void up(int vk) { down_[static_cast<std::size_t>(vk)] = false; }
  void tapBetweenPolls(int vk) { since_[static_cast<std::size_t>(vk)] = true; }
  void releaseAll() { down_.fill(false); }
  // A hook event (down or up) with the modifiers of its moment.
  void hook(int vk, bool shift = false, bool isUp = false) {
    KeyEvent e;
    e.vk = static_cast<std::uint8_t>(vk);
    e.shift = shift;
    e.up = isUp;
    events_.push_back(e);
  }
  std::vector<int> queried;  // every vk asked for, in order

  std::int16_t getAsyncKeyState(int vk) override {
    queried.push_back(vk);
    auto i = static_cast<std::size_t>(vk & 0xFF);
    std::uint16_t r = (down_[i] ? 0x8000u : 0u) | (since_[i] ? 1u : 0u);
    since_[i] = false;
    return static_cast<std::int16_t>(r);
  }
  bool startKeyHook() override { return true; }
  void stopKeyHook() override {}
  bool nextKeyEvent(KeyEvent& out) override {
    if (events_.empty()) return false;
    out = events_.front();
    events_.pop_front();
    return true;
  }

  void setEventSink(DesktopEvents*) override {}
  std::u16string programFolder() override { return {}; }
  char16_t pathSeparator() override { return {}; }
  std::optional<std::string> readFile(const std::u16string&) override { return {}; }
  std::u16string ansiToUnicode(const std::string&) override { return {}; }
  bool acquireSingleInstance() override { return {}; }
  int getPrivateProfileInt(const std::string&, const std::string&, int, const std::u16string&) override { return {}; }
  bool writePrivateProfileString(const std::string&, const std::string&, const std::string&, const std::u16string&) override { return {}; }
  std::uint64_t tickCount() override { return {}; }
  void log(const std::string&) override {}
  void doEvents() override {}
  int runMessageLoop() override { return {}; }
  void quit(int) override {}
  int createTimer(TimerCallback*) override { return {}; }
  void setTimer(int, std::uint32_t, bool) override {}
  MessageBoxResult messageBox(const std::u16string&, const std::u16string&, MessageBoxIcon, MessageBoxButtons) override { return {}; }
  void keybdEvent(std::uint8_t, std::uint8_t, std::uint32_t) override {}
  std::uint32_t mapVirtualKey(std::uint32_t) override { return {}; }
  WindowHandle getForegroundWindow() override { return {}; }
  bool setForegroundWindow(WindowHandle) override { return {}; }
  std::uint32_t getWindowThreadProcessId(WindowHandle) override { return {}; }
  std::uint32_t getCurrentThreadId() override { return {}; }
  bool attachThreadInput(std::uint32_t, std::uint32_t, bool) override { return {}; }
  WindowHandle getFocus() override { return {}; }
  bool getCaretPos(Point&) override { return {}; }
  bool getWindowRect(WindowHandle, Rect&) override { return {}; }
  std::u16string getClassName(WindowHandle) override { return {}; }
  bool getCursorPos(Point&) override { return {}; }
  std::u16string getWindowText(WindowHandle) override { return {}; }
  void setWindowText(WindowHandle, const std::u16string&) override {}
  bool isWindow(WindowHandle) override { return {}; }
  bool getWorkArea(Rect&) override { return {}; }
  MonitorInfo monitorFromPoint(Point) override { return {}; }
  Size screenSize() override { return {}; }
  double twipsPerPixelX() override { return {}; }
  double twipsPerPixelY() override { return {}; }
  bool openClipboard() override { return {}; }
  bool closeClipboard() override { return {}; }
  bool emptyClipboard() override { return {}; }
  std::vector<std::uint32_t> enumClipboardFormats() override { return {}; }
  std::optional<std::string> getClipboardData(std::uint32_t) override { return {}; }
  bool setClipboardData(std::uint32_t, const std::string&) override { return {}; }
  std::uint32_t registerClipboardFormat(const std::u16string&) override { return {}; }
  std::uint32_t getClipboardSequenceNumber() override { return {}; }
  std::uint16_t globalAddAtom(const std::string&) override { return {}; }
  void globalDeleteAtom(std::uint16_t) override {}
  bool registerHotKey(WindowHandle, int, std::uint32_t, std::uint32_t) override { return {}; }
  bool unregisterHotKey(WindowHandle, int) override { return {}; }
  WindowProcToken setWindowProc(WindowHandle, WindowProc*) override { return {}; }
  void restoreWindowProc(WindowHandle, WindowProcToken) override {}
  std::intptr_t callWindowProc(WindowProcToken, WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) override { return {}; }
  WindowHandle mainWindow() override { return {}; }
  WindowHandle popupWindow() override { return {}; }
  bool getProgramWindowRect(WindowHandle, Rect&) override { return {}; }
  void moveProgramWindow(WindowHandle, const Rect&) override {}
  void showProgramWindow(WindowHandle, bool) override {}
  bool isProgramWindowVisible(WindowHandle) override { return {}; }
  void setTopmost(WindowHandle) override {}
  void setListRows(const std::vector<std::u16string>&) override {}
  void setListSelection(int) override {}
  int getListSelection() override { return {}; }
  void resizeListBox(const Rect&) override {}
  Size setPopupLabel(const std::u16string&) override { return {}; }
  bool addTrayIcon(WindowHandle, const std::u16string&) override { return {}; }
  void deleteTrayIcon() override {}
  int trackPopupMenu(WindowHandle, const std::vector<MenuEntry>&, Point) override { return {}; }
  void showHotkeyDialog(const HotkeyDialogView&) override {}
  void setHotkeyDialogLabel(const std::u16string&) override {}
  HotkeyDialogInput readHotkeyDialog() override { return {}; }
  void closeHotkeyDialog() override {}
  bool isHotkeyDialogOpen() override { return {}; }
  std::u16string programPath() override { return {}; }
  std::optional<std::u16string> readRunEntry(const std::u16string&) override { return std::nullopt; }
  bool writeRunEntry(const std::u16string&, const std::u16string&) override { return false; }
  bool deleteRunEntry(const std::u16string&) override { return false; }
  std::optional<std::uint32_t> integrityLevel(WindowHandle) override { return std::nullopt; }
  bool takeRefusedKeys() override { return false; }
  void showTrayBalloon(const std::u16string&, const std::u16string&) override {}
  void letMessagesRunFor(std::uint32_t) override {}

 private:
  std::array<bool, 256> down_{};
  std::array<bool, 256> since_{};
  std::deque<KeyEvent> events_;
};

}  // namespace tlw::test
