#include "platform/x11/gtk_windows.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "platform/x11/xlib.h"

namespace tlw::x11 {

namespace {

// Colours of the Windows look: the list's face and highlight, the popup's pale yellow.
constexpr char kCss[] =
    "#tlw-list { background-color: #f0f0f0; }"
    "#tlw-list treeview.view { background-color: #ffffff; color: #000000; padding: 0 2px; }"
    "#tlw-list treeview.view:selected, #tlw-list treeview.view:selected:backdrop"
    " { background-color: #0078d7; color: #ffffff; }"
    "#tlw-popup { background-color: #fafae7; }"
    "#tlw-popup label { color: #000000; }"
    // The size of the Windows message font; compact rows, as a list box has them.
    "#tlw-list treeview, #tlw-popup label { font-size: 9pt; }";

enum Edge { Left = 1, Right = 2, Top = 4, Bottom = 8 };

WindowHandle xidOf(GtkWidget* w) {
  gtk_widget_realize(w);
  GdkWindow* g = gtk_widget_get_window(w);
  return g != nullptr ? static_cast<WindowHandle>(gdk_x11_window_get_xid(g)) : WindowHandle::None;
}

// A one-pixel line around the window, over whatever the window draws.
gboolean drawBorder(GtkWidget* w, cairo_t* cr, gpointer) {
  const double width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
  cairo_set_source_rgb(cr, 0.39, 0.39, 0.39);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
  cairo_stroke(cr);
  return FALSE;
}

const char* cursorFor(int edges) {
  switch (edges) {
    case Left | Top:
    case Right | Bottom:
      return "nwse-resize";
    case Right | Top:
    case Left | Bottom:
      return "nesw-resize";
    case Left:
    case Right:
      return "ew-resize";
    case Top:
    case Bottom:
      return "ns-resize";
    default:
      return nullptr;
  }
}

}  // namespace

GtkProgramWindows::GtkProgramWindows(Events events, Log log) : events_(std::move(events)), log_(std::move(log)) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  // The list: a list box inside a border the user can drag.
  list_.widget = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_widget_set_name(list_.widget, "tlw-list");
  gtk_window_set_title(GTK_WINDOW(list_.widget), "TagloomweaverList");  // the Windows class names, for the tests
  gtk_window_set_accept_focus(GTK_WINDOW(list_.widget), FALSE);
  gtk_widget_add_events(list_.widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  g_signal_connect(list_.widget, "button-press-event", G_CALLBACK(onListPress), this);
  g_signal_connect(list_.widget, "button-release-event", G_CALLBACK(onListRelease), this);
  g_signal_connect(list_.widget, "motion-notify-event", G_CALLBACK(onListMove), this);
  g_signal_connect_after(list_.widget, "draw", G_CALLBACK(drawBorder), nullptr);
  fixed_ = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(list_.widget), fixed_);
  scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller_), FALSE);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller_), GTK_SHADOW_IN);
  gtk_fixed_put(GTK_FIXED(fixed_), scroller_, frame_, frame_);
  store_ = gtk_list_store_new(1, G_TYPE_STRING);
  view_ = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store_));
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view_), FALSE);
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(view_), FALSE);
  gtk_widget_set_can_focus(view_, FALSE);
  GtkCellRenderer* cell = gtk_cell_renderer_text_new();
  g_object_set(cell, "ypad", 0, nullptr);
  GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes("", cell, "text", 0, nullptr);
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_append_column(GTK_TREE_VIEW(view_), column);
  gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view_), TRUE);
  g_signal_connect(view_, "row-activated", G_CALLBACK(onRowActivated), this);
  gtk_container_add(GTK_CONTAINER(scroller_), view_);
  gtk_widget_show_all(fixed_);
  listId_ = xidOf(list_.widget);

  // The popup: the description as one label, a line of the text a line of the label.
  popupWin_.widget = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_widget_set_name(popupWin_.widget, "tlw-popup");
  gtk_window_set_title(GTK_WINDOW(popupWin_.widget), "TagloomweaverPopup");
  gtk_window_set_accept_focus(GTK_WINDOW(popupWin_.widget), FALSE);
  gtk_widget_add_events(popupWin_.widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(popupWin_.widget, "button-release-event", G_CALLBACK(onPopupRelease), this);
  g_signal_connect_after(popupWin_.widget, "draw", G_CALLBACK(drawBorder), nullptr);
  label_ = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  gtk_label_set_yalign(GTK_LABEL(label_), 0);
  gtk_widget_set_halign(label_, GTK_ALIGN_START);
  gtk_widget_set_valign(label_, GTK_ALIGN_START);
  gtk_container_add(GTK_CONTAINER(popupWin_.widget), label_);
  gtk_container_set_border_width(GTK_CONTAINER(popupWin_.widget), static_cast<guint>(labelInset_ / scale()));
  gtk_widget_show(label_);
  popupId_ = xidOf(popupWin_.widget);
}

