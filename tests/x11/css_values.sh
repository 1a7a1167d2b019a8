#!/usr/bin/env bash
# Style-sheet values from the shipped CSS.dat, in mousepad:
#  - Alt+S, "color", Enter: the value list offers rgb() and the named colours; choosing rgb()
#    leaves the caret between its parentheses (a digit typed next lands there);
#  - border-color offers rgb() and the named colours too; font-weight offers 700;
#    justify-content offers "safe center" but no bare "safe".
# The list's rows are read from the program's log ("desktop: list rows N: a|b|...").
. "$(dirname "$0")/lib.sh"
x11_begin css_values

# The rows of the last listing, one per line.
list_rows() { grep 'desktop: list rows ' "$PROG_LOG" | tail -n1 | sed 's/^.*desktop: list rows [0-9]*: //' | tr '|' '\n'; }
has_row() { list_rows | grep -qxF -- "$1"; }
first_row_is() { [ "$(list_rows | head -n1)" = "$1" ]; }

# clear_and_list PROPERTY: an empty mousepad, Alt+S, the property's name and Enter; waits for its
# value list.
clear_and_list() {
  xdotool key Escape
  sleep 0.2
  xdotool key Escape
  clear_editor || { x11_log "mousepad was not emptied"; return 1; }
  wait_until 5 list_hidden
  sleep 0.3
  xdotool key alt+s
  wait_until 10 list_visible || { x11_log "Alt+S showed no list"; return 1; }
  type_text "$1" 100
  wait_until 10 first_row_is "$1: ;" || { x11_log "'$1' is not the first row: $(list_rows | head -n3 | tr '\n' '|')"; return 1; }
  xdotool key Return
  wait_until 10 editor_text_is "$1: ;" || { x11_log "'$1: ;' was not written"; return 1; }
  wait_until 10 list_visible && wait_until 10 has_row inherit
}

x11_start_mousepad
folder=$(x11_program_folder css_values)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
focus_editor

x11_check "Alt+S 'color' Enter: the value list of color opens" clear_and_list color
x11_check "color offers rgb()" has_row 'rgb()'
x11_check "color offers the named colour red" has_row red
echo "    color: $(list_rows | wc -l) rows, first: $(list_rows | head -n4 | tr '\n' ' ')"
type_text 'rg' 100
x11_check "'rg' narrows to rgb() first" wait_until 10 first_row_is 'rgb()'
xdotool key Return
expect_text "Enter writes rgb()" 'color: rgb();'
x11_check "the list hides after the choice" wait_until 10 list_hidden
type_text '9' 100
expect_text "the caret was between the parentheses: '9' lands there" 'color: rgb(9);'

x11_check "border-color: its value list opens" clear_and_list border-color
x11_check "border-color offers rgb(), red and rebeccapurple" eval 'has_row "rgb()" && has_row red && has_row rebeccapurple'

x11_check "font-weight: its value list opens" clear_and_list font-weight
type_text '7' 100
x11_check "'7' narrows to 700" wait_until 10 first_row_is 700
xdotool key Return
expect_text "Enter writes 700" 'font-weight: 700;'

x11_check "justify-content: its value list opens" clear_and_list justify-content
x11_check "justify-content offers 'safe center'" has_row 'safe center'
x11_check "justify-content offers no bare 'safe'" not has_row safe

x11_end
