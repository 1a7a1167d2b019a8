#!/usr/bin/env bash
# The files of src/ that one typed ">" closing "<p" runs through in the real Windows exe under
# Wine, beside notepad, counted by gcov: the Win32 desktop's side of bench/key_path.sh. A
# measurement: it prints lists and checks only that the step happened as it should.
#
#   bash bench/key_path-wine.sh [WINDOW_MS]     (default 2000)
#
# Builds the exe with coverage (-DTLW_COVERAGE=ON, -O0) into build-win-coverage/, never build-win/,
# and runs it with the data of tests/fixtures/basic, the data bench/key_path.cpp uses: there "p"
# is the only element it starts, so "<p" shows no list and the ">" is exactly "close the start tag,
# paste the close tag and put the caret back". (With the shipped data "<p" lists four elements and
# the ">" hides that list too.) After a first "<p>" (the first paste of a run does more than any
# later one), notepad is emptied, the user's text copied and "<p" typed before each ">";
# each window runs from a reset of the counters to their write (test-mode messages):
#   quiet: nothing typed for WINDOW_MS;
#   key:   ">" typed, notepad reads "<p></p>" and the log says the user's clipboard is back, the
#          rest of WINDOW_MS waited out: over 1 s, it holds the hook watch's check the key arms;
#   short: the same ">", written as soon as the clipboard is back (about 300 ms in the exe);
#   stall: the user-interface thread stalled 600 ms, then written;
#   hook:  the same stall with the ">" typed early in it: the hook thread has the key alone.
# Prints the files whose lines ran in each window with the count of their lines; the key's own
# path: the files with a line that ran in the key window and not in the quiet one (a file of the
# key window whose every line ran in the quiet window too ran for timers or idle work); and of
# them, those the short window runs: the path up to the restore, without what the key armed; and
# the files the hook thread ran for the key (the hook window less the stall and quiet ones).
# Needs the mingw-w64 toolchain with its gcov and what tests/e2e/lib.sh needs.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
WINDOW_MS=${1:-2000}
BUILD=$ROOT/build-win-coverage
GCOV=x86_64-w64-mingw32-gcov

command -v "$GCOV" >/dev/null || { echo "key_path-wine: $GCOV not found (bash tools/setup.sh windows)" >&2; exit 2; }
mkdir -p "$BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DTLW_COVERAGE=ON >"$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log" >&2; exit 1; }
cmake --build "$BUILD" -j8 --target tagloomweaver >"$BUILD/build.log" 2>&1 || { tail -n 30 "$BUILD/build.log" >&2; exit 1; }
find "$BUILD" -name '*.gcda' -delete