GtkProgramWindows::~GtkProgramWindows() {
  gtk_widget_destroy(list_.widget);
  gtk_widget_destroy(popupWin_.widget);
  g_object_unref(store_);
}

GtkProgramWindows::Window* GtkProgramWindows::windowOf(WindowHandle handle) {
  if (handle == WindowHandle::None) return nullptr;
  if (handle == listId_) return &list_;
  if (handle == popupId_) return &popupWin_;
  return nullptr;
}

const GtkProgramWindows::Window* GtkProgramWindows::windowOf(WindowHandle handle) const {
  return const_cast<GtkProgramWindows*>(this)->windowOf(handle);
}

bool GtkProgramWindows::rect(WindowHandle window, Rect& out) const {
  const Window* w = windowOf(window);
  if (w == nullptr) return false;
  out = w->place;
  return true;
}

void GtkProgramWindows::apply(Window& w) {
  if (&w == &list_) fitListBox();  // a smaller list first lets go of the list box's size
  const int k = scale();
  gtk_window_move(GTK_WINDOW(w.widget), w.place.left / k, w.place.top / k);
  gtk_window_resize(GTK_WINDOW(w.widget), std::max(1, w.place.width() / k), std::max(1, w.place.height() / k));
}

void GtkProgramWindows::move(WindowHandle window, const Rect& pixels) {
  Window* w = windowOf(window);
  if (w == nullptr) return;
  w->place = pixels;
  apply(*w);  // a hidden popup window keeps the place for its mapping
}

void GtkProgramWindows::show(WindowHandle window, bool visible) {
  Window* w = windowOf(window);
  if (w == nullptr) return;
  if (!visible) {
    gtk_widget_hide(w->widget);
    return;
  }
  apply(*w);
  gtk_widget_show(w->widget);
  // Mapped last, an override-redirect window is above every managed one; raised again when
  // it was shown already.
  gdk_window_raise(gtk_widget_get_window(w->widget));
  log_(std::string("desktop: ") + (w == &list_ ? "list" : "popup") + " shown at " + std::to_string(w->place.left) +
       "," + std::to_string(w->place.top) + " " + std::to_string(w->place.width()) + "x" +
       std::to_string(w->place.height()));
}

bool GtkProgramWindows::isVisible(WindowHandle window) const {
  const Window* w = windowOf(window);
  return w != nullptr && gtk_widget_get_visible(w->widget);
}

void GtkProgramWindows::raise(WindowHandle window) {
  Window* w = windowOf(window);
  if (w != nullptr && gtk_widget_get_visible(w->widget)) gdk_window_raise(gtk_widget_get_window(w->widget));
}

