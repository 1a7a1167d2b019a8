#!/usr/bin/env bash
# The paste waits for the application, under Wine:
#  - an editor that reads the clipboard 800 ms after the paste keystroke (slowedit.exe, busy
#    when the keys come) gets "</p>" for each of three "<p>" in a row, in three rounds; the
#    user's clipboard (text and a private binary format) comes back after each round;
#  - the program's clipboard part (keyprobe.exe) pasting three times in a row into the slow
#    editor: all three land, and the user's clipboard comes back once, after the last;
#  - an editor that reads the paste 2.5 s late gets the completion, not the user's clipboard,
#    which is back after the read;
#  - in notepad, the user's clipboard is back right after notepad's paste; a clipboard of
#    pictures only (an enhanced metafile; one with a bitmap and a palette too) comes back byte
#    for byte after a completion; with content on the clipboard that nobody can copy, the
#    completion is typed as characters and the clipboard is not touched;
#  - editors reading CF_TEXT or CF_OEMTEXT (which Wine makes from the delayed CF_UNICODETEXT)
#    get the completion in code page 932, and CF_LOCALE is Japanese.
#  - a paste still unread when the program is asked to close: the editor that reads it after
#    the program has ended gets the completion.
. "$(dirname "$0")/lib.sh"
e2e_begin slow_paste slowedit keyprobe keyprobe_clip wincheck

user_text='user 😀 テキスト'
want_clip="text=$(utf16_hex "$user_text")"$'\n'"data=00 01 FF 00 7A 7A 00"
clip_now() { wine "$E2E_TOOLS_DIR/keyprobe_clip.exe" get 2>/dev/null | tr -d '\r'; }
clip_is_users() { [ "$(clip_now)" = "$want_clip" ]; }
set_user_clip() {
  wine "$E2E_TOOLS_DIR/keyprobe_clip.exe" set "$user_text" >/dev/null 2>&1 && wait_until 5 clip_is_users
}
restores() { grep -c 'clipboard: restored' "$EXE_LOG"; }
reads() { grep -c 'clipboard: read ' "$EXE_LOG"; }
# start_slowedit TITLE LOG DELAY: a slow editor of that title, logging to LOG, busy DELAY ms after
# a paste keystroke before it reads; in front once it is up. Its window in SLOWEDIT_WIN.
start_slowedit() {
  local title=$1 log=$2 delay=$3 win
  : >"$log"
  wine "$E2E_TOOLS_DIR/slowedit.exe" --log "$(winpath "$log")" --delay "$delay" --title "$title" >"$E2E_WORK/$title.out" 2>&1 &
  E2E_PIDS+=("$!")
  wait_for ' READY$' "$log" 30 || die "$title did not start"
  win=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1)
  [ -n "$win" ] || die "$title's window did not appear"
  timeout 10 xdotool windowfocus --sync "$win" || true
  slowedit_in_front() { wincheck fg | grep -q "title='$title'"; }
  wait_until 10 slowedit_in_front || e2e_log "$title is not reported in the foreground yet"
  SLOWEDIT_WIN=$win
}
# logged_text_is LOG TEXT: the slow editor's last logged text is exactly TEXT.
logged_text_is() { [ "$(grep ' TEXT' "$1" | tail -n1 | sed 's/^[0-9]* TEXT *//' | tr -d '\r')" = "$(utf16_hex "$2")" ]; }

folder=$(e2e_program_folder slow_paste)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }

# ---- the slow editor
SLOW_LOG="$E2E_WORK/slowedit.log"
start_slowedit slowedit "$SLOW_LOG" 800
SLOW_WIN=$SLOWEDIT_WIN
slow_in_front() { wincheck fg | grep -q "class='TlwSlowEdit'"; }
slow_text_is() { logged_text_is "$SLOW_LOG" "$1"; }

