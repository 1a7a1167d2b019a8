#!/usr/bin/env bash
# Completion in Wine's notepad, typed with real key events:
#  - "<p>" leaves "<p></p>" with the caret between the tags (a letter typed next lands there);
#  - "<", a prefix and Enter complete the element, and Enter never reaches notepad;
#  - Alt+S, then letters: the letters land in notepad's text, not in its menu bar.
. "$(dirname "$0")/lib.sh"
e2e_begin completion wincheck

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
list_hidden() { wincheck find-class TagloomweaverList | grep -q 'visible=0'; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
spell_seen() { grep -qE "SPELL $1\$" "$EXE_LOG"; }
expect_text() {  # what TEXT
  e2e_check "$1" wait_until 10 notepad_text_is "$(utf16_hex "$2")"
  echo "    notepad: $(wincheck text-utf8)"
}

folder=$(e2e_program_folder completion)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"

# ---- a start tag is closed, the caret between the tags
type_keys '<p>'
expect_text "'<p>' leaves '<p></p>' in notepad" '<p></p>'
type_keys 'x'
expect_text "the caret was between the tags: 'x' lands there" '<p>x</p>'

# ---- "<", a prefix, Enter: the element is completed
xdotool key End
type_keys '<tab'
e2e_check "'<tab' shows the list" wait_until 10 list_visible
xdotool key Return
expect_text "Enter completes 'table' (and no line break reaches notepad)" '<p>x</p><table'
e2e_check "the list hides after the choice" wait_until 10 list_hidden
type_keys '>'
type_keys 'y'
expect_text "'>' closes the completed element, the caret between the tags" '<p>x</p><table>y</table>'

# ---- Alt+S, then letters. A quick chord is the case that sends notepad into its menu bar when
# nothing masks Alt's release; a slower one, Alt held a while, must work as well.
xdotool key End
sleep 0.3
xdotool key alt+s
e2e_check "a quick Alt+S shows the style-sheet list" wait_until 10 list_visible
type_keys 'zq'
e2e_check "'z' and 'q' are seen as spells" wait_until 10 spell_seen q
expect_text "after a quick Alt+S the letters land in the text, not in the menu bar" '<p>x</p><table>y</table>zq'

# Two Esc leave style-sheet completion; then Alt+S the way a slow hand presses it.
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool keydown alt
sleep 0.3
xdotool key s
sleep 0.3
xdotool keyup alt
e2e_check "a slow Alt+S shows the style-sheet list" wait_until 10 list_visible
type_keys 'wv'
e2e_check "'w' and 'v' are seen as spells" wait_until 10 spell_seen v
expect_text "after a slow Alt+S the letters land in the text as well" '<p>x</p><table>y</table>zqwv'

# Notepad runs at the program's own level: no key was refused, nothing told about elevation.
e2e_check "no synthetic key was refused" not grep -q 'desktop: key refused' "$EXE_LOG"
e2e_check "notepad is not taken for an elevated window" not grep -q 'elevated window' "$EXE_LOG"

e2e_end
