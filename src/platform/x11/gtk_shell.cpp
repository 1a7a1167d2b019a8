#include "platform/x11/gtk_shell.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>

#include "core/text.h"
#include "platform/x11/xlib.h"

namespace tlw::x11 {

namespace {

WindowHandle xidOf(GtkWidget* w) {
  GdkWindow* g = w != nullptr ? gtk_widget_get_window(w) : nullptr;
  return g != nullptr ? static_cast<WindowHandle>(gdk_x11_window_get_xid(g)) : WindowHandle::None;
}

struct MenuRun {
  GMainLoop* loop = nullptr;
  int chosen = 0;
};

void quitSoon(MenuRun* run) {
  // The chosen item's "activate" comes after the menu's "deactivate": quit once both are in.
  g_idle_add(
      [](gpointer p) -> gboolean {
        g_main_loop_quit(static_cast<MenuRun*>(p)->loop);
        return G_SOURCE_REMOVE;
      },
      run);
}

GtkWidget* buildMenu(const std::vector<MenuEntry>& entries, MenuRun* run) {
  GtkWidget* menu = gtk_menu_new();
  for (const MenuEntry& e : entries) {
    if (!e.visible) continue;
    GtkWidget* item = nullptr;
    if (e.caption == u"-") {
      item = gtk_separator_menu_item_new();
    } else {
      const std::string label = utf16ToUtf8(e.caption);
      if (e.checked || e.radio) {
        item = gtk_check_menu_item_new_with_label(label.c_str());
        gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(item), e.radio);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), e.checked);
      } else {
        item = gtk_menu_item_new_with_label(label.c_str());
      }
      gtk_widget_set_sensitive(item, e.enabled);
      if (!e.children.empty()) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), buildMenu(e.children, run));
      } else {
        g_object_set_data(G_OBJECT(item), "tlw-id", GINT_TO_POINTER(e.id));
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* self, gpointer p) {
                           static_cast<MenuRun*>(p)->chosen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(self), "tlw-id"));
                         }),
                         run);
      }
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  return menu;
}

bool sameIgnoringAsciiCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

}  // namespace

GtkShell::GtkShell(DialogCommand dialogCommand, Log log)
    : dialogCommand_(std::move(dialogCommand)), log_(std::move(log)) {}

GtkShell::~GtkShell() {
  if (dialog_ != nullptr) gtk_widget_destroy(dialog_);
}

int GtkShell::showMenu(const std::vector<MenuEntry>& entries, Point at) {
  std::function<void(const std::vector<MenuEntry>&)> logRows = [&](const std::vector<MenuEntry>& rows) {
    for (const MenuEntry& e : rows) {
      if (e.visible && e.caption != u"-") log_("desktop: menu row: " + utf16ToUtf8(e.caption));
      logRows(e.children);
    }
  };
  logRows(entries);

  MenuRun run;
  run.loop = g_main_loop_new(nullptr, FALSE);
  GtkWidget* menu = buildMenu(entries, &run);
  g_signal_connect_swapped(menu, "deactivate", G_CALLBACK(quitSoon), &run);
  // Opened from a bus call or a hotkey, not from a click of ours: the press GTK wants to see is
  // made up, with the pointer as its device. GDK's places are in its own units (GDK_SCALE).
  GdkWindow* root = gdk_get_default_root_window();
  const int k = std::max(1, gdk_window_get_scale_factor(root));
  at = Point{at.x / k, at.y / k};
  const GdkRectangle point{at.x, at.y, 1, 1};
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  trigger->button.window = GDK_WINDOW(g_object_ref(root));
  trigger->button.time = GDK_CURRENT_TIME;
  trigger->button.button = 3;
  trigger->button.x_root = trigger->button.x = at.x;
  trigger->button.y_root = trigger->button.y = at.y;
  gdk_event_set_device(trigger, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(root))));
  gtk_menu_popup_at_rect(GTK_MENU(menu), root, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  if (!gtk_widget_get_visible(menu)) {
    log_("desktop: menu could not open");
  } else {
    modalWindows_.push_back(xidOf(gtk_widget_get_toplevel(menu)));
    log_("desktop: menu open");
    g_main_loop_run(run.loop);
    modalWindows_.pop_back();
  }
  gtk_widget_destroy(menu);
  g_main_loop_unref(run.loop);
  log_("desktop: menu closed, chose " + std::to_string(run.chosen));
  return run.chosen;
}

