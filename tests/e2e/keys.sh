#!/usr/bin/env bash
# Keyboard capture and output under Wine, with the program's own parts in keyprobe.exe:
#  (a) polling path: a line typed slowly into notepad comes out as exactly its spells;
#  (b) event path: a 200-character line of tag names typed fast (5 ms between keys) comes out
#      as exactly its spells, in order, in each of ten runs;
#  (c) for each paste method: the probe pastes a text at notepad's caret and moves the caret
#      back into it; the user's clipboard (text and a private binary format) comes back after.
. "$(dirname "$0")/lib.sh"
e2e_begin keys wincheck keyprobe keyprobe_clip

PROBE_LOG=
PROBE_PID=
PROBE_N=0

# start_probe MODE [args...]: runs keyprobe.exe, waits for it to be ready.
start_probe() {
  local mode=$1
  shift
  PROBE_N=$((PROBE_N + 1))
  PROBE_LOG="$E2E_WORK/probe-$PROBE_N.log"
  : >"$PROBE_LOG"
  EXE_LOG=$PROBE_LOG  # shown by e2e_dump_state on a failure
  wine "$E2E_TOOLS_DIR/keyprobe.exe" --log "$(winpath "$PROBE_LOG")" --mode "$mode" "$@" \
    >"$E2E_WORK/probe-$PROBE_N.out" 2>&1 &
  PROBE_PID=$!
  E2E_PIDS+=("$PROBE_PID")
  wait_for "READY mode=$mode" "$PROBE_LOG" 30 || die "keyprobe ($mode) did not start: $(cat "$PROBE_LOG")"
}

stop_probe() {
  wine taskkill /f /im keyprobe.exe >/dev/null 2>&1
  wait_until 20 not kill -0 "$PROBE_PID" || die "keyprobe did not end"
  wait "$PROBE_PID" 2>/dev/null
}

spell_count() { grep -c ' SPELL ' "$PROBE_LOG"; }
# spells_since N: the spells after the first N, one hex spell per line.
spells_since() { grep ' SPELL ' "$PROBE_LOG" | tail -n +$(($1 + 1)) | sed 's/.* SPELL //' | tr -d '\r'; }
# spells_of TEXT: the spells a text typed character by character gives, one per line.
spells_of() { utf16_hex "$1" | tr ' ' '\n'; }
spell_count_is() { [ "$(spell_count)" -ge "$1" ]; }

# clear_notepad: empties notepad with Ctrl+A, Backspace (held long enough for the polling path)
# and waits until the probe has seen the Backspace; prints the number of spells logged so far.
backspace_spells() { grep -c ' SPELL 0062 0061 0063 006B 0073 0070 0061 0063 0065' "$PROBE_LOG"; }
backspace_spells_above() { [ "$(backspace_spells)" -gt "$1" ]; }
clear_notepad() {
  local before
  before=$(backspace_spells)
  xdotool keydown ctrl keydown a sleep 0.1 keyup a keyup ctrl keydown BackSpace sleep 0.1 keyup BackSpace
  wait_until 10 notepad_text_is "" || return 1
  wait_until 10 backspace_spells_above "$before" || return 1
  sleep 0.2
  spell_count
}

focus_notepad() { timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" || true; }

# typed_check LABEL TEXT DELAY: types TEXT with DELAY ms between keys; the spells logged since
# must be exactly those of TEXT, and notepad must hold TEXT.
typed_check() {
  local label=$1 text=$2 delay=$3 base want got n
  base=$(clear_notepad) || { e2e_fail "$label: notepad could not be cleared"; return; }
  want=$(spells_of "$text")
  n=$(printf '%s\n' "$want" | wc -l)
  xdotool type --delay "$delay" -- "$text"
  # Wait for the state (spells and notepad's text both complete), then make sure no spell
  # too many follows.
  if wait_until 30 typed_ok && sleep 0.3 && typed_ok; then
    e2e_pass "$label"
  else
    got=$(spells_since "$base")
    echo "    want: $(echo $want)"
    echo "    got:  $(echo $got)"
    echo "    notepad: $(wincheck text)"
    e2e_fail "$label"
  fi
}
# typed_ok: within typed_check, the spells since $base are exactly $want and notepad holds $text.
typed_ok() { [ "$(spells_since "$base")" = "$want" ] && notepad_text_is "$(utf16_hex "$text")"; }

e2e_start_notepad

# ---- (a) the polling path, with keys held long enough for Wine's cached key state
start_probe polling
focus_notepad
typed_check "polling: slow typing gives its spells" '<p class=note>ok, 42</p>' 300
stop_probe

# ---- (b) the event path, fast typing
line='<table><tr><th>name</th><td>value</td></tr><tr><td><a href=x>link</a></td></tr></table><ul><li>one<li>two</ul><div><span><em>e</em><b>b</b></span></div><p><br><hr><img src=y><dl><dt>term</dt><dd>said</dd></dl><ol><li>z</ol>'
line=${line:0:200}
[ ${#line} -eq 200 ] || die "the test line is ${#line} characters, not 200"
start_probe events
focus_notepad
for run in 1 2 3 4 5 6 7 8 9 10; do
  typed_check "events: 200 characters at 5 ms, run $run" "$line" 5
done
stop_probe

# ---- (c) insertion with each paste method, and the user's clipboard afterwards
user_text='user 😀 テキスト'
want_clip="text=$(utf16_hex "$user_text")"
want_data="data=00 01 FF 00 7A 7A 00"
clip_is_users() {
  local got
  got=$(wine "$E2E_TOOLS_DIR/keyprobe_clip.exe" get 2>/dev/null | tr -d '\r')
  [ "$got" = "$want_clip"$'\n'"$want_data" ]
}
for method in cv si aep; do
  start_probe events --insert '<td></td>' --left 5 --paste "$method"
  focus_notepad
  wine "$E2E_TOOLS_DIR/keyprobe_clip.exe" set "$user_text" >/dev/null 2>&1 || die "could not set the clipboard"
  clear_notepad >/dev/null || e2e_fail "$method: notepad could not be cleared"
  xdotool type --delay 50 -- 'ab'
  wait_until 10 notepad_text_is "$(utf16_hex ab)"
  xdotool keydown Escape
  sleep 0.1
  xdotool keyup Escape
  e2e_check "$method: the probe inserted on Esc" wait_for '^.{13}INSERTED$' "$PROBE_LOG" 10
  e2e_check "$method: notepad holds the inserted text" wait_until 10 notepad_text_is "$(utf16_hex 'ab<td></td>')"
  e2e_check "$method: the caret stands between the tags" wait_until 5 test "$(wincheck sel)" = "sel=6,6"
  e2e_check "$method: the restore ran" wait_for 'RESTORED$' "$PROBE_LOG" 10
  e2e_check "$method: the user's clipboard is back, text and private data" wait_until 5 clip_is_users
  e2e_check "$method: no message box" not wincheck find-title Tagloomweaver
  stop_probe
done

e2e_end
