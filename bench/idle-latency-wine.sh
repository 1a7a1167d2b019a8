#!/usr/bin/env bash
# Idle CPU and key-to-list latency of the real exe under Wine, the key wake against the 1 ms
# tick (the same exe with --no-key-wake), side by side in one run. A benchmark: it prints
# figures and checks nothing.
#
#   bash bench/idle-latency-wine.sh [IDLE_S [TRIALS]]     (defaults 60 and 40)
#
# For each mode, with Wine's notepad in the foreground:
#   idle:    utime + stime of the exe's Wine process (/proc/PID/stat) over IDLE_S seconds in which
#            nobody types, as a share of one core; the wine server's share beside it, for context;
#   latency: latencyprobe.exe sends Shift+comma into notepad TRIALS times and times notepad's
#            echo (its caret moving) and the list window becoming visible.
# Needs the Windows build (tools/build-windows.sh) and what tests/e2e/lib.sh needs.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
IDLE_S=${1:-60}
TRIALS=${2:-40}
. "$HERE/../tests/e2e/lib.sh"

e2e_begin idle-latency latencyprobe wincheck
e2e_start_notepad
HZ=$(getconf CLK_TCK)

# ticks PID: utime + stime of a process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }

# exe_process FOLDER: pid of the Wine process running FOLDER's exe (not the wine launcher).
exe_process() {
  local p
  for p in /proc/[0-9]*; do
    # Wine shows the exe's Unix path as the process's first argument.
    tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -qF "$1/tagloomweaver.exe" || continue
    grep -q '^Name:.*tagloomweaver' "$p/status" 2>/dev/null || continue
    echo "${p#/proc/}"
    return 0
  done
  return 1
}

wineserver_pid() {
  local p
  for p in /proc/[0-9]*; do
    grep -q '^Name:[[:space:]]*wineserver' "$p/status" 2>/dev/null || continue
    # This prefix's server, not another helper's.
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && { echo "${p#/proc/}"; return 0; }
  done
  return 1
}

results=()
for mode in wake tick; do
  folder=$(e2e_program_folder "$mode")
  if [ "$mode" = tick ]; then e2e_start_exe "$folder" --no-key-wake; else e2e_start_exe "$folder"; fi
  e2e_wait_log READY 30 || die "$mode: the exe did not start"
  grep -q "INPUT: " "$EXE_LOG" && e2e_log "$mode: $(grep -o 'INPUT: .*' "$EXE_LOG")"
  pid=
  wait_until 10 exe_process "$folder" && pid=$(exe_process "$folder")
  [ -n "$pid" ] || die "$mode: no process of $folder/tagloomweaver.exe"
  srv=$(wineserver_pid || true)
  timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" >/dev/null 2>&1 || true
  sleep 3  # start-up work settles

  t0=$(ticks "$pid"); s0=${srv:+$(ticks "$srv")}; w0=$(date +%s%N)
  sleep "$IDLE_S"
  t1=$(ticks "$pid"); s1=${srv:+$(ticks "$srv")}; w1=$(date +%s%N)
  secs=$(awk -v a="$w0" -v b="$w1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  cpu=$(awk -v d=$((t1 - t0)) -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.4f", 100 * d / hz / s }')
  srvcpu=n/a
  [ -n "$srv" ] && srvcpu=$(awk -v d=$((s1 - s0)) -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.4f", 100 * d / hz / s }')
  e2e_log "$mode: idle ${secs} s: exe $((t1 - t0)) ticks = ${cpu} % of a core; wine server ${srvcpu} %"

  wincheck activate-notepad >/dev/null
  timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" >/dev/null 2>&1 || true
  probe=$(wine "$E2E_TOOLS_DIR/latencyprobe.exe" "$TRIALS" 2>/dev/null | tr -d '\r')
  printf '%s\n' "$probe" | sed "s/^/    $mode: /"
  summary=$(printf '%s\n' "$probe" | grep '^median_' || echo "median_echo_ms=? median_list_ms=? ratio=?")
  results+=("$mode idle_cpu_pct=$cpu wineserver_pct=$srvcpu idle_s=$secs ticks=$((t1 - t0)) $summary")

  wine taskkill /im tagloomweaver.exe >/dev/null 2>&1
  wait_until 20 exe_gone || kill "$EXE_PID" 2>/dev/null
done

echo
echo "idle-latency (Wine, $(wine --version 2>/dev/null)): idle ${IDLE_S} s, ${TRIALS} trials, CLK_TCK $HZ"
for r in "${results[@]}"; do echo "  $r"; done
