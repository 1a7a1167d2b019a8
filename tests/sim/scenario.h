// Whole-program test fixture: a temporary program folder copied from a fixture, the simulated
// desktop, and the App started on it, with steps that read like a user's.
//
// Header-only on purpose: it needs the App (tlw_app), which tlw_sim must not depend on, and every
// test executable that includes it links tlw_app already. Use it from gtest test files only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/app.h"
#include "sim/sim_desktop.h"

#ifndef TLW_SOURCE_DIR
#error "TLW_SOURCE_DIR must name the source tree (the test build defines it)"
#endif

namespace tlw::sim {

// tests/fixtures/<name>, or name itself when it is an absolute path.
inline std::filesystem::path fixturePath(const std::string& name) {
  std::filesystem::path p(name);
  if (p.is_absolute()) return p;
  return std::filesystem::path(TLW_SOURCE_DIR) / "tests" / "fixtures" / name;
}

// A fresh directory holding a copy of a fixture's files; removed with the object.
class TempFolder {
 public:
  explicit TempFolder(const std::string& fixture = "basic") {
    std::string pattern = (std::filesystem::temp_directory_path() / "tlw_program_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
    if (!fixture.empty()) {
      std::filesystem::path from = fixturePath(fixture);
      if (!std::filesystem::is_directory(from)) throw std::runtime_error("no fixture " + from.string());
      for (const auto& entry : std::filesystem::directory_iterator(from)) {
        if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), path_ / entry.path().filename());
      }
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string path() const { return path_.string(); }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  void remove(const std::string& name) const { std::filesystem::remove(file(name)); }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path path_;
};

struct ScenarioOptions {
  std::string fixture = "basic";
  std::string ini;             // tagloomweaver.ini written before start when not empty (ANSI, CR LF)
  bool start = true;           // false: the test calls start() itself (e.g. after changing the desktop)
  bool expectNoFaults = true;  // the desktop must not have seen calls Windows would refuse
};

class Scenario {
  static ScenarioOptions withFixture(const std::string& fixture) {
    ScenarioOptions o;
    o.fixture = fixture;
    return o;
  }

 public:
  // Time for a paste, its caret moves and the clipboard restore to be over.
  static constexpr std::uint32_t kSettleMs = 700;
  static constexpr std::uint32_t kHoldMs = 30;
  static constexpr std::uint32_t kGapMs = 40;

  // Started on another fixture (e.g. "no_css").
  explicit Scenario(const std::string& fixture) : Scenario(withFixture(fixture)) {}
  explicit Scenario(ScenarioOptions options = {})
      : options_(std::move(options)), folder(options_.fixture), desktop(folder.path()) {
    if (!options_.ini.empty()) folder.write("tagloomweaver.ini", options_.ini);
    if (options_.start) start();
  }
  ~Scenario() {
    if (options_.expectNoFaults) {
      std::string all;
      for (const std::string& f : desktop.faults()) all += "\n  " + f;
      EXPECT_TRUE(desktop.faults().empty()) << "the program made calls Windows would refuse:" << all;
    }
    app.reset();
  }
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  // Creates the App and runs its start-up; false when the program ended during it.
  bool start() {
    app = std::make_unique<App>(desktop);
    started = app->start();
    return started;
  }
  // The program exits (as from its menu) and a new copy starts in the same folder and desktop.
  bool restart() {
    if (app && app->running()) app->shutDown();
    app.reset();
    desktop.programExited();
    return start();
  }

  // --- The user ---
  void type(const std::u16string& text, std::uint32_t holdMs = kHoldMs, std::uint32_t gapMs = kGapMs) {
    desktop.typeText(text, holdMs, gapMs);
  }
  // Types, then waits until pastes and the clipboard restore are over.
  void typeAndSettle(const std::u16string& text) {
    type(text);
    settle();
  }
  void press(std::uint8_t vk, std::uint32_t holdMs = kHoldMs) {
    desktop.tap(vk, holdMs);
    desktop.advance(kGapMs);
  }
  void chord(std::initializer_list<std::uint8_t> modifiers, std::uint8_t vk) {
    desktop.chord(modifiers, vk, kHoldMs);
    desktop.advance(kGapMs);
  }
  // Right-click on the tray icon and choose the entry with this caption.
  void chooseTrayMenu(const std::u16string& caption) {
    desktop.answerNextMenuByCaption(caption);
    desktop.trayEvent(msg::RButtonUp);
  }
  void advance(std::uint64_t ms) { desktop.advance(ms); }
  void settle() { desktop.advance(kSettleMs); }
  bool waitFor(const std::function<bool()>& pred, std::uint64_t maxMs = 2000) {
    return desktop.advanceUntil(pred, maxMs);
  }

  // --- What the user sees ---
  SimEditor& editor() { return desktop.editor(); }
  std::u16string text() { return editor().textLf(); }  // line breaks as "\n"
  std::size_t caret() { return editor().caret(); }
  std::u16string textWithCaret() { return editor().textWithCaret(); }
  bool listVisible() { return desktop.isProgramWindowVisible(desktop.mainWindow()); }
  bool popupVisible() { return desktop.isProgramWindowVisible(desktop.popupWindow()); }
  const std::vector<std::u16string>& listRows() { return desktop.listRows(); }
  int listSelection() { return desktop.listSelection(); }
  std::optional<std::u16string> clipboard() { return desktop.clipboardText(); }
  // The check mark of a tray-menu entry, as the user sees it on opening the menu (which is then
  // dismissed); nullopt when the menu has no such entry. Opening the menu abandons a completion.
  std::optional<bool> trayMenuChecked(const std::u16string& caption) {
    desktop.answerNextMenu(0);
    desktop.trayEvent(msg::RButtonUp);
    if (desktop.menus().empty()) return std::nullopt;
    const MenuEntry* e = SimDesktop::findMenuEntry(desktop.menus().back().entries, caption);
    if (e == nullptr) return std::nullopt;
    return e->checked;
  }

 private:
  ScenarioOptions options_;

 public:
  TempFolder folder;
  SimDesktop desktop;
  std::unique_ptr<App> app;
  bool started = false;
};

}  // namespace tlw::sim
