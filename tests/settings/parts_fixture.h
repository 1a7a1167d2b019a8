// The parts the settings and shell code work with, wired as the program wires them, on a
// simulated desktop whose program folder is a fresh temporary directory.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "completion/typing_machine.h"
#include "core/state.h"
#include "hotkeys/hotkey_registry.h"
#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "output/clipboard_inserter.h"
#include "output/synthetic_keys.h"
#include "settings/menu_model.h"
#include "settings/settings_file.h"
#include "settings/settings_menu.h"
#include "sim/sim_desktop.h"
#include "ui/candidate_list.h"
#include "ui/caret_locator.h"
#include "ui/description_popup.h"

namespace tlw::test {

// Owns one fresh directory and deletes it with its contents at the end. Copying is forbidden
// because two owners would both remove the same folder.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tlw-shell-XXXXXX").string();
    // mkdtemp() replaces the X characters inside the buffer it is given, so the pattern must be a
    // writable string. If it fails, path_ stays empty and the destructor removes nothing.
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test program.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps "\r\n" exactly as given. The temporary stream closes at the end of this
    // statement, so the bytes can be read right afterwards.
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
  // A file that cannot be opened gives an empty string, the same result as an empty file.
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
    // getline() removes only the "\n", so without this step a value would come out as "0\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first '=' splits, so "a=b=c" gives the key "a" and the value "b=c". Lines without
    // one, such as section headers, are dropped, and the result does not tell which section a key
    // came from.
    const auto eq = line.find('=');
    if (eq != std::string::npos) out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

// The list is static, so the returned reference stays valid between calls.
inline const std::vector<std::string>& iniKeyOrder() {
  static const std::vector<std::string> keys = {
      "PasteMode",   "ListPos",       "CSSHotKey_0",   "CSSHotKey_1", "AttHotKey_0", "AttHotKey_1",
      "OnOffHotKey_0", "OnOffHotKey_1", "BRCheck",     "CapsLock",    "CloseTag",    "insert",
      "emenSelect",  "ListWidth",     "ListHeight",    "x_ListPosModify", "y_ListPosModify"};
  return keys;
}

// D: the simulated desktop, or a test's own variant of it.
template <class D = sim::SimDesktop>
struct PartsOn {
  // Members are built in the order they are declared, and later ones take references to earlier
  // ones, so this order must be kept. The folder comes first and is thus removed last, after
  // everything that may use it.
  TempFolder folder;
  D desktop{folder.path()};
  CompletionState state;
  ModifierFlags flags;
  SettingsMenu menu;
  KeyTables keyTables;
  KeyPoller poller{desktop, keyTables, flags};
  ClipboardInserter clipboard{desktop, poller, flags, menu};
  SyntheticKeys keys{desktop, poller, clipboard, state};
  CaretLocator locator{desktop, menu};
  DescriptionPopup popup{desktop, locator};
  CandidateList list{desktop, state, menu, popup, locator, clipboard};
  TypingMachine typing{state, menu, list, popup, poller, clipboard, keys};
  HotkeyRegistry hotkeys{desktop, state, menu, list, typing, poller, keys};
  SettingsFile settingsFile{desktop, state, menu, flags, list, locator};
  SettingsMenuController menuController{menu, state, flags, hotkeys};

  // A few elements, so that the list has rows to show.
  void fillElements() {
    TagDataList& d = state.tagLists[ModeElement];
    d.setTagLength(2);
    d.setElement(u"p", u"段落", u"</p>");
    d.setElement(u"table", u"表", u"</table>");
    d.setElement(u"td", u"表のセル", u"</td>");
  }
  std::string ini() const { return folder.read("tagloomweaver.ini"); }
  // Returns the first match in the file, whatever its section. The marker for an absent key
  // differs from a key stored with an empty value.
  std::string iniValue(const std::string& key) const {
    for (const auto& [k, v] : iniEntries(ini()))
      if (k == key) return v;
    return "<missing>";
  }
};
using Parts = PartsOn<>;

}  // namespace tlw::test
