#!/usr/bin/env bash
# Cross-builds the Windows exe with mingw-w64 (Release, -O2, stripped, statically linked) into
# build-win/. The runnable program folder is build-win/bin/: tagloomweaver.exe and the data files.
#   tools/build-windows.sh [extra cmake --build arguments]
#   TLW_WIN_BUILD_DIR=...   to build elsewhere
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${TLW_WIN_BUILD_DIR:-$ROOT/build-win}

command -v x86_64-w64-mingw32-g++-posix >/dev/null || {
  echo "build-windows: x86_64-w64-mingw32-g++-posix not found (bash tools/setup.sh windows)" >&2
  exit 2
}
mkdir -p "$BUILD"
# The PE header takes the commit's time, not the build's (ld reads SOURCE_DATE_EPOCH).
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && epoch=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null); then
  export SOURCE_DATE_EPOCH=$epoch
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$ROOT" -B "$BUILD" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >"$BUILD/configure.log" 2>&1 || { cat "$BUILD/configure.log" >&2; exit 1; }
cmake --build "$BUILD" --target tagloomweaver "$@"

exe="$BUILD/bin/tagloomweaver.exe"
[ -f "$exe" ] || { echo "build-windows: $exe was not produced" >&2; exit 1; }
# Only system DLLs may be imported: the exe must run from a folder with nothing else in it.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
bad=$(echo "$imports" | grep -vxE 'kernel32\.dll|user32\.dll|gdi32\.dll|shell32\.dll|msvcrt\.dll|advapi32\.dll|comctl32\.dll|ole32\.dll|oleaut32\.dll|oleacc\.dll|imm32\.dll|ntdll\.dll|api-ms-win-.*\.dll' || true)
if [ -n "$bad" ]; then
  echo "build-windows: the exe imports non-system DLLs: $bad" >&2
  exit 1
fi
for f in HTML.dat CSS.dat Attribute.dat insert.dat; do
  [ -f "$BUILD/bin/$f" ] || echo "build-windows: WARNING: $BUILD/bin/$f is missing; the exe will not start" >&2
done
echo "build-windows: $exe ($(stat -c %s "$exe") bytes; imports: $(echo $imports))"
