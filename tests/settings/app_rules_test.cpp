// The rules of the [Applications] section: which lines are rules, which rule applies, what the
// menu's switch changes, and what the file keeps.
#include <gtest/gtest.h>

#include "core/text.h"
#include "rig/parts.h"
#include "settings/app_rules.h"

namespace tlw {
namespace {

TEST(AppRules, ReadsOnlyTheLinesThatAreRules) {
  struct Case {
    const char16_t* line;
    bool rule;
  };
  const Case cases[] = {
      {u"notepad.exe=off", true},
      {u"  Chat.EXE = paste:1 ", true},
      {u"class:ConsoleWindowClass=OFF", true},
      {u"edit.exe=on", true},
      {u"p.exe=paste:2", true},
      {u"p.exe=paste:3", true},    // Ctrl+Shift+V
      {u"p.exe=paste:4", false},   // no such paste method
      {u"p.exe=paste:", false},
      {u"p.exe=maybe", false},
      {u"p.exe=", false},
      {u"=off", false},
      {u"class:=off", false},      // a class without a name
      {u"C:\\bin\\p.exe=off", false},  // a path, not a file name
      {u"no rule here", false},
  };
  for (const Case& c : cases) {
    AppRules rules;
    EXPECT_EQ(rules.addLine(c.line), c.rule) << utf16ToUtf8(c.line);
    EXPECT_EQ(rules.entries().size(), c.rule ? 1u : 0u) << utf16ToUtf8(c.line);
  }
}

TEST(AppRules, TheClassRuleWinsOverTheProgramsAndNamesIgnoreCase) {
  AppRules rules;
  ASSERT_TRUE(rules.addLine(u"NOTEPAD.EXE=off"));
  ASSERT_TRUE(rules.addLine(u"notepad.exe=on"));  // the first rule of a key counts
  ASSERT_TRUE(rules.addLine(u"term.exe=off"));
  ASSERT_TRUE(rules.addLine(u"class:PuttyInput=on"));
  ASSERT_TRUE(rules.addLine(u"class:ConsoleWindowClass=off"));
  ASSERT_TRUE(rules.addLine(u"chat.exe=paste:1"));

  EXPECT_TRUE(rules.offFor({u"Notepad.exe", u"Notepad", false}));
  EXPECT_TRUE(rules.offFor({u"cmd.exe", u"consolewindowclass", false}));
  EXPECT_FALSE(rules.offFor({u"term.exe", u"PuttyInput", false}));  // finer: the class says on
  EXPECT_FALSE(rules.offFor({u"wordpad.exe", u"WordPadClass", false}));
  EXPECT_FALSE(rules.offFor({}));
  // A password field is off whatever the rules say.
  EXPECT_TRUE(rules.offFor({u"wordpad.exe", u"WordPadClass", true}));
  EXPECT_EQ(rules.pasteFor({u"CHAT.exe", u"X", false}), PasteMethod::ShiftInsert);
  EXPECT_EQ(rules.pasteFor({u"wordpad.exe", u"X", false}), std::nullopt);
  EXPECT_EQ(rules.offKeys(), (std::vector<std::u16string>{u"NOTEPAD.EXE", u"term.exe", u"class:ConsoleWindowClass"}));
}

TEST(AppRules, TerminalsPasteWithCtrlShiftVUnlessTheirRuleSaysOtherwise) {
  AppRules rules;
  ASSERT_TRUE(rules.addLine(u"class:kitty=paste:0"));
  ASSERT_TRUE(rules.addLine(u"class:Alacritty=on"));
  ASSERT_TRUE(rules.addLine(u"class:mlterm=paste:3"));
  FrontApplication term{u"gnome-terminal-server", u"Gnome-terminal", false, true};
  EXPECT_EQ(rules.pasteFor(term), PasteMethod::CtrlShiftV);
  term.windowClass = u"kitty";
  EXPECT_EQ(rules.pasteFor(term), PasteMethod::CtrlV);
  term.windowClass = u"Alacritty";  // on, with no paste method of its own
  EXPECT_EQ(rules.pasteFor(term), PasteMethod::CtrlShiftV);
  // A terminal the desktop does not know, by its rule; an editor is no terminal.
  EXPECT_EQ(rules.pasteFor({u"mlterm", u"mlterm", false, false}), PasteMethod::CtrlShiftV);
  EXPECT_EQ(rules.pasteFor({u"mousepad", u"Mousepad", false, false}), std::nullopt);
}

TEST(AppRules, TheMenuSwitchChangesTheRuleThatDecides) {
  AppRules rules;
  ASSERT_TRUE(rules.addLine(u"chat.exe=paste:1"));
  ASSERT_TRUE(rules.addLine(u"class:ConsoleWindowClass=off"));
  ASSERT_TRUE(rules.addLine(u"class:PuttyInput=on"));

  // Off keeps the paste method for later; on again gives it back.
  const FrontApplication chat{u"chat.exe", u"ChatWnd", false};
  rules.setOff(chat, true);
  EXPECT_TRUE(rules.offFor(chat));
  rules.setOff(chat, false);
  EXPECT_FALSE(rules.offFor(chat));
  EXPECT_EQ(rules.pasteFor(chat), PasteMethod::ShiftInsert);

  // Off through its class rule: on again changes that rule.
  const FrontApplication console{u"cmd.exe", u"ConsoleWindowClass", false};
  rules.setOff(console, false);
  EXPECT_FALSE(rules.offFor(console));
  // A class rule that says on would outweigh a new program rule: the class rule goes off.
  const FrontApplication putty{u"putty.exe", u"PuttyInput", false};
  rules.setOff(putty, true);
  EXPECT_TRUE(rules.offFor(putty));
  EXPECT_EQ(rules.offKeys(), (std::vector<std::u16string>{u"class:PuttyInput"}));

  // A new rule by program name; an unknown program gets none.
  rules.setOff({u"notepad.exe", u"Notepad", false}, true);
  rules.setOff({u"", u"", false}, true);
  EXPECT_EQ(rules.offKeys(), (std::vector<std::u16string>{u"class:PuttyInput", u"notepad.exe"}));
  rules.switchOn(u"NOTEPAD.exe");
  EXPECT_EQ(rules.offKeys(), (std::vector<std::u16string>{u"class:PuttyInput"}));
}

TEST(AppRules, TheFileKeepsEveryRuleAndEveryLineItCouldNotRead) {
  test::Parts p;
  p.folder.write("tagloomweaver.ini", 
      "[Tagloomweaver]\r\nPasteMode=1\r\n"
      "[Applications]\r\n; mine\r\nnotepad.exe=off\r\nwordpad.exe=maybe\r\nchat.exe=paste:1\r\n"
      "class:ConsoleWindowClass=off\r\njust words\r\n\r\n[Other]\r\nx.exe=off\r\n");
  p.readSettings();
  EXPECT_EQ(p.appRules.offKeys(), (std::vector<std::u16string>{u"notepad.exe", u"class:ConsoleWindowClass"}));
  EXPECT_EQ(p.appRules.pasteFor({u"chat.exe", u"", false}), PasteMethod::ShiftInsert);
  EXPECT_EQ(p.options.pasteMethod, PasteMethod::ShiftInsert);  // the other settings read as ever

  // Notepad back on, a new one off: the rewrite changes those two and keeps every other line.
  p.appRules.setOff({u"notepad.exe", u"Notepad", false}, false);
  p.appRules.setOff({u"game.exe", u"GameWnd", false}, true);
  ASSERT_TRUE(p.writeSettings());
  const std::string file = p.ini();
  for (const char* line : {"; mine\r\n", "notepad.exe=on\r\n", "wordpad.exe=maybe\r\n", "chat.exe=paste:1\r\n",
                           "class:ConsoleWindowClass=off\r\n", "just words\r\n", "game.exe=off\r\n", "x.exe=off\r\n",
                           "PasteMode=1\r\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
  EXPECT_EQ(file.find("notepad.exe=off"), std::string::npos);

  // Read again, the same rules.
  test::Parts again;
  again.folder.write("tagloomweaver.ini", file);
  again.readSettings();
  EXPECT_EQ(again.appRules.offKeys(), (std::vector<std::u16string>{u"class:ConsoleWindowClass", u"game.exe"}));
}

}  // namespace
}  // namespace tlw
