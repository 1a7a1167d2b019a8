#!/usr/bin/env bash
# The X11 desktop's own windows, driven one call at a time through tools/ui_driver, under openbox
# beside mousepad: the list and the popup appear exactly where asked and the focus stays in the
# editor (a window manager would hand it to any managed window), clicks and the user's resizing
# reach the program, a menu's choice comes back as its id, a message box and the hotkey dialog
# answer, and a balloon becomes a notification where a service answers.
set -u
export X11_WM=openbox
. "$(dirname "$0")/lib.sh"
x11_begin own_windows
x11_start_mousepad

# The driver: commands into a pipe, its answers and events into a file.
DRV_OUT="$X11_WORK/driver.out"
mkfifo "$X11_WORK/driver.in"
"$X11_TOOLS_DIR/ui_driver" <"$X11_WORK/driver.in" >"$DRV_OUT" 2>"$X11_WORK/driver.err" &
X11_PIDS+=("$!")
exec 7>"$X11_WORK/driver.in"
send() { echo "$*" >&7; }
# expect PATTERN [timeout]: a line of the driver's that matches, after the lines already seen.
DRV_SEEN=0
expect() {
  local deadline=$(( $(date +%s%N) + ${2:-10} * 1000000000 )) line
  while :; do
    line=$(tail -n +"$((DRV_SEEN + 1))" "$DRV_OUT" | grep -nE -- "$1" | head -n1)
    if [ -n "$line" ]; then
      DRV_SEEN=$((DRV_SEEN + ${line%%:*}))
      MATCH=${line#*:}
      return 0
    fi
    [ "$(date +%s%N)" -ge "$deadline" ] && { MATCH=; return 1; }
    sleep 0.05
  done
}
expect '^ready$' 20 || die "the driver did not start: $(cat "$X11_WORK/driver.err")"

# --- the list: exactly at its place, the focus left in the editor, above it after a click there
send list 300 220 200 150
expect '^list-shown ' && LIST_WIN=$(( ${MATCH#list-shown } ))
wait_until 5 list_visible
x11_check "the list appears at 300,220, 200x150" test "$(window_rect "$(named_window TagloomweaverList)")" = "300,220,500,370"
x11_check "the focus stays in mousepad when the list shows" editor_focused
type_text "abc"
expect_text "what is typed still reaches mousepad" "abc"
# Rows: 0 div, 1 span, 2 段落 p ... ; a click selects the row under the pointer and takes no focus.
row_y=$((220 + 4 + 2 + 10))
# The third row, whatever the theme's row height: a quarter of the list box down.
xdotool mousemove 330 $((220 + 150 / 4)) click 1
send selection
expect '^selection [0-9-]+$'
x11_check "a click selects the row under the pointer (${MATCH#selection })" test "${MATCH#selection }" -gt 0
x11_check "a click on a row leaves the focus in mousepad" wait_until 2 editor_focused
xdotool mousemove 330 $((row_y + 24)) click --repeat 2 --delay 60 1
x11_check "a double-click on a row reaches the program" expect '^double-click$' 5
# Clicking into mousepad (a window manager raises it) leaves the list above: the selected row's
# highlight is still drawn there.
send select 0
expect '^selection 0$'
xdotool mousemove 600 400 click 1
wait_until 5 editor_focused
pixel_is() { x11_screenshot "$X11_WORK/shot.png" && [ "$(convert "$X11_WORK/shot.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | cut -c1-6)" = "$3" ]; }
x11_check "the list stays above mousepad after a click into mousepad" wait_until 3 pixel_is 330 "$row_y" 0078D7

# --- the user drags the list's lower right corner
xdotool mousemove 498 368 mousedown 1 mousemove 520 390 mousemove 560 430 mouseup 1
x11_check "the user's resizing is reported" expect '^resized 262 212$' 5
send rect list
x11_check "the list's place follows the resizing" expect '^rect 300 220 562 432$'
x11_check "resizing leaves the focus in mousepad" editor_focused

# --- the popup: sized to its text (Japanese rendered), clicks reported, never focused
send popup 600 220 'div 要素\nブロックの区切り'
expect '^popup-shown ' && read -r _ _ pw ph <<<"$MATCH"
x11_check "the popup's label has a size for two lines ($pw x $ph)" test "${pw:-0}" -gt 60 -a "${ph:-0}" -gt 20
wait_until 5 popup_visible
x11_check "the popup appears at 600,220" test "$(window_rect "$(named_window TagloomweaverPopup)" | cut -d, -f1,2)" = "600,220"
xdotool mousemove 610 228 click 1
x11_check "a click on the popup reaches the program" expect '^popup-clicked$' 5
x11_check "the popup leaves the focus in mousepad" editor_focused
send hide-list
expect '^list-hidden$'
x11_check "the list hides" wait_until 5 list_hidden

# --- pop-up menus: the chosen row's id, 0 when dismissed. The test menu: 開く(11), -, 無効(12,
# disabled), サブ > [子1(31), 子2(32, checked)], 隠れ(14, hidden), ラジオ(15, radio). Down skips the
# separator and the disabled row; Right opens the sub-menu.
send menu 400 300
expect 'desktop: menu open$' 5
xdotool key Down Down Right Down Return
x11_check "a menu's choice in a sub-menu comes back as its id" expect '^menu-chose 32$' 5
send menu 400 300
expect 'desktop: menu open$' 5
xdotool key Down Up Return
x11_check "the last row, past the hidden one, is the radio row" expect '^menu-chose 15$' 5
send menu 400 300
expect 'desktop: menu open$' 5
xdotool key Escape
x11_check "a dismissed menu gives 0" expect '^menu-chose 0$' 5
x11_check "the focus is back in mousepad after the menus" wait_until 5 editor_focused

# --- a message box: Yes/No answered with the keyboard
send ask-yesno 続けますか
wait_until 10 test -n "$(xdotool search --onlyvisible --name '^Tagloomweaver$' 2>/dev/null)"
box=$(xdotool search --onlyvisible --name '^Tagloomweaver$' | head -n1)
timeout 5 xdotool windowactivate --sync "$box" >/dev/null 2>&1
xdotool key alt+y
x11_check "a Yes/No box answers Yes" expect '^answer Yes$' 5
send ask-ok 警告です
wait_until 10 test -n "$(xdotool search --onlyvisible --name '^Tagloomweaver$' 2>/dev/null)"
box=$(xdotool search --onlyvisible --name '^Tagloomweaver$' | head -n1)
timeout 5 xdotool windowactivate --sync "$box" >/dev/null 2>&1
xdotool key Escape
x11_check "an OK box closed with Esc answers Ok" expect '^answer Ok$' 5

# --- the hotkey dialog: a check box and a row typed into the combo box, then the change button
send dialog
expect '^dialog-shown ' && DIALOG_WIN=$(( ${MATCH#dialog-shown } ))
timeout 5 xdotool windowactivate --sync "$DIALOG_WIN" >/dev/null 2>&1
focused_is() { [ "$(focused_window)" = "$1" ]; }
wait_until 5 focused_is "$DIALOG_WIN"
# The first check box has the focus; Space checks it. Tab goes on to the combo box's entry (the
# same row), typed over.
xdotool key space
xdotool key Tab ctrl+a
xdotool type f1
xdotool key Return
x11_check "the dialog's change reads the checks and the typed row (case aside)" expect '^dialog-command 1 checks=1000 combo=2$' 5

# --- balloons: a notification where a service answers, a log line where none does
send tray ヒント
expect '^tray-added 1$'
send 'balloon 題名|本文'
x11_check "without a notification service the balloon is logged" expect 'balloon not shown .*題名: 本文' 5
mkfifo "$X11_WORK/notify.in"
"$X11_TOOLS_DIR/sni_watcher" --notifications <"$X11_WORK/notify.in" >"$X11_WORK/notify.out" 2>&1 &
X11_PIDS+=("$!")
exec 8>"$X11_WORK/notify.in"
wait_for '^ready$' "$X11_WORK/notify.out" 10
send 'balloon 題名|本文'
x11_check "with a service the balloon is a notification" wait_for '^notify [0-9]+ 題名\|本文$' "$X11_WORK/notify.out" 5


# --- under a GTK scale factor the core's places are still the screen's pixels
mkfifo "$X11_WORK/scaled.in"
GDK_SCALE=2 "$X11_TOOLS_DIR/ui_driver" <"$X11_WORK/scaled.in" >"$X11_WORK/scaled.out" 2>&1 &
X11_PIDS+=("$!")
exec 9>"$X11_WORK/scaled.in"
wait_for '^ready$' "$X11_WORK/scaled.out" 20
echo "list 300 220 200 150" >&9
wait_for '^list-shown ' "$X11_WORK/scaled.out" 10
scaled=$(( $(sed -n 's/^list-shown //p' "$X11_WORK/scaled.out") ))
rect_is() { [ "$(window_rect "$1")" = "$2" ]; }
x11_check "with GDK_SCALE=2 the list is at 300,220, 200x150 on the screen" wait_until 5 rect_is "$scaled" 300,220,500,370
echo "menu 400 300" >&9
menu_at() { x11_windows_of "$SCALED_PID" | grep -q " 400,300 "; }
SCALED_PID=${X11_PIDS[-1]}
x11_check "and a menu opens at 400,300" wait_until 5 menu_at
xdotool key Escape
x11_check "which Esc dismisses" wait_for '^menu-chose 0$' "$X11_WORK/scaled.out" 5

x11_end
