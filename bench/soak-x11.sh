#!/usr/bin/env bash
# Soak benchmark (not a test) of the Linux program, the counterpart of bench/soak-wine.sh: N
# completions of "<p>" typed into mousepad at a steady pace, the program's resident memory
# (VmRSS) printed every STEP completions, then the growth per completion after the warm-up.
#
#   bash bench/soak-x11.sh [N]          N completions, 1000 unless given
#
# Knobs: SOAK_STEP (100) completions between samples; SOAK_DELAY (60) ms between the typed keys;
# SOAK_CLEAR (50) completions between clearings of mousepad's text; SOAK_CLIP the text on the
# clipboard before the first completion, which every restore puts back. Each completion is
# waited for in mousepad's text (read through AT-SPI), not for a fixed time.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
N=${1:-1000}
STEP=${SOAK_STEP:-100}
DELAY=${SOAK_DELAY:-60}
CLEAR=${SOAK_CLEAR:-50}
CLIP=${SOAK_CLIP-text the user copied}
if [ -z "${X11_PROGRAM_DIR:-}" ]; then
  bash "$HERE/build-x11-bench.sh" || exit 1
  export X11_PROGRAM_DIR=$ROOT/build/x11-bench/bin
fi
. "$ROOT/tests/x11/lib.sh"

x11_begin soak
x11_start_mousepad
folder=$(x11_program_folder soak)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || die "the program did not report READY"
focus_editor
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$PROG_PID/status"; }

expected_text() {  # K nested completions: <p> K times, then </p> K times
  local k=$1 s= i
  for ((i = 0; i < k; i++)); do s="<p>$s</p>"; done
  printf '%s' "$s"
}
[ -n "$CLIP" ] && { set_clip_text "$CLIP" || die "the clipboard could not be set"; }

declare -a AT=() RSS=()
AT+=(0)
RSS+=("$(rss_kb)")
printf '%10s %12s\n' completions "VmRSS (kB)"
printf '%10s %12s\n' 0 "${RSS[0]}"
t0=$(date +%s)
since_clear=0
for ((i = 1; i <= N; i++)); do
  xdotool type --delay "$DELAY" -- '<p>'
  since_clear=$((since_clear + 1))
  wait_until 15 editor_text_is "$(expected_text "$since_clear")" ||
    die "completion $i: mousepad does not hold the $since_clear completions since the last clearing: $(editor_text)"
  if [ "$since_clear" -ge "$CLEAR" ] || [ $((i % STEP)) -eq 0 ]; then
    clear_editor || die "mousepad's text could not be cleared"
    since_clear=0
  fi
  if [ $((i % STEP)) -eq 0 ]; then
    AT+=("$i")
    RSS+=("$(rss_kb)")
    printf '%10s %12s   (%s s)\n' "$i" "${RSS[-1]}" $(( $(date +%s) - t0 ))
  fi
done

if [ "${#AT[@]}" -ge 3 ]; then
  first=${RSS[1]} last=${RSS[-1]}
  span=$(( AT[-1] - AT[1] ))
  awk -v a="$first" -v b="$last" -v n="$span" -v s="${AT[1]}" -v e="${AT[-1]}" \
    'BEGIN { printf "growth after warm-up (%d..%d): %+d kB, %+.3f kB per completion\n", s, e, b - a, (b - a) / n }'
fi
if [ -n "$CLIP" ]; then
  if wait_until 5 clip_is "$CLIP"; then echo "clipboard: the user's text is back after the run"; else echo "clipboard: NOT the user's text after the run"; fi
fi
echo "soak: $N completions, $(( $(date +%s) - t0 )) s"
