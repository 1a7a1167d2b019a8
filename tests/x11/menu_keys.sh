#!/usr/bin/env bash
# Keys typed into the program's own menus and dialogs are not typing in the editor: with each of
# them open over mousepad, "<", "q" and Esc (which closes it) reach the core as nothing (no
# spell in its log), and mousepad's text stays empty; the next key typed into mousepad is the
# first the core counts. The menus and dialog: the wrap-paste menu opened by its hotkey (the Menu
# key, a grab of our own just before the menu's), the tray menu as a GTK menu (a panel's
# ContextMenu), and the hotkey dialog (a window of ours with the focus).
. "$(dirname "$0")/lib.sh"
x11_begin menu_keys

x11_start_mousepad
folder=$(x11_program_folder menu_keys)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
start_watcher || { x11_fail "the watcher is ready"; x11_end; }
watcher_expect "^registered org\.kde\.StatusNotifierItem-$PROG_PID-1 " 10 || { x11_fail "the tray item registers"; x11_end; }
focus_editor

spells() { grep -c ' SPELL ' "$PROG_LOG"; }

# typed_in LABEL OPENED_PATTERN CLOSED_PATTERN SENTINEL: with it open (the log matched
# OPENED_PATTERN), "<" and "q" are typed, then Esc closes it (CLOSED_PATTERN); back in mousepad
# SENTINEL is typed: it must be the first spell since the opening.
typed_in() {
  local label=$1 opened=$2 closed=$3 sentinel=$4 before=$SPELLS_BEFORE got
  x11_check "$label: open" wait_until 10 grep -qE -- "$opened" "$PROG_LOG"
  xdotool type --delay 60 -- '<q'
  xdotool key Escape
  x11_check "$label: Esc closes it" wait_until 10 log_count_at_least "$CLOSED_BEFORE" "$closed"
  focus_editor
  xdotool type -- "$sentinel"
  x11_check "$label: the key typed into mousepad next is counted" x11_wait_log " SPELL $sentinel\$" 10
  got=$(tail -n +1 "$PROG_LOG" | grep ' SPELL ' | tail -n +"$((before + 1))" | sed 's/.* SPELL //' | tr '\n' ' ')
  echo "    $label: spells since it opened: $got"
  x11_check "$label: no key typed into it reached the core" test "$got" = "$sentinel "
  expect_text "$label: mousepad holds the one key typed into it" "$sentinel"
  xdotool key BackSpace
  wait_until 5 editor_text_is ""
}

# ---- the wrap-paste menu, opened by its hotkey over a selection (the sentinel replaces it)
type_text 'ab' 60
wait_until 5 editor_text_is 'ab'
xdotool key shift+Home
SPELLS_BEFORE=$(spells) CLOSED_BEFORE=$(( $(log_count 'desktop: menu closed, chose') + 1 ))
opens=$(( $(log_count 'desktop: menu open$') + 1 ))
xdotool keydown Menu
wait_until 10 log_count_at_least "$opens" 'desktop: menu open$'
xdotool keyup Menu
typed_in "the wrap-paste menu" 'desktop: menu open$' 'desktop: menu closed, chose' k

# ---- the tray menu as a GTK menu
SPELLS_BEFORE=$(spells) CLOSED_BEFORE=$(( $(log_count 'desktop: menu closed, chose') + 1 ))
opens=$(( $(log_count 'desktop: menu open$') + 1 ))
watcher_send context-menu 600 400
wait_until 10 log_count_at_least "$opens" 'desktop: menu open$'
typed_in "the tray menu" 'desktop: menu open$' 'desktop: menu closed, chose' m

# ---- the hotkey dialog, which takes the focus
SPELLS_BEFORE=$(spells) CLOSED_BEFORE=$(( $(log_count 'desktop: hotkey dialog closed') + 1 ))
tray_layout
watcher_send click-label Style sheet
x11_wait_log 'desktop: hotkey dialog open' 10
dialog=$(timeout 10 xdotool search --sync --onlyvisible --pid "$PROG_PID" --name '^Tagloomweaver$' 2>/dev/null | head -n1)
dialog_focused() { [ -n "$dialog" ] && [ "$(focused_window)" = "$dialog" ]; }
[ -n "$dialog" ] && timeout 5 xdotool windowfocus --sync "$dialog" >/dev/null 2>&1
x11_check "the hotkey dialog has the focus" wait_until 5 dialog_focused
typed_in "the hotkey dialog" 'desktop: hotkey dialog open' 'desktop: hotkey dialog closed' w

x11_end
