# Runs test scripts side by side for tests/e2e/run-all.sh and tests/x11/run-all.sh (source it):
# each script's output is kept whole and printed under its "=== PREFIX NAME" line in report
# order, whatever finishes first.
#
#   par_begin PREFIX NAME...       the report's prefix and the names in report order
#   par_start NAME LIMIT CMD...    waits until fewer than LIMIT run, then runs CMD for NAME
#   par_wait                       until every one has ended and is reported
#   par_end                        "PREFIX: all scripts in S s", "PREFIX: N passed, M failed";
#                                  non-zero when any failed
# PAR_SECS[NAME] holds each one's seconds once it has ended.

par_begin() {
  PAR_PREFIX=$1
  shift
  PAR_ORDER=("$@")
  PAR_OUT=$(mktemp -d "${TMPDIR:-/tmp}/tlw-$PAR_PREFIX-run.XXXXXX")
  declare -gA PAR_PID_NAME=() PAR_START=() PAR_RC=() PAR_SECS=()
  PAR_RUNNING=0 PAR_PASSED=0 PAR_FAILED=0 PAR_NEXT=0 PAR_T0=$SECONDS
  PAR_FAILED_NAMES=()
  trap par_stop INT TERM
}

par_stop() {
  local p
  for p in "${!PAR_PID_NAME[@]}"; do kill -TERM "$p" 2>/dev/null; done
  wait
  rm -rf "$PAR_OUT"
  exit 130
}

# Prints, in report order, every script whose turn has come and that has ended.
par_report_ready() {
  local n
  while [ "$PAR_NEXT" -lt ${#PAR_ORDER[@]} ]; do
    n=${PAR_ORDER[$PAR_NEXT]}
    [ -n "${PAR_RC[$n]:-}" ] || return 0
    echo "=== $PAR_PREFIX $n"
    cat "$PAR_OUT/$n.out"
    if [ "${PAR_RC[$n]}" -eq 0 ]; then
      PAR_PASSED=$((PAR_PASSED + 1))
      echo "=== $PAR_PREFIX $n: ok (${PAR_SECS[$n]} s)"
    else
      PAR_FAILED=$((PAR_FAILED + 1))
      PAR_FAILED_NAMES+=("$n")
      echo "=== $PAR_PREFIX $n: FAILED (${PAR_SECS[$n]} s)"
    fi
    PAR_NEXT=$((PAR_NEXT + 1))
  done
}

par_reap() {
  local pid rc n
  wait -n -p pid
  rc=$?
  n=${PAR_PID_NAME[$pid]}
  unset "PAR_PID_NAME[$pid]"
  PAR_RC[$n]=$rc
  PAR_SECS[$n]=$((SECONDS - PAR_START[$n]))
  PAR_RUNNING=$((PAR_RUNNING - 1))
}

par_start() {
  local n=$1 limit=$2
  shift 2
  while [ "$PAR_RUNNING" -ge "$limit" ]; do
    par_reap
    par_report_ready
  done
  PAR_START[$n]=$SECONDS
  "$@" >"$PAR_OUT/$n.out" 2>&1 </dev/null &
  PAR_PID_NAME[$!]=$n
  PAR_RUNNING=$((PAR_RUNNING + 1))
}

par_wait() {
  while [ "$PAR_RUNNING" -gt 0 ]; do
    par_reap
    par_report_ready
  done
  par_report_ready
}

par_end() {
  rm -rf "$PAR_OUT"
  echo "$PAR_PREFIX: all scripts in $((SECONDS - PAR_T0)) s"
  echo "$PAR_PREFIX: $PAR_PASSED passed, $PAR_FAILED failed"
  [ "$PAR_FAILED" -eq 0 ] || { echo "$PAR_PREFIX failed: ${PAR_FAILED_NAMES[*]}"; return 1; }
}
