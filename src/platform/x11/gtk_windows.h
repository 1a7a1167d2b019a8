// The program's own windows on X11: the candidate list and the description popup, GTK 3 popup
// (override-redirect) windows. Places and sizes are in the screen's pixels, whatever GTK's scale. The window manager never sees them, so they appear exactly where
// they are put and never take the focus from the application being typed in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkListStore GtkListStore;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventMotion GdkEventMotion;

namespace tlw::x11 {

class GtkProgramWindows {
 public:
  struct Events {
    std::function<void()> listDoubleClick;
    std::function<void()> listResized;  // the user dragged the list's border
    std::function<void()> popupClicked;
  };
  using Log = std::function<void(const std::string&)>;

  // gtk_init must have run.
  GtkProgramWindows(Events events, Log log);
  ~GtkProgramWindows();
  GtkProgramWindows(const GtkProgramWindows&) = delete;
  GtkProgramWindows& operator=(const GtkProgramWindows&) = delete;

  // X window ids of the two windows.
  WindowHandle list() const { return listId_; }
  WindowHandle popup() const { return popupId_; }
  bool owns(WindowHandle window) const { return window != WindowHandle::None && (window == listId_ || window == popupId_); }

  bool rect(WindowHandle window, Rect& out) const;
  void move(WindowHandle window, const Rect& pixels);
  void show(WindowHandle window, bool visible);
  bool isVisible(WindowHandle window) const;
  void raise(WindowHandle window);

  void setRows(const std::vector<std::u16string>& rows);
  void setSelection(int row);
  int selection() const;
  void resizeListBox(const Rect& pixelsInClient);
  // Sets the popup's text; returns the size of that text in pixels.
  Size setPopupLabel(const std::u16string& text);
  // Border and label inset follow the DPI (96 = 100 %).
  void useDpi(std::uint32_t dpi);

 private:
  struct Window {
    GtkWidget* widget = nullptr;
    Rect place;
  };
  Window* windowOf(WindowHandle handle);
  const Window* windowOf(WindowHandle handle) const;
  // GTK's scale factor (GDK_SCALE): GTK places in its units, the core in the screen's pixels.
  int scale() const;
  void apply(Window& w);
  void fitListBox();
  int edgeAt(int x, int y) const;  // which border the point of the list window is on
  bool onListButton(GdkEventButton* event);
  bool onListMotion(GdkEventMotion* event);

  static int onListPress(GtkWidget*, GdkEventButton*, void*);
  static int onListRelease(GtkWidget*, GdkEventButton*, void*);
  static int onListMove(GtkWidget*, GdkEventMotion*, void*);
  static int onPopupRelease(GtkWidget*, GdkEventButton*, void*);
  static void onRowActivated(GtkWidget*, void*, void*, void*);

  Events events_;
  Log log_;
  Window list_;
  Window popupWin_;
  GtkWidget* fixed_ = nullptr;
  GtkWidget* scroller_ = nullptr;
  GtkWidget* view_ = nullptr;
  GtkListStore* store_ = nullptr;
  GtkWidget* label_ = nullptr;
  WindowHandle listId_ = WindowHandle::None;
  WindowHandle popupId_ = WindowHandle::None;
  Rect listBox_;  // as the core last asked, client pixels
  int frame_ = 4;
  int labelInset_ = 3;
  int rowCount_ = 0;
  // The user's drag of a border: the edges it moves, and where it started.
  int dragEdges_ = 0;
  double dragX_ = 0, dragY_ = 0;
  Rect dragFrom_;
};

}  // namespace tlw::x11
