// The settings parts plus the shell parts, with the desktop's events routed as the program
// routes them.
#pragma once

#include "settings/parts_fixture.h"
#include "shell/hotkey_dialog.h"
#include "shell/start_with_windows.h"
#include "shell/title_flash.h"
#include "shell/tray_icon.h"

namespace tlw::test {

// D is the desktop type, so a test can put in its own. PartsOn<D> is a dependent base, which is
// why its members are named in using declarations or reached through this.
template <class D = sim::SimDesktop>
struct ShellPartsOn : PartsOn<D>, DesktopEvents {
  using PartsOn<D>::desktop;
  using PartsOn<D>::state;
  using PartsOn<D>::menu;
  using PartsOn<D>::list;
  using PartsOn<D>::popup;
  using PartsOn<D>::hotkeys;
  using PartsOn<D>::menuController;
  // Built after the base, whose desktop and parts these members take in their constructors.
  HotkeyDialog dialog{desktop, hotkeys};
  TitleFlash titleFlash{desktop, state, menu, list, popup};
  TrayIcon tray{desktop, state, list, popup, menuController};
  StartWithWindows startWithWindows{desktop};
  // Counts requests from the menu's end item and from the desktop alike.
  int closeRequests = 0;

  ShellPartsOn() {
    desktop.setEventSink(this);
    // The hotkey and the menu item both end in mnuOffChange, so either one turns the same switch.
    hotkeys.setActions({[this] { titleFlash.mnuOffChange(); }, [] {}, [] { return false; }});
    menuController.setActions({[this](std::int16_t mode) { dialog.open(mode); }, [this] { titleFlash.mnuOffChange(); },
                               [this] { ++closeRequests; }, [this] { return startWithWindows.isOn(); },
                               [this] { startWithWindows.toggle(); }});
  }
  // The desktop belongs to the base and outlives this part of the object, so it must not keep a
  // pointer to it.
  ~ShellPartsOn() override { desktop.setEventSink(nullptr); }

  void onTrayEvent(std::uint32_t mouseMessage) override { tray.onTrayEvent(mouseMessage); }
  void onListDoubleClick() override {}
  void onListResized() override { list.onResize(); }
  void onPopupClicked() override { popup.hide(); }
  void onDialogCommand(int button) override { dialog.onCommand(button); }
  void onCloseRequested() override { ++closeRequests; }
  void onTaskbarCreated() override { tray.onTaskbarCreated(); }

  // Shows the list with every element, as after a "<".
  void showListOfElements() {
    this->fillElements();
    state.inTag = true;
    state.typedText = u"t";
    list.showList();
  }
};
using ShellParts = ShellPartsOn<>;

}  // namespace tlw::test
