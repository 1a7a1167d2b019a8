#!/usr/bin/env bash
# A held key as the program counts it: the X server repeats a held key without raw events, so the
# program counts the repeats itself from the server's repeat delay and rate. Held for about a
# second, a letter and then Backspace count as often as mousepad received them (its text read
# through AT-SPI), with completion off so that nothing of the program's comes in between. A busy
# server repeats late and makes one repeat fewer than its rate says: one more than the editor
# got is what that costs, and all that is allowed; without the counting the program would have
# one key for the whole hold.
. "$(dirname "$0")/lib.sh"
x11_begin key_repeat

x11_start_mousepad
folder=$(x11_program_folder main)
x11_start_program "$folder"
x11_wait_log 'READY$' 20 || die "the program did not start"
xdotool key --clearmodifiers ctrl+shift+z
x11_wait_log ' desktop: hotkey 9 key 90$' 5 || die "the on/off hotkey did not reach the program"

spell_count() { grep -cE -- " SPELL $1\$" "$PROG_LOG"; }
text_length() { local t; t=$(editor_text); echo "${#t}"; }
# The editor's text no longer changes (the last repeats have arrived).
text_settled() {
  local a b
  a=$(editor_text)
  sleep 0.2
  b=$(editor_text)
  [ "$a" = "$b" ]
}

# The hold itself is the stimulus: about 1.2 s, well past the repeat delay.
xdotool keydown x
sleep 1.2
xdotool keyup x
wait_until 10 text_settled
typed=$(editor_text | tr -cd x | wc -c)
wait_until 5 eval '[ "$(spell_count x)" -ge "$typed" ]'
echo "    mousepad typed $typed, the program counted $(spell_count x)"
x11_check "a held x counts as often as mousepad typed it ($typed, more than one; a late server: one more)" \
  eval '[ "$typed" -gt 1 ] && [ "$(spell_count x)" -ge "$typed" ] && [ "$(spell_count x)" -le $((typed + 1)) ]'

before=$(text_length)
xdotool keydown BackSpace
sleep 0.9
xdotool keyup BackSpace
wait_until 10 text_settled
deleted=$((before - $(text_length)))
wait_until 5 eval '[ "$(spell_count backspace)" -ge "$deleted" ]'
echo "    mousepad deleted $deleted, the program counted $(spell_count backspace)"
x11_check "a held Backspace counts as often as it deleted ($deleted, more than one; a late server: one more)" \
  eval '[ "$deleted" -gt 1 ] && [ "$(spell_count backspace)" -ge "$deleted" ] && [ "$(spell_count backspace)" -le $((deleted + 1)) ]'

x11_end
