// Every part of the program, wired as the App wires them, on a simulated desktop whose program
// folder is a fresh temporary directory, with small dictionaries and no start-up: spells go
// straight into the typing machine, and the editor shows only what the program wrote (plus the
// echo of the typed character).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "completion/typing_machine.h"
#include "core/text.h"
#include "dictionary/data_files.h"
#include "dictionary/dictionaries.h"
#include "hotkeys/hotkey_registry.h"
#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "output/clipboard_inserter.h"
#include "output/edit_writer.h"
#include "output/synthetic_keys.h"
#include "settings/options.h"
#include "settings/settings_file.h"
#include "shell/hotkey_dialog.h"
#include "shell/settings_menu.h"
#include "shell/start_with_windows.h"
#include "shell/title_flash.h"
#include "shell/tray_icon.h"
#include "sim/sim_desktop.h"
#include "ui/candidate_list.h"
#include "ui/caret_locator.h"
#include "ui/description_popup.h"

namespace tlw::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tlw-parts-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

// key=value lines of the settings file, in file order.
inline std::vector<std::pair<std::string, std::string>> iniEntries(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq != std::string::npos) out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

inline const std::vector<std::string>& iniKeyOrder() {
  static const std::vector<std::string> keys = {
      "PasteMode",     "ListPos",       "CSSHotKey_0", "CSSHotKey_1",     "AttHotKey_0",    "AttHotKey_1",
      "OnOffHotKey_0", "OnOffHotKey_1", "BRCheck",     "CapsLock",        "CloseTag",       "insert",
      "emenSelect",    "ListWidth",     "ListHeight",  "x_ListPosModify", "y_ListPosModify", "Language"};
  return keys;
}

struct DictEntry {
  std::u16string name;
  std::u16string close;
  std::vector<std::u16string> rows;
};

inline TagDataList makeDict(const std::vector<DictEntry>& entries) {
  TagDataList dict;
  for (const DictEntry& e : entries) {
    dict.addNewElement(e.name, u"about " + e.name, e.close);
    for (const std::u16string& row : e.rows) dict.addNewTag(dict.getElementLength(), row, u"about " + row, u"");
  }
  return dict;
}

// Element indices of the small dictionary below.
enum : std::int16_t { kA, kAbbr, kAddress, kBr, kP, kCommentEntry, kComment, kPre, kTable, kThead, kTh, kHr };

inline TagDataList smallElements() {
  return makeDict({
      {u"a", u"</a>", {u"href=\"\"", u"style=\"\"", u"target=\"_blank\""}},
      {u"abbr", u"</abbr>", {u"title=\"\""}},
      {u"address", u"</address>", {}},
      {u"br", u"", {}},
      {u"p", u"</p>", {u"class=\"\"", u"style=\"\">", u"align=\"center\">", u"style=\"color:\">"}},
      {u"!---->", u"", {}},
      {u"comment", u"\\n<!--\\n\\n-->", {}},
      {u"pre", u"</pre>\\n", {}},
      {u"table", u"</table>", {u"border=\"\"", u"summary=\"\""}},
      {u"thead", u"</thead>", {}},
      {u"th", u"</th>", {}},
      {u"hr", u"", {u"size=\"\""}},
  });
}

enum : std::int16_t { kColor, kMargin, kFontWeight };

inline TagDataList smallStyles() {
  return makeDict({
      {u"color:;", u"", {u"red", u"blue"}},
      {u"margin: ;", u"", {}},
      {u"font-weight:;", u"", {u"bold", u"normal"}},
  });
}

inline TagDataList smallAttributes() {
  return makeDict({{u"id=\"\"", u"", {}}, {u"class=\"\"", u"", {}}, {u"style=\"\"", u"", {}}});
}

// D: the simulated desktop, or a test's own variant of it.
template <class D = sim::SimDesktop>
struct PartsOn : DesktopEvents {
  TempFolder folder;
  D desktop;
  Settings settings;
  // Tests set options up directly; the parts read them through the settings.
  Options& options = settings.optionsForTests();
  AppRules appRules;
  Dictionaries dictionaries;
  ModifierFlags flags;
  KeyTables tables;
  KeyPoller poller{desktop, tables, flags, options};
  ClipboardInserter clipboard{desktop, poller, flags, options};
  SyntheticKeys keys{desktop, poller, clipboard, options};
  CaretLocator locator{desktop, options};
  DescriptionPopup popup{desktop, locator};
  CandidateList list{desktop, popup, locator};
  HotkeyRegistry hotkeys{desktop, settings, list, poller, keys};
  TypingMachine machine{dictionaries, options, hotkeys.settings()};
  EditWriter writer{desktop, clipboard, poller, list, popup, options};
  Completion typing{machine, writer, list};
  // The typing machine's state, which unit tests of its decisions set up and read.
  TypingState& state = typing.stateForTests();
  SettingsFile settingsFile{desktop};
  SettingsMenuController menuController{settings, appRules, typing};
  HotkeyDialog dialog{desktop, settings};
  TitleFlash titleFlash{desktop, typing, options};
  TrayIcon tray{desktop, typing, menuController};
  StartWithWindows startWithWindows{desktop};
  int closeRequests = 0;
  bool loaded = true;

  // With the small dictionaries, in a fresh temporary program folder.
  PartsOn() : desktop(folder.path()) {
    dictionaries.tagLists[ModeElement] = smallElements();
    dictionaries.tagLists[ModeStyleSheet] = smallStyles();
    dictionaries.tagLists[ModeAttribute] = smallAttributes();
    wire();
  }
  // With the dictionaries of the data files in folder (UTF-8 path).
  explicit PartsOn(const std::string& dataFolder) : desktop(dataFolder) {
    loaded = readTagData(desktop, dictionaries);
    wire();
  }
  ~PartsOn() override { desktop.setEventSink(nullptr); }
  PartsOn(const PartsOn&) = delete;
  PartsOn& operator=(const PartsOn&) = delete;

