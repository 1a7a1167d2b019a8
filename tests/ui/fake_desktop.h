// A small desktop for the list, popup and caret tests: one foreign window with a caret, monitors,
// the mouse pointer, atoms and hotkeys, the program's two windows and recorded message boxes.
// Operations these tests do not reach are inert.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/win32/caret_search.h"

namespace tlw::uitest {

// Tests set the public fields, run the code under test, then read the recorded fields back. The
// methods that are not overrides serve two purposes: findFocusedCaret calls some of them on this
// concrete type, so their names and signatures must match what it expects, and showList and
// showPopup are built from the others.
class FakeDesktop : public Desktop {
 public:
  static constexpr WindowHandle kMain = static_cast<WindowHandle>(0x10);
  static constexpr WindowHandle kPopup = static_cast<WindowHandle>(0x11);
  static constexpr WindowHandle kEditor = static_cast<WindowHandle>(0x20);
  // The focused control is a separate handle from the foreground window, so code that confuses the
  // two gets no rectangle and no class name.
  static constexpr WindowHandle kEditorFocus = static_cast<WindowHandle>(0x21);
  static constexpr std::uint32_t kOwnThread = 1;
  static constexpr std::uint32_t kEditorThread = 2;

  struct Box {
    std::u16string text;
    std::u16string title;
    MessageBoxIcon icon;
    MessageBoxButtons buttons;
  };
  struct Hotkey {
    WindowHandle window;
    int id;
    std::uint32_t modifiers;
    std::uint32_t vk;
  };

  // --- Test controls ---
  Point caret{3, 0};
  Rect focusRect{100, 200, 600, 500};
  std::u16string className = u"Edit";
  Point cursor{500, 400};
  bool attachFails = false;
  // Fails only the monitor query made without a point; a query with a point still answers from the
  // monitors list.
  bool workAreaFails = false;
  // Replaces the first monitor's work area when no point is given, while a query with a point uses
  // the work area stored in monitors. A test that changes one usually has to change the other to
  // keep both answers consistent.
  Rect workArea{0, 0, 1280, 984};
  // Must not be empty, because the first entry is the primary monitor and also the fallback for
  // points outside every monitor.
  std::vector<MonitorInfo> monitors{{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}};
  // Twips per pixel; windowDpi divides 1440 by it, so 15 gives 96 DPI, and zero is not a usable
  // value.
  double tppX = 15.0;
  double tppY = 15.0;
  // Label size per character and per line, pixels.
  int labelCharWidth = 7;
  int labelLineHeight = 12;

  bool guiAnswers = false;
  GuiThreadCaret gui;
  CaretAnswer accessible = CaretAnswer::NoCaret;
  Rect accessibleRect;
  CaretAnswer automation = CaretAnswer::NoCaret;
  Rect automationRect;
  std::vector<std::string> sourcesAsked;
  // Filled by the accessibility and automation sources only. If all three sources are asked,
  // sourcesAsked has three entries and this has two, so the indexes do not line up.
  std::vector<std::uint32_t> timeouts;

  std::vector<Box> boxes;
  std::vector<Hotkey> hotkeys;          // currently registered
  // Counts every registration and does not go down when a key is released, unlike the hotkeys
  // list.
  int registerCalls = 0;
  std::map<std::uint16_t, std::string> atoms;  // live atoms
  std::map<WindowHandle, Rect> windowRects;
  std::map<WindowHandle, bool> windowVisible;
  // Counts changes of the list window's rectangle; placing it again where it already stands adds
  // nothing.
  int mainMoves = 0;
  std::vector<std::u16string> listRows;
  int listSelection = -1;
  Rect listBox;
  std::u16string popupLabel;
  WindowHandle foreground = kEditor;
  std::vector<WindowHandle> foregroundCalls;
  int attached = 0;  // attachments not undone

  // Looking up a window that was never placed inserts an empty rectangle, which is why this cannot
  // be const.
  Rect rect(WindowHandle w) { return windowRects[w]; }
  bool visible(WindowHandle w) { return windowVisible[w]; }

