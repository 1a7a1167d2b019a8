#!/usr/bin/env bash
# Sets up and runs the program. On Linux: builds the Windows exe and starts it under Wine beside
# Wine's notepad (without a display: in Xvfb, types a sample and saves a screenshot); with --x11,
# builds the Linux program and runs it beside mousepad (tools/run-x11.sh; --xvfb even with a display).
# On Windows (Git Bash or MSYS2): runs the exe from the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --x11 ]; then
  shift
  exec bash tools/run-x11.sh "$@"
fi
case "$(uname -s)" in
  MINGW* | MSYS* | CYGWIN*)
    exe=build-win/bin/tagloomweaver.exe
    [ -x "$exe" ] || { echo "build it first (see README: Building on Windows)"; exit 1; }
    exec "$exe"
    ;;
esac
bash tools/setup.sh build windows wine
bash tools/build-windows.sh
exec bash tools/run-under-wine.sh "$@"
