#!/usr/bin/env bash
# The full-width option under Wine, where notepad's input method answers nothing to another
# process: the program falls back to the input-mode key, so completion works as it always did.
#  - imeprobe.exe: the program's query on notepad gives no answer; the figures of the query and
#    of a direct round trip to notepad's hidden "IME" window are printed (median, p95 in ms);
#  - the exe with the option on (the default) completes "<p>", lists attributes after a space in
#    a start tag, asks the input method only at those moments, and logs what each query cost;
#  - the input-mode key (which Wine reports only as "kanaS") leaves completion on.
. "$(dirname "$0")/lib.sh"
e2e_begin ime wincheck imeprobe

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
list_hidden() { wincheck find-class TagloomweaverList | grep -q 'visible=0'; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
expect_text() {  # what TEXT
  e2e_check "$1" wait_until 10 notepad_text_is "$(utf16_hex "$2")"
  echo "    notepad: $(wincheck text-utf8)"
}
# median of the numbers on stdin
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

folder=$(e2e_program_folder ime)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"

type_keys '<p>'
expect_text "with the full-width option on, '<p>' leaves '<p></p>'" '<p></p>'
xdotool key End
type_keys '<tab'
e2e_check "'<tab' shows the list" wait_until 10 list_visible
xdotool key Return
expect_text "Enter completes 'table'" '<p></p><table'
e2e_check "the list hides after the choice" wait_until 10 list_hidden
type_keys ' '
e2e_check "a space in the start tag lists the attributes" wait_until 10 list_visible
xdotool key Escape
e2e_check "Esc hides the list" wait_until 10 list_hidden
type_keys 'abcdefgh'
expect_text "plain letters land in the text" '<p></p><table abcdefgh'

# The input-mode key: Wine reports it as virtual key 243 ("kanaS", half width) at every press.
xdotool key End
xdotool key Zenkaku_Hankaku
e2e_check "the input-mode key is seen as 'kanaS'" wait_for ' SPELL kanaS$' "$EXE_LOG" 10
type_keys '<b>'
expect_text "after it, '<b>' still completes" '<p></p><table abcdefgh<b></b>'

spells=$(grep -c ' SPELL ' "$EXE_LOG")
queries=$(grep -c 'desktop: IME query ' "$EXE_LOG")
e2e_log "$spells spells, $queries input-method queries"
e2e_check "every query of the exe got no answer" not grep -q 'desktop: IME query answered' "$EXE_LOG"
e2e_check "the input method is asked when it matters, not for every key ($queries of $spells)" \
  test "$queries" -gt 0 -a "$queries" -lt "$spells"
ms=$(sed -n 's/.*desktop: IME query .* in \([0-9.]*\) ms$/\1/p' "$EXE_LOG" | median)
e2e_log "exe's query under Wine: median ${ms:-?} ms over $queries queries"

# Last, so that nothing of it can stand between the keys and notepad.
probe=$(wine "$E2E_TOOLS_DIR/imeprobe.exe" --count 200 2>/dev/null | tr -d '\r')
echo "$probe" | sed 's/^/    imeprobe: /'
e2e_check "the program's query on notepad gets no answer under Wine (the fallback is what runs here)" \
  grep -q '^query answer=none ' <<<"$probe"

e2e_end