want=''
for round in 1 2 3; do
  set_user_clip || e2e_fail "round $round: the user's clipboard is set"
  n0=$(reads)
  if [ "$round" -gt 1 ]; then
    xdotool key ctrl+End Return
    want+=$'\r\n'
    wait_until 10 slow_text_is "$want" || e2e_fail "round $round: a new line in slowedit"
    sleep 0.3
  fi
  # Each "<p>" once the paste before it has landed: keys typed while the editor is busy reach
  # it (and every hook) in one burst when it wakes, and a Shift in such a burst was seen lost
  # (Wine's AttachThreadInput, one way of finding the caret, clears the thread's key state).
  line=$want
  for k in 1 2 3; do
    xdotool type --delay 100 -- '<p>'
    line="$line<p>"
    now="$line$(printf '</p>%.0s' $(seq 1 "$k"))"
    if wait_until 20 slow_text_is "$now"; then
      e2e_pass "round $round, '<p>' $k: '</p>' lands in the slow editor"
    else
      echo "    want: $(utf16_hex "$now")"
      echo "    got:  $(grep ' TEXT' "$SLOW_LOG" | tail -n1)"
      e2e_fail "round $round, '<p>' $k: '</p>' lands in the slow editor"
    fi
  done
  want=$now
  three_read() { [ "$(reads)" -eq $((n0 + 3)) ]; }
  e2e_check "round $round: the editor read three pastes" wait_until 10 three_read
  e2e_check "round $round: the user's clipboard is back, text and private data" wait_until 5 clip_is_users
done
grep -E 'clipboard: (read|restored)' "$EXE_LOG" | sed 's/^/    /'
e2e_check "no paste ran into the bound" not grep -q 'not read within' "$EXE_LOG"
e2e_check "no message box" not wincheck find-title Tagloomweaver

# ---- notepad: the clipboard is back right after notepad's paste
e2e_start_notepad
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"
set_user_clip || e2e_fail "notepad: the user's clipboard is set"
r0=$(restores)
type_keys '<p>'
e2e_check "notepad: '<p>' leaves '<p></p>'" wait_until 10 notepad_text_is "$(utf16_hex '<p></p>')"
restored_since() { [ "$(restores)" -gt "$r0" ]; }
e2e_check "notepad: the restore followed the read" wait_until 5 restored_since
e2e_check "notepad: the user's clipboard is back, text and private data" wait_until 5 clip_is_users
grep 'clipboard: restored' "$EXE_LOG" | tail -n1 | sed 's/^/    /'

# ---- pictures on the clipboard come back as they were
notepad_ends_with_p() { [[ "$(wincheck text)" == *"$(utf16_hex '<p></p>')" ]]; }
pictures() { wine "$E2E_TOOLS_DIR/keyprobe_clip.exe" get-pictures 2>/dev/null | tr -d '\r' | grep -v '^formats='; }
for kind in emf all; do
  wine "$E2E_TOOLS_DIR/keyprobe_clip.exe" set-pictures "$kind" >/dev/null 2>&1 || e2e_fail "$kind: pictures put on the clipboard"
  before=$(pictures)
  grep -q '^emf=[0-9A-F]' <<<"$before" || e2e_fail "$kind: the metafile can be read back before the completion"
  [ "$kind" = emf ] || grep -q '^palette=[0-9A-F]' <<<"$before" || e2e_fail "all: the palette can be read back before"
  r0=$(restores)
  timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" 2>/dev/null || true
  xdotool key ctrl+End Return
  type_keys '<p>'
  e2e_check "$kind: the completion lands in notepad" wait_until 10 notepad_ends_with_p
  restored_since() { [ "$(restores)" -gt "$r0" ]; }
  e2e_check "$kind: the restore followed the read" wait_until 5 restored_since
  after=$(pictures)
  if [ "$after" = "$before" ]; then
    e2e_pass "$kind: the pictures are back byte for byte ($(grep -o '^emf=' <<<"$after" | wc -l) metafile, $(wc -c <<<"$before") hex characters)"
  else
    diff <(tr ' ' '\n' <<<"$before") <(tr ' ' '\n' <<<"$after") | head -n 10 | sed 's/^/    /'
    e2e_fail "$kind: the pictures are back byte for byte"
  fi
done

