#include "platform/x11/x11_files.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tlw::x11 {

namespace {

std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Lines without their ends; a byte-order mark in front of the first is no part of it.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < bytes.size()) {
    const std::size_t nl = bytes.find('\n', pos);
    std::string line = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

std::optional<std::string> sectionOf(const std::string& line) {
  const std::string t = trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const std::size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return trim(t.substr(1, close - 1));
}

std::optional<std::pair<std::string, std::string>> keyValueOf(const std::string& line) {
  const std::string t = trim(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  const std::size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return std::make_pair(trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
}

}  // namespace

Environment processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::string configHome(const Environment& env) {
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/') return *xdg;
  auto home = env("HOME");
  if (!home || home->empty()) return {};
  return *home + "/.config";
}

std::string settingsFolder(const Environment& env) {
  const std::string base = configHome(env);
  return base.empty() ? std::string() : base + "/tagloomweaver";
}

std::string autostartFolder(const Environment& env) {
  const std::string base = configHome(env);
  return base.empty() ? std::string() : base + "/autostart";
}

Language localeLanguage(const Environment& env) {
  // LANGUAGE is a list ("ja:en"); its first entry counts. The others hold one locale name.
  // LANGUAGE counts only where a locale is set at all, as gettext has it.
  std::optional<std::string> chosen;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto v = env(name); v && !v->empty()) {
      chosen = *v;
      break;
    }
  }
  if (chosen && *chosen != "C" && *chosen != "POSIX") {
    if (auto list = env("LANGUAGE"); list && !list->empty()) chosen = list->substr(0, list->find(':'));
  }
  if (!chosen) return Language::English;
  return chosen->compare(0, 2, "ja") == 0 ? Language::Japanese : Language::English;
}

std::optional<std::string> readProfileValue(const std::string& fileBytes, const std::string& section,
                                            const std::string& key) {
  bool inSection = false;
  for (const std::string& line : linesOf(fileBytes)) {
    if (auto name = sectionOf(line)) {
      inSection = sameName(*name, section);
      continue;
    }
    if (!inSection) continue;
    auto kv = keyValueOf(line);
    if (!kv || !sameName(kv->first, key)) continue;
    if (kv->second.empty()) return std::nullopt;
    return kv->second;
  }
  return std::nullopt;
}

std::string withProfileValue(const std::string& fileBytes, const std::string& section, const std::string& key,
                             const std::string& value) {
  std::vector<std::string> lines = linesOf(fileBytes);
  const std::string entry = key + "=" + value;
  std::size_t sectionAt = std::string::npos;
  std::size_t lastInSection = std::string::npos;
  bool replaced = false;
  for (std::size_t i = 0; i < lines.size() && !replaced; ++i) {
    if (auto name = sectionOf(lines[i])) {
      if (sectionAt != std::string::npos) break;
      if (sameName(*name, section)) sectionAt = lastInSection = i;
      continue;
    }
    if (sectionAt == std::string::npos) continue;
    if (!trim(lines[i]).empty()) lastInSection = i;
    if (auto kv = keyValueOf(lines[i]); kv && sameName(kv->first, key)) {
      lines[i] = entry;
      replaced = true;
    }
  }
  if (!replaced) {
    if (sectionAt == std::string::npos) {
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastInSection + 1), entry);
    }
  }
  std::string out = fileBytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? "\xEF\xBB\xBF" : "";
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string autostartEntry(const std::string& command) {
  // In Exec a '%' starts a field code; a literal one is doubled.
  std::string exec;
  for (char c : command) {
    exec.push_back(c);
    if (c == '%') exec.push_back('%');
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tagloomweaver\n"
         "Comment=HTML and CSS completion at the caret of any application\n"
         "Exec=" + exec + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> autostartCommand(const std::string& entryBytes) {
  bool inEntry = false;
  std::optional<std::string> command;
  for (const std::string& line : linesOf(entryBytes)) {
    if (auto name = sectionOf(line)) {
      inEntry = *name == "Desktop Entry";
      continue;
    }
    if (!inEntry) continue;
    auto kv = keyValueOf(line);
    if (!kv) continue;
    if (kv->first == "Hidden" && kv->second == "true") return std::nullopt;
    if (kv->first == "X-GNOME-Autostart-enabled" && kv->second == "false") return std::nullopt;
    if (kv->first == "Exec") {
      std::string exec;
      for (std::size_t i = 0; i < kv->second.size(); ++i) {
        exec.push_back(kv->second[i]);
        if (kv->second[i] == '%' && i + 1 < kv->second.size() && kv->second[i + 1] == '%') ++i;
      }
      command = exec;
    }
  }
  if (command && command->empty()) return std::nullopt;
  return command;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    // Each missing folder on the way, private to the user as XDG asks of new ones.
    for (std::size_t at = path.find('/', 1); at != std::string::npos && at <= slash; at = path.find('/', at + 1)) {
      const std::string folder = path.substr(0, at);
      if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out.fail()) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace tlw::x11
