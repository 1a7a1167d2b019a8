#!/usr/bin/env bash
# The Linux program's figures beside the Windows program's, measured the same way on this
# machine: key to list visible against the editor's own echo, idle CPU, and memory after 1,000
# completions. A benchmark: it prints figures and ratios and checks nothing.
#
#   bash bench/x11-vs-windows.sh [DIR]       (DIR default out/bench)
#
# Runs bench/idle-latency-wine.sh, bench/soak-wine.sh, bench/idle-latency-x11.sh and
# bench/soak-x11.sh, each output kept in DIR as NAME.log; a log already in DIR is reused, not
# run again (delete it to measure anew). The Wine pair and the X11 pair run side by side.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
DIR=${1:-$ROOT/out/bench}
mkdir -p "$DIR"

run_pair() {  # NAME...: runs the benches whose log is missing, one after another
  local n
  for n in "$@"; do
    [ -s "$DIR/$n.log" ] && grep -qE '^(idle-latency \(|soak: )' "$DIR/$n.log" && continue
    echo "bench: running $n (log: $DIR/$n.log)"
    bash "$HERE/$n.sh" >"$DIR/$n.log" 2>&1 || echo "bench: $n ended with status $?"
  done
}
# Wine and X11 use displays and processes of their own: the two pairs run at the same time.
[ -f "$ROOT/build-win/bin/tagloomweaver.exe" ] || bash "$ROOT/tools/build-windows.sh" >/dev/null
run_pair idle-latency-wine soak-wine &
wine_pair=$!
run_pair idle-latency-x11 soak-x11
wait "$wine_pair"

# value LOG MODE KEY: KEY=VALUE from the summary line of MODE (wake or tick) in an idle-latency log.
value() { grep -E "^  $2 " "$DIR/$1.log" 2>/dev/null | tr ' ' '\n' | sed -n "s/^$3=//p" | head -n1; }
# rss_at LOG N: VmRSS (kB) after N completions in a soak log.
rss_at() { awk -v n="$2" '$1 == n && $2 ~ /^[0-9]+$/ { print $2 }' "$DIR/$1.log" 2>/dev/null | tail -n1; }
growth() { sed -n 's/.*, \([-+0-9.]*\) kB per completion$/\1/p' "$DIR/$1.log" 2>/dev/null | tail -n1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || a + 0 == 0) print "n/a"; else printf "%.2f", b / a }'; }

row() {  # LABEL WINDOWS X11
  printf '%-44s %14s %14s %14s\n' "$1" "${2:-n/a}" "${3:-n/a}" "$(ratio "${2:-}" "${3:-}")"
}
echo
echo "Windows: the exe under $(wine --version 2>/dev/null) beside notepad; Linux X11: the program beside mousepad; both under Xvfb"
printf '%-44s %14s %14s %14s\n' figure Windows "Linux X11" "X11/Windows"
for mode in wake tick; do
  we=$(value idle-latency-wine "$mode" median_echo_ms) wl=$(value idle-latency-wine "$mode" median_list_ms)
  xe=$(value idle-latency-x11 "$mode" median_echo_ms) xl=$(value idle-latency-x11 "$mode" median_list_ms)
  row "$mode: key to the editor's echo, median ms" "$we" "$xe"
  row "$mode: key to the list visible, median ms" "$wl" "$xl"
  row "$mode: key to list p90, ms" "$(value idle-latency-wine "$mode" p90_list_ms)" "$(value idle-latency-x11 "$mode" p90_list_ms)"
  row "$mode: list / echo (each desktop's own)" "$(value idle-latency-wine "$mode" ratio)" "$(value idle-latency-x11 "$mode" ratio)"
  row "$mode: idle CPU, % of a core" "$(value idle-latency-wine "$mode" idle_cpu_pct)" "$(value idle-latency-x11 "$mode" idle_cpu_pct)"
done
row "memory (VmRSS) at the start, kB" "$(rss_at soak-wine 0)" "$(rss_at soak-x11 0)"
row "memory (VmRSS) after 1,000 completions, kB" "$(rss_at soak-wine 1000)" "$(rss_at soak-x11 1000)"
row "growth per completion after warm-up, kB" "$(growth soak-wine)" "$(growth soak-x11)"
echo "(the idle share is over the logs' idle_s; the latency over their trials; logs in $DIR)"
