#!/usr/bin/env bash
# "e.終了タグ直前に貼り付け" on tab-indented lines under Wine, WRAP_TRIES times (default 10) in one
# session: each time the indent (a tab) is pasted with Ctrl+V right after the menu hands the
# foreground back to notepad, then "<" is typed. The synthetic Ctrl must not be lost to notepad's
# activation: a lone "v" in place of the tab shows that it was.
. "$(dirname "$0")/lib.sh"
e2e_begin wrap_indent wincheck

TRIES=${WRAP_TRIES:-10}
folder=$(e2e_program_folder wrap_indent)
rm -f "$folder/tagloomweaver.ini"
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad

focus_notepad() { timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" 2>/dev/null || true; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
clip_is() { [ "$(wincheck clip)" = "$(utf16_hex "$1")" ]; }
put_text() {
  focus_notepad
  xdotool keydown ctrl keydown a sleep 0.1 keyup a keyup ctrl keydown BackSpace sleep 0.1 keyup BackSpace
  wait_until 10 notepad_text_is "" || return 1
  wincheck set-clip "$1" || return 1
  xdotool keydown ctrl keydown v sleep 0.1 keyup v keyup ctrl
  wait_until 10 notepad_text_is "$(utf16_hex "$1")"
}
opens() { grep -c 'desktop: menu open$' "$EXE_LOG"; }
closes_with() { grep 'desktop: menu closed, chose' "$EXE_LOG" | tail -n1 | grep -q "chose $1\$"; }
menu_rect() { wincheck find-class '#32768' | grep 'visible=1' | head -n1 | sed -n 's/.* rect=\([^ ]*\) .*/\1/p'; }
menu_shown() { [ -n "$(menu_rect)" ]; }
rows=$(iconv -f CP932 -t UTF-8 "$folder/insert.dat" | tr '\r' '\n' | grep -c ',')
[ "$rows" -gt 10 ] && rows=10

lines=$'\tone\r\n\ttwo'
ok=0
for ((i = 1; i <= TRIES; i++)); do
  put_text "$lines" || { e2e_log "try $i: notepad does not take the lines"; continue; }
  wincheck set-clip 'mine' >/dev/null
  focus_notepad
  wait_until 5 notepad_in_front
  xdotool key ctrl+a
  caret=$(wincheck caret-screen | sed -n 's/^caret=//p')
  xdotool mousemove $(( $(cut -d, -f1 <<<"$caret") + 30 )) $(( $(cut -d, -f3 <<<"$caret") + 10 ))
  before=$(opens)
  # Held until the menu is up, as wrap.sh does: this test is about the paste after the menu.
  xdotool keydown Menu
  wait_until 10 eval '[ "$(opens)" -gt "$before" ]' && wait_until 10 menu_shown
  xdotool keyup Menu
  rect=$(menu_rect)
  [ -n "$rect" ] || { e2e_log "try $i: no menu"; continue; }
  IFS=, read -r l t r b <<<"$rect"
  n=$((rows + 2))
  xdotool mousemove $(( (l + r) / 2 )) $(( t + (b - t) * 3 / (2 * n) )) sleep 0.2 click 1  # item 1
  wait_until 10 closes_with 2 || { e2e_log "try $i: the menu did not take the click"; continue; }
  # The tab replaces the selection, then "<" is typed.
  if wait_until 10 notepad_text_is "$(utf16_hex $'\t<')"; then
    ok=$((ok + 1))
  else
    e2e_log "try $i: notepad holds $(wincheck text) instead of a tab and '<'"
  fi
  xdotool key Escape  # leaves element completion
  sleep 0.3
done
e2e_log "$ok of $TRIES tries pasted the indent"
e2e_check "every try pasted the tab with its Ctrl ($ok of $TRIES)" test "$ok" -eq "$TRIES"
e2e_check "the program still runs" exe_alive
e2e_end
