#!/usr/bin/env bash
# The list and its description box at the edges of the screen, with the shipped descriptions:
#  - notepad at the right edge: the list ends at the screen's right side and the description box,
#    which no longer fits right of it, stays inside the screen too (it used to end at 1,374 px);
#  - notepad in the bottom-right corner: the list opens upwards and the box does not cover the
#    line being typed;
#  - "マウスカーソル位置" with the pointer near the bottom: the list opens above the pointer,
#    inside the screen, and Enter takes its row.
# Each place is checked for the first rows and after moves through the list.
. "$(dirname "$0")/lib.sh"
e2e_begin edges wincheck

field() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$2" | head -n1; }
part() { cut -d, -f"$1" <<<"$2"; }
rect_of() { field rect "$(wincheck find-class "$1" | head -n1)"; }
list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
list_hidden() { wincheck find-class TagloomweaverList | grep -q 'visible=0'; }
popup_visible() { wincheck find-class TagloomweaverPopup | grep -q 'visible=1'; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
spell_seen() { grep -qE "SPELL $1\$" "$EXE_LOG"; }

# inside RECT WORK: the rectangle lies within the work area.
inside() {
  [ "$(part 1 "$1")" -ge "$(part 1 "$2")" ] && [ "$(part 2 "$1")" -ge "$(part 2 "$2")" ] &&
    [ "$(part 3 "$1")" -le "$(part 3 "$2")" ] && [ "$(part 4 "$1")" -le "$(part 4 "$2")" ]
}
# off_line RECT TOP BOTTOM: the rectangle does not reach into the rows TOP..BOTTOM.
off_line() { [ "$(part 4 "$1")" -le "$2" ] || [ "$(part 2 "$1")" -ge "$3" ]; }

# check_place WHAT TOP BOTTOM: list and box inside the work area, neither over the rows kept clear.
check_place() {
  local what=$1 top=$2 bottom=$3 lrect prect
  wait_until 10 popup_visible || { e2e_fail "$what: the description box is shown"; return; }
  lrect=$(rect_of TagloomweaverList)
  prect=$(rect_of TagloomweaverPopup)
  echo "    $what: list $lrect, box $prect, kept clear $top..$bottom, work $WORK"
  e2e_check "$what: the list is inside the work area" inside "$lrect" "$WORK"
  e2e_check "$what: the box is inside the work area" inside "$prect" "$WORK"
  e2e_check "$what: the list is off the line" off_line "$lrect" "$top" "$bottom"
  e2e_check "$what: the box is off the line" off_line "$prect" "$top" "$bottom"
}

# at_caret WHAT X Y: notepad moved to X,Y (reaching past the screen), "<" typed, the rows walked.
at_caret() {
  local what=$1 caret ctop cbottom
  wincheck place Notepad "$2" "$3" 600 400 || { e2e_fail "$what: notepad placed"; return; }
  timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" || true
  wait_until 10 notepad_in_front
  type_keys '<'
  e2e_check "$what: '<' shows the list" wait_until 10 list_visible
  caret=$(field caret "$(wincheck caret-screen)")
  ctop=$(part 2 "$caret")
  cbottom=$(part 3 "$caret")
  echo "    $what: caret $caret"
  check_place "$what" "$ctop" "$cbottom"
  # Other rows, other descriptions (and widths): the box is placed again for each.
  for n in 1 2 3; do
    xdotool key Down Down Down Down Down Down Down
    sleep 0.5
    check_place "$what, after $((n * 7)) rows down" "$ctop" "$cbottom"
  done
  xdotool key Escape
  e2e_check "$what: Esc hides the list" wait_until 10 list_hidden
  xdotool key BackSpace
  sleep 0.3
}

folder=$(e2e_program_folder edges)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"
WORK=$(field work "$(wincheck work-area 640 512)")
e2e_log "work area $WORK"
[ -n "$WORK" ] || die "no work area"

at_caret "right edge" 1150 200
at_caret "bottom-right corner" 1150 "$(( $(part 4 "$WORK") - 90 ))"

# ---- at the mouse pointer, a second start with that option
wine taskkill /im tagloomweaver.exe >"$E2E_WORK/taskkill.out" 2>&1
e2e_check "the first run ends" e2e_wait_log 'ENDED$' 20
wait_until 20 exe_gone
folder=$(e2e_program_folder edges_pointer)
printf '[Tagloomweaver]\r\nListPos=1\r\n' >"$folder/tagloomweaver.ini"
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the second run reports READY"; e2e_end; }
wincheck place Notepad 100 100 600 400
timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" || true
wait_until 10 notepad_in_front
edit_clear Notepad || e2e_fail "notepad is emptied for the second run"
for spot in "640,$(( $(part 4 "$WORK") - 15 ))" "$(( $(part 3 "$WORK") - 3 )),$(( $(part 4 "$WORK") - 3 ))"; do
  px=$(part 1 "$spot") py=$(part 2 "$spot")
  xdotool mousemove "$px" "$py"
  sleep 0.3
  type_keys '<ta'
  e2e_check "pointer at $spot: the list is shown" wait_until 10 list_visible
  check_place "pointer at $spot" "$py" "$((py + 10))"
  xdotool key Return
  e2e_check "pointer at $spot: Enter takes table" wait_until 10 notepad_text_is "$(utf16_hex '<table')"
  echo "    notepad: $(wincheck text-utf8)"
  e2e_check "pointer at $spot: the list hides" wait_until 10 list_hidden
  edit_clear Notepad || e2e_fail "pointer at $spot: notepad is emptied"
done

e2e_end
