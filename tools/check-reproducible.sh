#!/usr/bin/env bash
# Rebuilds the release of a commit (default: HEAD) in two fresh clones, in folders of different
# names and depths, a few seconds apart, the second under another umask, time zone and locale,
# and compares the exe, the zip, its checksum file and the manifests byte for byte.
# Prints the SHA-256 of the exe and the zip; exits non-zero when anything differs.
#   tools/check-reproducible.sh [COMMIT] [PAUSE_SECONDS]
# Only committed work is compared: uncommitted changes are not in the clones.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$ROOT" rev-parse "${1:-HEAD}")
pause=${2:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/tlw-repro.XXXXXX")
trap 'rm -rf "$work"' EXIT

build() {
  local dir=$1
  git clone -q --no-hardlinks "$ROOT" "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  (cd "$dir" && bash tools/release.sh >"$work/$(basename "$dir").log" 2>&1) || {
    tail -n 20 "$work/$(basename "$dir").log"
    echo "reproducible: the release failed in $dir"
    exit 1
  }
}

a="$work/a"
b="$work/second-clone/in/a/deeper/folder"
mkdir -p "$(dirname "$b")"
build "$a"
sleep "$pause"
(umask 0002 && export TZ=Asia/Tokyo LC_ALL=C && build "$b")

version=$(head -n1 "$a/VERSION")
zip="out/tagloomweaver-$version.zip"
exe="build-release/bin/tagloomweaver.exe"
same=1
for f in "$exe" "$zip" "$zip.sha256"; do
  ha=$(sha256sum "$a/$f" | cut -d' ' -f1)
  hb=$(sha256sum "$b/$f" | cut -d' ' -f1)
  if [ "$ha" = "$hb" ]; then
    echo "reproducible: $f $ha (both)"
  else
    echo "reproducible: $f DIFFERS: $ha in $a, $hb in $b"
    same=0
  fi
done
if diff -r "$a/out/manifests" "$b/out/manifests" >"$work/manifests.diff"; then
  echo "reproducible: out/manifests/ the same in both"
else
  cat "$work/manifests.diff"
  same=0
fi
echo "reproducible: commit $(git -C "$ROOT" rev-parse --short=12 "$commit"), clones $a and $b, $pause s apart"
[ "$same" = 1 ] || { echo "reproducible: the two builds differ"; exit 1; }
