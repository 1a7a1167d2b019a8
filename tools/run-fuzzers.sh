#!/usr/bin/env bash
# Builds the libFuzzer targets of the data readers with clang (ASan+UBSan) in build-fuzz, replays
# the kept regression inputs, then fuzzes each target for a bounded time.
#
#   tools/run-fuzzers.sh [seconds-per-target]     (or FUZZ_SECONDS=...; default 30)
#   FUZZ_TARGETS="tag_file insert_data"           to run only some targets
#   FUZZ_BUILD_DIR=...                            to build elsewhere
#
# Exits non-zero when a regression input or a fuzzing run crashes or breaks an expectation.
# New crash inputs are left in $FUZZ_BUILD_DIR/artifacts/<target>/.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

SECONDS_PER_TARGET=${1:-${FUZZ_SECONDS:-30}}
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
TARGETS=${FUZZ_TARGETS:-"tag_file insert_data make_linefeed"}
CLANG=${FUZZ_CXX:-clang++}

if ! [[ "$SECONDS_PER_TARGET" =~ ^[0-9]+$ ]]; then
  echo "run-fuzzers: seconds must be a whole number, got '$SECONDS_PER_TARGET'" >&2
  exit 2
fi
if ! command -v "$CLANG" >/dev/null; then
  echo "run-fuzzers: $CLANG not found" >&2
  exit 2
fi

mkdir -p "$BUILD"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if ! CXX=$CLANG cmake -S "$ROOT" -B "$BUILD" "${generator[@]}" -DCMAKE_CXX_COMPILER="$CLANG" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTLW_FUZZ=ON -DTLW_BENCH=OFF >"$BUILD/configure.log" 2>&1; then
  cat "$BUILD/configure.log" >&2
  echo "run-fuzzers: configure failed" >&2
  exit 1
fi
build_targets=()
for t in $TARGETS; do build_targets+=("fuzz_$t"); done
cmake --build "$BUILD" --target "${build_targets[@]}" || { echo "run-fuzzers: build failed" >&2; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# fuzz_one TARGET: its regression inputs, then the bounded fuzzing run; prints its report and
# fails when either finds a fault.
fuzz_one() {
  local t=$1
  local bin="$BUILD/fuzz/fuzz_$t"
  local artifacts="$BUILD/artifacts/$t/"
  local work="$BUILD/corpus/$t"
  mkdir -p "$artifacts" "$work"

  # Inputs that once found a fault must keep passing.
  shopt -s nullglob
  local regressions=("$ROOT/fuzz/regressions/$t"/*)
  shopt -u nullglob
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "=== $t: ${#regressions[@]} regression input(s)"
    if ! "$bin" -rss_limit_mb=4096 "${regressions[@]}" >"$BUILD/$t.regressions.log" 2>&1; then
      tail -n 40 "$BUILD/$t.regressions.log"
      echo "=== $t: FAILED (regression)"
      return 1
    fi
  fi

  # New inputs go to the work corpus in the build folder; the seeds in the tree stay small.
  echo "=== $t: fuzzing for ${SECONDS_PER_TARGET} s"
  if "$bin" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=4096 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "$ROOT/fuzz/corpus/$t" \
      >"$BUILD/$t.fuzz.log" 2>&1; then
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|^Done " "$BUILD/$t.fuzz.log" || true
  else
    tail -n 60 "$BUILD/$t.fuzz.log"
    echo "=== $t: crash input(s) in $artifacts"
    return 1
  fi
}

# The targets fuzz side by side (one core each) when there are cores for them; each report is
# printed whole, in the order of TARGETS.
side_by_side=0
[ "$(nproc 2>/dev/null || echo 1)" -ge 4 ] && side_by_side=1
declare -A pid_of=() rc_of=()
for t in $TARGETS; do
  if [ "$side_by_side" = 1 ]; then
    fuzz_one "$t" >"$BUILD/$t.report" 2>&1 &
    pid_of[$t]=$!
  else
    fuzz_one "$t" >"$BUILD/$t.report" 2>&1
    rc_of[$t]=$?
  fi
done
failed=()
for t in $TARGETS; do
  if [ "$side_by_side" = 1 ]; then
    wait "${pid_of[$t]}"
    rc_of[$t]=$?
  fi
  cat "$BUILD/$t.report"
  [ "${rc_of[$t]}" -eq 0 ] || failed+=("$t")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "run-fuzzers: FAILED: ${failed[*]}"
  exit 1
fi
echo "run-fuzzers: all targets clean"
