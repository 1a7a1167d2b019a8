#!/usr/bin/env bash
# Idle CPU and key-to-list latency of the Linux program beside mousepad under Xvfb, the key wake
# against the 1 ms tick (the same program with --no-key-wake), side by side in one run: the
# counterpart of bench/idle-latency-wine.sh. A benchmark: it prints figures and checks nothing.
#
#   bash bench/idle-latency-x11.sh [IDLE_S [TRIALS]]     (defaults 60 and 40)
#
# For each mode, with mousepad focused:
#   idle:    utime + stime of the program (/proc/PID/stat) over IDLE_S seconds in which nobody
#            types, as a share of one core;
#   latency: tests/x11/tools/latencyprobe sends Shift+comma through XTest TRIALS times and times
#            mousepad's echo (its text-changed event on the accessibility bus) and the map of the
#            list window (MapNotify on the root).
# The program is an optimised build without sanitizers (build/x11-bench, made here unless
# X11_PROGRAM_DIR names another), as the Windows exe is.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
IDLE_S=${1:-60}
TRIALS=${2:-40}
if [ -z "${X11_PROGRAM_DIR:-}" ]; then
  bash "$HERE/build-x11-bench.sh" || exit 1
  export X11_PROGRAM_DIR=$ROOT/build/x11-bench/bin
fi
. "$ROOT/tests/x11/lib.sh"

x11_begin idle-latency
x11_start_mousepad
HZ=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }

results=()
for mode in wake tick; do
  folder=$(x11_program_folder "$mode")
  if [ "$mode" = tick ]; then x11_start_program "$folder" --no-key-wake; else x11_start_program "$folder"; fi
  x11_wait_log 'READY$' 30 || die "$mode: the program did not start"
  focus_editor
  sleep 3  # start-up work settles

  t0=$(ticks "$PROG_PID"); w0=$(date +%s%N)
  sleep "$IDLE_S"
  t1=$(ticks "$PROG_PID"); w1=$(date +%s%N)
  secs=$(awk -v a="$w0" -v b="$w1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  cpu=$(awk -v d=$((t1 - t0)) -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.4f", 100 * d / hz / s }')
  x11_log "$mode: idle ${secs} s: $((t1 - t0)) ticks = ${cpu} % of a core"

  focus_editor
  clear_editor
  probe=$("$X11_TOOLS_DIR/latencyprobe" "$PROG_PID" "$TRIALS" 2>/dev/null)
  printf '%s\n' "$probe" | sed "s/^/    $mode: /"
  summary=$(printf '%s\n' "$probe" | grep '^median_' || echo "median_echo_ms=? median_list_ms=? ratio=?")
  results+=("$mode idle_cpu_pct=$cpu idle_s=$secs ticks=$((t1 - t0)) $summary")

  kill "$PROG_PID" 2>/dev/null
  wait_until 20 prog_gone || kill -KILL "$PROG_PID" 2>/dev/null
done

echo
echo "idle-latency (X11, Xvfb $(dpkg-query -W -f='${Version}' xvfb 2>/dev/null), mousepad $(mousepad --version 2>/dev/null | sed -n '1s/^Mousepad //p')): idle ${IDLE_S} s, ${TRIALS} trials, CLK_TCK $HZ"
for r in "${results[@]}"; do echo "  $r"; done
