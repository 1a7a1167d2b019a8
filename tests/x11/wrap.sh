#!/usr/bin/env bash
# Wrap paste in mousepad, with the English data files of the build:
#  - a selected line, the Menu key, a row of insert.dat chosen in the menu (with the keys, as
#    the menu takes them): the line comes back between the row's texts, the caret where the
#    row's left count puts it, the line before untouched;
#  - "Remove tags" on a line with tags leaves the text between them;
#  - "e. Paste before the end tag": "<" replaces the selection, "p>" typed next closes the
#    element with the selection inside;
#  - a menu dismissed with Esc changes nothing;
#  - after each, the user's own clipboard text is back; mousepad's own context menu never opens.
. "$(dirname "$0")/lib.sh"
x11_begin wrap

x11_start_mousepad
folder=$(x11_program_folder wrap)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
focus_editor

# insert_field ROW FIELD: field 1..4 of line ROW of the English insert.dat.
insert_field() {
  tr -d '\r' <"$folder/en/insert.dat" | sed -n "${1}p" |
    perl -e 'my $n = shift; my $line = <STDIN>; chomp $line;
      my @f = ($line =~ /^([^,]*),([^,]*),([^,]*),(.*)$/) or exit 1; my $v = $f[$n - 1];
      $v =~ s/^\s+|\s+$//g if $n == 4; print $v' "$2"
}
rows=$(tr -d '\r' <"$folder/en/insert.dat" | grep -c ',')
[ "$rows" -gt 10 ] && rows=10  # only the first ten lines are read
# The first row that moves the caret back, so that the caret is tested too.
moving=1
for ((k = 1; k <= rows; k++)); do
  if [ "$(insert_field "$k" 4)" -gt 0 ] 2>/dev/null; then moving=$k; break; fi
done
row_open=$(insert_field "$moving" 2) row_close=$(insert_field "$moving" 3) row_left=$(insert_field "$moving" 4)
x11_log "row $moving: '$(insert_field "$moving" 1)' ('$row_open', '$row_close', $row_left)"

user_clip='the user’s own text ✓'
menu_opens=0
menu_opened() { log_count_at_least "$menu_opens" 'desktop: menu open$'; }
# open_menu: the Menu key, held until the program's menu is up, as a hand does.
open_menu() {
  menu_opens=$((menu_opens + 1))
  xdotool keydown Menu
  wait_until 10 menu_opened
  local shown=$?
  xdotool keyup Menu
  return $shown
}
# choose INDEX: the menu's item INDEX (0-based: "Remove tags", "e. Paste ...", then the rows),
# by the keys; waits for the program to take the choice.
chose() { [ "$(grep 'desktop: menu closed, chose' "$PROG_LOG" | tail -n1 | sed 's/.*chose //')" = "$1" ]; }
closed_count() { log_count 'desktop: menu closed, chose'; }
choose() {
  local before i
  before=$(closed_count)
  sleep 0.3
  for ((i = 0; i <= $1; i++)); do xdotool key Down; sleep 0.05; done
  xdotool key Return
  wait_until 10 log_count_at_least $((before + 1)) 'desktop: menu closed, chose' && chose $(($1 + 1))
}
# put_text TEXT: mousepad holds exactly TEXT (pasted, not typed: typing would start completions),
# caret at its end; then the user's clipboard.
put_text() {
  clear_editor || return 1
  set_clip_text "$1" || return 1
  xdotool key ctrl+v
  wait_until 10 editor_text_is "$1" || return 1
  set_clip_text "$user_clip"
}

# ---- a row of insert.dat around a selected line
first='first line stays'
sel='café ✓ a selected line'
x11_check "mousepad takes the two lines" put_text "$first"$'\n'"$sel"
xdotool key shift+Home
x11_check "the Menu key opens the wrap-paste menu" open_menu
x11_check "choosing row $moving" choose $((moving + 1))
wrapped="$row_open$sel$row_close"
expect_text "the line is wrapped in the row's texts, the first line untouched" "$first"$'\n'"$wrapped"
pos=$(( ${#first} + 1 + ${#wrapped} - row_left ))
x11_check "the caret went $row_left to the left (at $pos)" wait_until 5 editor_caret_at "$pos"
x11_check "the user's clipboard is back after the row" wait_until 5 clip_is "$user_clip"
x11_check "mousepad has the focus" editor_focused

# ---- "Remove tags"
x11_check "mousepad takes the tagged line" put_text '<p class="x">some <b>bold</b></p> end'
xdotool key shift+Home
x11_check "the Menu key opens the menu again" open_menu
x11_check "choosing 'Remove tags'" choose 0
expect_text "the tags are gone, the text between them stays" 'some bold end'
x11_check "the user's clipboard is back after removing tags" wait_until 5 clip_is "$user_clip"

# ---- "e. Paste before the end tag"
x11_check "mousepad takes the line" put_text 'before word'
xdotool key ctrl+shift+Left
x11_check "the menu opens on the word" open_menu
x11_check "choosing 'e. Paste before the end tag'" choose 1
expect_text "'<' replaces the selection" 'before <'
x11_check "the user's clipboard is back at once" wait_until 5 clip_is "$user_clip"
type_text 'p>' 150
expect_text "'p>' closes the element with the word before its end tag" 'before <p>word</p>'
x11_check "the caret stands before the end tag" wait_until 5 editor_caret_at 14

# ---- a dismissed menu
x11_check "mousepad takes the line" put_text 'nothing happens'
xdotool key shift+Home
x11_check "the menu opens on the line" open_menu
xdotool key Escape
x11_check "Esc closes the menu without a choice" wait_until 10 chose 0
x11_check "the user's clipboard is back after the dismissal" wait_until 5 clip_is "$user_clip"
sleep 0.5  # a late paste would come now
x11_check "mousepad's text is unchanged" editor_text_is 'nothing happens'

x11_end
