// Each application its own rule: the [Applications] section of the settings file.
//
//   notepad.exe=off                 by the program's file name, any case
//   chat.exe=paste:1                on, with its own paste method (the numbers of PasteMode)
//   class:ConsoleWindowClass=off    by the class of the top-level window; wins over the name
//   class:Alacritty=paste:3         Ctrl+Shift+V, as terminals paste (those the desktop knows as
//                                   terminals have it without a rule; paste:0 gives them Ctrl+V)
//
// "off": the program does nothing there and its hotkeys are the application's keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "settings/options.h"

namespace tlw {

inline constexpr const char* kAppRulesSection = "Applications";
inline constexpr const char16_t* kClassRulePrefix = u"class:";

struct AppRule {
  bool off = false;
  std::optional<PasteMethod> paste;  // on, pasting this way rather than the menu's
  friend bool operator==(const AppRule&, const AppRule&) = default;
};

// The rule's value as the file keeps it: "off", "on" or "paste:N".
std::u16string appRuleValue(const AppRule& rule);
// nullopt for a value the program cannot read.
std::optional<AppRule> parseAppRuleValue(std::u16string_view value);

class AppRules {
 public:
  struct Entry {
    std::u16string key;  // as written: "notepad.exe" or "class:ConsoleWindowClass"
    AppRule rule;
    bool changed = false;  // by the menu during this run: the file needs it written
  };

  // One line of the section ("key=value"); false, and nothing kept, for a line that is no rule.
  // A key already known keeps its first rule, as the file's own readers do.
  bool addLine(std::u16string_view line);

  // The rule that applies to the application: its window class's, else its program's.
  const AppRule* ruleFor(const FrontApplication& app) const;
  // No list, no paste, no hotkey of the program's there: its rule says off, or the focus is a
  // password field, whatever the rules say.
  bool offFor(const FrontApplication& app) const;
  // The application's own paste method: its rule's, else Ctrl+Shift+V for a terminal.
  std::optional<PasteMethod> pasteFor(const FrontApplication& app) const;

  // The menu's switch for an application: off by its program name; back on, whichever rule made
  // it off. Nothing for an application whose program is not known.
  void setOff(const FrontApplication& app, bool off);
  // Switches one rule (by its key as written) back on.
  void switchOn(const std::u16string& key);

  // The keys of the rules that are off, in the file's order.
  std::vector<std::u16string> offKeys() const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  Entry* find(std::u16string_view key);
  const Entry* find(std::u16string_view key) const;
  void set(const std::u16string& key, const AppRule& rule);

  std::vector<Entry> entries_;
};

}  // namespace tlw