  // --- Desktop ---
  void setEventSink(DesktopEvents*) override {}
  std::u16string filePath(FileFolder, const std::u16string& name) override { return u"./" + name; }
  std::optional<std::string> fileContent(const std::u16string&) override { return std::nullopt; }
  // Widens byte by byte without a code page, so only ASCII text converts faithfully.
  std::u16string ansiToUnicode(const std::string& bytes) override { return std::u16string(bytes.begin(), bytes.end()); }
  bool acquireSingleInstance() override { return true; }
  std::optional<std::string> setting(const std::u16string&, const std::string&, const std::string&,
                                     const std::string* newValue) override {
    // Echoes the value being written but stores nothing, so a later read still finds no setting.
    if (newValue != nullptr) return *newValue;
    return std::nullopt;
  }
  std::uint64_t tickCount() override { return 0; }
  void log(const std::string&) override {}

  void quit(int) override {}
  std::unique_ptr<Timer> makeTimer(std::function<void()>) override { return nullptr; }

  MessageBoxResult askUser(const std::u16string& text, const std::u16string& title, MessageBoxIcon icon,
                              MessageBoxButtons buttons) override {
    boxes.push_back({text, title, icon, buttons});
    return MessageBoxResult::Ok;
  }

  KeyState keyState(int) override { return {}; }
  void sendKeys(const std::vector<KeyInput>&) override {}
  KeyHookStart runKeyHook(bool) override { return {}; }
  bool nextKeyEvent(KeyEvent&) override { return false; }
  void keysHandled() override {}
  std::uint64_t keyHookLastEvent() override { return 0; }

  FrontWindow front() override { return FrontWindow{foreground, WindowHandle::None, ownsWindow(foreground)}; }
  WindowHandle foregroundWindow() { return foreground; }
  bool bringToFront(WindowHandle w) override {
    foregroundCalls.push_back(w);
    foreground = w;
    return true;
  }
  std::optional<FocusedCaret> focusedCaret() override { return findFocusedCaret(*this); }
  bool ownsWindow(WindowHandle window) { return getWindowThreadProcessId(window) == getCurrentThreadId(); }
  // The caret sources, asked in the order of findFocusedCaret.
  std::uint32_t getWindowThreadProcessId(WindowHandle w) { return w == kEditor ? kEditorThread : 0; }
  std::uint32_t getCurrentThreadId() { return kOwnThread; }
  bool attachThreadInput(std::uint32_t own, std::uint32_t foreign, bool attach) {
    if (own != kOwnThread || foreign != kEditorThread || attachFails) return false;
    // Attach and detach must balance: one of each takes the count to 1 and back to 0, and a test
    // can check for 0 to find an attachment left behind.
    attached += attach ? 1 : -1;
    return true;
  }
  // As on Windows, another thread's focus can be seen only while the input queues are attached.
  WindowHandle getFocus() { return attached > 0 ? kEditorFocus : WindowHandle::None; }
  FrontApplication applicationOf(WindowHandle) override { return {}; }
  bool getCaretPos(Point& out) {
    // Reports success even when not attached, but with the origin instead of the editor's caret.
    out = attached > 0 ? caret : Point{};
    return true;
  }
  bool getWindowRect(WindowHandle w, Rect& out) {
    if (w != kEditorFocus) return false;
    out = focusRect;
    return true;
  }
  std::u16string windowClassOf(WindowHandle w) { return w == kEditorFocus ? className : u""; }
  bool pointerPosition(Point& out) override {
    out = cursor;
    return true;
  }
  std::u16string titleOf(WindowHandle, const std::u16string* = nullptr) override { return u""; }
  std::optional<InputMethodState> queryInputMethod(WindowHandle) override { return std::nullopt; }

