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
# the ">" hides that list too.) Then, with the user's clipboard holding a text:
#   quiet window: counters reset (a test-mode message), nothing typed for WINDOW_MS, written;
#   key window:   reset, ">" typed, notepad reads "<p></p>" and the log says the user's clipboard
#                 is back, the rest of WINDOW_MS waited out, written. Over 1 s, the window holds
#                 the hook watch's check that the key arms.
# Prints the files whose lines ran in each window with the count of their lines, and the key's own
# path: the files with a line that ran in the key window and not in the quiet one. A file of the
# key window whose every line ran in the quiet window too ran for timers or idle work.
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
wincheck set-clip 'CLIP' >/dev/null || die "the clipboard could not be set"

type_keys '<p'
wait_until 10 notepad_text_is "$(utf16_hex '<p')" || die "notepad does not show '<p' (it shows '$(wincheck text-utf8)')"
# The list would show while the program handles "p", before it lets the next message run.
list_visible && die "'<p' shows a list: the data is not that of tests/fixtures/basic"
# A key arms the hook's watch, which checks 1 s later (KeyHookWatch::kCheckDelayMs): the check the
# "p" armed falls before the quiet window, so that this window holds only what runs with no key.
sleep 1.5

# window NAME ACTION: resets the counters, runs ACTION, waits out WINDOW_MS from the reset, writes
# the counters and reads them into $E2E_WORK/NAME.jsonl.
window() {
  local name=$1 action=$2 resets dumps t0 left
  find "$BUILD" -name '*.gcda' -delete
  resets=$(log_count 'coverage counters reset (test)')
  wincheck broadcast Tagloomweaver.Test.CoverageReset || die "$name: the reset message could not be sent"
  wait_until 10 log_more_than "$resets" 'coverage counters reset (test)' || die "$name: the exe did not reset its counters"
  t0=$(now_ms)
  "$action" || die "$name: the step did not happen"
  left=$(( WINDOW_MS - ($(now_ms) - t0) ))
  [ "$left" -ge 0 ] || die "$name: the step took $(( WINDOW_MS - left )) ms, more than the window of $WINDOW_MS ms"
  sleep "$(awk -v ms="$left" 'BEGIN { printf "%.3f", ms / 1000 }')"  # the window's length, not a wait for a state
  dumps=$(log_count 'coverage counters written (test)')
  wincheck broadcast Tagloomweaver.Test.CoverageDump || die "$name: the write message could not be sent"
  wait_until 30 log_more_than "$dumps" 'coverage counters written (test)' || die "$name: the exe did not write its counters"
  e2e_log "$name: $WINDOW_MS ms window written ($(find "$BUILD" -name '*.gcda' | wc -l) counter files)"
  : >"$E2E_WORK/$name.jsonl"
  local f
  while read -r f; do
    (cd "$E2E_WORK" && "$GCOV" --json-format --stdout "$f" 2>/dev/null) >>"$E2E_WORK/$name.jsonl" || true
  done < <(find "$BUILD" -name '*.gcda')
}

quiet() { return 0; }
close_tag() {
  local restores
  restores=$(log_count 'clipboard: restored')
  type_keys '>'
  wait_until 10 notepad_text_is "$(utf16_hex '<p></p>')" || { e2e_log "notepad: $(wincheck text-utf8)"; return 1; }
  wait_until 10 log_more_than "$restores" 'clipboard: restored' || { e2e_log "the user's clipboard did not come back"; return 1; }
}

window quiet quiet
window key close_tag
[ "$(wincheck clip)" = "$(utf16_hex CLIP)" ] || die "the clipboard holds '$(wincheck clip)', not the user's 'CLIP'"
e2e_log "notepad: $(wincheck text-utf8); the clipboard holds the user's text again"
grep -E 'clipboard: (read|restored)' "$EXE_LOG" | tail -n 2 | sed 's/^/    /'
kill "$EXE_PID" 2>/dev/null
wait_until 20 exe_gone || e2e_log "the exe (pid $EXE_PID) is still running"
find "$BUILD" -name '*.gcda' -delete

python3 - "$E2E_WORK/key.jsonl" "$E2E_WORK/quiet.jsonl" "$ROOT" "$WINDOW_MS" <<'EOF'
import json, os, sys
key_file, quiet_file, root, window_ms = sys.argv[1], sys.argv[2], os.path.realpath(sys.argv[3]), sys.argv[4]

def ran(path):
    lines = {}
    for line in open(path):
        line = line.strip()
        if not line:
            continue
        for f in json.loads(line)["files"]:
            name = f["file"].replace("\\", "/")
            full = os.path.realpath(name if os.path.isabs(name) else os.path.join(root, name))
            rel = os.path.relpath(full, root)
            if not rel.startswith("src/"):
                continue
            lines.setdefault(rel, set()).update(l["line_number"] for l in f["lines"] if l["count"] > 0)
    return {p: l for p, l in lines.items() if l}

key, quiet = ran(key_file), ran(quiet_file)

def show(title, files):
    print(f"{title}: {len(files)} files of src/")
    for p in sorted(files):
        print(f"  {p} ({len(files[p])} lines)")

show(f"key window (one '>' closing '<p', {window_ms} ms)", key)
show(f"quiet window (nothing typed, {window_ms} ms)", quiet)
own = {p: l - quiet.get(p, set()) for p, l in key.items()}
own = {p: l for p, l in own.items() if l}
print(f"the key's own path (lines that ran in the key window and not in the quiet one): {len(own)} files of src/")
for p in sorted(own):
    print(f"  {p} ({len(own[p])} of its {len(key[p])} lines)")
idle = sorted(set(key) - set(own))
print(f"ran in the key window only as the quiet window did (timers, idle work): {len(idle)}" + (": " + ", ".join(idle) if idle else ""))
quiet_only = sorted(set(quiet) - set(key))
if quiet_only:
    print(f"ran in the quiet window and not in the key window: {', '.join(quiet_only)}")
print(f"key_path-wine: {len(own)} files of src/ on the key's own path, {len(key)} in its window")
EOF
