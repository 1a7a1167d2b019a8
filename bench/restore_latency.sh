#!/usr/bin/env bash
# How long the user's clipboard is away when a completion is pasted into Wine's notepad, for the
# current exe (the restore follows notepad's read of the paste) against the exe of a baseline
# commit (the restore came from a 300 ms timer), in one run. A benchmark: it prints figures and
# asserts no timing.
#
#   bash bench/restore_latency.sh [N]      N completions per exe (12 by default)
#   TLW_BASELINE_REV=<commit>             the baseline (default: the last commit with the timer)
#   TLW_BASELINE_EXE_DIR=<dir>            a program folder with the baseline exe, instead of building it
#
# Per completion ("<p>" typed, "</p>" pasted): the time from the first change of the clipboard
# (the program's write, just before its paste keystroke) to the last (the user's clipboard
# back), as clipwatch.exe saw the clipboard's sequence number change; it never opens the
# clipboard itself. For the current exe also its own log's figures (read after the keystroke,
# restored after the read). Needs the Wine test setup (tests/e2e/lib.sh) and a built exe.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) { print "-"; exit } m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.1f\n", m }'; }
range() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%s..%s\n", lo, hi; else print "-" }'; }

if [ "${1:-}" = --one ]; then
  # One exe in a Wine session of its own: E2E_EXE_DIR names its folder; prints "gap <ms>" lines.
  n=$2
  label=$3
  . "$ROOT/tests/e2e/lib.sh"
  e2e_begin "latency-$label" wincheck keyprobe_clip clipwatch
  folder=$(e2e_program_folder "$label")
  e2e_start_exe "$folder"
  e2e_wait_log 'READY$' 40 || die "$label: the exe did not start"
  e2e_start_notepad
  user_text='user 😀 テキスト'
  want_clip="text=$(utf16_hex "$user_text")"$'\n'"data=00 01 FF 00 7A 7A 00"
  clip_is_users() { [ "$(wine "$E2E_TOOLS_DIR/keyprobe_clip.exe" get 2>/dev/null | tr -d '\r')" = "$want_clip" ]; }
  wine "$E2E_TOOLS_DIR/keyprobe_clip.exe" set "$user_text" >/dev/null 2>&1
  wait_until 5 clip_is_users || die "$label: the user's clipboard could not be set"
  watch_log="$E2E_WORK/clipwatch.log"
  : >"$watch_log"
  wine "$E2E_TOOLS_DIR/clipwatch.exe" --log "$(winpath "$watch_log")" --for 600000 >/dev/null 2>&1 &
  E2E_PIDS+=("$!")
  wait_for READY "$watch_log" 30 || die "clipwatch did not start"
  ok=0
  for i in $(seq 1 "$n"); do
    timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" || true
    xdotool keydown ctrl keydown a sleep 0.1 keyup a keyup ctrl keydown BackSpace sleep 0.1 keyup BackSpace
    wait_until 10 notepad_text_is "" || { echo "run $i: notepad could not be cleared"; continue; }
    sleep 0.3
    type_keys '<p>'
    wait_until 10 notepad_text_is "$(utf16_hex '<p></p>')" || { echo "run $i: no '</p>'"; continue; }
    # The old restore may come 600 ms after the write; the changes of one completion stay close.
    sleep 1.2
    clip_is_users && ok=$((ok + 1))
  done
  echo "completions with the user's clipboard back afterwards: $ok of $n"
  # Changes more than a second apart belong to different completions.
  awk '$1 ~ /^[0-9.]+$/ { t = $1; if (n && t - last > 1000) { printf "gap %.1f\n", last - first; n = 0 }
       if (!n) first = t; last = t; n++ } END { if (n) printf "gap %.1f\n", last - first }' "$watch_log"
  grep -o 'read [0-9]* ms after the paste keystroke' "$EXE_LOG" | awk '{ print "read", $2 }'
  grep -o 'restored [0-9]* ms after the read' "$EXE_LOG" | awk '{ print "restored", $2 }'
  e2e_pass "measured"
  e2e_end
fi

n=${1:-12}
cur_dir="$ROOT/build-win/bin"
[ -f "$cur_dir/tagloomweaver.exe" ] || { echo "restore_latency: no $cur_dir/tagloomweaver.exe (bash tools/build-windows.sh)" >&2; exit 2; }
base_dir=${TLW_BASELINE_EXE_DIR:-}
if [ -z "$base_dir" ]; then
  rev=${TLW_BASELINE_REV:-ca7980f}
  src=$(mktemp -d "${TMPDIR:-/tmp}/tlw-baseline.XXXXXX")
  trap 'rm -rf "$src"' EXIT
  git -C "$ROOT" archive "$rev" | tar -x -C "$src" || { echo "restore_latency: no commit $rev" >&2; exit 2; }
  echo "building the baseline exe of $rev ..."
  TLW_WIN_BUILD_DIR="$src/build-win" bash "$src/tools/build-windows.sh" >"$src/build.log" 2>&1 ||
    { tail -n 20 "$src/build.log"; exit 1; }
  base_dir="$src/build-win/bin"
fi

out_cur=$(E2E_EXE_DIR="$cur_dir" bash "$0" --one "$n" current 2>&1)
out_base=$(E2E_EXE_DIR="$base_dir" bash "$0" --one "$n" baseline 2>&1)
for pair in "current:$out_cur" "baseline (300 ms timer):$out_base"; do
  label=${pair%%:*}
  out=${pair#*:}
  gaps=$(sed -n 's/^gap //p' <<<"$out")
  echo "== $label"
  grep -E '^(completions|run )' <<<"$out" | sed 's/^/   /'
  echo "   clipboard away (write to restore), ms: median $(median <<<"$gaps") over $(wc -l <<<"$gaps") completions, range $(range <<<"$gaps")"
  reads=$(sed -n 's/^read //p' <<<"$out")
  if [ -n "$reads" ]; then
    echo "   program's log: notepad read the paste $(median <<<"$reads") ms after the keystroke (median, $(range <<<"$reads")),"
    echo "                  the user's clipboard back $(sed -n 's/^restored //p' <<<"$out" | median) ms after the read (median, $(sed -n 's/^restored //p' <<<"$out" | range))"
  fi
done
