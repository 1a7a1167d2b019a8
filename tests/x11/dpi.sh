#!/usr/bin/env bash
# The screen's DPI as GTK draws text at it, followed by the list as Windows follows a monitor's:
#  - the Xft.dpi resource (no settings manager): the program starts at 144 DPI, the list keeps the
#    settings' size in pixels and its sizing border grows with the DPI (6 px at 144, 4 at 96);
#  - a settings manager's Xft/DPI (XSETTINGS, as a desktop session has) wins over the resource,
#    and a change of it while the program runs reaches the list at its next showing: the same size
#    in twips at the new DPI (147x158 at 120 becomes 235x253 at 192).
. "$(dirname "$0")/lib.sh"
x11_begin dpi

# The resource is read when a client opens the display: set before anything starts.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t144\n' ||
  { x11_fail "the Xft.dpi resource is set"; x11_end; }
x11_start_mousepad
folder=$(x11_program_folder dpi)

# frame_width: the list's sizing border, from a capture of the list: the columns, left of its
# list box's edge, that have the face colour of column 1 (inside the one-pixel outline).
frame_width() {
  local w h row
  read -r w h <<<"$(window_size "$(named_window TagloomweaverList)")"
  row=$(xwd -silent -id "$(named_window TagloomweaverList)" | convert xwd:- -crop "20x1+0+$((h / 2))" +repage txt:- |
    sed -n 's/^\([0-9]*\),0: .*\(#[0-9A-F]\{6\}\).*/\1 \2/p') || return 1
  awk 'NR == 2 { face = $2 } NR > 2 && $2 != face { print $1; exit }' <<<"$row"
}

# list_at DPI W H FRAME: "<" shows the list at that DPI (the program's log says it), W x H
# pixels (within 1 px), with a sizing border of FRAME pixels; Esc hides it again.
list_at() {
  local dpi=$1 w=$2 h=$3 frame=$4 size got
  type_text '<' 60
  x11_check "$dpi DPI: '<' shows the list" wait_until 10 list_visible
  x11_check "$dpi DPI: the program follows it" wait_until 5 grep -q "desktop: dpi $dpi\$" "$PROG_LOG"
  size=$(window_size "$(named_window TagloomweaverList)")
  echo "    list at $dpi DPI: $size"
  read -r gw gh <<<"$size"
  x11_check "$dpi DPI: the list is ${w}x$h (got ${gw}x$gh)" test "${gw:-0}" -ge $((w - 1)) -a "${gw:-0}" -le $((w + 1)) \
    -a "${gh:-0}" -ge $((h - 1)) -a "${gh:-0}" -le $((h + 1))
  got=$(frame_width)
  x11_check "$dpi DPI: the sizing border is $frame px (got ${got:-none})" test "${got:-0}" = "$frame"
  xdotool key Escape
  wait_until 10 list_hidden
  xdotool key BackSpace
  wait_until 5 editor_text_is ""
}

# stop_program: ended as a session end does; its instance lock goes with it.
stop_program() {
  kill -TERM "$PROG_PID" 2>/dev/null
  wait_until 10 prog_gone || x11_fail "the program ends on TERM"
}

# ---- the resource alone
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
x11_check "starts at the resource's 144 DPI" test "$(grep -m1 -o 'desktop: dpi [0-9]*' "$PROG_LOG")" = "desktop: dpi 144"
focus_editor
list_at 144 147 158 6
stop_program

# ---- a settings manager over the resource, and a change while the program runs
mkfifo "$X11_WORK/xsettings.in"
"$X11_TOOLS_DIR/xsettings_owner" 120 <"$X11_WORK/xsettings.in" >"$X11_WORK/xsettings.out" 2>&1 &
X11_PIDS+=("$!")
exec 8>"$X11_WORK/xsettings.in"
wait_for '^ready$' "$X11_WORK/xsettings.out" 10 || { x11_fail "the settings manager is ready"; x11_end; }
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY again"; x11_end; }
x11_check "starts at the manager's 120 DPI" test "$(grep -m1 -o 'desktop: dpi [0-9]*' "$PROG_LOG")" = "desktop: dpi 120"
focus_editor
list_at 120 147 158 5
echo "dpi 192" >&8
wait_for '^dpi 192$' "$X11_WORK/xsettings.out" 5
list_at 192 235 253 8
stop_program

x11_end
