#include "platform/numbered_timer.h"
#include "platform/owned_hotkey_dialog.h"
#include "platform/x11/x11_desktop.h"

#include "platform/start_entry.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>

#include "core/text.h"
#include "platform/x11/atspi_caret.h"
#include "platform/x11/gtk_shell.h"
#include "platform/x11/gtk_windows.h"
#include "platform/x11/tray_host.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_files.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/xlib.h"

namespace tlw::x11 {

namespace {

std::string utf8(const std::u16string& s) { return utf16ToUtf8(s); }

}  // namespace

X11Desktop::X11Desktop(const std::string& logPath) {
  if (!logPath.empty()) logFile_ = std::fopen(logPath.c_str(), "ab");
  gdkDisplay_ = gdk_display_get_default();
  if (gdkDisplay_ && GDK_IS_X11_DISPLAY(gdkDisplay_)) display_ = gdk_x11_display_get_xdisplay(gdkDisplay_);
  if (!display_) {
    log("desktop: no X11 display");
    return;
  }
  // Their events go to whatever sink is set when they come.
  auto logLine = [this](const std::string& line) { log(line); };
  GtkProgramWindows::Events events;
  events.listDoubleClick = [this] {
    if (sink_) sink_->onUserAction(UserAction::ListChosen);
  };
  events.listResized = [this] {
    if (sink_) sink_->onUserAction(UserAction::ListResized);
  };
  events.popupClicked = [this] {
    if (sink_) sink_->onUserAction(UserAction::PopupClicked);
  };
  windows_ = std::make_unique<GtkProgramWindows>(std::move(events), logLine);
  // The list and the popup start at the screen's DPI, as on Windows at the system's.
  useDpi(screenDpi());
  // Connected now: the focus events are followed from the start.
  caret_ = std::make_unique<AtspiCaret>(display_);
  log(std::string("desktop: accessibility bus ") + (caret_->available() ? "connected" : "not there"));
  setPasswordFocusSource([this] { return caret_ && caret_->passwordFocus(); });
  clipboard_ = std::make_unique<X11Clipboard>();
  if (!clipboard_->ready()) log("desktop: the clipboard's X connection could not be opened");
  // The user's keys held behind a step never wait longer than their bound, also while the step
  // waits for a clipboard answer.
  clipboard_->setWaitWatch([this] {
    if (keys_) keys_->checkHoldLimit();
  });
  shell_ = std::make_unique<GtkShell>(
      [this](int button) {
        if (sink_)
          sink_->onUserAction(button == 1 ? UserAction::DialogChange : UserAction::DialogCancel);
        else
          shell_->closeHotkeyDialog();
      },
      logLine);
  tray_ = std::make_unique<TrayHost>(
      [this](TrayClick click) {
        if (sink_)
          sink_->onUserAction(click == TrayClick::Menu ? UserAction::TrayMenuRequest : UserAction::TrayPointer);
      },
      logLine);
  openKeyConnection();
  // The session's end or a kill asks the program to close, as Windows' session end does: the
  // settings are written on the way out.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    signalSources_.push_back(g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          auto* desktop = static_cast<X11Desktop*>(self);
          desktop->log("desktop: asked to end by a signal");
          if (desktop->sink_) {
            desktop->sink_->onUserAction(UserAction::CloseRequested);
          } else {
            desktop->quit(0);
          }
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

X11Desktop::~X11Desktop() {
  clipboard_.reset();
  caret_.reset();
  for (unsigned source : signalSources_) g_source_remove(source);
  tray_.reset();
  shell_.reset();
  windows_.reset();
  for (auto& [id, timer] : timers_) {
    if (timer.source != 0) g_source_remove(timer.source);
  }
  if (instanceLock_ >= 0) ::close(instanceLock_);
  if (logFile_) std::fclose(logFile_);
}

// ---------------------------------------------------------------- program

bool X11Desktop::acquireSingleInstance() {
  // One copy per X display: it follows that display's keys. The lock is the user's own (in the
  // runtime folder), and it goes with the process, however the process ends.
  std::string folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    folder = runtime;
  } else {
    folder = "/tmp";
  }
  std::string display = display_ ? DisplayString(display_) : "none";
  for (char& c : display)
    if (c == '/' || c == ':') c = '_';
  const std::string path = folder + "/tagloomweaver-" + std::to_string(::getuid()) + "-" + display + ".lock";
  instanceLock_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (instanceLock_ < 0) {
    log("desktop: instance lock " + path + " could not be opened");
    return true;  // a lock we cannot make must not keep the program from running
  }
  if (::flock(instanceLock_, LOCK_EX | LOCK_NB) != 0) {
    ::close(instanceLock_);
    instanceLock_ = -1;
    return false;
  }
  return true;
}

void X11Desktop::log(const std::string& utf8Line) {
  if (!logFile_) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  std::lock_guard<std::mutex> lock(logMutex_);
  std::fputs(stamp, logFile_);
  std::fputs(utf8Line.c_str(), logFile_);
  std::fputc('\n', logFile_);
  std::fflush(logFile_);
}

// ---------------------------------------------------------------- files and the settings file

std::u16string X11Desktop::programFolder() {
  std::u16string path = programPath();
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? u"." : path.substr(0, slash);
}

std::optional<std::string> X11Desktop::fileContent(const std::u16string& path) {
  return readWholeFile(utf8(path));
}

std::u16string X11Desktop::ansiToUnicode(const std::string& bytes) {
  // Files from a Japanese Windows are in its code page 932; anything that is UTF-8 already stays.
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return utf8ToUtf16(bytes);
  gsize written = 0;
  gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "CP932", nullptr,
                               &written, nullptr);
  if (!converted) return utf8ToUtf16(bytes);
  std::u16string out = utf8ToUtf16(std::string(converted, written));
  g_free(converted);
  return out;
}

