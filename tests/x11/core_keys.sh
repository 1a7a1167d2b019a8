#!/usr/bin/env bash
# The Linux program's key capture under Xvfb against mousepad, on a display of its own: keys
# typed into mousepad reach the program in order (the SPELL lines of its log), shifted marks
# included, at 20 ms between keys and at xdotool's full speed; after a layout change (de) the
# same text still comes through; a held hotkey (Ctrl+Shift+Z, on/off) reaches the program as
# its hotkey, not as a typed key; the settings file is written under XDG_CONFIG_HOME at the end.
#   TLW_X11_PROGRAM=<path>   the program (default: in X11_PROGRAM_DIR as run-all.sh sets it, or
#                            build/x11/bin)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
PROGRAM=${TLW_X11_PROGRAM:-${X11_PROGRAM_DIR:-$ROOT/build/x11/bin}/tagloomweaver}
[ -x "$PROGRAM" ] || { echo "core_keys: no program at $PROGRAM"; exit 1; }

WORK=$(mktemp -d /tmp/tlw-core-keys.XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "  ok   $what"; else echo "  FAIL $what"; failures=$((failures + 1)); fi
}
# Waits up to $1 seconds for a command to succeed.
wait_until() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.05
  done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
pids+=($!)
wait_until 10 test -s "$WORK/display" || { echo "core_keys: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$WORK/display")
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache
export XDG_RUNTIME_DIR=$WORK/runtime GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 LANG=C.UTF-8
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-daemon --session --nofork --print-address=4 4>"$WORK/bus" 2>/dev/null &
pids+=($!)
wait_until 10 test -s "$WORK/bus" || { echo "core_keys: no session bus"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus")

mousepad >"$WORK/mousepad.log" 2>&1 &
pids+=($!)
editor_window() { EDITOR_WIN=$(xdotool search --onlyvisible --class mousepad 2>/dev/null | tail -n1); [ -n "$EDITOR_WIN" ]; }
wait_until 20 editor_window || { echo "core_keys: mousepad did not show"; exit 1; }
xdotool windowfocus --sync "$EDITOR_WIN"

LOG=$WORK/program.log
"$PROGRAM" --log "$LOG" >"$WORK/program.out" 2>&1 &
PROGRAM_PID=$!
pids+=($PROGRAM_PID)
wait_until 20 grep -qs '^[0-9:.]* READY$' "$LOG" || { echo "core_keys: the program did not start"; cat "$LOG" "$WORK/program.out"; exit 1; }

spells() { sed -n 's/^[0-9:.]* SPELL \(.*\)$/\1/p' "$LOG"; }
spell_count() { [ "$(spells | wc -l)" -ge "$1" ]; }
# The characters of a text one per line, as the SPELL lines give them.
one_per_line() { printf '%s' "$1" | grep -o .; }

# Types $1 with $2 ms between keys and checks that the program got exactly those characters.
typed_in_order() {
  local text=$1 delay=$2 before
  before=$(spells | wc -l)
  xdotool type --delay "$delay" -- "$text"
  local n=$(( before + ${#text} ))
  wait_until 10 spell_count "$n"
  diff <(spells | tail -n +$((before + 1))) <(one_per_line "$text") >"$WORK/diff" 2>&1 ||
    { sed 's/^/    /' "$WORK/diff" | head -n 20; return 1; }
}

echo "  display $DISPLAY"
# Completion goes off first: what is typed then only counts, and nothing of the program's (a
# list's keys, a paste) comes between the keys and the log.
before=$(spells | wc -l)
xdotool key --clearmodifiers ctrl+shift+z
check "Ctrl+Shift+Z reaches the program as its on/off hotkey" \
  wait_until 5 grep -q ' desktop: hotkey 9 key 90$' "$LOG"
check "the hotkey press is no typed key" test "$(spells | wc -l)" -eq "$before"

TEXT='<div class="nav"><a href="#top">A&amp;B (1+2)*3 {x:y;} ~`!@$%^_|\?</a></div>'
check "keys at 20 ms reach the program in typed order (${#TEXT} characters)" typed_in_order "$TEXT" 20
check "keys at full speed reach the program in typed order" typed_in_order "$TEXT" 0
setxkbmap -display "$DISPLAY" de
check "after a switch to the German layout the same text comes through" typed_in_order 'yz<>"/@{}' 10
setxkbmap -display "$DISPLAY" us

check "the work area is the screen's, in the server's pixels" grep -q ' desktop: work area 0,0 1280x800$' "$LOG"

kill -TERM "$PROGRAM_PID"
check "a TERM signal ends the program the way a session end does" wait_until 10 grep -q ' ENDED$' "$LOG"
check "the settings file is written under XDG_CONFIG_HOME" \
  grep -q '^OnOffHotKey_1=90' "$XDG_CONFIG_HOME/tagloomweaver/tagloomweaver.ini"

# Under a GTK scale factor of 2 GDK speaks in half the pixels: the program still gives the
# server's. (One copy per display: the first has ended.)
wait "$PROGRAM_PID" 2>/dev/null
LOG2=$WORK/scaled.log
GDK_SCALE=2 "$PROGRAM" --log "$LOG2" >"$WORK/scaled.out" 2>&1 &
SCALED_PID=$!
pids+=($SCALED_PID)
wait_until 20 grep -qs ' READY$' "$LOG2"
check "under GDK_SCALE=2 the work area is still 1280x800 server pixels" grep -q ' desktop: work area 0,0 1280x800$' "$LOG2"
kill -TERM "$SCALED_PID"
wait_until 10 grep -qs ' ENDED$' "$LOG2"

if [ "$failures" -ne 0 ]; then
  echo "core_keys: $failures failed; the program's log:"
  tail -n 40 "$LOG" | sed 's/^/    /'
  exit 1
fi
echo "core_keys: passed"
