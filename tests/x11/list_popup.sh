#!/usr/bin/env bash
# The candidate list and its description popup at mousepad's caret (X11_WM=openbox: under a
# window manager that focuses new windows and frames them, where a list that took the focus shows):
#  - at three caret positions (the first line, a later line further right, and after the window
#    moved), "<" opens the list with its top-left corner at the caret's screen point from AT-SPI,
#    20 px below the caret's top (the program's rule), within 2 px;
#  - with mousepad stopped for a moment as "<" comes (SIGSTOP/SIGCONT), the list still goes to its
#    caret: not to a focus event of the program's own windows that came meanwhile;
#  - the popup stands right of the list, tops aligned; mousepad keeps the focus;
#  - a letter refilters the list without moving it; Down never reaches mousepad; Esc hides both;
#  - a screenshot of list and popup is kept as docs/images/x11-list-popup.png (without a WM).
. "$(dirname "$0")/lib.sh"
x11_begin list_popup

x11_start_mousepad
folder=$(x11_program_folder list)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
focus_editor

near() {  # A B [TOLERANCE]: two numbers at most TOLERANCE (2) apart
  [[ "$1" =~ ^-?[0-9]+$ && "$2" =~ ^-?[0-9]+$ ]] || return 1
  local d=$(($1 - $2))
  [ "${d#-}" -le "${3:-2}" ]
}

# at_caret LABEL [slow]: "<" typed where the caret is; the list's corner against the caret.
# slow: mousepad is stopped while the key reaches it and goes on 20 ms later (tools/stopped_key),
# well within the 50 ms the program waits for the caret offset's answer.
SLOW_MOMENT_MS=40
at_caret() {
  local label=$1 caret cx cy list lrect popup prect offset
  offset=$(editor_caret_offset)
  if [ "${2:-}" = slow ]; then
    local try stopped
    for try in 1 2 3; do
      stopped=$("$X11_TOOLS_DIR/stopped_key" "$MOUSEPAD_PID" less 20 | sed -n 's/^resumed \([0-9]*\) ms .*/\1/p')
      echo "    $label: mousepad went on ${stopped:-?} ms after the key"
      [ "${stopped:-999}" -le "$SLOW_MOMENT_MS" ] && break
      # Stopped longer than the program waits for the editor's answer: that is an editor that
      # does not answer (caret_clipboard.sh), not this case. Undone, and tried again.
      wait_until 10 list_visible
      xdotool key Escape
      wait_until 10 list_hidden
      xdotool key BackSpace
      wait_until 5 editor_caret_at "$offset"
      if [ "$try" -eq 3 ]; then
        x11_fail "$label: mousepad stopped for a moment only (at most $SLOW_MOMENT_MS ms), in 3 tries"
        return 1
      fi
    done
  else
    type_text '<' 100
  fi
  if ! wait_until 10 list_visible; then
    x11_fail "$label: '<' shows the list"
    return 1
  fi
  x11_pass "$label: '<' shows the list"
  # The list stands at the caret after the "<".
  wait_until 5 editor_caret_at $((offset + 1)) || x11_log "$label: the caret did not move past '<'"
  caret=$(editor_caret)
  cx=$(field x "$caret") cy=$(field y "$caret")
  list=$(named_window TagloomweaverList)
  lrect=$(window_rect "$list")
  echo "    $label: caret $caret | list $lrect"
  x11_check "$label: list left = caret x ($cx, got $(part 1 "$lrect"))" near "$(part 1 "$lrect")" "$cx"
  x11_check "$label: list top = caret top + 20 ($((cy + 20)), got $(part 2 "$lrect"))" near "$(part 2 "$lrect")" $((cy + 20))
  x11_check "$label: the popup is shown" wait_until 10 popup_visible
  popup=$(named_window TagloomweaverPopup)
  prect=$(window_rect "$popup")
  echo "    $label: popup $prect"
  x11_check "$label: popup left = list right" near "$(part 1 "$prect")" "$(part 3 "$lrect")"
  x11_check "$label: popup top = list top" near "$(part 2 "$prect")" "$(part 2 "$lrect")"
  x11_check "$label: mousepad keeps the focus" editor_focused
  LIST_RECT=$lrect POPUP_RECT=$prect
}

