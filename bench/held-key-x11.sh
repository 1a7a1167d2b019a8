#!/usr/bin/env bash
# What holding the user's keys behind the program's own costs on X11: the echo in mousepad of a
# key typed while the program still handles the one before ("p" FOLLOW_MS after a "<" that opens
# the list), for two builds of the Linux program side by side, in turns on one display. A
# benchmark: it prints figures and a ratio and checks nothing.
#
#   bash bench/held-key-x11.sh BEFORE_BIN_DIR [AFTER_BIN_DIR [TRIALS [FOLLOW_MS [ROUNDS]]]]
#
# BIN_DIR holds tagloomweaver (a build's bin/); AFTER defaults to build/x11-bench/bin (made here,
# optimised, no sanitizers). Defaults: 20 trials a round, FOLLOW_MS 5, 3 rounds. Printed per
# build: the median of the rounds' medians of the "<" echo, the list's showing and the next key's
# echo (from its own press), then after/before.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BEFORE=${1:?usage: bench/held-key-x11.sh BEFORE_BIN_DIR [AFTER_BIN_DIR [TRIALS [FOLLOW_MS [ROUNDS]]]]}
AFTER=${2:-}
TRIALS=${3:-20}
FOLLOW=${4:-5}
ROUNDS=${5:-3}
if [ -z "$AFTER" ]; then
  bash "$HERE/build-x11-bench.sh" || exit 1
  AFTER=$ROOT/build/x11-bench/bin
fi
. "$ROOT/tests/x11/lib.sh"

x11_begin held-key
x11_start_mousepad

declare -A figures=()
for ((round = 1; round <= ROUNDS; round++)); do
  for side in before after; do
    dir=$BEFORE
    [ "$side" = after ] && dir=$AFTER
    X11_PROGRAM_DIR=$dir
    folder=$(x11_program_folder "$side-$round")
    x11_start_program "$folder"
    x11_wait_log 'READY$' 30 || die "$side: the program did not start"
    focus_editor
    clear_editor
    sleep 2  # start-up work settles
    probe=$(LATENCYPROBE_FOLLOW_MS=$FOLLOW "$X11_TOOLS_DIR/latencyprobe" "$PROG_PID" "$TRIALS" 2>/dev/null)
    line=$(printf '%s\n' "$probe" | grep '^median_echo' | head -n1)
    follow=$(printf '%s\n' "$probe" | grep '^median_follow' | head -n1)
    x11_log "$side round $round: $line $follow"
    figures[$side-echo]+="$(sed -n 's/.*median_echo_ms=\([0-9.]*\).*/\1/p' <<<"$line") "
    figures[$side-list]+="$(sed -n 's/.*median_list_ms=\([0-9.]*\).*/\1/p' <<<"$line") "
    figures[$side-follow]+="$(sed -n 's/.*median_follow_ms=\([0-9.]*\).*/\1/p' <<<"$follow") "
    kill "$PROG_PID" 2>/dev/null
    wait_until 20 prog_gone || kill -KILL "$PROG_PID" 2>/dev/null
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2); else print "?" }'; }
echo
echo "held-key (X11, Xvfb, mousepad): $ROUNDS rounds of $TRIALS trials, the next key ${FOLLOW} ms after '<'"
for what in echo list follow; do
  b=$(median <<<"${figures[before-$what]}")
  a=$(median <<<"${figures[after-$what]}")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "?" }')
  printf '  %-7s before_ms=%s after_ms=%s after/before=%s\n' "$what" "$b" "$a" "$ratio"
done
exit 0
