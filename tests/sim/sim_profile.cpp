// Settings files as the system's initialization-file calls read and write them.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "sim/sim_desktop.h"

namespace tlw::sim {

namespace {

// Only spaces and tabs are stripped, and only at the ends. Text of nothing but blanks gives "",
// because find_first_not_of then finds no position.
std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Compares byte by byte, ignoring case. The unsigned char casts are needed because tolower is
// undefined for negative values, which the bytes of UTF-8 text can be where char is signed.
bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Lines without their terminators; false when the file cannot be read.
bool readLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  std::string all = s.str();
  std::size_t pos = 0;
  // A final newline starts no extra line: "a\n" and "a" both give one line, while "a\n\nb" gives
  // three. Blank lines in the middle therefore survive a rewrite.
  while (pos < all.size()) {
    std::size_t nl = all.find('\n', pos);
    std::string line = all.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return true;
}

// "[name]" gives name; otherwise nullopt.
std::optional<std::string> sectionName(const std::string& line) {
  std::string t = trim(line);
  // Text after the first closing bracket is ignored, so "[Main] x" names Main, and "[]" gives an
  // empty name rather than nullopt.
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  std::size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return trim(t.substr(1, close - 1));
}

// "key=value" gives key and value, trimmed; otherwise nullopt.
std::optional<std::pair<std::string, std::string>> keyValue(const std::string& line) {
  std::string t = trim(line);
  // A leading semicolon makes the line a comment even when it holds an equals sign. Otherwise the
  // first equals sign splits the line, so "a=b=c" has the value "b=c".
  if (t.empty() || t.front() == ';') return std::nullopt;
  std::size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return std::make_pair(trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
}

}  // namespace

std::optional<std::string> SimDesktop::readSetting(const std::u16string& path, const std::string& section,
                                                   const std::string& key) {
  std::vector<std::string> lines;
  if (!readLines(utf16ToUtf8(path), lines)) return std::nullopt;
  bool inSection = false;
  for (const std::string& line : lines) {
    if (auto name = sectionName(line)) {
      inSection = sameName(*name, section);
      continue;
    }
    if (!inSection) continue;
    auto kv = keyValue(line);
    if (!kv || !sameName(kv->first, key)) continue;
    if (kv->second.empty()) return std::nullopt;
    return kv->second;
  }
  return std::nullopt;
}

bool SimDesktop::writeSetting(const std::u16string& path, const std::string& section, const std::string& key,
                              const std::string& value) {
  std::string file = utf16ToUtf8(path);
  std::vector<std::string> lines;
  readLines(file, lines);
  std::string entry = key + "=" + value;
  std::size_t sectionAt = std::string::npos;
  std::size_t insertAt = std::string::npos;  // after the last non-blank line of the section
  bool replaced = false;
  for (std::size_t i = 0; i < lines.size() && !replaced; ++i) {
    if (auto name = sectionName(lines[i])) {
      if (sectionAt != std::string::npos) break;
      if (sameName(*name, section)) sectionAt = insertAt = i;
      continue;
    }
    if (sectionAt == std::string::npos) continue;
    if (!trim(lines[i]).empty()) insertAt = i;
    auto kv = keyValue(lines[i]);
    if (kv && sameName(kv->first, key)) {
      lines[i] = entry;
      replaced = true;
    }
  }
  if (!replaced) {
    if (sectionAt == std::string::npos) {
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt + 1), entry);
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& line : lines) out << line << "\r\n";
  // A write is a success only once the bytes have reached the file.
  out.close();
  return !out.fail();
}

}  // namespace tlw::sim
