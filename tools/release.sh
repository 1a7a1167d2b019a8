#!/usr/bin/env bash
# Builds the portable release zip: out/tagloomweaver-<version>.zip with the exe, the four data
# files, the Japanese user README, LICENSE and NOTICE.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh build windows >/dev/null
bash tools/build-windows.sh
version=$(head -n1 VERSION)
name="tagloomweaver-$version"
stage=$(mktemp -d)
mkdir -p "$stage/$name" out
cp build-win/bin/tagloomweaver.exe "$stage/$name/"
for f in HTML.dat CSS.dat Attribute.dat insert.dat; do cp "build-win/bin/$f" "$stage/$name/"; done
cp docs/README-ja.txt "$stage/$name/README.txt"
cp LICENSE NOTICE "$stage/$name/"
rm -f "out/$name.zip"
(cd "$stage" && zip -q -r -X "$OLDPWD/out/$name.zip" "$name")
rm -rf "$stage"
size=$(stat -c %s build-win/bin/tagloomweaver.exe)
echo "release: out/$name.zip (exe $size bytes)"
