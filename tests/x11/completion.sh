#!/usr/bin/env bash
# Completion in mousepad, typed with real key events:
#  - "<p>" leaves "<p></p>" with the caret between the tags (a letter typed next lands there);
#  - "<", a prefix and Enter complete the element, and Enter never reaches mousepad;
#  - ">" closes the completed element;
#  - Alt+S (mousepad's own Search menu key), then letters: the style-sheet list opens and the
#    letters land in the text, not in mousepad's menu.
. "$(dirname "$0")/lib.sh"
x11_begin completion

spell_seen() { grep -qE "SPELL $1\$" "$PROG_LOG"; }

x11_start_mousepad
folder=$(x11_program_folder completion)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
focus_editor

# ---- a start tag is closed, the caret between the tags
type_text '<p>' 150
expect_text "'<p>' leaves '<p></p>' in mousepad" '<p></p>'
between_tags() { editor_text_is '<p></p>' && editor_caret_at 3; }
x11_check "the caret stands between the tags" wait_until 5 between_tags
type_text 'x' 150
expect_text "the caret was between the tags: 'x' lands there" '<p>x</p>'

# ---- "<", a prefix, Enter: the element is completed
xdotool key End
type_text '<tab' 150
x11_check "'<tab' shows the list" wait_until 10 list_visible
xdotool key Return
expect_text "Enter completes 'table' (and no line break reaches mousepad)" '<p>x</p><table'
x11_check "the list hides after the choice" wait_until 10 list_hidden
type_text '>' 150
type_text 'y' 150
expect_text "'>' closes the completed element, the caret between the tags" '<p>x</p><table>y</table>'

# ---- Alt+S, then letters; a quick chord and one held a while
xdotool key End
sleep 0.3
xdotool key alt+s
x11_check "a quick Alt+S shows the style-sheet list" wait_until 10 list_visible
type_text 'zq' 150
x11_check "'z' and 'q' are seen as spells" wait_until 10 spell_seen q
expect_text "after a quick Alt+S the letters land in the text, not in a menu" '<p>x</p><table>y</table>zq'

xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool keydown alt
sleep 0.3
xdotool key s
sleep 0.3
xdotool keyup alt
x11_check "a slow Alt+S shows the style-sheet list" wait_until 10 list_visible
type_text 'wv' 150
x11_check "'w' and 'v' are seen as spells" wait_until 10 spell_seen v
expect_text "after a slow Alt+S the letters land in the text as well" '<p>x</p><table>y</table>zqwv'
x11_check "mousepad kept the focus" editor_focused

x11_end
