#!/usr/bin/env bash
# Soak benchmark (not a test): the real exe under Wine types N completions of "<p>" into Wine's
# notepad at a steady pace and prints the exe's resident memory (VmRSS of its process) every
# STEP completions, then the growth per completion after the warm-up (the first STEP).
#
#   bash bench/soak-wine.sh [N]          N completions, 1000 unless given
#
# Knobs: SOAK_STEP (100) completions between samples; SOAK_DELAY (60) ms between the typed keys;
# SOAK_PAUSE (0.7) seconds after each completion, long enough for the clipboard restore to run;
# SOAK_CLEAR (50) completions between clearings of notepad's text; SOAK_CLIP the text on the
# clipboard before the first completion, which every restore puts back ("" leaves the clipboard
# empty); E2E_EXE_DIR the program folder
# (default build-win/bin). At the end the program is closed and its own count of GDI and USER
# objects (logged at exit) is printed.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/tests/e2e/lib.sh"

N=${1:-1000}
STEP=${SOAK_STEP:-100}
DELAY=${SOAK_DELAY:-60}
PAUSE=${SOAK_PAUSE:-0.7}
CLEAR=${SOAK_CLEAR:-50}
CLIP=${SOAK_CLIP-text the user copied}

e2e_begin soak wincheck
folder=$(e2e_program_folder soak)
rm -f "$folder/tagloomweaver.ini"
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || die "the exe did not report READY"
e2e_start_notepad
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
wait_until 10 notepad_in_front || die "notepad is not in the foreground"

# The Linux process of the exe: `wine` may run it in its own pid or in a child.
exe_process() {
  local p
  for p in "$EXE_PID" /proc/[0-9]*; do
    p=${p#/proc/}
    tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q 'tagloomweaver\.exe' || continue
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    [ -r "/proc/$p/status" ] && grep -q '^VmRSS:' "/proc/$p/status" && { echo "$p"; return 0; }
  done
  return 1
}
PROC=$(exe_process) || die "the exe's process was not found"
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$PROC/status"; }
e2e_log "exe process $PROC"

# Each completion ends with the Left presses that put the caret between the tags (4 for "</p>").
# The log writes each SendInput call as one "desktop: keys 0x25down 0x25up ..." line.
lefts() { grep '^.\{13\}desktop: keys ' "$EXE_LOG" | grep -o ' 0x25up' | wc -l; }
lefts_at_least() { [ "$(lefts)" -ge "$1" ]; }

expected_text() {  # K nested completions: <p> K times, then </p> K times
  local k=$1 s= i
  for ((i = 0; i < k; i++)); do s="<p>$s</p>"; done
  printf '%s' "$s"
}

clip_is() { [ "$(wincheck clip)" = "$(utf16_hex "$1")" ]; }
if [ -n "$CLIP" ]; then
  wincheck set-clip "$CLIP" && wait_until 5 clip_is "$CLIP" || die "the clipboard could not be set"
fi

declare -a AT=() RSS=()
AT+=(0)
RSS+=("$(rss_kb)")
printf '%10s %12s\n' completions "VmRSS (kB)"
printf '%10s %12s\n' 0 "${RSS[0]}"
t0=$(date +%s)
since_clear=0
for ((i = 1; i <= N; i++)); do
  want=$(( $(lefts) + 4 ))
  xdotool type --delay "$DELAY" -- '<p>'
  wait_until 15 lefts_at_least "$want" || die "completion $i: the program wrote nothing (log: $EXE_LOG)"
  sleep "$PAUSE"
  since_clear=$((since_clear + 1))
  if [ "$since_clear" -ge "$CLEAR" ] || [ $((i % STEP)) -eq 0 ]; then
    wait_until 10 notepad_text_is "$(utf16_hex "$(expected_text "$since_clear")")" ||
      die "completion $i: notepad does not hold the $since_clear completions since the last clearing"
    xdotool key ctrl+a
    sleep 0.2
    xdotool key Delete
    wait_until 10 notepad_text_is "" || die "notepad's text could not be cleared"
    sleep "$PAUSE"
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

wine taskkill /im tagloomweaver.exe >/dev/null 2>&1
e2e_wait_log 'ENDED$' 20 || e2e_log "the exe did not report ENDED"
wait_until 20 exe_gone
grep -E 'desktop: (gui objects|GDI)' "$EXE_LOG" | sed 's/^/exe log: /'
echo "soak: $N completions, $(( $(date +%s) - t0 )) s"
