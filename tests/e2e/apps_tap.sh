#!/usr/bin/env bash
# A quick tap of the Applications key under Wine, beside notepad: the program takes the key for
# wrap paste, so its release must not reach notepad either, which would open notepad's own
# context menu over ours. A held key (tests/e2e/wrap.sh) releases it after our menu is up; a tap
# releases it while the program is still copying the selection.
#  - APPS_TAPS (default 24) quick taps, each followed by our menu; never a menu of notepad's.
. "$(dirname "$0")/lib.sh"
e2e_begin apps_tap wincheck

TAPS=${APPS_TAPS:-24}
folder=$(e2e_program_folder apps_tap)
rm -f "$folder/tagloomweaver.ini"
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad

notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
focus_notepad() {
  timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" 2>/dev/null
  wait_until 5 notepad_in_front
}
pid_of_class() { wincheck list | grep "class='$1'" | head -n1 | sed -n 's/.* pid=\([0-9]*\) .*/\1/p'; }
# Visible pop-up menus of a process.
menus_of() { wincheck list | grep "class='#32768'" | grep 'visible=1' | grep -c " pid=$1 "; }
no_menu() { [ "$(wincheck list | grep "class='#32768'" | grep -c 'visible=1')" -eq 0 ]; }
opens() { grep -c 'desktop: menu open$' "$EXE_LOG"; }
closes() { grep -c 'desktop: menu closed, chose' "$EXE_LOG"; }
menu_opened() { [ "$(opens)" -gt "$opens_before" ]; }
menu_closed() { [ "$(closes)" -ge "$(opens)" ]; }

focus_notepad || e2e_log "notepad is not reported in the foreground yet"
xdotool type --delay 120 'some words to select'
eval "$(xdotool getwindowgeometry --shell "$NOTEPAD_WIN" | sed 's/^/NP_/')"
NP_W=$NP_WIDTH NP_H=$NP_HEIGHT
xdotool mousemove $((NP_X + 60)) $((NP_Y + 60))
NOTEPAD_PID=$(pid_of_class Notepad)
EXE_WIN_PID=$(pid_of_class TagloomweaverList)
e2e_log "notepad pid $NOTEPAD_PID, program pid $EXE_WIN_PID"
[ -n "$NOTEPAD_PID" ] && [ -n "$EXE_WIN_PID" ] || { e2e_fail "both processes are found"; e2e_end; }

ours=0
theirs=0
for ((i = 1; i <= TAPS; i++)); do
  focus_notepad
  xdotool key End ctrl+shift+Left  # the last word selected, as a user would before wrap paste
  opens_before=$(opens)
  xdotool key Menu  # a quick tap: down and up about 12 ms apart
  if wait_until 10 menu_opened; then
    sleep 0.6  # time for a context menu of notepad's to come up on the release
    [ "$(menus_of "$EXE_WIN_PID")" -ge 1 ] && ours=$((ours + 1))
    n=$(menus_of "$NOTEPAD_PID")
    if [ "$n" -gt 0 ]; then
      theirs=$((theirs + 1))
      e2e_log "tap $i: notepad opened its own context menu"
    fi
  else
    e2e_log "tap $i: the program showed no menu"
  fi
  # Close whatever is open with clicks on notepad's page, away from the menus (which open at
  # the pointer and at the caret, both near the top left); keys do not reach a Wine menu here.
  for attempt in 1 2 3; do
    no_menu && break
    xdotool mousemove $((NP_X + NP_W - 40)) $((NP_Y + NP_H - 40)) sleep 0.2 click 1
    wait_until 3 no_menu
  done
  no_menu || e2e_log "tap $i: a menu stays open"
  xdotool mousemove $((NP_X + 60)) $((NP_Y + 60))
  wait_until 5 menu_closed || e2e_log "tap $i: our menu did not report closing"
done
e2e_log "$TAPS taps: our menu $ours times, notepad's context menu $theirs times"
e2e_check "every tap opened the wrap-paste menu ($ours of $TAPS)" test "$ours" -eq "$TAPS"
e2e_check "no tap let notepad open its context menu ($theirs of $TAPS)" test "$theirs" -eq 0
e2e_check "the program still runs" exe_alive
e2e_end
