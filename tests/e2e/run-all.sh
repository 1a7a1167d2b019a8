#!/usr/bin/env bash
# Runs every end-to-end test (tests/e2e/*.sh except this file and lib.sh): startup.sh first, the
# others in name order. Builds the Windows exe first unless E2E_NO_BUILD=1.
# Prints "e2e: N passed, M failed" over the test scripts and exits non-zero when any failed.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)

if [ "${E2E_NO_BUILD:-0}" != 1 ]; then
  bash "$ROOT/tools/build-windows.sh" || { echo "e2e: the Windows build failed"; echo "e2e: 0 passed, 1 failed"; exit 1; }
fi

tests=()
[ -f "$HERE/startup.sh" ] && tests+=("$HERE/startup.sh")
for t in "$HERE"/*.sh; do
  case "$(basename "$t")" in
    lib.sh | run-all.sh | startup.sh) ;;
    *) tests+=("$t") ;;
  esac
done

passed=0
failed=0
failed_names=()
for t in "${tests[@]}"; do
  name=$(basename "$t" .sh)
  echo "=== e2e $name"
  t0=$SECONDS
  if bash "$t"; then
    passed=$((passed + 1))
    echo "=== e2e $name: ok ($((SECONDS - t0)) s)"
  else
    failed=$((failed + 1))
    failed_names+=("$name")
    echo "=== e2e $name: FAILED ($((SECONDS - t0)) s)"
  fi
done
echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || { echo "e2e failed: ${failed_names[*]}"; exit 1; }