  std::optional<MonitorInfo> monitor(std::optional<Point> at) override {
    if (at) return monitorAt(*at);
    if (workAreaFails) return std::nullopt;
    MonitorInfo primary = monitors.front();
    primary.work = workArea;
    return primary;
  }
  MonitorInfo monitorAt(Point p) {
    for (const MonitorInfo& m : monitors)
      if (p.x >= m.bounds.left && p.x < m.bounds.right && p.y >= m.bounds.top && p.y < m.bounds.bottom) return m;
    return monitors.front();
  }

  // The caret sources before the attached thread's caret; by default none of them knows a caret.
  bool getGuiThreadCaret(std::uint32_t thread, GuiThreadCaret& out) {
    // Recorded before the checks, so a source that was asked and gave no answer still appears in
    // the order.
    sourcesAsked.push_back("system");
    if (thread != kEditorThread || !guiAnswers) return false;
    out = gui;
    return true;
  }
  CaretAnswer accessibleCaret(WindowHandle, std::uint32_t timeoutMs, Rect& screen, bool& password) {
    password = false;
    sourcesAsked.push_back("accessibility");
    timeouts.push_back(timeoutMs);
    screen = accessibleRect;
    return accessible;
  }
  CaretAnswer automationCaret(std::uint32_t timeoutMs, Rect& screen, bool& password) {
    password = false;
    sourcesAsked.push_back("automation");
    timeouts.push_back(timeoutMs);
    screen = automationRect;
    return automation;
  }
  // The twips factors the tests set, as the DPI they stand for.
  Dpi windowDpi(std::uint32_t) override { return Dpi{1440.0 / tppX, 1440.0 / tppY}; }

  std::optional<SavedClipboard> saveClipboard() override { return std::nullopt; }
  bool restoreClipboard(const SavedClipboard&) override { return false; }
  std::optional<std::u16string> textOnClipboard(const std::u16string*) override { return std::nullopt; }
  std::uint32_t clipboardChangeCount(std::uint32_t, std::uint32_t) override { return 0; }
  std::unique_ptr<PasteOffer> offerPaste(const std::u16string&, WindowHandle, PasteOffer::Listener) override {
    return nullptr;
  }

  // A hold as the Windows desktop makes it: the atoms first, then each key registered under its own.
  class AtomHold : public HotkeyHold {
   public:
    AtomHold(FakeDesktop& d, const std::vector<HotkeySpec>& keys) : d_(d) {
      for (const HotkeySpec& k : keys) atoms_.push_back(d_.globalAddAtom(k.name));
      // The atom serves as the hotkey's id, so atoms_[i] has to stay paired with keys[i].
      for (std::size_t i = 0; i < keys.size(); ++i) d_.registerHotKey(kMain, atoms_[i], keys[i].modifiers, keys[i].vk);
    }
    ~AtomHold() override {
      // Keys are released before their atoms, the reverse of the constructor, so no registered key
      // is left with an id that has already been freed.
      for (std::uint16_t a : atoms_) d_.unregisterHotKey(kMain, a);
      for (std::uint16_t a : atoms_) d_.globalDeleteAtom(a);
    }

   private:
    // The hold refers back to the desktop in its destructor, so it must be destroyed first.
    FakeDesktop& d_;
    std::vector<std::uint16_t> atoms_;
  };
  std::unique_ptr<HotkeyHold> holdHotkeys(const std::vector<HotkeySpec>& keys) override {
    return std::make_unique<AtomHold>(*this, keys);
  }
  std::uint16_t globalAddAtom(const std::string& name) {
    // A new number is given even for a name already added, where Windows would return the same
    // atom again. Two holds on the same names therefore do not share ids, and ending one leaves
    // the other's keys registered. The 16-bit counter would wrap to 0 after 16384 additions.
    const std::uint16_t atom = nextAtom_++;
    atoms[atom] = name;
    return atom;
  }
  void globalDeleteAtom(std::uint16_t atom) { atoms.erase(atom); }
  bool registerHotKey(WindowHandle w, int id, std::uint32_t modifiers, std::uint32_t vk) {
    ++registerCalls;
    hotkeys.push_back({w, id, modifiers, vk});
    return true;
  }
  bool unregisterHotKey(WindowHandle w, int id) {
    // Window and id together identify a registration, as with the Windows call; an unknown pair
    // returns false and changes nothing.
    auto it = std::find_if(hotkeys.begin(), hotkeys.end(), [&](const Hotkey& h) { return h.window == w && h.id == id; });
    if (it == hotkeys.end()) return false;
    hotkeys.erase(it);
    return true;
  }

