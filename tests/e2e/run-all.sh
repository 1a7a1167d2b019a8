#!/usr/bin/env bash
# Runs every end-to-end test (tests/e2e/*.sh except this file and lib.sh), several side by side:
# each has its own Xvfb display, Wine prefix and work folder, so only the build is shared, and the
# exe and every helper program the scripts name are built once before any script starts.
#
# The report is in a stable order whatever finishes first: startup.sh, then the others in name
# order, each script's output whole under its "=== e2e NAME" line. It ends with
# "e2e: N passed, M failed" over the test scripts and exits non-zero when any failed.
#
#   E2E_JOBS=N      scripts at a time (default: from the cores and the free memory; 1 runs them
#                   one after another)
#   E2E_ALONE="..." the scripts that run by themselves after the others (default below; "" none)
#   E2E_NO_BUILD=1  use the exe already in build-win/bin
#   tests/e2e/run-all.sh [NAME...]   only these scripts (names without .sh)
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$ROOT/build-win

if [ "${E2E_NO_BUILD:-0}" != 1 ]; then
  bash "$ROOT/tools/build-windows.sh" || { echo "e2e: the Windows build failed"; echo "e2e: 0 passed, 1 failed"; exit 1; }
fi

tests=()
if [ $# -gt 0 ]; then
  for n in "$@"; do
    [ -f "$HERE/${n%.sh}.sh" ] || { echo "e2e: no test script $HERE/${n%.sh}.sh" >&2; exit 2; }
    tests+=("$HERE/${n%.sh}.sh")
  done
else
  [ -f "$HERE/startup.sh" ] && tests+=("$HERE/startup.sh")
  for t in "$HERE"/*.sh; do
    case "$(basename "$t")" in
      lib.sh | run-all.sh | startup.sh) ;;
      *) tests+=("$t") ;;
    esac
  done
fi

# ---- the helper programs, once: scripts built them on start, and several cmake --build runs in
# one build folder at the same time would trip over each other.
mapfile -t helpers < <(sed -n 's/^e2e_begin [^ ]*//p' "${tests[@]}" | tr ' ' '\n' | sed '/^$/d' | sort -u)
if [ ${#helpers[@]} -gt 0 ]; then
  targets=()
  for h in "${helpers[@]}"; do targets+=("e2e_$h"); done
  [ -f "$BUILD/CMakeCache.txt" ] || bash "$ROOT/tools/build-windows.sh" >/dev/null 2>&1
  if ! cmake --build "$BUILD" --target "${targets[@]}" >"$BUILD/e2e-tools.log" 2>&1; then
    # One helper that does not build (being written, say) only fails the scripts that use it.
    for t in "${targets[@]}"; do
      if ! cmake --build "$BUILD" --target "$t" >>"$BUILD/e2e-tools.log" 2>&1; then
        echo "e2e: could not build $t (see $BUILD/e2e-tools.log)"
        # An exe left from an earlier build would let its scripts pass on old code.
        rm -f "$BUILD/e2e-tools/${t#e2e_}.exe"
      fi
    done
  fi
fi
export E2E_TOOLS_BUILT=1
# release.sh runs tools/release.sh, which builds in its own folder: compile that now too, not
# beside the scripts that time keys (it then only links).
if printf '%s\n' "${tests[@]}" | grep -q '/release\.sh$'; then
  TLW_WIN_BUILD_DIR=$ROOT/build-release bash "$ROOT/tools/build-windows.sh" >"$BUILD/e2e-release-build.log" 2>&1 ||
    echo "e2e: could not build build-release (see $BUILD/e2e-release-build.log)"
fi

# ---- how many at a time: a script uses about 0.4 of a core on average, a whole one in bursts
# (wineboot, Wine starting the exe and notepad), and about 1 GiB of memory at its peak. Half the
# cores leaves room for the bursts, so that typing at 300 ms per key stays well inside what the
# checks wait for; two cores still take two (measured: the whole suite passed so on 2 cores).
if [ -n "${E2E_JOBS:-}" ]; then
  jobs=$E2E_JOBS
  [[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "e2e: E2E_JOBS must be a positive number, not '$jobs'" >&2; exit 2; }
else
  cores=$(nproc 2>/dev/null || echo 1)
  mem_gib=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo 2>/dev/null)
  jobs=$((cores / 2))
  [ "$cores" -ge 2 ] && [ "$jobs" -lt 2 ] && jobs=2
  [ -n "$mem_gib" ] && [ "$mem_gib" -lt "$jobs" ] && jobs=$mem_gib
  [ "$jobs" -ge 1 ] || jobs=1
fi
[ "$jobs" -gt ${#tests[@]} ] && jobs=${#tests[@]}

# ---- these run alone, after the others: on a loaded machine a starved exe fails them. Seen
# with 7 scripts beside them: fast_typing's 10 ms keys in WordPad came out of order after a
# completion; long_typing's hook watch took a hook 250 ms behind for a dropped one; desktop's
# border drag (mouse moves 50 ms apart, the button released 0.3 s after the last) ended 20 px
# short, the sizing loop having handled the release before the last moves.
alone=${E2E_ALONE-desktop fast_typing long_typing}

# ---- start the longest first (timings of the last run, when there are any), so that the
# whole run is not left waiting on one long script started last.
times_file=$BUILD/e2e-times
declare -A last_time=()
if [ -f "$times_file" ]; then
  while read -r n s; do [[ "$s" =~ ^[0-9]+$ ]] && last_time[$n]=$s; done <"$times_file"
fi
start_order=()
while read -r _ t; do start_order+=("$t"); done < <(
  i=0
  for t in "${tests[@]}"; do
    n=$(basename "$t" .sh)
    # Unknown ones first: they may be long. Ties keep the report order.
    printf '%d %s\n' "$(( ${last_time[$n]:-100000} * 1000 + 999 - i ))" "$t"
    i=$((i + 1))
  done | sort -k1,1nr)

alone_list=" $alone "
parallel=()
by_itself=()
for t in "${start_order[@]}"; do
  n=$(basename "$t" .sh)
  if [ "$jobs" -gt 1 ] && [[ "$alone_list" == *" $n "* ]]; then by_itself+=("$t"); else parallel+=("$t"); fi
done
if [ "$jobs" -gt 1 ]; then
  echo "e2e: ${#parallel[@]} scripts, $jobs at a time (E2E_JOBS overrides); then ${#by_itself[@]} alone: ${alone:-none}"
fi
. "$ROOT/tests/parallel.sh"
report=()
for t in "${tests[@]}"; do report+=("$(basename "$t" .sh)"); done
par_begin e2e "${report[@]}"
for t in "${parallel[@]}"; do par_start "$(basename "$t" .sh)" "$jobs" bash "$t"; done
for t in "${by_itself[@]}"; do par_start "$(basename "$t" .sh)" 1 bash "$t"; done
par_wait

# Only a whole run's timings guide the next start order.
if [ $# -eq 0 ]; then
  for n in "${!PAR_SECS[@]}"; do echo "$n ${PAR_SECS[$n]}"; done | sort >"$times_file.tmp" && mv "$times_file.tmp" "$times_file"
fi
par_end