std::u16string X11Desktop::settingsFolder() {
  // The settings are the user's, under the XDG config folder: the program itself may be installed
  // where the user cannot write, and one installation serves every user. The data files stay
  // beside the program.
  const std::string folder = x11::settingsFolder(processEnvironment());
  return folder.empty() ? programFolder() : utf8ToUtf16(folder);
}

std::optional<std::string> X11Desktop::readSetting(const std::u16string& path, const std::string& section,
                                                   const std::string& key) {
  const std::optional<std::string> bytes = readWholeFile(utf8(path));
  if (!bytes) return std::nullopt;
  return readProfileValue(*bytes, section, key);
}

bool X11Desktop::writeSetting(const std::u16string& path, const std::string& section, const std::string& key,
                              const std::string& value) {
  const std::string file = utf8(path);
  return writeWholeFile(file, withProfileValue(readWholeFile(file).value_or(std::string()), section, key, value));
}

// ---------------------------------------------------------------- main loop and timers

std::uint64_t X11Desktop::tickCount() { return static_cast<std::uint64_t>(g_get_monotonic_time() / 1000); }

void X11Desktop::letPendingMessagesRun() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

int X11Desktop::runMessageLoop() {
  if (quitting_) return exitCode_;
  ++loopDepth_;
  gtk_main();
  --loopDepth_;
  return exitCode_;
}

void X11Desktop::quit(int exitCode) {
  exitCode_ = exitCode;
  quitting_ = true;
  if (gtk_main_level() > 0) gtk_main_quit();
}

std::unique_ptr<tlw::Timer> X11Desktop::makeTimer(std::function<void()> onTick) {
  return std::make_unique<NumberedTimer<X11Desktop>>(*this, std::move(onTick));
}

int X11Desktop::createTimer(std::function<void()> onTick) {
  const int id = nextTimerId_++;
  timers_[id] = Timer{std::move(onTick), 0, 0};
  return id;
}