# ---- position 1: the first line (an empty line below it, for Down to go to)
xdotool key Return Up
wait_until 5 editor_caret_at 0
at_caret "first line"

# ---- a letter refilters without moving; Down stays with the list; Esc hides both
type_text 'a' 100
x11_check "'a' keeps the list shown" wait_until 5 list_visible
x11_check "the list stayed where '<' put it" test "$(window_rect "$(named_window TagloomweaverList)")" = "$LIST_RECT"
expect_text "mousepad holds '<a' on the first line" $'<a\n'
# Both windows painted: a capture of each has many colours (an unpainted window is one colour),
# and the list's first row holds its text (light and dark pixels, whatever its highlight).
painted() {
  local n
  n=$(window_colours "$1")
  echo "    $2: $n colours"
  [ "$n" -ge 8 ]
}
x11_check "the list is drawn" wait_until 5 painted "$(named_window TagloomweaverList)" list
x11_check "the popup is drawn" wait_until 5 painted "$(named_window TagloomweaverPopup)" popup
first_row_has_text() {  # light and dark pixels both in the first row's band, below the border
  local w h band light all
  read -r w h <<<"$(window_size "$1")"
  band=$(xwd -silent -id "$1" | convert xwd:- -crop "$((w - 16))x14+8+6" +repage -colorspace gray -threshold 50% \
    -format '%[fx:int(mean*w*h+0.5)] %[fx:w*h]' info:) || return 1
  read -r light all <<<"$band"
  echo "    first row: $light light of $all pixels"
  [ "${light:-0}" -ge 10 ] && [ $(( ${all:-0} - ${light:-0} )) -ge 10 ]
}
x11_check "the list's first row shows its text" wait_until 5 first_row_has_text "$(named_window TagloomweaverList)"
sleep 1  # let both windows paint before the picture
full="$X11_WORK/screen.png"
# The picture in the docs is the one without a window manager's frame.
if [ -z "${X11_WM:-}" ] && x11_screenshot "$full"; then
  r=$(( $(part 3 "$POPUP_RECT") + 30 )) b=$(( $(part 4 "$POPUP_RECT") > $(part 4 "$LIST_RECT") ? $(part 4 "$POPUP_RECT") : $(part 4 "$LIST_RECT") ))
  mw=$(window_rect "$MOUSEPAD_WIN")
  l=$(( $(part 1 "$mw") > 10 ? $(part 1 "$mw") - 10 : 0 )) t=$(( $(part 2 "$mw") > 40 ? $(part 2 "$mw") - 40 : 0 ))
  mkdir -p "$X11_ROOT/docs/images"
  x11_check "screenshot saved as docs/images/x11-list-popup.png" \
    convert "$full" -crop "$((r - l))x$((b + 30 - t))+$l+$t" +repage -strip -define png:exclude-chunks=date,time \
      "$X11_ROOT/docs/images/x11-list-popup.png"
fi
xdotool key Down
sleep 0.3
x11_check "Down did not reach mousepad (caret still at 2)" editor_caret_at 2
xdotool key Escape
x11_check "Esc hides the list" wait_until 10 list_hidden
x11_check "Esc hides the popup" wait_until 10 popup_hidden

# ---- position 2: a later line, further right
clear_editor
type_text $'one\ntwo\nthree\nfour\n        indented text ' 40
wait_until 5 editor_text_is $'one\ntwo\nthree\nfour\n        indented text '
at_caret "fifth line, column 22"
xdotool key Escape
wait_until 10 list_hidden

# ---- position 3: the window moved
xdotool key BackSpace
X11_MOVE_TO="400 260"
xdotool windowmove --sync "$MOUSEPAD_WIN" $X11_MOVE_TO 2>/dev/null || xdotool windowmove "$MOUSEPAD_WIN" $X11_MOVE_TO
moved() { [ "$(part 1 "$(window_rect "$MOUSEPAD_WIN")")" -ge 390 ]; }
x11_check "mousepad moved" wait_until 5 moved
focus_editor
sleep 0.3
at_caret "after the window moved"
xdotool key Escape
wait_until 10 list_hidden

# ---- position 4: mousepad slow to handle the "<"
at_caret "mousepad slow to handle the key" slow
xdotool key Escape
wait_until 10 list_hidden

x11_end