  // The desktop's events and the parts' actions routed as the program routes them.
  void wire() {
    locator.measureWorkArea();
    desktop.setEventSink(this);
    writer.setListKeys(&hotkeys);
    list.setVisibilityListener([this](bool shown) {
      if (!shown) hotkeys.releaseListKeys();
    });
    followSettings(settings, list, locator);
    hotkeys.setActions({[this] { titleFlash.mnuOffChange(); }, [] {}, [this] { typing.checkSpell(u"decide"); },
                        [this](std::int16_t mode) { typing.showModeList(mode); }, [] { return false; },
                        [this] { return appRules.offFor(desktop.frontApplication()); }, {}, {}, {},
                        [this](std::uint8_t vk) { return typing.listKey(vk); }});
    menuController.setActions({[this](std::int16_t mode) { dialog.open(mode); }, [this] { titleFlash.mnuOffChange(); },
                               [this] { ++closeRequests; }, [this] { return startWithWindows.isOn(); },
                               [this] { startWithWindows.toggle(); },
                               [this] { return desktop.applicationOf(tray.userWindow()); },
                               [this](const std::u16string& note) { titleFlash.flashText(note); }});
  }
  void onUserAction(UserAction action, HotkeyPress hotkey = {}) override {
    switch (action) {
      case UserAction::HotkeyPressed: onHotkey(hotkey.id, hotkey.vk); break;
      case UserAction::TrayPointer: tray.onTrayEvent(TrayEvent::Pointer); break;
      case UserAction::TrayMenuRequest: tray.onTrayEvent(TrayEvent::MenuRequest); break;
      case UserAction::ListChosen: break;
      case UserAction::ListResized: list.onResize(); break;
      case UserAction::PopupClicked: popup.hide(); break;
      case UserAction::DialogChange: dialog.onCommand(1); break;
      case UserAction::DialogCancel: dialog.onCommand(2); break;
      case UserAction::CloseRequested: ++closeRequests; break;
    }
  }
  void onHotkey(int id, std::uint8_t vk) { hotkeys.onHotkey(id, vk); }

  // One spell as the input tick hands it on; a pending forced list comes first, as on the
  // tick before.
  void spell(const std::u16string& s) {
    if (typing.forcedListPending()) typing.forcedShowList();
    if (echo && s.size() == 1) echoToEditor(s);
    typing.checkSpell(s);
  }
  // The key of a one-character spell reached the editor before the program saw it.
  bool echo = true;
  void echoToEditor(const std::u16string& s) {
    sim::SimEditor& ed = desktop.editor();
    std::u16string text = ed.text();
    const std::size_t caret = ed.caret();
    text.insert(caret, s);
    ed.setText(text);
    ed.setCaret(caret + s.size());
  }
  void spells(std::initializer_list<std::u16string> list_) {
    for (const std::u16string& s : list_) spell(s);
  }
  // Each character of text as its own spell.
  void typed(const std::u16string& text) {
    for (char16_t c : text) spell(std::u16string(1, c));
  }
  void tick() {
    if (typing.forcedListPending()) typing.forcedShowList();
  }
  // What the style-sheet and attribute hotkeys do.
  void styleHotkey() { typing.showModeList(ModeStyleSheet); }
  void attributeHotkey() { typing.showModeList(ModeAttribute); }

  std::u16string editor() { return desktop.editor().textWithCaret(); }
  const std::vector<std::u16string>& rows() const { return desktop.listRows(); }
  bool listShown() const { return list.isVisible(); }

  // A few elements of its own in place of the small dictionary.
  void fillElements() {
    TagDataList d;
    d.setTagLength(2);
    d.setElement(u"p", u"段落", u"</p>");
    d.setElement(u"table", u"表", u"</table>");
    d.setElement(u"td", u"表のセル", u"</td>");
    dictionaries.tagLists[ModeElement] = d;
  }
  // Shows the list with every element, as after a "<".
  void showListOfElements() {
    fillElements();
    state.inTag = true;
    state.typedText = u"t";
    typing.showList();
  }
  // The settings file read and written the way the program does at start-up and shut-down.
  void readSettings() { applyStoredSettings(desktop, settingsFile, settings, appRules, list, locator); }
  // False when a key could not be written.
  bool writeSettings() {
    const bool rules = settingsFile.writeAppRules(appRules);
    return settingsFile.writeIniFile(settings.options(), settings.hotkeys()) && rules;
  }
  // Captions of the checked items of the settings menu, in menu order (radioOnly: the groups).
  std::vector<std::u16string> checkedMenuItems(bool radioOnly = false) const {
    std::vector<std::u16string> out;
    std::function<void(const std::vector<MenuEntry>&)> walk = [&](const std::vector<MenuEntry>& entries) {
      for (const MenuEntry& e : entries) {
        if (e.checked && (!radioOnly || e.radio)) out.push_back(e.caption);
        walk(e.children);
      }
    };
    walk(menuController.build());
    return out;
  }
  std::string ini() const { return folder.read("tagloomweaver.ini"); }
  std::string iniValue(const std::string& key) const {
    for (const auto& [k, v] : iniEntries(ini()))
      if (k == key) return v;
    return "<missing>";
  }
};
using Parts = PartsOn<>;
using EngineRig = Parts;
using ShellParts = Parts;
template <class D>
using ShellPartsOn = PartsOn<D>;

}  // namespace tlw::test