void GtkProgramWindows::setRows(const std::vector<std::u16string>& rows) {
  // Filled while detached: one layout for the whole list rather than one per row.
  std::string logged = "desktop: list rows " + std::to_string(rows.size()) + ":";
  for (std::size_t i = 0; i < rows.size(); ++i) logged += (i == 0 ? " " : "|") + utf16ToUtf8(rows[i]);
  log_(logged);
  g_object_ref(store_);
  gtk_tree_view_set_model(GTK_TREE_VIEW(view_), nullptr);
  gtk_list_store_clear(store_);
  for (const std::u16string& row : rows) {
    const std::string utf8 = utf16ToUtf8(row);
    gtk_list_store_insert_with_values(store_, nullptr, -1, 0, utf8.c_str(), -1);
  }
  gtk_tree_view_set_model(GTK_TREE_VIEW(view_), GTK_TREE_MODEL(store_));
  g_object_unref(store_);
  rowCount_ = static_cast<int>(rows.size());
}

void GtkProgramWindows::setSelection(int row) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view_));
  if (row < 0 || row >= rowCount_) {
    gtk_tree_selection_unselect_all(selection);
    return;
  }
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_selection_select_path(selection, path);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(view_), path, nullptr, FALSE);
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view_), path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
}

int GtkProgramWindows::selection() const {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view_));
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  const int row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return row;
}

void GtkProgramWindows::resizeListBox(const Rect& pixelsInClient) {
  listBox_ = pixelsInClient;
  fitListBox();
}

void GtkProgramWindows::fitListBox() {
  // Inside the client area (the window within its border), as on Windows.
  const int clientW = std::max(0, list_.place.width() - 2 * frame_);
  const int clientH = std::max(0, list_.place.height() - 2 * frame_);
  const int left = std::clamp(listBox_.left, 0, clientW), top = std::clamp(listBox_.top, 0, clientH);
  const int width = std::max(1, std::min(listBox_.right, clientW) - left);
  const int height = std::max(1, std::min(listBox_.bottom, clientH) - top);
  const int k = scale();
  gtk_fixed_move(GTK_FIXED(fixed_), scroller_, (frame_ + left) / k, (frame_ + top) / k);
  gtk_widget_set_size_request(scroller_, std::max(1, width / k), std::max(1, height / k));
}

Size GtkProgramWindows::setPopupLabel(const std::u16string& text) {
  std::string utf8 = utf16ToUtf8(text);
  std::string logged = utf8;
  for (std::size_t at = utf8.find("\r\n"); at != std::string::npos; at = utf8.find("\r\n", at)) utf8.erase(at, 1);
  for (std::size_t at = logged.find("\r\n"); at != std::string::npos; at = logged.find("\r\n", at))
    logged.replace(at, 2, " / ");
  log_("desktop: popup text: " + logged);
  gtk_label_set_text(GTK_LABEL(label_), utf8.c_str());
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(label_, nullptr, &natural);
  return Size{natural.width * scale(), natural.height * scale()};
}

void GtkProgramWindows::useDpi(std::uint32_t dpi) {
  frame_ = std::max(3, static_cast<int>(std::lround(4.0 * dpi / 96)));
  labelInset_ = static_cast<int>(std::lround(50.0 * dpi / 1440));
  gtk_container_set_border_width(GTK_CONTAINER(popupWin_.widget), static_cast<guint>(labelInset_ / scale()));
  fitListBox();
}

int GtkProgramWindows::scale() const { return std::max(1, gtk_widget_get_scale_factor(list_.widget)); }

// ---------------------------------------------------------------- the user's resizing

int GtkProgramWindows::edgeAt(int x, int y) const {
  const int w = list_.place.width(), h = list_.place.height();
  const int corner = 2 * frame_;
  int edges = 0;
  const bool left = x < frame_, right = x >= w - frame_, top = y < frame_, bottom = y >= h - frame_;
  if (left || (x < corner && (top || bottom))) edges |= Left;
  if (right || (x >= w - corner && (top || bottom))) edges |= Right;
  if (top || (y < corner && (left || right))) edges |= Top;
  if (bottom || (y >= h - corner && (left || right))) edges |= Bottom;
  return edges;
}

