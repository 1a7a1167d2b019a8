#!/usr/bin/env bash
# Sets up and runs every test: native unit and simulated-desktop tests (ASan+UBSan), the fuzzers
# for a bounded time, the data generator's check, the Windows build, the release (rebuilt byte for
# byte, its manifests checked), the end-to-end tests under Wine, the Linux X11 program and its
# end-to-end tests under Xvfb.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash tools/setup.sh || exit 1

passed=0
failed=0
failed_steps=()
step() {
  local name=$1
  shift
  echo "=== $name"
  local t0=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo "=== $name: ok ($((SECONDS - t0)) s)"
  else
    failed=$((failed + 1))
    failed_steps+=("$name")
    echo "=== $name: FAILED ($((SECONDS - t0)) s)"
  fi
}

native() {
  cmake -S "$ROOT" -B "$ROOT/build/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null &&
    cmake --build "$ROOT/build/native" &&
    ctest --test-dir "$ROOT/build/native" --output-on-failure -j "$(nproc)"
}

data() {
  (cd "$ROOT/tools/datagen" && npm ci --no-audit --no-fund --loglevel=error && npm test)
}

step "layer check" python3 tools/check-layers.py
step "native tests" native
step "fuzzers" bash tools/run-fuzzers.sh
step "data generator" data
release() {
  # Two clones a few seconds apart give the same bytes; the manifests of this tree's release
  # are valid and name its zip.
  bash tools/check-reproducible.sh && bash tools/release.sh && /usr/bin/python3 tests/manifests/check.py
}

step "windows build" bash tools/build-windows.sh
# The Linux program (src/platform/x11), in a build folder of its own.
linux_x11() {
  cmake -S "$ROOT" -B "$ROOT/build/x11" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTLW_X11=ON >/dev/null &&
    cmake --build "$ROOT/build/x11" --target tagloomweaver test_x11_unit x11io passwordentry &&
    ctest --test-dir "$ROOT/build/x11" --output-on-failure -R '^x11_'
}
step "linux x11 build" linux_x11
# The Linux program against mousepad under Xvfb (tests/x11/run-all.sh), on the build just made.
step "end-to-end under x11" env X11_NO_BUILD=1 bash tests/x11/run-all.sh
step "release" release
step "end-to-end under wine" bash tests/e2e/run-all.sh

echo "test steps: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || { echo "failed steps: ${failed_steps[*]}"; exit 1; }
