// A desktop that holds only what the data readers touch: a program folder with files, code page
// 932 text conversion, and recorded message boxes. Every other operation is inert.
#pragma once

#include <iconv.h>

#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/desktop.h"

namespace tlw::test {

// Code page 932 bytes to UTF-16 through iconv; an undecodable byte (or a double-byte character
// cut off at the end) becomes U+30FB, as the system's own conversion gives a placeholder too.
inline std::u16string cp932ToUtf16(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  // With no code page 932 converter installed the bytes are read as UTF-8, which gives the same
  // result for plain ASCII data.
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8ToUtf16(bytes);
  std::u16string out;
  // iconv takes a pointer to non-const characters, so it works on a copy and the caller's string
  // stays const.
  std::string in = bytes;
  char* src = in.data();
  std::size_t srcLeft = in.size();
  std::vector<char> buf(in.size() * 4 + 16);
  // Each pass converts up to the end of the input or the first bad byte, and the output is
  // appended before the error is looked at. The buffer is reused from its start, and src and
  // srcLeft carry the position from pass to pass.
  while (srcLeft > 0) {
    char* dst = buf.data();
    std::size_t dstLeft = buf.size();
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    std::size_t produced = buf.size() - dstLeft;
    for (std::size_t k = 0; k + 1 < produced; k += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[k]) |
                                          (static_cast<unsigned char>(buf[k + 1]) << 8)));
    // Covers both an invalid sequence and a character cut off at the end. Stepping over exactly
    // one byte lets the loop move on; without it the same byte would fail forever. For example
    // "ab" followed by a lone lead byte 0x82 gives a, b and one placeholder.
    if (r == static_cast<std::size_t>(-1) && srcLeft > 0) {
      out.push_back(u'\u30FB');
      ++src;
      --srcLeft;
    }
  }
  iconv_close(cd);
  return out;
}

// A test fills files through put, runs a reader against this object, then looks at reads and
// boxes. The members are public for that purpose, and nothing here touches the real system.
class FakeDesktop : public Desktop {
 public:
  // One messageBox call with all its arguments, so a test can check the icon and buttons as well
  // as the wording.
  struct Box {
    std::u16string text;
    std::u16string title;
    MessageBoxIcon icon;
    MessageBoxButtons buttons;
  };

  // Has no separator at the end; put adds one between folder and name.
  std::u16string folder = u"C:\\Tools\\Tagloomweaver";
  // Keys are compared exactly, including upper and lower case, so a path must be built just as put
  // builds it.
  std::map<std::u16string, std::string> files;  // full path -> bytes
  std::vector<std::u16string> reads;            // paths asked for, in order
  std::vector<Box> boxes;

  // The path is formed from the folder at the time of the call, so a test that changes folder must
  // do so before adding files. A second put under the same name replaces the first.
  void put(const std::u16string& name, const std::string& bytes) { files[folder + u"\\" + name] = bytes; }

