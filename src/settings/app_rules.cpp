#include "settings/app_rules.h"

#include <algorithm>

namespace tlw {

namespace {

char16_t foldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// File names and window classes compare without regard to case, as Windows compares them.
bool sameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return foldCase(x) == foldCase(y); });
}

std::u16string_view trim(std::u16string_view s) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool isClassKey(std::u16string_view key) {
  const std::u16string_view prefix = kClassRulePrefix;
  return key.size() >= prefix.size() && sameName(key.substr(0, prefix.size()), prefix);
}

// A program's file name, or "class:" and a class name.
bool validKey(std::u16string_view key) {
  if (isClassKey(key)) return key.size() > std::u16string_view(kClassRulePrefix).size();
  if (key.empty()) return false;
  return key.find_first_of(u"\\/:*?\"<>|") == std::u16string_view::npos;
}

std::u16string classKey(const std::u16string& cls) { return kClassRulePrefix + cls; }

}  // namespace

std::u16string appRuleValue(const AppRule& rule) {
  if (rule.off) return u"off";
  if (!rule.paste) return u"on";
  return std::u16string(u"paste:") + static_cast<char16_t>(u'0' + static_cast<int>(*rule.paste));
}

std::optional<AppRule> parseAppRuleValue(std::u16string_view value) {
  value = trim(value);
  if (sameName(value, u"off")) return AppRule{true, std::nullopt};
  if (sameName(value, u"on")) return AppRule{false, std::nullopt};
  const std::u16string_view paste = u"paste:";
  if (value.size() == paste.size() + 1 && sameName(value.substr(0, paste.size()), paste)) {
    const char16_t n = value.back();
    if (n >= u'0' && n <= u'3') return AppRule{false, static_cast<PasteMethod>(n - u'0')};
  }
  return std::nullopt;
}

bool AppRules::addLine(std::u16string_view line) {
  const std::size_t eq = line.find(u'=');
  if (eq == std::u16string_view::npos) return false;
  const std::u16string_view key = trim(line.substr(0, eq));
  const std::optional<AppRule> rule = parseAppRuleValue(line.substr(eq + 1));
  if (!validKey(key) || !rule) return false;
  if (find(key) == nullptr) entries_.push_back(Entry{std::u16string(key), *rule, false});
  return true;
}

AppRules::Entry* AppRules::find(std::u16string_view key) {
  for (Entry& e : entries_) {
    if (sameName(e.key, key)) return &e;
  }
  return nullptr;
}

const AppRules::Entry* AppRules::find(std::u16string_view key) const {
  return const_cast<AppRules*>(this)->find(key);
}

const AppRule* AppRules::ruleFor(const FrontApplication& app) const {
  if (!app.windowClass.empty()) {
    if (const Entry* e = find(classKey(app.windowClass))) return &e->rule;
  }
  if (!app.program.empty()) {
    if (const Entry* e = find(app.program)) return &e->rule;
  }
  return nullptr;
}

bool AppRules::offFor(const FrontApplication& app) const {
  if (app.passwordFocus) return true;
  const AppRule* r = ruleFor(app);
  return r != nullptr && r->off;
}

std::optional<PasteMethod> AppRules::pasteFor(const FrontApplication& app) const {
  const AppRule* r = ruleFor(app);
  if (r != nullptr && r->paste) return r->paste;
  // Ctrl+V in a terminal is a key for the program running there, not a paste.
  if (app.terminal) return PasteMethod::CtrlShiftV;
  return std::nullopt;
}

void AppRules::set(const std::u16string& key, const AppRule& rule) {
  Entry* e = find(key);
  if (e == nullptr) {
    entries_.push_back(Entry{key, rule, true});
    return;
  }
  if (e->rule == rule) return;
  e->rule = rule;
  e->changed = true;
}

void AppRules::setOff(const FrontApplication& app, bool off) {
  if (off) {
    // The rule that decides for it changes, so a class rule that says on cannot outweigh it.
    const Entry* byClass = app.windowClass.empty() ? nullptr : find(classKey(app.windowClass));
    if (byClass == nullptr && app.program.empty()) return;
    const std::u16string key = byClass != nullptr ? byClass->key : app.program;
    // A paste method of its own stays for when it is switched on again.
    AppRule r = ruleFor(app) != nullptr ? *ruleFor(app) : AppRule{};
    r.off = true;
    set(key, r);
    return;
  }
  if (!app.windowClass.empty()) {
    if (Entry* e = find(classKey(app.windowClass)); e != nullptr && e->rule.off) switchOn(e->key);
  }
  if (!app.program.empty()) {
    if (Entry* e = find(app.program); e != nullptr && e->rule.off) switchOn(e->key);
  }
}

void AppRules::switchOn(const std::u16string& key) {
  Entry* e = find(key);
  if (e == nullptr || !e->rule.off) return;
  AppRule r = e->rule;
  r.off = false;
  set(e->key, r);
}

std::vector<std::u16string> AppRules::offKeys() const {
  std::vector<std::u16string> keys;
  for (const Entry& e : entries_) {
    if (e.rule.off) keys.push_back(e.key);
  }
  return keys;
}

}  // namespace tlw
