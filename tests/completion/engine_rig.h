// The completion engine with its real neighbours on a simulated desktop, without the App: spells
// go straight into the typing machine, and the editor shows only what the engine wrote.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "completion/typing_machine.h"
#include "core/state.h"
#include "core/text.h"
#include "dictionary/data_files.h"
#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "output/clipboard_inserter.h"
#include "output/synthetic_keys.h"
#include "settings/menu_model.h"
#include "sim/sim_desktop.h"
#include "ui/candidate_list.h"
#include "ui/caret_locator.h"
#include "ui/description_popup.h"

namespace tlw::test {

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

struct EngineRig {
  sim::SimDesktop desktop;
  CompletionState state;
  ModifierFlags flags;
  SettingsMenu menu;
  KeyTables tables;
  KeyPoller poller{desktop, tables, flags};
  ClipboardInserter clipboard{desktop, poller, flags, menu};
  SyntheticKeys keys{desktop, poller, clipboard, state};
  CaretLocator locator{desktop, menu};
  DescriptionPopup popup{desktop, locator};
  CandidateList list{desktop, state, menu, popup, locator, clipboard};
  TypingMachine typing{state, menu, list, popup, poller, clipboard, keys};

  EngineRig() {
    state.tagLists[ModeElement] = smallElements();
    state.tagLists[ModeStyleSheet] = smallStyles();
    state.tagLists[ModeAttribute] = smallAttributes();
    locator.measureWorkArea();
  }
  // With the dictionaries of the data files in folder (UTF-8 path).
  explicit EngineRig(const std::string& folder) : desktop(folder) {
    loaded = readTagData(desktop, state);
    locator.measureWorkArea();
  }
  bool loaded = true;

  // One spell as the input tick hands it on; a pending forced list comes first, as on the
  // tick before.
  void spell(const std::u16string& s) {
    if (state.forcedListPending) list.forcedShowList();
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
    if (state.forcedListPending) list.forcedShowList();
  }
  // What the style-sheet and attribute hotkeys do.
  void styleHotkey() {
    typing.setMode(ModeStyleSheet);
    list.forcedShowList();
  }
  void attributeHotkey() {
    typing.setMode(ModeAttribute);
    list.forcedShowList();
  }

  std::u16string editor() { return desktop.editor().textWithCaret(); }
  const std::vector<std::u16string>& rows() const { return desktop.listRows(); }
  bool listShown() const { return list.isVisible(); }
};

}  // namespace tlw::test