# ---- content that cannot be kept: the completion is typed, the clipboard left alone
HOLD_OUT="$E2E_WORK/hold.out"
wine "$E2E_TOOLS_DIR/keyprobe_clip.exe" hold-ownerdisplay 'drawn by its owner' 20000 >"$HOLD_OUT" 2>&1 &
hold_pid=$!
E2E_PIDS+=("$hold_pid")
wait_for '^holding' "$HOLD_OUT" 20 || e2e_fail "owner-drawn: the holder owns the clipboard"
held_text="text=$(utf16_hex 'drawn by its owner')"
held_clip() { [ "$(clip_now | head -n1)" = "$held_text" ]; }
wait_until 5 held_clip || e2e_fail "owner-drawn: the holder's text is on the clipboard"
timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" 2>/dev/null || true
xdotool key ctrl+End Return
t0=$(grep -c 'the text is typed instead' "$EXE_LOG")
type_keys '<p>'
e2e_check "owner-drawn: the completion lands in notepad" wait_until 10 notepad_ends_with_p
typed_since() { [ "$(grep -c 'the text is typed instead' "$EXE_LOG")" -gt "$t0" ]; }
e2e_check "owner-drawn: it was typed, not pasted" typed_since
grep 'the text is typed instead' "$EXE_LOG" | tail -n1 | sed 's/^/    /'
e2e_check "owner-drawn: the clipboard still holds the holder's content" held_clip
e2e_check "owner-drawn: still owned by the holder, not taken" \
  bash -c "wine '$E2E_TOOLS_DIR/keyprobe_clip.exe' get-pictures 2>/dev/null | tr -d '\r' | grep -q '^formats=.* 128\b'"
wait_until 30 not kill -0 "$hold_pid" || e2e_log "the holder did not end"

# ---- an editor busy for 2.5 s before it reads the paste gets the completion
LATE_LOG="$E2E_WORK/slowedit-late.log"
start_slowedit slowedit-late "$LATE_LOG" 2500
user_text_late='MY-OWN-CLIP'
want_late="text=$(utf16_hex "$user_text_late")"$'\n'"data=00 01 FF 00 7A 7A 00"
wine "$E2E_TOOLS_DIR/keyprobe_clip.exe" set "$user_text_late" >/dev/null 2>&1 || e2e_fail "late: the user's clipboard is set"
late_clip_back() { [ "$(clip_now)" = "$want_late" ]; }
wait_until 5 late_clip_back || e2e_fail "late: the user's clipboard is set"
n0=$(reads)
xdotool type --delay 100 -- 'ab <p>'
late_text_is() { logged_text_is "$LATE_LOG" "$1"; }
e2e_check "late: 'ab <p>' becomes 'ab <p></p>' in an editor reading 2.5 s late" wait_until 15 late_text_is 'ab <p></p>'
read_since() { [ "$(reads)" -gt "$n0" ]; }
e2e_check "late: the program saw the read" wait_until 5 read_since
grep 'clipboard: read ' "$EXE_LOG" | tail -n1 | sed 's/^/    /'
last_read_ms() { grep 'clipboard: read [0-9]' "$EXE_LOG" | tail -n1 | sed -n 's/.*clipboard: read \([0-9]*\) ms after.*/\1/p'; }
read_was_late() { [ "$(last_read_ms)" -ge 2000 ]; }
e2e_check "late: the read came more than 2 s after the keystroke" read_was_late
e2e_check "late: the user's clipboard is back after the read" wait_until 5 late_clip_back
e2e_check "late: no paste ran into a bound" not grep -q 'not read within' "$EXE_LOG"

# ---- a paste nobody has read when the program closes: the text stays for its reader
ELOG="$E2E_WORK/slowedit-exit.log"
# Long enough that the close request and the exit come first, even on a loaded machine.
start_slowedit slowedit-exit "$ELOG" 15000
xdotool type --delay 100 -- '<p>'
e2e_check "at exit: the paste keystroke reached the editor" wait_for ' PASTE-KEY$' "$ELOG" 10
wine taskkill /im tagloomweaver.exe >/dev/null 2>&1
e2e_check "at exit: the program ends through its shut-down" e2e_wait_log 'ENDED$' 20
wait_until 20 exe_gone || e2e_fail "at exit: the process ends"
e2e_check "at exit: the editor had not read the paste before the program ended" not grep -q ' READ$' "$ELOG"
exit_text_is() { logged_text_is "$ELOG" '<p></p>'; }
e2e_check "at exit: the editor reads '</p>' after the program is gone" wait_until 30 exit_text_is
# Here, before the clipboard part's own runs: after a hook process has ended, Wine at times
# delivers no more keys to the program's hook. The program runs beside those as before.
e2e_start_exe "$(e2e_program_folder slow_paste_again)"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY again"; e2e_end; }

