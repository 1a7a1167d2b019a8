#!/usr/bin/env bash
# The program's own keys do not come back as the user's: with completion on, "<p>" in mousepad
# makes the program paste "</p>" (Ctrl+V through XTest) and put the caret back between the tags
# (Left keys through XTest). The keys the program counts are exactly the typed ones, in order,
# and the next typed key lands between the tags; a chord of its own seen as the user's would
# have ended the completion (Ctrl+V) or moved it (Left).
. "$(dirname "$0")/lib.sh"
x11_begin own_keys

x11_start_mousepad
folder=$(x11_program_folder main)
x11_start_program "$folder"
x11_wait_log 'READY$' 20 || die "the program did not start"

spells() { sed -n 's/^[0-9:.]* SPELL \(.*\)$/\1/p' "$PROG_LOG"; }

type_text '<p>' 60
expect_text "the program closes the tag and leaves the caret between" '<p></p>' 10
type_text 'x' 60
expect_text "the next key goes between the tags" '<p>x</p>' 10
wait_until 5 eval '[ "$(spells | wc -l)" -ge 4 ]'
x11_check "the program counted only the typed keys: < p > x" \
  eval '[ "$(spells | tr "\n" " ")" = "< p > x " ]'
echo "    counted: $(spells | tr '\n' ' ')"

x11_end
