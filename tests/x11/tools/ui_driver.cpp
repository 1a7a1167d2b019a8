// ui_driver: the X11 desktop's own windows, menus, dialogs and tray driven one call at a time,
// for the tests that look at them from outside (xdotool, our SNI watcher) without the rest of
// the program.
//
// Commands on stdin, one per line; answers and events on stdout, one per line:
//   list X Y W H            -> list-shown XID        (rows set, placed, shown)
//   select N                -> selection N           (then read back)
//   selection               -> selection N           (as the list has it now)
//   hide-list               -> list-hidden
//   rect list|popup         -> rect L T R B
//   popup X Y TEXT          -> popup-shown XID W H   (W H: the label's size for TEXT; \n breaks lines)
//   menu X Y                -> menu-chose ID         (the test menu below, modal)
//   ask-ok TEXT / ask-yesno TEXT -> answer Ok|Yes|No
//   dialog                  -> dialog-shown XID; its buttons print dialog-command N checks=CCCC combo=N
//   tray TIP                -> tray-added 0|1; tip TEXT; balloon TITLE|TEXT
//   quit                    -> bye
// Unasked: double-click, resized W H, popup-clicked, tray-event Pointer|MenuRequest,
// tray-menu-chose ID (a tray menu request answered with the test menu), log LINE (the desktop's log).
#include <gtk/gtk.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "core/text.h"
#include "platform/x11/gtk_shell.h"
#include "platform/x11/gtk_windows.h"
#include "platform/x11/tray_host.h"

using namespace tlw;

namespace {

std::unique_ptr<x11::GtkProgramWindows> windows;
std::unique_ptr<x11::GtkShell> shell;
std::unique_ptr<x11::TrayHost> tray;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string hex(WindowHandle w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(w));
  return buf;
}

// Every kind of row: a separator, a disabled row, a sub-menu, a hidden row, check and radio marks.
MenuEntry row(int id, const std::u16string& caption) {
  MenuEntry e;
  e.id = id;
  e.caption = caption;
  return e;
}

std::vector<MenuEntry> testMenu() {
  MenuEntry open = row(11, u"開く");
  MenuEntry separator = row(0, u"-");
  MenuEntry disabled = row(12, u"無効");
  disabled.enabled = false;
  MenuEntry sub = row(0, u"サブ");
  MenuEntry child1 = row(31, u"子1");
  MenuEntry child2 = row(32, u"子2");
  child2.checked = true;
  sub.children = {child1, child2};
  MenuEntry hidden = row(14, u"隠れ");
  hidden.visible = false;
  MenuEntry radio = row(15, u"ラジオ");
  radio.radio = true;
  radio.checked = true;
  return {open, separator, disabled, sub, hidden, radio};
}

std::string unescape(std::string s) {
  for (std::size_t at = s.find("\\n"); at != std::string::npos; at = s.find("\\n", at)) s.replace(at, 2, "\r\n");
  return s;
}

