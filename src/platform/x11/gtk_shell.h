// What the user is shown and answers on X11, with GTK 3: pop-up menus, message boxes and the
// hotkey dialog.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop.h"

typedef struct _GtkWidget GtkWidget;

namespace tlw::x11 {

class GtkShell {
 public:
  using Log = std::function<void(const std::string&)>;
  // button: 1 = change, 2 = cancel or the window closed.
  using DialogCommand = std::function<void(int button)>;

  GtkShell(DialogCommand dialogCommand, Log log);
  ~GtkShell();
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Shows the menu at a root point and waits, the GTK loop running, until the user chose or
  // dismissed it: the chosen entry's id, 0 when dismissed.
  int showMenu(const std::vector<MenuEntry>& entries, Point at);
  // A modal message box; its window stays above the others.
  MessageBoxResult askUser(const std::u16string& text, const std::u16string& title, MessageBoxIcon icon,
                           MessageBoxButtons buttons);

  void showHotkeyDialog(const HotkeyDialogView& view);
  void setHotkeyDialogLabel(const std::u16string& text);
  HotkeyDialogInput readHotkeyDialog() const;
  void closeHotkeyDialog();
  bool isHotkeyDialogOpen() const { return dialog_ != nullptr; }
  // X window id of the dialog (None while closed) and of an open menu or message box.
  WindowHandle dialogWindow() const;
  bool owns(WindowHandle window) const;

 private:
  static int onDialogDelete(GtkWidget*, void*, void*);
  static int onDialogKey(GtkWidget*, void*, void*);
  static void onChange(GtkWidget*, void*);
  static void onCancel(GtkWidget*, void*);

  DialogCommand dialogCommand_;
  Log log_;
  GtkWidget* dialog_ = nullptr;
  GtkWidget* dialogLabel_ = nullptr;
  std::array<GtkWidget*, 4> checks_{};
  GtkWidget* combo_ = nullptr;
  std::vector<std::u16string> comboRows_;
  std::vector<WindowHandle> modalWindows_;  // the menu or message box open now
};

}  // namespace tlw::x11
