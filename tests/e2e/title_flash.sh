#!/usr/bin/env bash
# The on/off title flash and a window that changes its own title meanwhile: notepad holding a
# file is switched off (Ctrl+Shift+Z), opens a new document (Ctrl+N) while the status shows,
# and is switched on again; the untitled document's title stays, the old file's title does not
# come back. Without a change, the flashed title is put back as before.
. "$(dirname "$0")/lib.sh"
e2e_begin title_flash wincheck

title_now() { xdotool getwindowname "$NOTEPAD_WIN" 2>/dev/null; }
title_is() { [ "$(title_now)" = "$1" ]; }
title_begins() { case "$(title_now)" in "$1"*) return 0 ;; *) return 1 ;; esac; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
# title_stays SECONDS TITLE: the title holds that value the whole time (polled every 100 ms).
title_stays() {
  local end=$(( $(date +%s%N) + $1 * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    title_is "$2" || { echo "    title became [$(title_now)]"; return 1; }
    sleep 0.1
  done
}
switch() { xdotool key ctrl+shift+z; }
hotkeys_more_than() { [ "$(grep -c 'desktop: hotkey id=' "$EXE_LOG")" -gt "$1" ]; }

folder=$(e2e_program_folder title_flash)
printf 'hello\r\n' >"$E2E_WORK/a.txt"
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
wine 'C:\windows\system32\notepad.exe' "$(winpath "$E2E_WORK/a.txt")" >"$E2E_WORK/notepad.log" 2>&1 &
E2E_PIDS+=("$!")
NOTEPAD_WIN=$(timeout 30 xdotool search --sync --onlyvisible --class notepad.exe | head -n1)
[ -n "$NOTEPAD_WIN" ] || die "notepad did not appear"
timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" || true
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"
wait_until 10 title_begins 'a.txt'
FILE_TITLE=$(title_now)
e2e_log "notepad's title: [$FILE_TITLE]"
e2e_check "notepad shows the file's title" title_begins 'a.txt'

# ---- a plain flash comes back as it was
switch
e2e_check "off: the status is flashed" wait_until 5 title_is "$FILE_TITLE   (補完OFF)"
e2e_check "off: the file's title comes back" wait_until 6 title_is "$FILE_TITLE"
switch
e2e_check "on: the status is flashed" wait_until 5 title_is "$FILE_TITLE   (補完ON)"
e2e_check "on: the file's title comes back" wait_until 6 title_is "$FILE_TITLE"

# ---- off, Ctrl+N during the flash, on again
switch
e2e_check "off again: the status is flashed" wait_until 5 title_is "$FILE_TITLE   (補完OFF)"
xdotool key ctrl+n
e2e_check "Ctrl+N opens an untitled document" wait_until 5 not title_begins "$FILE_TITLE"
NEW_TITLE=$(title_now)
e2e_log "the new document's title: [$NEW_TITLE]"
hotkeys_before=$(grep -c 'desktop: hotkey id=' "$EXE_LOG")
switch
e2e_check "on again during the flash (the hotkey arrives)" wait_until 5 hotkeys_more_than "$hotkeys_before"
# The restore is due 2 s after the second switch: the new title must hold past that.
e2e_check "the untitled document keeps its title past the restore" title_stays 4 "$NEW_TITLE"

# ---- the next flash is of the new title, and puts that one back
switch
e2e_check "off: the new title is flashed" wait_until 5 title_is "$NEW_TITLE   (補完OFF)"
e2e_check "off: the new title comes back" wait_until 6 title_is "$NEW_TITLE"

e2e_end
