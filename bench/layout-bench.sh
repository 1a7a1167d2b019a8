#!/usr/bin/env bash
# A key's cost before and after keyboard layouts, side by side in one run: the keystroke benchmark
# built (Release) from the tree before keys were read through the user's layout (BEFORE, a commit;
# its binary is kept in out/bench/ and reused) and from this tree, each run in turn ROUNDS times.
# Prints the per-key time of each benchmark and the ratio after/before. For the hook path, "after"
# has two rows per round of keys: .../0/... the fixed table (no layout told), .../1/... a US layout
# told by the desktop; both are compared with the fixed table of "before".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BEFORE=${BEFORE:-7b1c98a}
ROUNDS=${ROUNDS:-5}
out="$root/out/bench"
mkdir -p "$out"
before_bin="$out/keystroke_bench-before-$BEFORE"

if [ ! -x "$before_bin" ]; then
  tree=$(mktemp -d "${TMPDIR:-/tmp}/tlw-bench-before.XXXXXX")
  git -C "$root" worktree add --detach "$tree" "$BEFORE" >/dev/null 2>&1
  # The same benchmark code on the old parts; it skips what the old tree has not.
  cp "$root/bench/keystroke_bench.cpp" "$tree/bench/"
  cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$tree/build" -j8 --target keystroke_bench >/dev/null
  cp "$tree/build/keystroke_bench" "$before_bin"
  git -C "$root" worktree remove --force "$tree"
fi
cmake -S "$root" -B "$root/build/bench-release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/bench-release" -j8 --target keystroke_bench >/dev/null
after_bin="$root/build/bench-release/keystroke_bench"

filter='BM_(Hook|Plain|Element)Keystroke'
export TLW_BENCH_DATA="$root/data"
run() {  # BINARY LABEL: "LABEL NAME PER_KEY_US" lines
  "$1" --benchmark_filter="$filter" --benchmark_min_time=0.3 --benchmark_format=csv 2>/dev/null |
    awk -F, -v label="$2" 'NR > 1 && $1 ~ /BM_/ && $9 != "true" {
      gsub(/"/, "", $1)
      # per_key is the last counter column: seconds per key, in microseconds here
      print label, $1, $NF * 1e6 }'
}
results=$(mktemp)
for r in $(seq 1 "$ROUNDS"); do
  run "$before_bin" before >>"$results"
  run "$after_bin" after >>"$results"
done
echo "per key, median of $ROUNDS runs each (us); before = $BEFORE, after = $(git -C "$root" rev-parse --short HEAD)"
printf '%-28s %10s %10s %8s\n' benchmark before after ratio
awk '
  { v[$1" "$2] = v[$1" "$2] " " $3; names[$2] = 1 }
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n ? a[int((n + 1) / 2)] : ""
  }
  END {
    for (name in names) {
      b = median(v["before " name]); a = median(v["after " name])
      # The hook with a layout has no "before": it is compared with the fixed table of before.
      if (b == "" && name ~ /^BM_HookKeystroke\/1\//) { twin = name; sub(/\/1\//, "/0/", twin); b = median(v["before " twin]) }
      printf "%-28s %10s %10s %8s\n", name, (b == "" ? "-" : sprintf("%.2f", b)), sprintf("%.2f", a),
             (b == "" ? "-" : sprintf("%.3f", a / b))
    }
  }' "$results" | sort
rm -f "$results"