bool GtkProgramWindows::onListButton(GdkEventButton* event) {
  GdkWindow* own = gtk_widget_get_window(list_.widget);
  if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
    if (event->window != own) return false;
    dragEdges_ = edgeAt(static_cast<int>(event->x * scale()), static_cast<int>(event->y * scale()));
    if (dragEdges_ == 0) return false;
    dragX_ = event->x_root * scale();
    dragY_ = event->y_root * scale();
    dragFrom_ = list_.place;
    // A pointer grab only: the keyboard focus stays where the user types.
    gdk_seat_grab(gdk_event_get_seat(reinterpret_cast<GdkEvent*>(event)), own, GDK_SEAT_CAPABILITY_POINTER, FALSE,
                  nullptr, reinterpret_cast<GdkEvent*>(event), nullptr, nullptr);
    return true;
  }
  if (event->type == GDK_BUTTON_RELEASE && event->button == 1 && dragEdges_ != 0) {
    dragEdges_ = 0;
    gdk_seat_ungrab(gdk_event_get_seat(reinterpret_cast<GdkEvent*>(event)));
    log_("desktop: list resized to " + std::to_string(list_.place.width()) + "x" +
         std::to_string(list_.place.height()));
    return true;
  }
  return false;
}

bool GtkProgramWindows::onListMotion(GdkEventMotion* event) {
  GdkWindow* own = gtk_widget_get_window(list_.widget);
  if (dragEdges_ == 0) {
    if (event->window != own) return false;
    const char* name = cursorFor(edgeAt(static_cast<int>(event->x * scale()), static_cast<int>(event->y * scale())));
    GdkCursor* cursor = name != nullptr ? gdk_cursor_new_from_name(gdk_window_get_display(own), name) : nullptr;
    gdk_window_set_cursor(own, cursor);
    if (cursor != nullptr) g_object_unref(cursor);
    return false;
  }
  const int dx = static_cast<int>(std::lround(event->x_root * scale() - dragX_));
  const int dy = static_cast<int>(std::lround(event->y_root * scale() - dragY_));
  const int minimum = 4 * frame_ + 16;
  Rect r = dragFrom_;
  if (dragEdges_ & Left) r.left = std::min(r.left + dx, r.right - minimum);
  if (dragEdges_ & Right) r.right = std::max(r.right + dx, r.left + minimum);
  if (dragEdges_ & Top) r.top = std::min(r.top + dy, r.bottom - minimum);
  if (dragEdges_ & Bottom) r.bottom = std::max(r.bottom + dy, r.top + minimum);
  if (r == list_.place) return true;
  list_.place = r;
  apply(list_);
  if (events_.listResized) events_.listResized();
  return true;
}

int GtkProgramWindows::onListPress(GtkWidget*, GdkEventButton* event, void* self) {
  return static_cast<GtkProgramWindows*>(self)->onListButton(event);
}

int GtkProgramWindows::onListRelease(GtkWidget*, GdkEventButton* event, void* self) {
  return static_cast<GtkProgramWindows*>(self)->onListButton(event);
}

int GtkProgramWindows::onListMove(GtkWidget*, GdkEventMotion* event, void* self) {
  return static_cast<GtkProgramWindows*>(self)->onListMotion(event);
}

int GtkProgramWindows::onPopupRelease(GtkWidget*, GdkEventButton* event, void* self) {
  auto* me = static_cast<GtkProgramWindows*>(self);
  if (event->button == 1 && me->events_.popupClicked) me->events_.popupClicked();
  return TRUE;
}

void GtkProgramWindows::onRowActivated(GtkWidget*, void*, void*, void* self) {
  auto* me = static_cast<GtkProgramWindows*>(self);
  if (me->events_.listDoubleClick) me->events_.listDoubleClick();
}

}  // namespace tlw::x11
