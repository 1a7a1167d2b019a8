#!/usr/bin/env bash
# Builds the portable release of the checked-out commit:
#   out/tagloomweaver-<version>.zip         one folder with the exe, the four data files (and their
#                                           English set in en/), the Japanese user README, LICENSE, NOTICE
#   out/tagloomweaver-<version>.zip.sha256  its SHA-256, as `sha256sum -c` reads it
#   out/manifests/winget/<version>/         the winget manifest set (version, installer, locale)
#   out/manifests/scoop/tagloomweaver.json  the Scoop manifest
#
# The same commit gives the same bytes on any machine of this kind, in any folder: every time
# stamp is the commit's (SOURCE_DATE_EPOCH, from `git log -1 --format=%ct`), the exe is linked
# afresh in its own build folder (build-release/), and the zip's entries are in a fixed order
# with fixed modes.
#
#   TLW_RELEASE_BASE_URL  where the release is published (default: a placeholder); the zip is
#                         expected at <base>/releases/download/v<version>/<zip name>, and <base>
#                         is the package's home page in both manifests.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash tools/setup.sh build windows release >/dev/null

version=$(head -n1 VERSION)
name="tagloomweaver-$version"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "release: not a git checkout; set SOURCE_DATE_EPOCH to the time the release stands for" >&2
    exit 2
  }
fi
export SOURCE_DATE_EPOCH
commit=$(git rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "release: WARNING: the work tree has changes that are not in $commit; this zip is not what the commit gives" >&2
fi

# Its own build folder: the exe must be linked with this commit's time, and build-win/bin may be
# in use by tests running at the same time.
BUILD=$ROOT/build-release
rm -f "$BUILD/bin/tagloomweaver.exe"
TLW_WIN_BUILD_DIR=$BUILD bash tools/build-windows.sh

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name" out
# The Japanese set beside the exe, the English set in en/ under the same names.
data=(HTML.dat CSS.dat Attribute.dat insert.dat en/HTML.dat en/CSS.dat en/Attribute.dat en/insert.dat)
files=(tagloomweaver.exe "${data[@]}" README.txt LICENSE NOTICE)
mkdir -p "$stage/$name/en"
cp "$BUILD/bin/tagloomweaver.exe" "$stage/$name/"
for f in "${data[@]}"; do cp "$BUILD/bin/$f" "$stage/$name/$f"; done
cp docs/README-ja.txt "$stage/$name/README.txt"
cp LICENSE NOTICE "$stage/$name/"
# Modes and times as the commit has them, whatever the umask and the checkout time.
chmod 0755 "$stage/$name" "$stage/$name/en" "$stage/$name/tagloomweaver.exe"
for f in "${files[@]:1}"; do chmod 0644 "$stage/$name/$f"; done
touch -h -d "@$SOURCE_DATE_EPOCH" "$stage/$name" "$stage/$name/en" "${files[@]/#/$stage/$name/}"

zip_path="$ROOT/out/$name.zip"
rm -f "$zip_path" "$zip_path.sha256"
# -X: no extra fields (owner ids, access times); the entries in the order listed; zip stores
# local times, so the time zone is fixed.
(cd "$stage" && TZ=UTC zip -q -X "$zip_path" "$name/" "$name/en/" "${files[@]/#/$name/}")
(cd out && sha256sum "$name.zip" >"$name.zip.sha256")
zip_sha=$(cut -d' ' -f1 "out/$name.zip.sha256")

rm -rf out/manifests
python3 tools/manifests.py --version "$version" --zip-name "$name.zip" --sha256 "$zip_sha" \
  --date "$SOURCE_DATE_EPOCH" --base-url "${TLW_RELEASE_BASE_URL:-}" --out out/manifests

exe_sha=$(sha256sum "$BUILD/bin/tagloomweaver.exe" | cut -d' ' -f1)
echo "release: commit $commit, time $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')"
echo "release: exe $exe_sha ($(stat -c %s "$BUILD/bin/tagloomweaver.exe") bytes)"
echo "release: zip $zip_sha out/$name.zip"
echo "release: manifests in out/manifests/ (winget/$version/, scoop/tagloomweaver.json)"
