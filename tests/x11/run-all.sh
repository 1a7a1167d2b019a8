#!/usr/bin/env bash
# Runs every Linux end-to-end test (tests/x11/*.sh except this file and lib.sh), several side by
# side: each has its own Xvfb display, buses and work folder, so only the builds are shared, and
# the program and the test programs are built once before any script starts.
#
# The report is in name order whatever finishes first, each script's output whole under its
# "=== x11 NAME" line. It ends with "x11: N passed, M failed" and exits non-zero when any failed.
#
#   X11_JOBS=N      scripts at a time (default: half the cores, at least 2)
#   X11_ALONE="..." the scripts that run by themselves after the others (default below; "" none)
#   X11_NO_BUILD=1  use the program already in build/x11/bin
#   X11_WM_RUNS="..." the scripts that also run under openbox, as NAME-openbox (default below; "" none)
#   tests/x11/run-all.sh [NAME...]   only these scripts (names without .sh; NAME-openbox too)
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${X11_BUILD_DIR:-$ROOT/build/x11}
TOOLS_BUILD=$ROOT/build/x11-tools

if [ "${X11_NO_BUILD:-0}" != 1 ]; then
  { cmake -S "$ROOT" -B "$BUILD" -G Ninja -DTLW_X11=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$BUILD" -j8; } >"${TMPDIR:-/tmp}/tlw-x11-build.log" 2>&1 ||
    { tail -n 30 "${TMPDIR:-/tmp}/tlw-x11-build.log"; echo "x11: the Linux build failed"; echo "x11: 0 passed, 1 failed"; exit 1; }
fi
mkdir -p "$TOOLS_BUILD"
{ cmake -S "$HERE/tools" -B "$TOOLS_BUILD" -G Ninja && cmake --build "$TOOLS_BUILD"; } >"$TOOLS_BUILD/build.log" 2>&1 ||
  { tail -n 30 "$TOOLS_BUILD/build.log"; echo "x11: the test programs did not build"; echo "x11: 0 passed, 1 failed"; exit 1; }
export X11_TOOLS_BUILT=1 X11_PROGRAM_DIR=$BUILD/bin

# Most desktops have a window manager, which activates windows and moves the focus on its own:
# these scripts run a second time under openbox.
wm_runs=${X11_WM_RUNS-list_popup onoff menu_keys}

# tests: run names; script_of and wm_of: the script and the window manager of each.
tests=()
declare -A script_of=() wm_of=()
add_run() {  # NAME: a script's name, or NAME-openbox for it under openbox
  local n=${1%.sh} wm=""
  [[ "$n" == *-openbox ]] && { wm=openbox; n=${n%-openbox}; }
  [ -f "$HERE/$n.sh" ] || { echo "x11: no test script $HERE/$n.sh" >&2; exit 2; }
  local name=$n${wm:+-$wm}
  tests+=("$name")
  script_of[$name]=$HERE/$n.sh
  wm_of[$name]=$wm
}
if [ $# -gt 0 ]; then
  for n in "$@"; do add_run "$n"; done
else
  for t in "$HERE"/*.sh; do
    case "$(basename "$t")" in
      lib.sh | run-all.sh) ;;
      *) add_run "$(basename "$t" .sh)" ;;
    esac
  done
  for n in $wm_runs; do add_run "$n-openbox"; done
fi

if [ -n "${X11_JOBS:-}" ]; then
  jobs=$X11_JOBS
  [[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "x11: X11_JOBS must be a positive number, not '$jobs'" >&2; exit 2; }
else
  cores=$(nproc 2>/dev/null || echo 1)
  jobs=$((cores / 2))
  [ "$jobs" -lt 2 ] && jobs=2
fi
[ "$jobs" -gt ${#tests[@]} ] && jobs=${#tests[@]}

# The fast typist's keys 20 ms apart and a held key's repeats (timed by the server) run by
# themselves, not beside scripts that start editors.
alone=${X11_ALONE-fast_typing key_repeat}

alone_list=" $alone "
parallel=()
by_itself=()
for n in "${tests[@]}"; do
  if [ "$jobs" -gt 1 ] && [[ "$alone_list" == *" $n "* ]]; then by_itself+=("$n"); else parallel+=("$n"); fi
done
[ "$jobs" -gt 1 ] && echo "x11: ${#parallel[@]} scripts, $jobs at a time (X11_JOBS overrides); then ${#by_itself[@]} alone: ${alone:-none}"
. "$ROOT/tests/parallel.sh"
par_begin x11 "${tests[@]}"
run() { X11_WM=${wm_of[$1]:-${X11_WM:-}} bash "${script_of[$1]}"; }
for n in "${parallel[@]}"; do par_start "$n" "$jobs" run "$n"; done
for n in "${by_itself[@]}"; do par_start "$n" 1 run "$n"; done
par_wait
par_end
