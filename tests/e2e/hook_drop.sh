#!/usr/bin/env bash
# The key wake and a dropped hook, with real key events in Wine's notepad:
#  - the program runs on the hook's wake (no 1 ms tick) and watches the keyboard beside the hook;
#  - the hook is removed behind the program's back, as Windows drops a hook that was too slow
#    (a test-mode message does it): the next key goes unseen, the watch notices within about
#    two seconds and installs the hook again, and completion works as before.
. "$(dirname "$0")/lib.sh"
e2e_begin hookdrop wincheck

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
expect_text() {  # what TEXT
  e2e_check "$1" wait_until 10 notepad_text_is "$(utf16_hex "$2")"
  echo "    notepad: $(wincheck text-utf8)"
}

folder=$(e2e_program_folder hookdrop)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_check "input runs on the key hook's wake" grep -q 'INPUT: key wake' "$EXE_LOG"
e2e_check "keyboard input is watched beside the hook" grep -q 'desktop: watching keyboard input' "$EXE_LOG"
e2e_start_notepad
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"

type_keys '<p>'
expect_text "'<p>' leaves '<p></p>' in notepad" '<p></p>'
e2e_check "typing with a live hook does not look like a dropped one" not grep -q 'installing it again' "$EXE_LOG"

# ---- the hook goes away unannounced
wincheck broadcast Tagloomweaver.Test.DropKeyHook
e2e_check "the hook is removed" e2e_wait_log 'key hook removed \(test\)' 10
t0=$(date +%s%N)
type_keys 'x'
e2e_check "the watch notices and installs the hook again" e2e_wait_log 'KEY HOOK REINSTALLED' 10
e2e_log "the hook was back $(( ($(date +%s%N) - t0) / 1000000 )) ms after the key"
e2e_check "it was installed again, not given up" not grep -q 'KEYS POLLED' "$EXE_LOG"

# ---- completion as before
xdotool key End
type_keys '<tab'
e2e_check "'<tab' shows the list again" wait_until 10 list_visible
xdotool key Return
expect_text "Enter completes 'table'" '<p>x</p><table'
e2e_end
