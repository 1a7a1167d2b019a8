#!/usr/bin/env bash
# Screenshots of the list and its description popup for the user guide, taken with the shipped
# data files beside Wine's notepad, one per kind of completion:
#  - docs/images/popup-element.png: "<t", the elements beginning with t, table's description;
#  - docs/images/popup-attribute.png: "<a h", href="" and its description;
#  - docs/images/popup-css.png: Alt+S, "position" ("position: ;" first), Enter, Down to sticky.
# For each: the rows and the selection are the expected ones, list and popup are visible, the popup
# stands right of the list with the tops aligned, and the popup has text drawn in it.
. "$(dirname "$0")/lib.sh"
e2e_begin popups wincheck

shots="$E2E_ROOT/docs/images"
mkdir -p "$shots"

# field NAME TEXT: the value of NAME=... in a checker line.
field() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$2" | head -n1; }
# part I CSV: the I-th (1-based) number of a comma list.
part() { cut -d, -f"$1" <<<"$2"; }

win_line() { wincheck find-class "$1" | head -n1; }
list_visible() { win_line TagloomweaverList | grep -q 'visible=1'; }
popup_visible() { win_line TagloomweaverPopup | grep -q 'visible=1'; }
list_hidden() { win_line TagloomweaverList | grep -q 'visible=0'; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
notepad_empty() { [ -z "$(wincheck text)" ]; }
spell_seen() { grep -qE "SPELL $1\$" "$EXE_LOG"; }
# The list's rows, one per line; the selected index.
rows_of_list() { wincheck rows TagloomweaverList | sed -n "s/^row=[0-9]* text='\(.*\)'\$/\1/p"; }
list_sel() { field sel "$(wincheck rows TagloomweaverList | head -n1)"; }
first_row_is() { [ "$(rows_of_list | head -n1)" = "$1" ]; }
selected_row_is() {
  local sel
  sel=$(list_sel)
  [ -n "$sel" ] && [ "$sel" -ge 0 ] && [ "$(rows_of_list | sed -n "$((sel + 1))p")" = "$1" ]
}
all_rows_begin_with() { [ -n "$2" ] && [ -z "$(grep -v "^$1" <<<"$2")" ]; }
has_row() { rows_of_list | grep -qxF -- "$1"; }

# Darkest-pixel test inside the popup, its 1 px border and the label's margin left out: the cream
# box with nothing drawn in it has no pixel darker than mid-grey.
popup_has_ink() {  # SCREEN.png RECT
  local img=$1 r=$2
  local w=$(( $(part 3 "$r") - $(part 1 "$r") - 4 )) h=$(( $(part 4 "$r") - $(part 2 "$r") - 4 ))
  [ "$w" -gt 0 ] && [ "$h" -gt 0 ] || return 1
  local min
  min=$(convert "$img" -crop "${w}x${h}+$(( $(part 1 "$r") + 2 ))+$(( $(part 2 "$r") + 2 ))" +repage \
    -colorspace gray -format '%[fx:minima*255]' info: 2>/dev/null)
  [ -n "$min" ] && [ "${min%.*}" -lt 128 ]
}

# shoot NAME: checks list and popup placement, takes the screenshot, crops notepad's corner with
# both windows into docs/images/popup-NAME.png.
shoot() {
  local name=$1
  e2e_check "$name: the list is shown" wait_until 10 list_visible
  e2e_check "$name: the popup is shown" wait_until 10 popup_visible
  local lrect prect
  lrect=$(field rect "$(win_line TagloomweaverList)")
  prect=$(field rect "$(win_line TagloomweaverPopup)")
  echo "    $name: list $lrect, popup $prect"
  e2e_check "$name: popup left = list right ($(part 3 "$lrect"), got $(part 1 "$prect"))" \
    test "$(part 1 "$prect")" = "$(part 3 "$lrect")"
  e2e_check "$name: popup top = list top ($(part 2 "$lrect"), got $(part 2 "$prect"))" \
    test "$(part 2 "$prect")" = "$(part 2 "$lrect")"
  e2e_check "$name: notepad keeps the foreground" notepad_in_front
  # Notepad repaints what the previous popup uncovered on its own time; give it a moment.
  sleep 1
  local full="$E2E_WORK/screen-$name.png"
  if ! e2e_screenshot "$full"; then
    e2e_fail "$name: screenshot taken"
    return
  fi
  e2e_check "$name: the popup has text drawn in it" popup_has_ink "$full" "$prect"
  local edit_top right bottom top w h
  edit_top=$(field caret "$(wincheck caret-screen)")
  edit_top=$(( $(part 2 "$edit_top") - $(part 2 "$(field caret "$(wincheck caret)")") ))
  right=$(( $(part 3 "$prect") > $(part 3 "$lrect") ? $(part 3 "$prect") : $(part 3 "$lrect") ))
  bottom=$(( $(part 4 "$prect") > $(part 4 "$lrect") ? $(part 4 "$prect") : $(part 4 "$lrect") ))
  # From notepad's menu bar (20 px above the edit area) to just past both windows.
  top=$(( edit_top > 20 ? edit_top - 20 : 0 ))
  # At least as wide as notepad's menu bar, so the shots look alike.
  w=$(( right + 40 > 300 ? right + 40 : 300 )) h=$(( bottom + 30 - top ))
  e2e_check "$name: cropped to ${w}x${h} and saved as docs/images/popup-$name.png" \
    convert "$full" -crop "${w}x${h}+0+${top}" +repage -strip -define png:exclude-chunks=date,time \
      "$shots/popup-$name.png"
}

# leave: closes the list, leaves the context and empties notepad for the next shot.
leave() {
  xdotool key Escape
  sleep 0.3
  xdotool key Escape
  e2e_check "Esc hides the list" wait_until 10 list_hidden
  sleep 0.3
  xdotool key ctrl+a
  sleep 0.3
  xdotool key Delete
  e2e_check "notepad is empty again" wait_until 10 notepad_empty
}

folder=$(e2e_program_folder popups)
for f in HTML.dat CSS.dat Attribute.dat; do
  cmp -s "$folder/$f" "$E2E_ROOT/data/$f" || die "$f beside the exe differs from data/$f (rebuild)"
done
# A caret that does not blink, so that reruns give the same images.
wine reg add 'HKCU\Control Panel\Desktop' /v CursorBlinkRate /t REG_SZ /d -1 /f >/dev/null 2>&1
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"

# ---- elements: "<t"
type_keys '<t'
e2e_check "'t' is seen as a spell" wait_until 10 spell_seen t
e2e_check "element: the first row is table" wait_until 10 first_row_is table
rows=$(rows_of_list)
echo "    element rows: $(tr '\n' ' ' <<<"$rows")"
e2e_check "element: every row begins with t" all_rows_begin_with t "$rows"
table_family_listed() {
  local r
  for r in tbody td tfoot th thead tr; do grep -qxF "$r" <<<"$rows" || return 1; done
}
e2e_check "element: the table family is listed" table_family_listed
e2e_check "element: table is selected" selected_row_is table
shoot element
leave

# ---- attributes: "<a", Enter to take a (abbr and others begin with it too), a space, "h"
type_keys '<a'
e2e_check "attribute: '<a' lists a first" wait_until 10 first_row_is a
xdotool key Return
e2e_check "attribute: Enter takes a and hides the list" wait_until 10 list_hidden
type_keys ' h'
e2e_check "'h' is seen as a spell" wait_until 10 spell_seen h
e2e_check "attribute: the first row is href=\"\"" wait_until 10 first_row_is 'href=""'
rows=$(rows_of_list)
echo "    attribute rows: $(tr '\n' ' ' <<<"$rows")"
e2e_check "attribute: every row begins with h" all_rows_begin_with h "$rows"
e2e_check "attribute: href=\"\" is selected" selected_row_is 'href=""'
e2e_check "notepad holds '<a h'" notepad_text_is "$(utf16_hex '<a h')"
shoot attribute
leave

# down_to ROW: Down until ROW is selected; a selection that stops moving ends it.
down_to() {
  local before n=0
  while ! selected_row_is "$1" && [ "$n" -lt 20 ]; do
    before=$(list_sel)
    xdotool key Down
    n=$((n + 1))
    wait_until 5 eval '[ "$(list_sel)" != "$before" ]' || break
  done
  echo "    $n Down presses"
  selected_row_is "$1"
}

# ---- style sheet: Alt+S, "position" (the property itself first), Enter, Down to sticky
xdotool key alt+s
e2e_check "Alt+S shows the property list" wait_until 10 list_visible
type_keys 'position'
e2e_check "'n' is seen as a spell" wait_until 10 spell_seen n
e2e_check "css: 'position' lists 'position: ;' first, before the longer names" wait_until 10 first_row_is 'position: ;'
e2e_check "css: 'position: ;' is selected" selected_row_is 'position: ;'
xdotool key Return
e2e_check "css: Enter writes 'position: ;'" wait_until 10 notepad_text_is "$(utf16_hex 'position: ;')"
caret_before_semicolon() { [ "$(wincheck sel)" = sel=10,10 ]; }
e2e_check "css: the caret stands before the ';'" wait_until 10 caret_before_semicolon
e2e_check "css: the values are listed, absolute first" wait_until 10 first_row_is absolute
echo "    value list $(field rect "$(win_line TagloomweaverList)"), caret $(wincheck caret-screen)"
rows=$(rows_of_list)
echo "    css rows: $(tr '\n' ' ' <<<"$rows")"
e2e_check "css: sticky is among the values" has_row sticky
e2e_check "css: the popup is shown for the first value" wait_until 10 popup_visible
sleep 0.5
e2e_screenshot "$E2E_WORK/css-first.png"
prect_first=$(field rect "$(win_line TagloomweaverPopup)")
e2e_check "css: Down presses select sticky" down_to sticky
e2e_check "css: notepad still holds 'position: ;'" notepad_text_is "$(utf16_hex 'position: ;')"
shoot css
# The popup follows the selection: where it stood for absolute, the pixels for sticky differ.
prect=$(field rect "$(win_line TagloomweaverPopup)")
popup_changed() {
  echo "    popup for absolute $prect_first, for sticky $prect"
  # Resized: the box is sized to its text.
  [ "$prect" != "$prect_first" ] && return 0
  local geo ae
  geo="$(( $(part 3 "$prect") - $(part 1 "$prect") ))x$(( $(part 4 "$prect") - $(part 2 "$prect") ))+$(part 1 "$prect")+$(part 2 "$prect")"
  convert "$E2E_WORK/css-first.png" -crop "$geo" +repage "$E2E_WORK/popup-first.png" &&
    convert "$E2E_WORK/screen-css.png" -crop "$geo" +repage "$E2E_WORK/popup-last.png" || return 1
  ae=$(compare -metric AE "$E2E_WORK/popup-first.png" "$E2E_WORK/popup-last.png" null: 2>&1)
  echo "    popup pixels that differ: $ae"
  [ "${ae%% *}" -gt 0 ] 2>/dev/null
}
e2e_check "css: the description changed from absolute's to sticky's" popup_changed

e2e_end
