#!/usr/bin/env bash
# The files of src/ that one typed ">" closing "<p" runs through (bench/key_path.cpp), counted by
# gcov: a file counts when a line of it ran, headers included.
#
#   bash bench/key_path.sh [BUILD_DIR]     (default build/key-path; built with --coverage, -O0)
#
# Prints each file with the number of its lines that ran, then the count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/key-path}")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTLW_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="--coverage -O0" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,--undefined=__gcov_reset -Wl,--undefined=__gcov_dump" >/dev/null
cmake --build "$build" -j8 --target key_path >/dev/null
find "$build" -name '*.gcda' -delete
"$build/key_path"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
find "$build" -name '*.gcda' | while read -r f; do
  (cd "$out" && gcov --json-format --stdout "$f" 2>/dev/null) >>"$out/all.jsonl" || true
done
python3 - "$out/all.jsonl" "$root" <<'EOF'
import json, os, sys
root = os.path.realpath(sys.argv[2])
ran = {}
for line in open(sys.argv[1]):
    line = line.strip()
    if not line:
        continue
    for f in json.loads(line)["files"]:
        path = os.path.realpath(f["file"] if os.path.isabs(f["file"]) else os.path.join(root, f["file"]))
        rel = os.path.relpath(path, root)
        if not rel.startswith("src/"):
            continue
        lines = {l["line_number"] for l in f["lines"] if l["count"] > 0}
        ran.setdefault(rel, set()).update(lines)
files = sorted(p for p, l in ran.items() if l)
for p in files:
    print(f"  {p} ({len(ran[p])} lines)")
print(f"key_path: {len(files)} files of src/ ran")
EOF
