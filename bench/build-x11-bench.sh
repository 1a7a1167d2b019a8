#!/usr/bin/env bash
# The Linux program as the figures measure it: optimised, without the sanitizers of the test
# build (build/x11-bench/bin/tagloomweaver), -O2 as the Windows exe.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$ROOT" -B "$ROOT/build/x11-bench" -G Ninja -DTLW_X11=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DTLW_SANITIZE=OFF -DTLW_BENCH=OFF >/dev/null
cmake --build "$ROOT/build/x11-bench" -j8 --target tagloomweaver >/dev/null