  WindowHandle mainWindow() { return kMain; }
  WindowHandle popupWindow() { return kPopup; }
  WindowHandle ownWindow(OwnWindow which) override { return which == OwnWindow::List ? kMain : kPopup; }
  ListWindowState showList(const ListWindowView& view) override {
    // Rows go first because setListRows resets the selection to -1; the other way round, a
    // selection passed in the same view would be lost. Parts left null or empty keep their current
    // state.
    if (view.rows != nullptr) setListRows(*view.rows);
    if (view.selection) setListSelection(*view.selection);
    if (view.place) moveProgramWindow(mainWindow(), *view.place);
    if (view.box) resizeListBox(*view.box);
    if (view.visible) showProgramWindow(mainWindow(), *view.visible);
    // Read after the changes, so a view with no parts set works as a plain query of the current
    // selection and place.
    ListWindowState state{getListSelection(), std::nullopt};
    Rect r;
    if (getProgramWindowRect(mainWindow(), r)) state.place = r;
    return state;
  }
  Size showPopup(const PopupWindowView& view) override {
    Size size;
    // The size is measured only when a text is passed; a call that just moves or shows the box
    // returns a default Size.
    if (view.text != nullptr) size = setPopupLabel(*view.text);
    if (view.place) moveProgramWindow(popupWindow(), *view.place);
    if (view.visible) showProgramWindow(popupWindow(), *view.visible);
    return size;
  }
  // The parts, for the tests' own desktops to watch.
  bool getProgramWindowRect(WindowHandle w, Rect& out) {
    out = windowRects[w];
    return true;
  }
  void moveProgramWindow(WindowHandle w, const Rect& pixels) {
    // The comparison needs the old rectangle, so it comes before the assignment.
    if (w == kMain && !(windowRects[w] == pixels)) ++mainMoves;
    windowRects[w] = pixels;
  }
  virtual void showProgramWindow(WindowHandle w, bool v) { windowVisible[w] = v; }
  virtual void setListRows(const std::vector<std::u16string>& rows) {
    listRows = rows;
    listSelection = -1;
  }
  void setListSelection(int row) { listSelection = row; }
  int getListSelection() { return listSelection; }
  void resizeListBox(const Rect& pixels) { listBox = pixels; }
  // Measures the widest line and the number of lines. For "first line\r\nsecond" that is 10
  // characters and 2 lines, or 70 x 24 px with the default sizes. An empty text is 0 wide but
  // still one line, 12 px, high.
  virtual Size setPopupLabel(const std::u16string& text) {
    popupLabel = text;
    int lines = 1;
    std::size_t widest = 0, current = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Skipped so that a CR LF pair counts as one line break and adds no width.
      if (text[i] == u'\r') continue;
      if (text[i] == u'\n') {
        ++lines;
        current = 0;
        continue;
      }
      // Updating the maximum at each character means the last line needs no extra step after the
      // loop.
      widest = std::max(widest, ++current);
    }
    return {static_cast<std::int32_t>(widest) * labelCharWidth, lines * labelLineHeight};
  }

  bool showTray(const TrayView&) override { return true; }
  int showMenu(WindowHandle, const std::vector<MenuEntry>&, Point) override { return 0; }

  std::unique_ptr<HotkeyDialogWindow> openHotkeyDialog(const HotkeyDialogView&) override { return nullptr; }
  bool startWithSystem(std::optional<bool>) override { return false; }
  bool takeRefusedKeys() override { return false; }
  Language userLanguage() override { return Language::Japanese; }
  void letMessagesRunFor(std::uint32_t, WhileWaiting) override {}

 private:
  std::uint16_t nextAtom_ = 0xC000;
};

}  // namespace tlw::uitest