void X11Desktop::endTimer(int timerId) {
  auto it = timers_.find(timerId);
  if (it == timers_.end()) return;
  if (it->second.source != 0) g_source_remove(it->second.source);
  timers_.erase(it);
}

namespace {

struct TimerTicket {
  X11Desktop* desktop;
  int id;
};

}  // namespace

void X11Desktop::runTimer(int timerId, std::uint32_t intervalMs, bool enabled) {
  auto it = timers_.find(timerId);
  if (it == timers_.end()) return;
  Timer& timer = it->second;
  // As SetTimer does, running a running timer again starts its interval anew.
  if (timer.source != 0) {
    g_source_remove(timer.source);
    timer.source = 0;
  }
  if (!enabled) return;
  timer.interval = intervalMs;
  auto* ticket = new TimerTicket{this, timerId};
  timer.source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, intervalMs == 0 ? 1 : intervalMs,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<TimerTicket*>(data);
        auto found = t->desktop->timers_.find(t->id);
        if (found == t->desktop->timers_.end() || !found->second.callback) return G_SOURCE_REMOVE;
        // The callback may stop, restart or end this very timer; each removes this source first.
        const std::function<void()> tick = found->second.callback;
        tick();
        return G_SOURCE_CONTINUE;
      },
      ticket, [](gpointer data) { delete static_cast<TimerTicket*>(data); });
}

