#!/usr/bin/env bash
# A full property name typed after Alt+S and taken with Enter writes that property, not a longer
# one that begins with it ("color" gives "color: ;", not "color-interpolation-filters: ;").
. "$(dirname "$0")/lib.sh"
e2e_begin full_names wincheck

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
list_hidden() { wincheck find-class TagloomweaverList | grep -q 'visible=0'; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }

folder=$(e2e_program_folder full_names)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"

text=''
for name in color border font margin; do
  sleep 0.3
  xdotool key alt+s
  e2e_check "Alt+S shows the style-sheet list (before '$name')" wait_until 10 list_visible
  type_keys "$name"
  xdotool key Return
  # The caret stands before the ";": End, then a line break of our own for the next property.
  text="$text$name: ;"
  e2e_check "Alt+S '$name' Enter writes '$name: ;'" wait_until 10 notepad_text_is "$(utf16_hex "$text")"
  echo "    notepad: $(wincheck text-utf8)"
  xdotool key Escape
  sleep 0.3
  xdotool key End
  sleep 0.3
  xdotool key Return
  text="$text"$'\r\n'
  wait_until 10 notepad_text_is "$(utf16_hex "$text")" || e2e_fail "the line break after '$name'"
done

e2e_end