MessageBoxResult GtkShell::askUser(const std::u16string& text, const std::u16string& title, MessageBoxIcon icon,
                                   MessageBoxButtons buttons) {
  const std::string body = utf16ToUtf8(text), caption = utf16ToUtf8(title);
  log_("desktop: message box \"" + caption + "\": " + body);
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                          icon == MessageBoxIcon::Warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_OTHER,
                                          buttons == MessageBoxButtons::YesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK,
                                          "%s", body.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_widget_realize(box);
  modalWindows_.push_back(xidOf(box));
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  modalWindows_.pop_back();
  gtk_widget_destroy(box);
  const MessageBoxResult result = response == GTK_RESPONSE_YES  ? MessageBoxResult::Yes
                                  : response == GTK_RESPONSE_NO ? MessageBoxResult::No
                                  // Closing a Yes/No box without answering is No, as Esc is.
                                  : buttons == MessageBoxButtons::YesNo ? MessageBoxResult::No
                                                                        : MessageBoxResult::Ok;
  log_(std::string("desktop: message box answered ") +
       (result == MessageBoxResult::Yes ? "Yes" : result == MessageBoxResult::No ? "No" : "Ok"));
  return result;
}

// ---------------------------------------------------------------- hotkey dialog

void GtkShell::showHotkeyDialog(const HotkeyDialogView& view) {
  std::string texts = utf16ToUtf8(view.caption) + " | " + utf16ToUtf8(view.label);
  for (const std::u16string& t : view.checkLabels) texts += " | " + utf16ToUtf8(t);
  for (const std::u16string& t : view.comboRows) texts += " | " + utf16ToUtf8(t);
  texts += " | " + utf16ToUtf8(view.changeLabel) + " | " + utf16ToUtf8(view.cancelLabel);
  log_("desktop: hotkey dialog texts: " + texts);
  if (dialog_ != nullptr) {
    // An open dialog keeps what the user set in it.
    gtk_window_set_title(GTK_WINDOW(dialog_), utf16ToUtf8(view.caption).c_str());
    gtk_label_set_text(GTK_LABEL(dialogLabel_), utf16ToUtf8(view.label).c_str());
    gtk_window_present(GTK_WINDOW(dialog_));
    return;
  }
  dialog_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(dialog_), utf16ToUtf8(view.caption).c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog_), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog_), FALSE);
  gtk_window_set_position(GTK_WINDOW(dialog_), GTK_WIN_POS_CENTER);
  gtk_window_set_type_hint(GTK_WINDOW(dialog_), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_container_set_border_width(GTK_CONTAINER(dialog_), 8);
  g_signal_connect(dialog_, "delete-event", G_CALLBACK(onDialogDelete), this);
  g_signal_connect(dialog_, "key-press-event", G_CALLBACK(onDialogKey), this);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_add(GTK_CONTAINER(dialog_), grid);
  dialogLabel_ = gtk_label_new(utf16ToUtf8(view.label).c_str());
  gtk_grid_attach(GTK_GRID(grid), dialogLabel_, 0, 0, 2, 1);
  for (int i = 0; i < 4; ++i) {
    const std::u16string text = i < static_cast<int>(view.checkLabels.size()) ? view.checkLabels[static_cast<std::size_t>(i)] : u"";
    checks_[static_cast<std::size_t>(i)] = gtk_check_button_new_with_label(utf16ToUtf8(text).c_str());
    gtk_grid_attach(GTK_GRID(grid), checks_[static_cast<std::size_t>(i)], 0, i + 1, 1, 1);
  }
  combo_ = gtk_combo_box_text_new_with_entry();
  comboRows_ = view.comboRows;
  for (const std::u16string& row : view.comboRows)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo_), utf16ToUtf8(row).c_str());
  if (view.comboSelection >= 0) gtk_combo_box_set_active(GTK_COMBO_BOX(combo_), view.comboSelection);
  gtk_entry_set_activates_default(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo_))), TRUE);
  gtk_grid_attach(GTK_GRID(grid), combo_, 1, 1, 1, 1);
  GtkWidget* change = gtk_button_new_with_label(utf16ToUtf8(view.changeLabel).c_str());
  GtkWidget* cancel = gtk_button_new_with_label(utf16ToUtf8(view.cancelLabel).c_str());
  g_signal_connect(change, "clicked", G_CALLBACK(onChange), this);
  g_signal_connect(cancel, "clicked", G_CALLBACK(onCancel), this);
  gtk_grid_attach(GTK_GRID(grid), change, 1, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), cancel, 1, 3, 1, 1);
  gtk_widget_set_can_default(change, TRUE);
  gtk_window_set_default(GTK_WINDOW(dialog_), change);
  gtk_widget_show_all(dialog_);
  gtk_widget_grab_focus(checks_[0]);
  gtk_window_present(GTK_WINDOW(dialog_));
  log_("desktop: hotkey dialog open");
}