export E2E_EXE_DIR=$BUILD/bin
. "$ROOT/tests/e2e/lib.sh"
e2e_begin key-path-wine wincheck

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
log_count() { grep -c -- "$1" "$EXE_LOG"; }
log_more_than() { [ "$(log_count "$2")" -gt "$1" ]; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

folder=$(e2e_program_folder keypath)
cp "$ROOT"/tests/fixtures/basic/*.dat "$folder/"
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 60 || die "the exe did not report READY"
e2e_start_notepad
wait_until 10 notepad_in_front || die "notepad is not in front"

# type_open: an empty notepad, the user's "CLIP" copied, "<p" typed; no list, and the hook's watch
# quiet again.
type_open() {
  edit_clear Notepad || die "notepad could not be emptied"
  wincheck set-clip 'CLIP' >/dev/null || die "the clipboard could not be set"
  type_keys '<p'
  wait_until 10 notepad_text_is "$(utf16_hex '<p')" || die "notepad does not show '<p' (it shows '$(wincheck text-utf8)')"
  # The list would show while the program handles "p", before it lets the next message run.
  list_visible && die "'<p' shows a list: the data is not that of tests/fixtures/basic"
  # A key arms the hook's watch, which checks 1 s later: the check the "<p" armed falls before the
  # next window, so that a quiet window holds only what runs with no key.
  sleep 1.5
}

# log_stamp_ms LINE: the time stamp of an exe log line in ms of the day.
log_stamp_ms() { awk -F'[:. ]' '{ print (($1 * 60 + $2) * 60 + $3) * 1000 + $4; exit }' <<<"$1"; }

# window NAME ACTION [PAD]: resets the counters, runs ACTION, with PAD waits out WINDOW_MS from the
# reset, writes the counters and reads them into $E2E_WORK/NAME.jsonl. Logs the window's length as
# the exe saw it, from its reset to its write (the messages take a Wine process start each).
window() {
  local name=$1 action=$2 pad=${3:-} resets dumps t0 left
  find "$BUILD" -name '*.gcda' -delete
  resets=$(log_count 'coverage counters reset (test)')
  wincheck broadcast Tagloomweaver.Test.CoverageReset || die "$name: the reset message could not be sent"
  wait_until 10 log_more_than "$resets" 'coverage counters reset (test)' || die "$name: the exe did not reset its counters"
  t0=$(now_ms)
  "$action" || die "$name: the step did not happen"
  if [ -n "$pad" ]; then
    left=$(( WINDOW_MS - ($(now_ms) - t0) ))
    [ "$left" -ge 0 ] || die "$name: the step took $(( WINDOW_MS - left )) ms, more than the window of $WINDOW_MS ms"
    sleep "$(awk -v ms="$left" 'BEGIN { printf "%.3f", ms / 1000 }')"  # the window's length, not a wait for a state
  fi
  dumps=$(log_count 'coverage counters written (test)')
  wincheck broadcast Tagloomweaver.Test.CoverageDump || die "$name: the write message could not be sent"
  wait_until 30 log_more_than "$dumps" 'coverage counters written (test)' || die "$name: the exe did not write its counters"
  local from to key
  from=$(log_stamp_ms "$(grep 'coverage counters reset (test)' "$EXE_LOG" | sed -n "$((resets + 1))p")")
  to=$(log_stamp_ms "$(grep 'coverage counters written (test)' "$EXE_LOG" | sed -n "$((dumps + 1))p")")
  key=$(awk -v from="$from" -F'[:. ]' '/ SPELL >$/ { t = (($1 * 60 + $2) * 60 + $3) * 1000 + $4; if (t >= from) { print t - from; exit } }' "$EXE_LOG")
  e2e_log "$name: written, $((to - from)) ms from the reset to the write in the exe${key:+, the '>' at $key ms}"
  collect "$name"
}

# collect NAME: the counters just written, read by gcov into $E2E_WORK/NAME.jsonl.
collect() {
  : >"$E2E_WORK/$1.jsonl"
  local f
  while read -r f; do
    (cd "$E2E_WORK" && "$GCOV" --json-format --stdout "$f" 2>/dev/null) >>"$E2E_WORK/$1.jsonl" || true
  done < <(find "$BUILD" -name '*.gcda')
}

# hook_window NAME [KEY]: the counters reset, the user-interface thread stalled 600 ms and then
# writing them, and KEY typed early in the stall: what ran besides the stall's own work (NAME
# without KEY) is what the hook thread did with the key alone. The program takes the key after the
# write.
hook_window() {
  local name=$1 typed=${2:-} resets stalls dumps sent stall
  find "$BUILD" -name '*.gcda' -delete
  resets=$(log_count 'coverage counters reset (test)')
  wincheck broadcast Tagloomweaver.Test.CoverageReset || die "$name: the reset message could not be sent"
  wait_until 10 log_more_than "$resets" 'coverage counters reset (test)' || die "$name: the exe did not reset its counters"
  stalls=$(log_count 'coverage: this thread stalls')
  dumps=$(log_count 'coverage counters written (test)')
  wincheck broadcast Tagloomweaver.Test.CoverageStallDump || die "$name: the stall message could not be sent"
  wait_until 10 log_more_than "$stalls" 'coverage: this thread stalls' || die "$name: the exe did not stall"
  if [ -n "$typed" ]; then xdotool type -- "$typed"; fi
  sent=$(date +%H:%M:%S.%3N)
  wait_until 30 log_more_than "$dumps" 'coverage counters written (test)' || die "$name: the exe did not write its counters"
  stall=$(log_stamp_ms "$(grep 'coverage: this thread stalls' "$EXE_LOG" | sed -n "$((stalls + 1))p")")
  sent=$(( $(log_stamp_ms "$sent ") - stall ))
  if [ -n "$typed" ]; then
    [ "$sent" -lt 400 ] || die "$name: the '$typed' went out $sent ms into the stall of 600 ms, too late to be sure the hook had it"
    e2e_log "$name: written, the '$typed' sent $sent ms into the user-interface thread's stall of 600 ms"
  else
    e2e_log "$name: written after a stall of 600 ms with nothing typed"
  fi
  collect "$name"
}

quiet() { return 0; }
close_tag() {
  local restores
  restores=$(log_count 'clipboard: restored')
  type_keys '>'
  wait_until 10 notepad_text_is "$(utf16_hex '<p></p>')" || { e2e_log "notepad: $(wincheck text-utf8)"; return 1; }
  wait_until 10 log_more_than "$restores" 'clipboard: restored' || { e2e_log "the user's clipboard did not come back"; return 1; }
}
# The same step, written as soon as the log says the clipboard is back: before the hook's watch
# checks, 1 s after the key. Notepad's text is read after the write.
close_tag_short() {
  local restores
  restores=$(log_count 'clipboard: restored')
  xdotool type -- '>'
  wait_until 10 log_more_than "$restores" 'clipboard: restored' || { e2e_log "the user's clipboard did not come back"; return 1; }
}
user_clipboard_back() {
  [ "$(wincheck clip)" = "$(utf16_hex CLIP)" ] || die "the clipboard holds '$(wincheck clip)', not the user's 'CLIP'"
  wait_until 10 notepad_text_is "$(utf16_hex '<p></p>')" || die "notepad shows '$(wincheck text-utf8)', not '<p></p>'"
  e2e_log "notepad: $(wincheck text-utf8); the clipboard holds the user's text again"
  grep -E 'clipboard: (read|restored)' "$EXE_LOG" | tail -n 2 | sed 's/^/    /'
}

# Once before any window: the first paste of a run registers the clipboard's marks, which no
# later one does.
type_open
close_tag || die "the first '>' did not close the tag"
type_open
window quiet quiet pad
window key close_tag pad
user_clipboard_back
type_open
window short close_tag_short
user_clipboard_back
type_open
hook_window stall
hook_window hook '>'
user_clipboard_back
kill "$EXE_PID" 2>/dev/null
wait_until 20 exe_gone || e2e_log "the exe (pid $EXE_PID) is still running"
find "$BUILD" -name '*.gcda' -delete

python3 - "$E2E_WORK" "$ROOT" "$WINDOW_MS" <<'EOF'
import json, os, sys
work, root, window_ms = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]

def ran(name):
    lines = {}
    for line in open(os.path.join(work, name + ".jsonl")):
        line = line.strip()
        if not line:
            continue
        for f in json.loads(line)["files"]:
            path = f["file"].replace("\\", "/")
            full = os.path.realpath(path if os.path.isabs(path) else os.path.join(root, path))
            rel = os.path.relpath(full, root)
            if not rel.startswith("src/"):
                continue
            lines.setdefault(rel, set()).update(l["line_number"] for l in f["lines"] if l["count"] > 0)
    return {p: l for p, l in lines.items() if l}

def minus(a, b):
    left = {p: l - b.get(p, set()) for p, l in a.items()}
    return {p: l for p, l in left.items() if l}

def show(title, files, of=None):
    print(f"{title}: {len(files)} files of src/")
    for p in sorted(files):
        print(f"  {p} ({len(files[p])} of its {len(of[p])} lines)" if of else f"  {p} ({len(files[p])} lines)")

key, quiet, short, hook, stall = ran("key"), ran("quiet"), ran("short"), ran("hook"), ran("stall")
show(f"key window (one '>' closing '<p', {window_ms} ms)", key)
show(f"quiet window (nothing typed, {window_ms} ms)", quiet)
own = minus(key, quiet)
show("the key's own path (lines that ran in the key window and not in the quiet one)", own, key)
idle = sorted(set(key) - set(own))
print(f"ran in the key window only as the quiet window did (timers, idle work): {len(idle)}" + (": " + ", ".join(idle) if idle else ""))
up_to_restore = minus(short, quiet)
show("up to the user's clipboard back (the short window, less the quiet one)", up_to_restore, short)
later = sorted(set(own) - set(up_to_restore))
print(f"on the key's own path only after the clipboard was back (timers the key armed): {len(later)}" + (": " + ", ".join(later) if later else ""))
hook_own = minus(minus(hook, quiet), stall)
show("on the hook thread, for the key alone (the user-interface thread stalled, less a stall with no key and the quiet window)", hook_own, hook)
ui_only = sorted(set(up_to_restore) - set(hook_own))
print(f"up to the restore and not in the hook thread's part (the user-interface thread, or the hook thread for the program's own keys): {len(ui_only)}")
for p in ui_only:
    print(f"  {p}")
strays = sorted(set(up_to_restore) - set(own))
if strays:
    print(f"in the short window and not in the key window: {', '.join(strays)}")
print(f"key_path-wine: {len(own)} files of src/ on the key's own path, {len(up_to_restore)} of them up to the restore, {len(key)} in its window")
EOF