  void setEventSink(DesktopEvents*) override {}
  std::u16string programFolder() override { return folder; }
  char16_t pathSeparator() override { return u'\\'; }
  std::optional<std::string> readFile(const std::u16string& path) override {
    // Recorded before the lookup, so a request for a missing file shows up in reads as well.
    reads.push_back(path);
    auto it = files.find(path);
    // No value means the file does not exist; a file that exists but is empty returns an empty
    // string instead.
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::u16string ansiToUnicode(const std::string& bytes) override { return cp932ToUtf16(bytes); }
  bool acquireSingleInstance() override { return true; }
  // Hands back the caller's default, as if no setting had been stored.
  int getPrivateProfileInt(const std::string&, const std::string&, int d, const std::u16string&) override { return d; }
  // Reports success but keeps nothing, so a later read still returns the default.
  bool writePrivateProfileString(const std::string&, const std::string&, const std::string&,
                                 const std::u16string&) override {
    return true;
  }
  // Time stands still: the difference between two readings is 0, so code that waits for it to grow
  // would not finish.
  std::uint64_t tickCount() override { return 0; }
  void log(const std::string&) override {}

  void doEvents() override {}
  int runMessageLoop() override { return 0; }
  void quit(int) override {}
  // Every timer gets the same number and its callback is dropped, so no timer ever fires.
  int createTimer(TimerCallback*) override { return 1; }
  void setTimer(int, std::uint32_t, bool) override {}

  // Returns at once with Ok, whatever buttons were asked for, so a reader that reports a fault
  // does not block the test.
  MessageBoxResult messageBox(const std::u16string& text, const std::u16string& title, MessageBoxIcon icon,
                              MessageBoxButtons buttons) override {
    boxes.push_back({text, title, icon, buttons});
    return MessageBoxResult::Ok;
  }

  std::int16_t getAsyncKeyState(int) override { return 0; }
  void keybdEvent(std::uint8_t, std::uint8_t, std::uint32_t) override {}
  std::uint32_t mapVirtualKey(std::uint32_t) override { return 0; }
  bool startKeyHook() override { return false; }
  void stopKeyHook() override {}
  bool nextKeyEvent(KeyEvent&) override { return false; }

  WindowHandle getForegroundWindow() override { return WindowHandle::None; }
  bool setForegroundWindow(WindowHandle) override { return false; }
  std::uint32_t getWindowThreadProcessId(WindowHandle) override { return 0; }
  std::uint32_t getCurrentThreadId() override { return 0; }
  bool attachThreadInput(std::uint32_t, std::uint32_t, bool) override { return false; }
  WindowHandle getFocus() override { return WindowHandle::None; }
  bool getCaretPos(Point&) override { return false; }
  bool getWindowRect(WindowHandle, Rect&) override { return false; }
  std::u16string getClassName(WindowHandle) override { return u""; }
  bool getCursorPos(Point&) override { return false; }
  std::u16string getWindowText(WindowHandle) override { return u""; }
  void setWindowText(WindowHandle, const std::u16string&) override {}
  bool isWindow(WindowHandle) override { return false; }

  bool getWorkArea(Rect&) override { return false; }
  MonitorInfo monitorFromPoint(Point) override { return {}; }
  Size screenSize() override { return {}; }
  // A twip is 1/1440 inch, so 15 per pixel corresponds to 96 pixels per inch (1440 / 96).
  double twipsPerPixelX() override { return 15; }
  double twipsPerPixelY() override { return 15; }

  // Refuses to open, and the calls below fail or return nothing to match, so the clipboard looks
  // unavailable throughout.
  bool openClipboard() override { return false; }
  bool closeClipboard() override { return false; }
  bool emptyClipboard() override { return false; }
  std::vector<std::uint32_t> enumClipboardFormats() override { return {}; }
  std::optional<std::string> getClipboardData(std::uint32_t) override { return std::nullopt; }
  bool setClipboardData(std::uint32_t, const std::string&) override { return false; }
  std::uint32_t registerClipboardFormat(const std::u16string&) override { return 0; }
  std::uint32_t getClipboardSequenceNumber() override { return 0; }

  std::uint16_t globalAddAtom(const std::string&) override { return 0; }
  void globalDeleteAtom(std::uint16_t) override {}
  bool registerHotKey(WindowHandle, int, std::uint32_t, std::uint32_t) override { return false; }
  bool unregisterHotKey(WindowHandle, int) override { return false; }
  WindowProcToken setWindowProc(WindowHandle, WindowProc*) override { return WindowProcToken::None; }
  void restoreWindowProc(WindowHandle, WindowProcToken) override {}
  // Forwards nothing and returns 0, in keeping with setWindowProc, which installs no procedure.
  std::intptr_t callWindowProc(WindowProcToken, WindowHandle, std::uint32_t, std::uintptr_t,
                               std::intptr_t) override {
    return 0;
  }

  WindowHandle mainWindow() override { return WindowHandle::None; }
  WindowHandle popupWindow() override { return WindowHandle::None; }
  bool getProgramWindowRect(WindowHandle, Rect&) override { return false; }
  void moveProgramWindow(WindowHandle, const Rect&) override {}
  void showProgramWindow(WindowHandle, bool) override {}
  bool isProgramWindowVisible(WindowHandle) override { return false; }
  void setTopmost(WindowHandle) override {}
  void setListRows(const std::vector<std::u16string>&) override {}
  void setListSelection(int) override {}
  // Stays at -1 even after setListSelection, because the selection passed there is not stored.
  int getListSelection() override { return -1; }
  void resizeListBox(const Rect&) override {}
  Size setPopupLabel(const std::u16string&) override { return {}; }

  bool addTrayIcon(WindowHandle, const std::u16string&) override { return false; }
  void deleteTrayIcon() override {}
  int trackPopupMenu(WindowHandle, const std::vector<MenuEntry>&, Point) override { return 0; }

  void showHotkeyDialog(const HotkeyDialogView&) override {}
  void setHotkeyDialogLabel(const std::u16string&) override {}
  HotkeyDialogInput readHotkeyDialog() override { return {}; }
  void closeHotkeyDialog() override {}
  bool isHotkeyDialogOpen() override { return false; }
};

}  // namespace tlw::test
