#!/usr/bin/env bash
# Switching completion off and on, in mousepad:
#  - the on/off hotkey (Ctrl+Shift+Z) switches it off: "<p>" stays as typed; pressed again, "<p>"
#    is closed again; mousepad never sees the chord (its redo would bring back the cleared text);
#  - the tray menu's "Completion OFF" row, clicked through our watcher as a panel would, does the
#    same, and the next opening of the menu shows the row checked; a second click switches back.
. "$(dirname "$0")/lib.sh"
x11_begin onoff

x11_start_mousepad
start_watcher || die "the watcher did not start: $(cat "$X11_WORK/watcher.err")"
folder=$(x11_program_folder onoff)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
x11_check "the tray item registers with the watcher" watcher_expect "^registered org\.kde\.StatusNotifierItem-$PROG_PID-" 10
focus_editor

# closes_p LABEL: "<p>" typed into an empty mousepad is closed.
closes_p() {
  clear_editor || { x11_fail "$1: mousepad could not be cleared"; return; }
  type_text '<p>' 150
  expect_text "$1: '<p>' is closed" '<p></p>'
}
# stays_p LABEL: "<p>" typed into an empty mousepad stays as typed (a second long enough for a
# paste to come).
stays_p() {
  clear_editor || { x11_fail "$1: mousepad could not be cleared"; return; }
  type_text '<p>' 150
  if wait_until 5 editor_text_is '<p>' && sleep 1 && editor_text_is '<p>'; then
    x11_pass "$1: '<p>' stays as typed"
  else
    echo "    mousepad: $(printf '%q' "$(editor_text)")"
    x11_fail "$1: '<p>' stays as typed"
  fi
  x11_check "$1: no list" list_hidden
}

closes_p "on at the start"

# ---- the hotkey (mousepad's own Ctrl+Shift+Z is Redo: after an undo it would bring the text back)
clear_editor
type_text 'undo me' 40
wait_until 5 editor_text_is 'undo me'
xdotool key ctrl+z
wait_until 5 not editor_text_is 'undo me'
undone=$(editor_text)
xdotool key ctrl+shift+z
sleep 0.5
x11_check "Ctrl+Shift+Z did not reach mousepad (no redo)" editor_text_is "$undone"
stays_p "off by the hotkey"
xdotool key ctrl+shift+z
sleep 0.5
closes_p "on again by the hotkey"

# ---- the tray menu
tray_layout || x11_fail "the tray menu opens through the watcher"
x11_check "the menu has an unchecked 'Completion OFF' row" test -n "$(tray_row 'Completion OFF' | grep 'state=0')"
x11_check "clicking 'Completion OFF'" tray_click 'Completion OFF'
focus_editor
stays_p "off from the tray menu"
tray_layout || x11_fail "the tray menu opens again"
x11_check "the row is checked now" test -n "$(tray_row 'Completion OFF' | grep 'state=1')"
x11_check "clicking it again" tray_click 'Completion OFF'
focus_editor
closes_p "on again from the tray menu"

x11_end