void GtkShell::setHotkeyDialogLabel(const std::u16string& text) {
  log_("desktop: hotkey dialog label: " + utf16ToUtf8(text));
  if (dialogLabel_ != nullptr) gtk_label_set_text(GTK_LABEL(dialogLabel_), utf16ToUtf8(text).c_str());
}

HotkeyDialogInput GtkShell::readHotkeyDialog() const {
  HotkeyDialogInput input;
  if (dialog_ == nullptr) return input;
  for (std::size_t i = 0; i < 4; ++i) input.checks[i] = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(checks_[i]));
  const std::u16string text = utf8ToUtf16(gtk_entry_get_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo_)))));
  // A picked row counts while the entry still shows it; typed text counts when it is a row's,
  // matched without regard to case as the Windows combo box matches.
  int row = gtk_combo_box_get_active(GTK_COMBO_BOX(combo_));
  if (row >= 0 && (row >= static_cast<int>(comboRows_.size()) || comboRows_[static_cast<std::size_t>(row)] != text))
    row = -1;
  for (std::size_t i = 0; row < 0 && i < comboRows_.size(); ++i)
    if (sameIgnoringAsciiCase(comboRows_[i], text)) row = static_cast<int>(i);
  input.comboSelection = row;
  return input;
}

void GtkShell::closeHotkeyDialog() {
  if (dialog_ == nullptr) return;
  // Forgotten before it is destroyed: what its destruction sends already sees no dialog.
  GtkWidget* d = dialog_;
  dialog_ = nullptr;
  dialogLabel_ = nullptr;
  combo_ = nullptr;
  checks_.fill(nullptr);
  comboRows_.clear();
  gtk_widget_destroy(d);
  log_("desktop: hotkey dialog closed");
}

WindowHandle GtkShell::dialogWindow() const { return xidOf(dialog_); }

bool GtkShell::owns(WindowHandle window) const {
  if (window == WindowHandle::None) return false;
  return window == dialogWindow() || std::find(modalWindows_.begin(), modalWindows_.end(), window) != modalWindows_.end();
}

int GtkShell::onDialogDelete(GtkWidget*, void*, void* self) {
  auto* me = static_cast<GtkShell*>(self);
  if (me->dialogCommand_)
    me->dialogCommand_(2);
  else
    me->closeHotkeyDialog();
  return TRUE;  // the core closes it
}

int GtkShell::onDialogKey(GtkWidget*, void* event, void* self) {
  if (reinterpret_cast<GdkEventKey*>(event)->keyval != GDK_KEY_Escape) return FALSE;
  onCancel(nullptr, self);
  return TRUE;
}

void GtkShell::onChange(GtkWidget*, void* self) {
  auto* me = static_cast<GtkShell*>(self);
  if (me->dialogCommand_) me->dialogCommand_(1);
}

void GtkShell::onCancel(GtkWidget*, void* self) {
  auto* me = static_cast<GtkShell*>(self);
  if (me->dialogCommand_) me->dialogCommand_(2);
}

}  // namespace tlw::x11
