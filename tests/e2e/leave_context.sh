#!/usr/bin/env bash
# A completion ends where the user leaves it. With the list open after "<p" in notepad:
#  (a) the user switches to WordPad: the list hides within half a second, and Down, Enter, "x"
#      give WordPad a line break and "x";
#  (b) the user clicks at the start of "hello world <p": the list hides, Down and Enter give a
#      line break at the clicked place;
#  (c) the user presses Home: the list hides, Enter gives a line break at the line start;
# and each time a completion works afterwards.
. "$(dirname "$0")/lib.sh"
e2e_begin leave_context wincheck

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
list_hidden() { wincheck find-class TagloomweaverList | grep -q 'visible=0'; }
fg_is() { wincheck fg | grep -q "class='$1'"; }
wordpad_text_is() { [ "$(wincheck wordpad-text)" = "$1" ]; }
spell_seen() { grep -qE "SPELL $1\$" "$EXE_LOG"; }
ended_count() { grep -c "CONTEXT ENDED $1\$" "$EXE_LOG"; }
ended_more_than() { [ "$(ended_count "$1")" -gt "$2" ]; }
# ms since midnight of the last "CONTEXT ENDED REASON" line of the exe's log (local time)
ended_at_ms() {
  local t
  t=$(grep "CONTEXT ENDED $1\$" "$EXE_LOG" | tail -n1 | cut -c1-12)
  [ -n "$t" ] || return 1
  echo $(( (10#${t:0:2} * 3600 + 10#${t:3:2} * 60 + 10#${t:6:2}) * 1000 + 10#${t:9:3} ))
}
now_ms() {
  local t
  t=$(date +%H:%M:%S.%3N)
  echo $(( (10#${t:0:2} * 3600 + 10#${t:3:2} * 60 + 10#${t:6:2}) * 1000 + 10#${t:9:3} ))
}
expect_notepad() {  # what TEXT
  e2e_check "$1" wait_until 10 notepad_text_is "$(utf16_hex "$2")"
  echo "    notepad: $(wincheck text)"
}
expect_wordpad() {  # what TEXT
  e2e_check "$1" wait_until 10 wordpad_text_is "$(utf16_hex "$2")"
  echo "    wordpad: $(wincheck wordpad-text)"
}
# focus_window XID CLASS: X focus, then until Wine's foreground has followed (it does not always
# at once, and now and then not at all: then the window is also activated from inside Wine);
# prints the time of the attempt that took.
focus_window() {
  local attempt t
  for attempt in 1 2 3 4 5; do
    t=$(now_ms)
    timeout 10 xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
    [ "$attempt" -ge 3 ] && wincheck activate "$2" >/dev/null
    if wait_until 2 fg_is "$2"; then
      echo "$t"
      return 0
    fi
    e2e_log "attempt $attempt: the foreground is still $(wincheck fg)" >&2
  done
  return 1
}
clear_notepad() {
  xdotool keydown ctrl keydown a sleep 0.1 keyup a keyup ctrl keydown BackSpace sleep 0.1 keyup BackSpace
  wait_until 10 notepad_text_is ""
  sleep 0.3
}
open_list_after() {  # TEXT: typed into notepad, the list must open after it
  type_keys "$1"
  e2e_check "the list is open after '$1'" wait_until 10 list_visible
}

folder=$(e2e_program_folder leave)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }

wine 'C:\Program Files\Windows NT\Accessories\wordpad.exe' >"$E2E_WORK/wordpad.log" 2>&1 &
E2E_PIDS+=("$!")
WORDPAD_WIN=$(timeout 30 xdotool search --sync --onlyvisible --class wordpad.exe | head -n1)
[ -n "$WORDPAD_WIN" ] || die "WordPad did not appear"
e2e_start_notepad
# Side by side, so that a click in one never lands in the other.
wincheck place Notepad 0 0 620 500 || die "notepad could not be placed"
wincheck place WORDPADTOP 650 0 620 500 || die "WordPad could not be placed"
wait_until 10 wordpad_text_is "" || die "WordPad's text cannot be read: $(wincheck wordpad-text)"
focus_window "$NOTEPAD_WIN" Notepad >/dev/null || die "notepad does not come to the front"

# ---- (a) another window takes the foreground
open_list_after '<p'
switched=$(focus_window "$WORDPAD_WIN" WORDPADTOP) || { wincheck fg; wincheck list | grep visible=1; grep -v "desktop: key" "$EXE_LOG" | tail -n 30; die "WordPad does not come to the front"; }
e2e_check "(a) the list hides after the switch" wait_until 5 list_hidden
if ended=$(ended_at_ms foreground); then
  e2e_log "(a) the completion ended $((ended - switched)) ms after the switch began"
  e2e_check "(a) ... within half a second" test $((ended - switched)) -lt 500
else
  e2e_fail "(a) the log tells the completion ended on the foreground switch"
fi
xdotool key Down
sleep 0.3
xdotool key Return
sleep 0.3
type_keys 'x'
expect_wordpad "(a) Down, Enter, 'x' give WordPad a line break and 'x'" $'\r\nx'
expect_notepad "(a) notepad keeps '<p'" '<p'
type_keys '<b>'
expect_wordpad "(a) a completion works in WordPad afterwards" $'\r\nx<b></b>'

# ---- (b) a click at the start of the text
focus_window "$NOTEPAD_WIN" Notepad >/dev/null || die "notepad does not come back to the front"
clear_notepad || e2e_fail "(b) notepad could not be cleared"
type_keys 'hello world '
xdotool key Home
sleep 0.3
read -r cx cy cb < <(wincheck caret-screen | sed -n 's/^caret=\([0-9-]*\),\([0-9-]*\),\([0-9-]*\)$/\1 \2 \3/p')
[ -n "$cb" ] || die "no caret position in notepad"
xdotool key End
sleep 0.3
open_list_after '<p'
before=$(ended_count mouse)
xdotool mousemove "$((cx + 1))" "$(((cy + cb) / 2))" click 1
e2e_check "(b) the list hides after the click" wait_until 5 list_hidden
e2e_check "(b) the log tells the completion ended on the click" wait_until 5 ended_more_than mouse "$before"
xdotool key Down
sleep 0.3
xdotool key Return
expect_notepad "(b) Down, Enter give a line break at the clicked place" $'\r\nhello world <p'
type_keys '<b>'
expect_notepad "(b) a completion works at the clicked place afterwards" $'\r\n<b></b>hello world <p'

# ---- (c) Home
clear_notepad || e2e_fail "(c) notepad could not be cleared"
open_list_after 'hello world <p'
xdotool key Home
e2e_check "(c) the list hides after Home" wait_until 5 list_hidden
xdotool key Return
expect_notepad "(c) Enter gives a line break at the line start" $'\r\nhello world <p'
type_keys '<b>'
expect_notepad "(c) a completion works afterwards" $'\r\n<b></b>hello world <p'

e2e_check "no message box came up" not wincheck find-title Tagloomweaver
e2e_end
