#!/usr/bin/env bash
# Style-sheet values from the shipped CSS.dat, in Wine's notepad:
#  - Alt+S, "color", Enter: the value list offers rgb() and the named colours; choosing rgb()
#    leaves the caret between its parentheses (a digit typed next lands there);
#  - border-color, outline-color and accent-color offer rgb() and the named colours too;
#  - font-weight offers 700; justify-content offers "safe center" but no bare "safe";
#  - font-stretch completes.
. "$(dirname "$0")/lib.sh"
e2e_begin css-values wincheck

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
list_hidden() { wincheck find-class TagloomweaverList | grep -q 'visible=0'; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
expect_text() {  # what TEXT
  e2e_check "$1" wait_until 10 notepad_text_is "$(utf16_hex "$2")"
  echo "    notepad: $(wincheck text-utf8)"
}
# The list's rows, one per line.
list_rows() { wincheck rows TagloomweaverList | sed -n "s/^row=[0-9]* text='\(.*\)'\$/\1/p"; }
has_row() { list_rows | grep -qxF -- "$1"; }
first_row_is() { [ "$(list_rows | head -n1)" = "$1" ]; }

# clear_and_list PROPERTY: an empty notepad, Alt+S, the property's name and Enter; waits for its
# value list.
clear_and_list() {
  edit_clear Notepad || return 1
  sleep 0.3
  xdotool key alt+s
  wait_until 10 list_visible || { e2e_log "Alt+S showed no list"; return 1; }
  type_keys "$1"
  wait_until 10 first_row_is "$1: ;" || { e2e_log "'$1' is not the first row: $(list_rows | head -n3 | tr '\n' '|')"; return 1; }
  xdotool key Return
  wait_until 10 notepad_text_is "$(utf16_hex "$1: ;")" || { e2e_log "'$1: ;' was not written"; return 1; }
  # The value list opens at the caret on the next tick.
  wait_until 10 list_visible && wait_until 10 has_row inherit
}

leave() {
  xdotool key Escape
  sleep 0.3
  xdotool key Escape
  wait_until 10 list_hidden
}

folder=$(e2e_program_folder css-values)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"

# ---- color: rgb() and the named colours; rgb() leaves the caret between its parentheses
e2e_check "Alt+S 'color' Enter: the value list of color opens" clear_and_list color
e2e_check "color offers rgb()" has_row 'rgb()'
e2e_check "color offers the named colour red" has_row red
e2e_check "color offers the system colour Canvas" has_row Canvas
echo "    color: $(list_rows | wc -l) rows, first: $(list_rows | head -n4 | tr '\n' ' ')"
type_keys 'rg'
e2e_check "'rg' narrows to rgb() first" wait_until 10 first_row_is 'rgb()'
xdotool key Return
expect_text "Enter writes rgb()" 'color: rgb();'
e2e_check "the list hides after the choice" wait_until 10 list_hidden
type_keys '9'
expect_text "the caret was between the parentheses: '9' lands there" 'color: rgb(9);'

# ---- the colour longhands and shorthands that take a colour among others
for p in border-color outline-color accent-color; do
  e2e_check "$p: its value list opens" clear_and_list "$p"
  e2e_check "$p offers rgb()" has_row 'rgb()'
  e2e_check "$p offers red and rebeccapurple" eval 'has_row red && has_row rebeccapurple'
  leave
done

# ---- numbers a property names, and no alignment modifier alone
e2e_check "font-weight: its value list opens" clear_and_list font-weight
e2e_check "font-weight offers 700" has_row 700
type_keys '7'
e2e_check "'7' narrows to 700" wait_until 10 first_row_is 700
xdotool key Return
expect_text "Enter writes 700" 'font-weight: 700;'
wait_until 10 list_hidden

e2e_check "justify-content: its value list opens" clear_and_list justify-content
e2e_check "justify-content offers 'safe center'" has_row 'safe center'
e2e_check "justify-content offers no bare 'safe'" not has_row safe
e2e_check "justify-content offers no bare 'unsafe'" not has_row unsafe
leave

# ---- font-stretch, the name every browser ships
e2e_check "font-stretch completes" clear_and_list font-stretch
e2e_check "font-stretch offers condensed" has_row condensed
leave

e2e_check "no synthetic key was refused" not grep -q 'desktop: key refused' "$EXE_LOG"

e2e_end
