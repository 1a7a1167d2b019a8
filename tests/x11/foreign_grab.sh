#!/usr/bin/env bash
# Keys typed while another client holds the keyboard (an open menu grabs it) go to that client,
# not to the text: the program does not count them. Before the grab and after it the keys count
# as typed; the program's own hotkey, whose grab looks the same to the focused window, does not
# stop the counting.
. "$(dirname "$0")/lib.sh"
x11_begin foreign_grab

x11_start_mousepad
folder=$(x11_program_folder main)
x11_start_program "$folder"
x11_wait_log 'READY$' 20 || die "the program did not start"
# Completion off: only the counting is seen.
xdotool key --clearmodifiers ctrl+shift+z
x11_wait_log ' desktop: hotkey 9 key 90$' 5 || die "the on/off hotkey did not reach the program"

spells() { sed -n 's/^[0-9:.]* SPELL \(.*\)$/\1/p' "$PROG_LOG" | tr -d '\n'; }
spells_are() { [ "$(spells)" = "$1" ]; }

type_text 'ab' 40
x11_check "keys before the grab count" wait_until 5 spells_are ab

mkfifo "$X11_WORK/grab.in"
"$X11_TOOLS_DIR/kbgrab" <"$X11_WORK/grab.in" >"$X11_WORK/grab.out" 2>&1 &
X11_PIDS+=($!)
exec 8>"$X11_WORK/grab.in"
wait_for '^grabbed$' "$X11_WORK/grab.out" 10 || die "kbgrab did not grab the keyboard"
type_text 'cd' 40
echo release >&8
exec 8>&-
wait_for '^released$' "$X11_WORK/grab.out" 10 || die "kbgrab did not let the keyboard go"
type_text 'ef' 40
x11_check "keys into the other client's grab do not count; those after it do" wait_until 5 spells_are abef
echo "    counted: $(spells)"

x11_end
