#!/usr/bin/env bash
# Runs the program under Wine beside Wine's notepad (Linux).
#  - With a DISPLAY: starts notepad and tagloomweaver.exe on it and waits until the program ends
#    (right-click its icon in the "Wine System Tray" window and choose 終了).
#  - Without one: runs Xvfb with a Japanese keymap, types a short sample into notepad, saves a
#    screenshot to out/screenshot.png, and ends everything again.
# The program folder is build-win/bin (built first); its log goes to out/run.log.
# The Wine prefix is kept in build-win/wineprefix between runs (WINEPREFIX overrides it).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/tests/e2e/lib.sh"

bash "$ROOT/tools/build-windows.sh" >/dev/null
e2e_need_tools
e2e_ensure_locale
e2e_build_tools wincheck

export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEPREFIX=${WINEPREFIX:-$ROOT/build-win/wineprefix} WINEARCH=win64 WINEDEBUG=${E2E_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$ROOT/out"
E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/tlw-run.XXXXXX")
headless=0
[ -z "${DISPLAY:-}" ] && headless=1

finish() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ "$headless" = 1 ] && { wineserver -k 2>/dev/null || true; }
  [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null || true
  rm -rf "$E2E_WORK"
}
trap finish EXIT

if [ "$headless" = 1 ]; then
  e2e_make_xkb "$E2E_WORK/xkb"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -xkbdir "$E2E_WORK/xkb" 3>"$E2E_WORK/display" \
    >"$E2E_WORK/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  wait_until 20 test -s "$E2E_WORK/display" || { cat "$E2E_WORK/xvfb.log"; die "Xvfb did not start"; }
  export DISPLAY=":$(head -n1 "$E2E_WORK/display")"
  echo "run: Xvfb on $DISPLAY"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "run: creating the Wine prefix $WINEPREFIX (once)"
  wineboot -i >"$E2E_WORK/wineboot.log" 2>&1 || { cat "$E2E_WORK/wineboot.log"; die "wineboot failed"; }
fi
# Without a window manager Wine ignores X focus changes unless UseTakeFocus is off.
[ "$headless" = 1 ] && wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseTakeFocus /t REG_SZ /d N /f >/dev/null 2>&1

e2e_start_notepad
bin="$ROOT/build-win/bin"
EXE_LOG="$ROOT/out/run.log"
: >"$EXE_LOG"
wine "$bin/tagloomweaver.exe" --log "$(winpath "$EXE_LOG")" >"$E2E_WORK/exe.out" 2>&1 &
EXE_PID=$!
e2e_wait_log 'READY$' 40 || { cat "$EXE_LOG"; die "the program did not start (log above)"; }
echo "run: tagloomweaver.exe is running (log: out/run.log)"

if [ "$headless" = 0 ]; then
  timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" || true
  echo "run: type into notepad; end the program from its tray icon menu (終了)"
  wait "$EXE_PID" || true
  exit 0
fi

# A short sample: a paragraph closed by ">", then an open list of elements beginning with "t".
timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" || true
type_keys '<p>'
type_keys 'Hello from Tagloomweaver'
xdotool key End Return
type_keys '<t'
sleep 1  # let the list and the description paint before the picture
e2e_screenshot "$ROOT/out/screenshot.png" || die "could not take a screenshot (needs xwd and convert, or import)"
echo "run: notepad holds: $(wincheck text-utf8 | tr '\r\n' '  ')"
echo "run: screenshot saved to $ROOT/out/screenshot.png"
wine taskkill /im tagloomweaver.exe >/dev/null 2>&1 || true
e2e_wait_log 'ENDED$' 20 || echo "run: the program did not confirm its end"
