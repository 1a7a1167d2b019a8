#!/usr/bin/env bash
# The keystroke benchmark and the key replay of two builds side by side, in one run: before,
# after and after/before. The two are run in turns (before, after, before, after ...) so that the
# load of the machine falls on both alike; each figure is the median of the rounds.
#
#   bash bench/before-after.sh BEFORE_DIR [AFTER_DIR] [ROUNDS]
#
# BEFORE_DIR and AFTER_DIR hold keystroke_bench and key_replay (AFTER_DIR defaults to
# build/bench, which this script builds: Release, no sanitizers). Both keystroke benchmarks read
# the same data folder (TLW_BENCH_DATA, default data/ of this tree).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
before=${1:?usage: bench/before-after.sh BEFORE_DIR [AFTER_DIR] [ROUNDS]}
after=${2:-}
rounds=${3:-5}
if [[ -z "$after" ]]; then
  after=$root/build/bench
  cmake -S "$root" -B "$after" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTLW_SANITIZE=OFF >/dev/null
  cmake --build "$after" -j8 --target keystroke_bench key_replay >/dev/null
fi
export TLW_BENCH_DATA=${TLW_BENCH_DATA:-$root/data}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 0; i < rounds; ++i)); do
  for side in before after; do
    dir=$before
    [[ $side == after ]] && dir=$after
    "$dir/keystroke_bench" --benchmark_format=json --benchmark_min_time=0.2 >"$out/ks-$side-$i.json" 2>/dev/null
    "$dir/key_replay" --traces=3 --benchmark_min_time=0.2 --benchmark_out="$out/kr-$side-$i.json" \
      --benchmark_out_format=json >"$out/kr-$side-$i.txt" 2>/dev/null
  done
done

python3 - "$out" "$rounds" "$before" "$after" <<'EOF'
import json, re, statistics, sys
out, rounds, before, after = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]

def times(prefix, side):
    runs = {}
    for i in range(rounds):
        for b in json.load(open(f"{out}/{prefix}-{side}-{i}.json"))["benchmarks"]:
            if b.get("run_type", "iteration") != "iteration" or "error_occurred" in b:
                continue
            runs.setdefault(b["name"], []).append(b["cpu_time"] if b["time_unit"] == "ns" else b["cpu_time"] * {"us": 1e3, "ms": 1e6}[b["time_unit"]])
    return {k: statistics.median(v) for k, v in runs.items()}

print(f"before: {before}\nafter:  {after}\n{rounds} rounds in turns, medians of CPU time per iteration\n")
for prefix, title in (("ks", "keystroke_bench"), ("kr", "key_replay (benchmarks)")):
    b, a = times(prefix, "before"), times(prefix, "after")
    print(f"{title}\n  {'benchmark':34} {'before':>12} {'after':>12} {'after/before':>13}")
    for name in b:
        if name in a:
            print(f"  {name:34} {b[name]:10.0f}ns {a[name]:10.0f}ns {a[name] / b[name]:13.3f}")
    print()

# The replay's tables: percentages of typed keystrokes, which depend on the traces and not on
# time, so one round says it all; the same figure before and after is the check that nothing
# changed in what the program does.
row = re.compile(r"^\s*(\d+)\s+(\d+ms)?\s*(\d+)?\s*(\d+\.\d+%)?\s*\|(.*)$")
def table(side):
    lines = open(f"{out}/kr-{side}-0.txt").read().splitlines()
    return [l for l in lines if "|" in l and re.match(r"^\s*\d", l)], lines
tb, lb = table("before")
ta, la = table("after")
print("key_replay (tables, percent of typed keystrokes; before => after)")
same = 0
for x, y in zip(tb, ta):
    if x == y:
        same += 1
        print("  = " + x)
    else:
        print("  before " + x + "\n  after  " + y)
print(f"  {same} of {max(len(tb), len(ta))} rows the same")
EOF