void command(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  std::string rest;
  std::getline(in >> std::ws, rest);
  std::istringstream args(rest);
  if (verb == "quit") {
    say("bye");
    gtk_main_quit();
  } else if (verb == "list") {
    Rect r;
    int w = 0, h = 0;
    args >> r.left >> r.top >> w >> h;
    r.right = r.left + w;
    r.bottom = r.top + h;
    std::vector<std::u16string> rows = {u"div", u"span", u"段落 p", u"見出し h1", u"table"};
    for (int i = 0; i < 40; ++i) rows.push_back(u"row" + utf8ToUtf16(std::to_string(i)));
    windows->setRows(rows);
    windows->move(windows->list(), r);
    windows->resizeListBox(Rect{0, 0, w - 12, h - 8});
    windows->show(windows->list(), true);
    windows->setSelection(0);
    say("list-shown " + hex(windows->list()));
  } else if (verb == "select") {
    int row = -1;
    args >> row;
    windows->setSelection(row);
    say("selection " + std::to_string(windows->selection()));
  } else if (verb == "selection") {
    say("selection " + std::to_string(windows->selection()));
  } else if (verb == "hide-list") {
    windows->show(windows->list(), false);
    say("list-hidden");
  } else if (verb == "rect") {
    Rect r;
    const bool ok = windows->rect(rest == "popup" ? windows->popup() : windows->list(), r);
    say(ok ? "rect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
                 std::to_string(r.bottom)
           : "error rect");
  } else if (verb == "popup") {
    int x = 0, y = 0;
    args >> x >> y;
    std::string text;
    std::getline(args >> std::ws, text);
    const Size s = windows->setPopupLabel(utf8ToUtf16(unescape(text)));
    windows->move(windows->popup(), Rect{x, y, x + s.width + 7, y + s.height + 7});
    windows->show(windows->popup(), true);
    say("popup-shown " + hex(windows->popup()) + " " + std::to_string(s.width) + " " + std::to_string(s.height));
  } else if (verb == "menu") {
    Point at;
    args >> at.x >> at.y;
    say("menu-chose " + std::to_string(shell->showMenu(testMenu(), at)));
  } else if (verb == "ask-ok" || verb == "ask-yesno") {
    const MessageBoxResult r = shell->askUser(utf8ToUtf16(rest), u"Tagloomweaver", MessageBoxIcon::Warning,
                                              verb == "ask-ok" ? MessageBoxButtons::Ok : MessageBoxButtons::YesNo);
    say(std::string("answer ") + (r == MessageBoxResult::Yes ? "Yes" : r == MessageBoxResult::No ? "No" : "Ok"));
  } else if (verb == "dialog") {
    HotkeyDialogView view{u"ホットキー", u"キーを選んでください", {u"Ctrl", u"Shift", u"Alt", u"Win"},
                          {u"A", u"B", u"F1", u"Space"},    1,
                          u"変更",      u"キャンセル"};
    shell->showHotkeyDialog(view);
    say("dialog-shown " + hex(shell->dialogWindow()));
  } else if (verb == "tray") {
    say(std::string("tray-added ") + (tray->add(utf8ToUtf16(rest)) ? "1" : "0"));
  } else if (verb == "tip") {
    tray->setTip(utf8ToUtf16(rest));
  } else if (verb == "balloon") {
    const std::size_t bar = rest.find('|');
    tray->balloon(utf8ToUtf16(rest.substr(0, bar)), utf8ToUtf16(bar == std::string::npos ? "" : rest.substr(bar + 1)));
  } else if (verb == "mode") {
    say(std::string("mode ") + tray->mode());
  } else {
    say("error " + line);
  }
}

gboolean onStdin(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  const GIOStatus status = g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  if (line != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    g_free(line);
    if (!s.empty()) command(s);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  auto log = [](const std::string& l) { say("log " + l); };
  x11::GtkProgramWindows::Events events;
  events.listDoubleClick = [] { say("double-click"); };
  events.listResized = [] {
    Rect r;
    windows->rect(windows->list(), r);
    say("resized " + std::to_string(r.width()) + " " + std::to_string(r.height()));
  };
  events.popupClicked = [] { say("popup-clicked"); };
  windows = std::make_unique<x11::GtkProgramWindows>(events, log);
  shell = std::make_unique<x11::GtkShell>(
      [](int button) {
        const HotkeyDialogInput in = shell->readHotkeyDialog();
        std::string checks;
        for (bool c : in.checks) checks += c ? '1' : '0';
        say("dialog-command " + std::to_string(button) + " checks=" + checks +
            " combo=" + std::to_string(in.comboSelection));
        shell->closeHotkeyDialog();
      },
      log);
  tray = std::make_unique<x11::TrayHost>(
      [](x11::TrayClick e) {
        say(std::string("tray-event ") + (e == x11::TrayClick::Pointer ? "Pointer" : "MenuRequest"));
        if (e != x11::TrayClick::Menu) return;
        // As the core does: the menu built now, shown where the tray serves it.
        const int id = tray->menuWanted() ? tray->serveMenu(testMenu())
                                          : shell->showMenu(testMenu(), tray->takeMenuPoint().value_or(Point{100, 100}));
        say("tray-menu-chose " + std::to_string(id));
      },
      log);
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onStdin, nullptr);
  say("ready");
  gtk_main();
  tray.reset();
  shell.reset();
  windows.reset();
  return 0;
}
