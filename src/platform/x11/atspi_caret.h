// The caret of the focused text of another application, asked through the accessibility bus
// (AT-SPI). The focused object follows the focus events; a text that already had the focus when
// the program started is found by one walk of the desktop, since a focus event only comes on a
// change. One lookup is the caret offset and that character's extents in screen coordinates,
// two calls to the application, each bounded by kCaretSourceBoundMs.
//
// No accessibility bus (no session bus, or nobody owns org.a11y.Bus): every lookup answers
// nothing at once. The bus is never started from here: D-Bus would otherwise launch a session bus
// of its own for this process (X11 autolaunch), or activate an accessibility bus that no running
// application is connected to.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

typedef struct _XDisplay Display;
typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace tlw::x11 {

// The caret's rectangle in X screen pixels (the application's scale applied).
struct TextCaret {
  Point at;
  std::int32_t height = 0;
  std::int32_t offset = 0;  // in characters, as the application counts them
  bool password = false;    // the focused text hides what is typed
  pid_t pid = 0;            // the process that answered
  int scale = 1;            // the factor its logical pixels were multiplied by
};

// Why a lookup gave nothing (for the log and tests).
enum class CaretMiss { None, NoBus, NoFocusedText, Busy, Failed, NoExtents };
const char* caretMissName(CaretMiss miss);

class AtspiCaret {
 public:
  // display: the program's connection, for the scale settings on the root window (XSETTINGS).
  explicit AtspiCaret(Display* display);
  ~AtspiCaret();
  AtspiCaret(const AtspiCaret&) = delete;
  AtspiCaret& operator=(const AtspiCaret&) = delete;

  // Connected to an accessibility bus (checked again, at most every kBusRetryMs, while not).
  bool available();
  // The caret of the focused text; nullopt with the reason in lastMiss().
  std::optional<TextCaret> caret();
  CaretMiss lastMiss() const { return lastMiss_; }
  // The caret offset of the focused text, one call (for noting it when a key is read); nullopt
  // when nobody answers or the application is busy.
  std::optional<std::int32_t> caretOffset();
  // The focused object hides what is typed (its role is a password text); false when unknown.
  // No call to the application: the role came with the focus.
  bool passwordFocus() const;

  // The scale of a GTK application's logical pixels: GDK_SCALE of that process, else the
  // XSETTINGS value Gdk/WindowScalingFactor, else 1.
  int scaleOf(pid_t pid);
  static std::optional<int> gdkScaleOfProcess(pid_t pid);
  // Gdk/WindowScalingFactor from the XSETTINGS manager of the screen; nullopt when none says.
  static std::optional<int> xsettingsWindowScale(Display* display);

  static constexpr std::uint64_t kBusRetryMs = 2000;
  // Objects visited at most by the start-up walk (the collection query does most of it).
  static constexpr int kWalkLimit = 4000;

 private:
  bool connect();
  void onEvent(AtspiEvent* event);
  static void eventThunk(AtspiEvent* event, void* self);
  void setFocused(AtspiAccessible* object);  // takes a reference
  AtspiAccessible* findFocusedText();        // a new reference or nullptr
  void markBusy(AtspiAccessible* object);
  bool busy(AtspiAccessible* object) const;

  Display* display_;
  bool connected_ = false;
  std::uint64_t lastTry_ = 0;
  bool triedOnce_ = false;
  bool walked_ = false;
  AtspiEventListener* listener_ = nullptr;
  AtspiAccessible* focused_ = nullptr;
  bool focusedPassword_ = false;
  CaretMiss lastMiss_ = CaretMiss::None;
  // Applications (bus names) that did not answer in time, until they answer a ping.
  std::map<std::string, bool> busy_;
  std::vector<void*> pings_;                                   // DBusPendingCall of the pings still out
  std::map<std::string, std::pair<pid_t, std::string>> apps_;  // bus name: pid, toolkit
};

// Whether a session bus can be reached without D-Bus launching one: its address is set, or the
// user bus socket exists (then its address is set for this process).
bool sessionBusKnown();
// Before anything in the process connects (GTK's accessibility bridge at gtk_init, the tray):
// without a known session bus, D-Bus would launch a private one for this process (X11
// autolaunch), on which nobody else is. The address is set to one that fails at once instead.
void keepDBusFromLaunching();

}  // namespace tlw::x11