void X11Desktop::letAllMessagesRunFor(std::uint32_t ms) {
  if (ms == 0) {
    letPendingMessagesRun();
    return;
  }
  const std::uint64_t end = tickCount() + ms;
  while (tickCount() < end) {
    // Blocks until something is ready; a timeout source of our own bounds the wait.
    GSource* wake = g_timeout_source_new(static_cast<guint>(end - tickCount()));
    g_source_set_callback(wake, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(wake, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(wake);
    g_source_unref(wake);
  }
}

void X11Desktop::waitForSentMessages(std::uint32_t maxMs) {
  // On X11 the "sent messages" are the clipboard's selection requests and the readers' property
  // deletions: only those are handled, on the clipboard's own connection.
  if (clipboard_) {
    clipboard_->serveFor(maxMs);
  } else {
    g_usleep(static_cast<gulong>(maxMs) * 1000);
  }
}

// The keyboard, hotkeys and foreign windows: x11_desktop_input.cpp.

// ---------------------------------------------------------------- screen

namespace {

// GDK speaks in its own pixels, a scale factor (GDK_SCALE) above the X server's; the core's are
// the server's.
Rect devicePixels(const GdkRectangle& r, int scale) {
  return Rect{r.x * scale, r.y * scale, (r.x + r.width) * scale, (r.y + r.height) * scale};
}

}  // namespace

std::optional<MonitorInfo> X11Desktop::monitor(std::optional<Point> at) {
  if (at) return monitorAt(*at);
  const std::optional<Rect> work = primaryWorkArea();
  if (!work) return std::nullopt;
  MonitorInfo info;
  info.work = *work;
  GdkMonitor* primary = gdk_display_get_primary_monitor(gdkDisplay_);
  if (!primary) primary = gdk_display_get_monitor(gdkDisplay_, 0);
  if (primary) {
    GdkRectangle g;
    gdk_monitor_get_geometry(primary, &g);
    info.bounds = devicePixels(g, std::max(1, gdk_monitor_get_scale_factor(primary)));
  }
  return info;
}

std::optional<Rect> X11Desktop::primaryWorkArea() {
  if (!gdkDisplay_) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gdkDisplay_);
  if (!monitor) monitor = gdk_display_get_monitor(gdkDisplay_, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle r;
  gdk_monitor_get_workarea(monitor, &r);
  const Rect out = devicePixels(r, gdk_monitor_get_scale_factor(monitor));
  if (!(out == loggedWorkArea_)) {
    loggedWorkArea_ = out;
    log("desktop: work area " + std::to_string(out.left) + "," + std::to_string(out.top) + " " +
        std::to_string(out.width()) + "x" + std::to_string(out.height()));
  }
  return out;
}

std::uint32_t X11Desktop::screenDpi() {
  // GTK's font resolution: Xft/DPI from the XSETTINGS manager, else the Xft.dpi resource, else
  // 96, times GDK_DPI_SCALE. The program's own GTK text is drawn at it, so the core's sizes
  // follow the same figure; GDK's scale factor makes it device pixels.
  GdkScreen* screen = gdk_screen_get_default();
  double resolution = screen ? gdk_screen_get_resolution(screen) : -1;
  if (!(resolution > 0)) resolution = 96;
  GdkMonitor* first = gdkDisplay_ ? gdk_display_get_monitor(gdkDisplay_, 0) : nullptr;
  const int scale = first ? std::max(1, gdk_monitor_get_scale_factor(first)) : 1;
  return static_cast<std::uint32_t>(std::clamp(std::lround(resolution * scale), 48L, 960L));
}

MonitorInfo X11Desktop::monitorAt(Point p) {
  MonitorInfo info;
  if (!gdkDisplay_) return info;
  GdkMonitor* first = gdk_display_get_monitor(gdkDisplay_, 0);
  const int scale = first ? std::max(1, gdk_monitor_get_scale_factor(first)) : 1;
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(gdkDisplay_, p.x / scale, p.y / scale);
  if (!monitor) return info;
  GdkRectangle g, w;
  gdk_monitor_get_geometry(monitor, &g);
  gdk_monitor_get_workarea(monitor, &w);
  const int k = std::max(1, gdk_monitor_get_scale_factor(monitor));
  info.bounds = devicePixels(g, k);
  info.work = devicePixels(w, k);
  // X11 has one DPI for the whole screen; a change of it (a settings manager's new Xft/DPI)
  // reaches the list at its next showing.
  info.dpi = screenDpi();
  return info;
}

// ---------------------------------------------------------------- caret (AT-SPI)
// The focused text's caret from AT-SPI (atspi_caret.cpp); the pointer where none answers.

std::optional<FocusedCaret> X11Desktop::focusedCaret() {
  const WindowHandle front = foregroundWindow();
  const std::u16string windowClass = front != WindowHandle::None ? windowClassOf(front) : std::u16string();
  if (caret_) {
    // The editor may not have handled the last key yet: while its caret is still where it was
    // when the key was read, look again (one call, well under a millisecond), at most until
    // kCaretWaitMs after the key. An application that does not answer ends the wait at once.
    if (caretBeforeKey_) {
      const std::uint64_t start = tickCount();
      std::optional<std::int32_t> now;
      while (tickCount() < keyReadAt_ + kCaretWaitMs) {
        now = caret_->caretOffset();
        if (!now || *now != *caretBeforeKey_) break;
        g_usleep(1000);
      }
      log("desktop: caret " + std::to_string(*caretBeforeKey_) + " at the key, " +
          (now ? std::to_string(*now) : std::string("no answer")) + " after " + std::to_string(tickCount() - start) +
          " ms");
      caretBeforeKey_.reset();
    }
    if (const std::optional<TextCaret> c = caret_->caret()) {
      caretMiss_ = -1;
      return FocusedCaret{c->at, windowClass, c->height, c->password};
    }
    const int miss = static_cast<int>(caret_->lastMiss());
    if (miss != caretMiss_) log(std::string("desktop: caret at the pointer: ") + caretMissName(caret_->lastMiss()));
    caretMiss_ = miss;
  }
  // Where no application answers (no accessibility bus, a toolkit without it), the list goes to
  // the pointer rather than stay where it last was: on X11 that can be anywhere.
  Point pointer;
  if (!pointerPosition(pointer)) return std::nullopt;
  return FocusedCaret{pointer, windowClass, 0, false};
}

// ---------------------------------------------------------------- the program's windows
// GTK popup windows (gtk_windows.cpp): placed exactly, never focused.

WindowHandle X11Desktop::mainWindow() { return windows_ ? windows_->list() : WindowHandle::None; }
WindowHandle X11Desktop::popupWindow() { return windows_ ? windows_->popup() : WindowHandle::None; }
ListWindowState X11Desktop::showList(const ListWindowView& view) {
  ListWindowState state;
  if (!windows_) return state;
  const WindowHandle list = windows_->list();
  if (view.rows != nullptr) windows_->setRows(*view.rows);
  if (view.selection) windows_->setSelection(*view.selection);
  if (view.place) windows_->move(list, *view.place);
  if (view.box) windows_->resizeListBox(*view.box);
  if (view.visible) windows_->show(list, *view.visible);
  state.selection = windows_->selection();
  Rect r;
  if (windows_->rect(windows_->list(), r)) state.place = r;
  return state;
}
Size X11Desktop::showPopup(const PopupWindowView& view) {
  Size size;
  if (!windows_) return size;
  const WindowHandle popup = windows_->popup();
  if (view.text != nullptr) size = windows_->setPopupLabel(*view.text);
  if (view.place) windows_->move(popup, *view.place);
  if (view.visible) windows_->show(popup, *view.visible);
  return size;
}
void X11Desktop::useDpi(std::uint32_t dpi) {
  if (dpi == 0) return;
  dpi_ = dpi;
  if (windows_) windows_->useDpi(dpi);
  log("desktop: dpi " + std::to_string(dpi));
}
Dpi X11Desktop::windowDpi(std::uint32_t follow) {
  if (follow != 0) useDpi(follow);
  return Dpi{static_cast<double>(dpi_), static_cast<double>(dpi_)};
}

// ---------------------------------------------------------------- shell
// GTK menus, message boxes and the hotkey dialog (gtk_shell.cpp); the tray as a
// StatusNotifierItem or an XEmbed icon, balloons as desktop notifications (tray_*.cpp).

MessageBoxResult X11Desktop::askUser(const std::u16string& text, const std::u16string& title, MessageBoxIcon icon,
                                     MessageBoxButtons buttons) {
  if (!shell_) return buttons == MessageBoxButtons::YesNo ? MessageBoxResult::No : MessageBoxResult::Ok;
  if (keys_) keys_->releaseHold();
  return shell_->askUser(text, title, icon, buttons);
}
bool X11Desktop::setTrayIcon(const std::optional<std::u16string>& tip) {
  if (!tray_) return !tip;
  if (!tip) {
    trayWanted_ = false;
    tray_->remove();
    return true;
  }
  if (trayWanted_) {
    tray_->setTip(*tip);
    return true;
  }
  trayWanted_ = true;
  return tray_->add(*tip);
}
int X11Desktop::showMenu(WindowHandle, const std::vector<MenuEntry>& entries, Point at) {
  if (!shell_) return 0;
  // A tray host that asked for the menu shows it itself, from the rows served to it.
  if (tray_ && tray_->menuWanted()) return tray_->serveMenu(entries);
  if (tray_) at = tray_->takeMenuPoint().value_or(at);
  // The menu takes the keyboard with a grab of its own, which ours would refuse: what is held
  // goes to the editor first.
  if (keys_) keys_->releaseHold();
  return shell_->showMenu(entries, at);
}
std::unique_ptr<HotkeyDialogWindow> X11Desktop::openHotkeyDialog(const HotkeyDialogView& view) {
  if (!shell_) return nullptr;
  if (keys_) keys_->releaseHold();
  shell_->showHotkeyDialog(view);
  if (!shell_->isHotkeyDialogOpen()) return nullptr;
  return std::make_unique<OwnedHotkeyDialog<GtkShell>>(*shell_);
}
void X11Desktop::showTrayBalloon(const std::u16string& title, const std::u16string& text) {
  if (tray_)
    tray_->balloon(title, text);
  else
    log("desktop: balloon not shown: " + utf8(title) + ": " + utf8(text));
}

// ---------------------------------------------------------------- start with the session, language

std::u16string X11Desktop::programPath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return utf8ToUtf16(std::string(buffer, static_cast<std::size_t>(n)));
}

namespace {

// The entry's file: the name in lower case, as desktop entries are usually named.
std::string autostartFile(const std::u16string& name) {
  const std::string folder = autostartFolder(processEnvironment());
  if (folder.empty()) return {};
  std::string file = utf16ToUtf8(name);
  for (char& c : file)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folder + "/" + file + ".desktop";
}

}  // namespace

std::optional<std::u16string> X11Desktop::readRunEntry(const std::u16string& name) {
  const std::string file = autostartFile(name);
  if (file.empty()) return std::nullopt;
  const std::optional<std::string> bytes = readWholeFile(file);
  if (!bytes) return std::nullopt;
  const std::optional<std::string> command = autostartCommand(*bytes);
  if (!command) return std::nullopt;
  return utf8ToUtf16(*command);
}

bool X11Desktop::writeRunEntry(const std::u16string& name, const std::u16string& command) {
  const std::string file = autostartFile(name);
  const bool ok = !file.empty() && writeWholeFile(file, autostartEntry(utf8(command)));
  log(ok ? "desktop: autostart entry written" : "desktop: autostart entry not written");
  return ok;
}

bool X11Desktop::deleteRunEntry(const std::u16string& name) {
  const std::string file = autostartFile(name);
  const bool ok = !file.empty() && (::unlink(file.c_str()) == 0 || errno == ENOENT);
  log(ok ? "desktop: autostart entry removed" : "desktop: autostart entry not removed");
  return ok;
}

bool X11Desktop::startsWithSystem() {
  return start_entry::startsProgram(readRunEntry(start_entry::kName), programPath());
}

bool X11Desktop::setStartWithSystem(bool on) {
  if (!on) return deleteRunEntry(start_entry::kName);
  const std::u16string path = programPath();
  return !path.empty() && writeRunEntry(start_entry::kName, start_entry::commandFor(path));
}

Language X11Desktop::userLanguage() { return localeLanguage(processEnvironment()); }

// ---------------------------------------------------------------- clipboard
// CLIPBOARD ownership on a connection of its own (x11_clipboard.cpp).

std::optional<SavedClipboard> X11Desktop::saveClipboard() {
  return clipboard_ ? clipboard_->saveClipboard() : std::nullopt;
}
bool X11Desktop::restoreClipboard(const SavedClipboard& saved) {
  return clipboard_ && clipboard_->restoreClipboard(saved);
}
std::optional<std::u16string> X11Desktop::readClipboardText() {
  return clipboard_ ? clipboard_->readClipboardText() : std::nullopt;
}
bool X11Desktop::setClipboardText(const std::u16string& text) { return clipboard_ && clipboard_->setClipboardText(text); }
std::uint32_t X11Desktop::changeCountNow() { return clipboard_ ? clipboard_->clipboardChangeCount() : 0; }
bool X11Desktop::waitForClipboardChange(std::uint32_t since, std::uint32_t maxMs) {
  const std::uint64_t end = tickCount() + maxMs;
  // A new owner comes as an event of the clipboard's connection, which the loop handles.
  while (changeCountNow() == since) {
    const std::uint64_t now = tickCount();
    if (now >= end) return false;
    letAllMessagesRunFor(static_cast<std::uint32_t>(std::min<std::uint64_t>(end - now, 5)));
  }
  return true;
}
std::unique_ptr<PasteOffer> X11Desktop::offerPaste(const std::u16string& text, WindowHandle target,
                                                   PasteOffer::Listener listener) {
  return clipboard_ ? clipboard_->offerPaste(text, target, std::move(listener)) : nullptr;
}

}  // namespace tlw::x11
