#!/usr/bin/env bash
# The tray of the Linux program, through our own StatusNotifierWatcher (tools/sni_watcher) as a
# panel would use it: the item registers, its properties and menu are read over the bus, a
# click on a menu row runs the core's command (the next opening shows its effect), a context
# menu request opens the menu as a GTK menu, the item falls back to an XEmbed icon while no
# watcher is there and registers again when one comes, and "Exit" ends the program.
set -u
. "$(dirname "$0")/lib.sh"
x11_begin tray

# The watcher: commands into a pipe, its answers into a file (see tools/sni_watcher.c).
W_OUT="$X11_WORK/watcher.out"
W_N=0
start_watcher() {
  W_N=$((W_N + 1))
  : >"$W_OUT"
  W_SEEN=0
  rm -f "$X11_WORK/watcher.in"
  mkfifo "$X11_WORK/watcher.in"
  "$X11_TOOLS_DIR/sni_watcher" <"$X11_WORK/watcher.in" >"$W_OUT" 2>"$X11_WORK/watcher-$W_N.err" &
  WATCHER_PID=$!
  X11_PIDS+=("$WATCHER_PID")
  exec 7>"$X11_WORK/watcher.in"
  wait_for '^ready$' "$W_OUT" 10
}
# The watcher's lines and the menu's rows: lib.sh's watcher_send, watcher_expect, tray_layout, tray_row.

start_watcher || die "the watcher did not start: $(cat "$X11_WORK/watcher-1.err")"
folder=$(x11_program_folder tray)
x11_start_program "$folder"
x11_wait_log 'READY$' 20 || die "the program did not start"

x11_check "the item registers with the watcher" watcher_expect "^registered org\.kde\.StatusNotifierItem-$PROG_PID-1 /StatusNotifierItem [0-9]+$" 10
x11_log "registration seen by the watcher ${MATCH##* } ms after it was ready ($(grep -o 'registered as .*' "$PROG_LOG" | head -n1))"
watcher_send props
watcher_expect '^props-end$' 10
props=$(grep '^prop ' "$W_OUT")
props_ok() {
  grep -q "^prop Id 'tagloomweaver'" <<<"$props" && grep -q "^prop Status 'Active'" <<<"$props" &&
    grep -q "^prop Menu '/MenuBar'" <<<"$props" && grep -qE '^prop ToolTip .+\|' <<<"$props" &&
    grep -qE '^prop IconPixmap \[22x22:1936' <<<"$props"
}
x11_check "its properties: id, status, menu, a tip and icons" props_ok

# The menu is the core's, built when the panel opens it.
tray_layout
x11_check "the menu's rows are the core's, marks and sub-menus included" \
  test -n "$(tray_row 'Close tags' | grep 'toggle=checkmark state=1')" -a -n "$(tray_row 'Ctrl \+ V' | grep 'toggle=radio state=1')" \
  -a -n "$(tray_row 'Paste method' | grep 'submenu=1')" -a -n "$(tray_row 'Exit')"
x11_check "the program served it as its menu" x11_wait_log 'desktop: menu open \(tray host\)' 5
watcher_send click-label Close tags
watcher_expect '^clicked ' 5
x11_check "a click on a row comes back to the core as the row's id" x11_wait_log 'desktop: menu closed, chose [1-9][0-9]*$' 5
tray_layout
x11_check "the core ran the command: Close tags is off at the next opening" test -n "$(tray_row 'Close tags' | grep 'state=0')"
watcher_send click-label Close tags
watcher_expect '^clicked ' 5
tray_layout
x11_check "and on again after a second click" test -n "$(tray_row 'Close tags' | grep 'toggle=checkmark state=1')"
watcher_send click-label Close tags
watcher_expect '^clicked ' 5
# A panel that keeps the rows it read and sends a click with no menu open (no AboutToShow): the
# core builds its menu anew and takes the row by its id.
chosen=$(log_count 'desktop: menu closed, chose [1-9]')
watcher_send click-label Close tags
watcher_expect '^clicked ' 5
x11_check "a click on a kept row, no menu open, reaches the core" wait_until 5 log_count_at_least $((chosen + 1)) 'desktop: menu closed, chose [1-9]'
tray_layout
x11_check "and it ran: Close tags is on again" test -n "$(tray_row 'Close tags' | grep 'toggle=checkmark state=1')"
watcher_send close
x11_check "closing the menu unasked gives 0" wait_until 5 log_count_at_least 1 'desktop: menu closed, chose 0$'

# A panel that draws its own menu asks with ContextMenu: the core's menu opens as a GTK menu.
opened=$(log_count 'desktop: menu open$')
watcher_send context-menu 600 400
x11_check "ContextMenu opens the core's menu as a GTK menu" wait_until 5 log_count_at_least $((opened + 1)) 'desktop: menu open$'
xdotool key Escape
x11_check "dismissed, it gives 0" wait_until 5 log_count_at_least 2 'desktop: menu closed, chose 0$'

# No watcher: an XEmbed icon stands in; a new watcher gets the item again.
kill "$WATCHER_PID"
x11_check "without a watcher the icon becomes an XEmbed icon" x11_wait_log 'desktop: tray icon added \(XEmbed\)' 5
# An XEmbed tray that comes afterwards docks it; its right button opens the core's menu.
"$X11_TOOLS_DIR/xembed_tray" >"$X11_WORK/xembed.out" 2>&1 &
X11_PIDS+=("$!")
XEMBED_PID=$!
x11_check "an XEmbed tray docks the icon" wait_for '^docked ' "$X11_WORK/xembed.out" 10
x11_check "and the program sees it docked" x11_wait_log 'desktop: tray icon docked \(XEmbed\)' 5
read -r _ _ ix iy iw ih < <(grep '^docked ' "$X11_WORK/xembed.out" | head -n1)
opened=$(log_count 'desktop: menu open$')
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 3
x11_check "a right click on the docked icon opens the core's menu" wait_until 5 log_count_at_least $((opened + 1)) 'desktop: menu open$'
xdotool key Escape
x11_check "dismissed, it gives 0 again" wait_until 5 log_count_at_least 3 'desktop: menu closed, chose 0$'
start_watcher
x11_check "a watcher that comes later gets the item" watcher_expect "^registered org\.kde\.StatusNotifierItem-$PROG_PID-1 " 10
x11_check "and the XEmbed icon goes" x11_wait_log 'XEmbed icon removed' 5

# Hotkeys > Style sheet opens the core's hotkey dialog; Esc in it is the cancel button.
tray_layout
watcher_send click-label Style sheet
x11_check "the menu opens the hotkey dialog" x11_wait_log 'desktop: hotkey dialog open' 5
dialog=$(timeout 10 xdotool search --sync --onlyvisible --pid "$PROG_PID" --name . 2>/dev/null | while read -r w; do
  [ "$(xdotool getwindowname "$w")" != TagloomweaverList ] && [ "$(xdotool getwindowname "$w")" != TagloomweaverPopup ] && echo "$w"
done | head -n1)
[ -n "$dialog" ] && timeout 5 xdotool windowfocus --sync "$dialog" >/dev/null 2>&1
xdotool key Escape
x11_check "Esc cancels it and the core closes it" x11_wait_log 'desktop: hotkey dialog closed' 5

# Exit from the tray menu ends the program, and its item leaves the bus.
tray_layout
watcher_send click-label Exit
x11_check "Exit in the tray menu ends the program" wait_until 10 prog_gone
x11_check "the item leaves the watcher" watcher_expect "^unregistered org\.kde\.StatusNotifierItem-$PROG_PID-1$" 5

x11_end