# ---- the clipboard part alone: three pastes in a row into the slow editor
for run in 1 2; do
  PROBE_LOG="$E2E_WORK/probe-$run.log"
  : >"$PROBE_LOG"
  # It ends by itself: a hook process killed by force leaves Wine delivering no more keys to the
  # other hooks, the program's included.
  wine "$E2E_TOOLS_DIR/keyprobe.exe" --log "$(winpath "$PROBE_LOG")" --mode events --insert '</p>' --times 3 \
    --exit-after 15000 >"$E2E_WORK/probe-$run.out" 2>&1 &
  probe_pid=$!
  E2E_PIDS+=("$probe_pid")
  wait_for 'READY mode=events' "$PROBE_LOG" 30 || die "keyprobe did not start"
  timeout 10 xdotool windowfocus --sync "$SLOW_WIN" || true
  wait_until 10 slow_in_front || e2e_log "slowedit is not reported in the foreground yet"
  set_user_clip || e2e_fail "probe $run: the user's clipboard is set"
  xdotool key ctrl+End Return
  want+=$'\r\n'
  wait_until 10 slow_text_is "$want" || e2e_fail "probe $run: a new line in slowedit"
  sleep 0.3
  xdotool keydown Escape sleep 0.1 keyup Escape
  want+='</p></p></p>'
  e2e_check "probe $run: three pastes in a row land in the slow editor" wait_until 20 slow_text_is "$want"
  e2e_check "probe $run: the restore ran" wait_for 'RESTORED$' "$PROBE_LOG" 10
  e2e_check "probe $run: the user's clipboard came back once" grep -q 'RESTORES 1$' "$PROBE_LOG"
  e2e_check "probe $run: the user's clipboard is back, text and private data" wait_until 5 clip_is_users
  grep -E 'clipboard: ' "$PROBE_LOG" | sed 's/^/    /'
  wait_for 'EXIT$' "$PROBE_LOG" 30 || e2e_fail "probe $run: keyprobe ends"
  wait_until 20 not kill -0 "$probe_pid" || die "keyprobe did not end"
done


# ---- programs reading the text formats Wine makes from the announced CF_UNICODETEXT
for fmt in text oem; do
  ALOG="$E2E_WORK/slowedit-$fmt.log"
  : >"$ALOG"
  wine "$E2E_TOOLS_DIR/slowedit.exe" --log "$(winpath "$ALOG")" --delay 300 --read "$fmt" >/dev/null 2>&1 &
  E2E_PIDS+=("$!")
  wait_for ' READY$' "$ALOG" 30 || die "slowedit --read $fmt did not start"
  win=$(timeout 30 xdotool search --sync --onlyvisible --name "^slowedit-$fmt\$" | head -n1)
  [ -n "$win" ] || die "slowedit-$fmt's window did not appear"
  PROBE_LOG="$E2E_WORK/probe-$fmt.log"
  : >"$PROBE_LOG"
  wine "$E2E_TOOLS_DIR/keyprobe.exe" --log "$(winpath "$PROBE_LOG")" --mode events --insert '日本語 <p>' \
    --exit-after 10000 >/dev/null 2>&1 &
  probe_pid=$!
  E2E_PIDS+=("$probe_pid")
  wait_for 'READY mode=events' "$PROBE_LOG" 30 || die "keyprobe did not start"
  timeout 10 xdotool windowfocus --sync "$win" || true
  in_front() { wincheck fg | grep -q "title='slowedit-$fmt'"; }
  wait_until 10 in_front || e2e_log "slowedit-$fmt is not reported in the foreground yet"
  set_user_clip || e2e_fail "$fmt: the user's clipboard is set"
  xdotool keydown Escape sleep 0.1 keyup Escape
  ansi_text_is() { [ "$(grep ' TEXT' "$ALOG" | tail -n1 | sed 's/^[0-9]* TEXT *//' | tr -d '\r')" = "$(utf16_hex '日本語 <p>')" ]; }
  e2e_check "$fmt: a program reading CF_${fmt^^}TEXT gets the completion" wait_until 10 ansi_text_is
  e2e_check "$fmt: CF_LOCALE says Japanese" grep -q 'LOCALE 0411' "$ALOG"
  e2e_check "$fmt: the restore ran" wait_for 'RESTORED$' "$PROBE_LOG" 10
  e2e_check "$fmt: the user's clipboard is back, text and private data" wait_until 5 clip_is_users
  wait_for 'EXIT$' "$PROBE_LOG" 30 || e2e_fail "$fmt: keyprobe ends"
  wait_until 20 not kill -0 "$probe_pid" || die "keyprobe did not end"
done

e2e_end
