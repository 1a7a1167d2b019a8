# Shared harness of the end-to-end tests: the real exe under Wine, on an Xvfb display with a
# Japanese (JIS) keymap (E2E_XKB_LAYOUT picks another), beside Wine's notepad. Source it from a test script:
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_begin startup wincheck    # helper programs to build; fresh prefix, Xvfb; cleanup on exit
#   folder=$(e2e_program_folder good)
#   e2e_start_exe "$folder"       # sets EXE_PID and EXE_LOG
#   e2e_wait_log READY 20 && e2e_pass "ready" || e2e_fail "ready"
#   e2e_end                       # prints "e2e-startup: N passed, M failed", exits non-zero on failure
#
# Everything waits for a state (a log line, a window, a text) with a timeout; the only fixed
# sleeps are short settle delays after typing.
#
# Needs: wine wine64 xvfb xdotool g++-mingw-w64-x86-64-posix (for wincheck.exe), fonts-wine,
# fonts-ipafont-gothic, locales (ja_JP.UTF-8), xkb-data, x11-apps (xwd) and imagemagick (screenshots).
# The exe comes from build-win/bin (tools/build-windows.sh); E2E_EXE_DIR points elsewhere.
#
# Environment knobs: E2E_KEEP=1 keeps the work folder; E2E_WINEDEBUG sets WINEDEBUG (default -all).

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_ROOT=$(cd "$E2E_LIB_DIR/../.." && pwd)
E2E_EXE_DIR=${E2E_EXE_DIR:-$E2E_ROOT/build-win/bin}
E2E_TOOLS_DIR=$E2E_ROOT/build-win/e2e-tools

E2E_PASSED=0
E2E_FAILED=0
E2E_NAME=e2e
E2E_WORK=
E2E_XVFB_PID=
E2E_PIDS=()
E2E_T0=$(date +%s%N)

e2e_log() { echo "[$(( ($(date +%s%N) - E2E_T0) / 1000000 )) ms] $*"; }
e2e_pass() { E2E_PASSED=$((E2E_PASSED + 1)); echo "PASS: $*"; }
e2e_fail() { E2E_FAILED=$((E2E_FAILED + 1)); echo "FAIL: $*"; e2e_dump_state; }
# e2e_check "what" command...: passes when the command succeeds.
e2e_check() {
  local what=$1
  shift
  if "$@"; then e2e_pass "$what"; else e2e_fail "$what"; fi
}

# not command...: succeeds when the command fails (for e2e_check and wait_until).
not() { ! "$@"; }

# wait_until TIMEOUT_S command...: polls the command every 0.1 s until it succeeds.
wait_until() {
  local timeout=$1
  shift
  local deadline=$(( $(date +%s%N) + timeout * 1000000000 ))
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$(date +%s%N)" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# wait_for PATTERN FILE [timeout_s]: until an extended regex matches a line of the file.
wait_for() { wait_until "${3:-20}" grep -qE -- "$1" "$2"; }

die() { echo "e2e: $*" >&2; exit 2; }

# ---------------------------------------------------------------- set-up

e2e_need_tools() {
  local missing=()
  for t in wine wineserver Xvfb xdotool x86_64-w64-mingw32-g++-posix; do
    command -v "$t" >/dev/null || missing+=("$t")
  done
  [ ${#missing[@]} -eq 0 ] || die "missing tools: ${missing[*]} (bash tools/setup.sh wine windows)"
}

# ja_JP.UTF-8 makes the ANSI code page 932; a locale that is not generated silently gives 1252.
e2e_ensure_locale() {
  locale -a 2>/dev/null | grep -qiE '^ja_JP\.utf-?8$' && return 0
  [ "$(id -u)" -eq 0 ] || die "locale ja_JP.UTF-8 is missing; generate it (as root: locale-gen)"
  [ -f /etc/locale.gen ] || die "no /etc/locale.gen (install the locales package)"
  if grep -qE '^# *ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
    sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -qE '^ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'ja_JP.UTF-8 UTF-8' >>/etc/locale.gen
  fi
  locale-gen >/dev/null || die "locale-gen failed"
}

# A copy of the keymap folder whose "us" layout is the one wanted (E2E_XKB_LAYOUT: jp, the
# default, or us, gb, de, fr, dvorak, us-intl): Xvfb compiles "us" and offers no other way to
# change its layout (setxkbmap and xmodmap have no effect on it).
e2e_make_xkb() {
  local dir=$1 layout=${E2E_XKB_LAYOUT:-jp} include
  [ -f /usr/share/X11/xkb/symbols/jp ] || die "no /usr/share/X11/xkb/symbols/jp (install xkb-data)"
  cp -r /usr/share/X11/xkb "$dir"
  case "$layout" in
    jp) cp "$dir/symbols/jp" "$dir/symbols/us"; return ;;
    us) return ;;
    dvorak) include='us_orig(dvorak)' ;;
    us-intl) include='us_orig(intl)' ;;
    gb|de|fr) include="$layout(basic)" ;;
    *) die "unknown keyboard layout '$layout'" ;;
  esac
  cp "$dir/symbols/us" "$dir/symbols/us_orig"
  # The rules put "pc" in front of "us" already; included again here, its 102nd key (< >) would
  # win over the layout's own (\ | on the British one).
  printf 'default xkb_symbols "basic" { include "%s" };\n' "$include" >"$dir/symbols/us"
}

# e2e_build_tools NAME...: builds the helper programs tests/e2e/tools/NAME.cpp (CMake targets
# e2e_NAME of the Windows build) into build-win/e2e-tools. Only the named ones, so that a helper
# being written by someone else does not stop the tests that do not use it. With
# E2E_TOOLS_BUILT=1 (run-all.sh) they are only looked for.
e2e_build_tools() {
  local build="$E2E_ROOT/build-win" targets=() t
  for t in "$@"; do targets+=("e2e_$t"); done
  [ ${#targets[@]} -gt 0 ] || return 0
  if [ "${E2E_TOOLS_BUILT:-0}" = 1 ]; then
    # run-all.sh built them before starting scripts side by side: only look.
    for t in "$@"; do
      [ -f "$build/e2e-tools/$t.exe" ] || die "helper $t.exe was not built (see $build/e2e-tools.log)"
    done
    E2E_TOOLS_DIR="$build/e2e-tools"
    return 0
  fi
  if [ ! -f "$build/CMakeCache.txt" ] || ! cmake --build "$build" --target "${targets[@]}" >"$build/e2e-tools.log" 2>&1; then
    # Not configured yet, or new tool sources: configure through the build script, then retry.
    bash "$E2E_ROOT/tools/build-windows.sh" >/dev/null 2>&1
    cmake --build "$build" --target "${targets[@]}" >"$build/e2e-tools.log" 2>&1 || {
      tail -n 30 "$build/e2e-tools.log"
      die "could not build ${targets[*]}"
    }
  fi
  E2E_TOOLS_DIR="$build/e2e-tools"
}

# e2e_begin NAME [TOOL...]: the test's name (for its closing line) and the helper programs it uses.
e2e_begin() {
  E2E_NAME=$1
  shift
  e2e_need_tools
  [ -f "$E2E_EXE_DIR/tagloomweaver.exe" ] || die "no $E2E_EXE_DIR/tagloomweaver.exe (bash tools/build-windows.sh)"
  e2e_ensure_locale
  e2e_build_tools "$@"
  E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/tlw-e2e-$E2E_NAME.XXXXXX")
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM

  # E2E_LANG=C.UTF-8 gives an English Windows (user and UI language 0x0409).
  export LANG=${E2E_LANG:-ja_JP.UTF-8} LC_ALL=${E2E_LANG:-ja_JP.UTF-8}
  export WINEPREFIX="$E2E_WORK/prefix" WINEARCH=win64 WINEDEBUG=${E2E_WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="

  e2e_make_xkb "$E2E_WORK/xkb"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -xkbdir "$E2E_WORK/xkb" \
    3>"$E2E_WORK/display" >"$E2E_WORK/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  wait_until 20 test -s "$E2E_WORK/display" || { cat "$E2E_WORK/xvfb.log"; die "Xvfb did not start"; }
  export DISPLAY=":$(head -n1 "$E2E_WORK/display")"

  if ! wineboot -i >"$E2E_WORK/wineboot.log" 2>&1; then
    # The first start of a fresh prefix now and then fails to load kernel32.dll: once more from scratch.
    e2e_log "wineboot failed ($(tail -n1 "$E2E_WORK/wineboot.log")); retrying with a new prefix"
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wineboot -i >"$E2E_WORK/wineboot.log" 2>&1 || { cat "$E2E_WORK/wineboot.log"; die "wineboot failed"; }
  fi
  # Without a window manager Wine ignores X focus changes unless UseTakeFocus is off.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseTakeFocus /t REG_SZ /d N /f >/dev/null 2>&1
  e2e_log "Xvfb $DISPLAY and prefix ready"
}

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  if [ -n "$WINEPREFIX" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
  fi
  [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null
  if [ -n "$E2E_WORK" ] && [ -d "$E2E_WORK" ]; then
    if [ "${E2E_KEEP:-0}" = 1 ]; then
      echo "e2e: kept $E2E_WORK"
    else
      rm -rf "$E2E_WORK"
    fi
  fi
}

# Prints the closing line and exits: non-zero when anything failed or nothing was checked.
e2e_end() {
  echo "e2e-$E2E_NAME: $E2E_PASSED passed, $E2E_FAILED failed"
  [ "$E2E_FAILED" -eq 0 ] && [ "$E2E_PASSED" -gt 0 ]
  exit $?
}

# ---------------------------------------------------------------- the program

# e2e_program_folder NAME: a fresh program folder under the work dir with the exe and the four
# data files of the build; prints its path. Change its files before starting the exe.
e2e_program_folder() {
  local dir="$E2E_WORK/$1"
  mkdir -p "$dir"
  cp "$E2E_EXE_DIR/tagloomweaver.exe" "$dir/"
  local f
  for f in HTML.dat CSS.dat Attribute.dat insert.dat; do
    [ -f "$E2E_EXE_DIR/$f" ] && cp "$E2E_EXE_DIR/$f" "$dir/"
    [ -f "$E2E_EXE_DIR/en/$f" ] && mkdir -p "$dir/en" && cp "$E2E_EXE_DIR/en/$f" "$dir/en/"
  done
  echo "$dir"
}

# Linux path -> the Z: drive path Wine gives it.
winpath() { echo "Z:${1//\//\\}"; }

# e2e_start_exe FOLDER [args...]: starts the exe with a log; sets EXE_PID and EXE_LOG.
e2e_start_exe() {
  local folder=$1
  shift
  EXE_LOG="$folder/run.log"
  : >"$EXE_LOG"
  wine "$folder/tagloomweaver.exe" --log "$(winpath "$EXE_LOG")" "$@" >"$folder/wine.out" 2>&1 &
  EXE_PID=$!
  E2E_PIDS+=("$EXE_PID")
  e2e_log "started $folder/tagloomweaver.exe (pid $EXE_PID)"
}

# e2e_wait_log PATTERN [timeout_s]: until the exe's log has a line matching the regex.
e2e_wait_log() { wait_for "$1" "$EXE_LOG" "${2:-20}"; }

exe_alive() { kill -0 "$EXE_PID" 2>/dev/null; }
exe_gone() { ! kill -0 "$EXE_PID" 2>/dev/null; }

# ---------------------------------------------------------------- the desktop

# wincheck ARGS...: runs the checker; its output without CRs, its exit status kept.
wincheck() {
  local out rc
  out=$(wine "$E2E_TOOLS_DIR/wincheck.exe" "$@" 2>/dev/null)
  rc=$?
  [ -n "$out" ] && printf '%s\n' "${out//$'\r'/}"
  return $rc
}

# e2e_start_notepad: starts Wine's notepad, waits for its window; sets NOTEPAD_WIN (X window id).
e2e_start_notepad() {
  wine 'C:\windows\system32\notepad.exe' >"$E2E_WORK/notepad.log" 2>&1 &
  E2E_PIDS+=("$!")
  NOTEPAD_WIN=$(timeout 30 xdotool search --sync --onlyvisible --class notepad.exe | head -n1)
  [ -n "$NOTEPAD_WIN" ] || die "notepad did not appear"
  timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" || true
  e2e_log "notepad is X window $NOTEPAD_WIN"
}

# edit_clear CLASS: empties the edit control (an Edit or RichEdit child) of the top-level window of
# class CLASS and waits until it reads empty. Under load a WM_SETTEXT from wincheck was seen to
# leave the text as it was: it is sent again then (emptying twice does no harm). Fails, with the
# text that stayed in the output, when it never reads empty.
edit_clear() {
  local try
  for try in 1 2 3; do
    wincheck edit-clear "$1" >/dev/null
    wait_until 5 edit_text_empty "$1" && return 0
    e2e_log "edit-clear: the $1 text stays [$(wincheck edit-text "$1" | cut -c1-60)] (try $try)"
  done
  return 1
}
edit_text_empty() {
  local t
  t=$(wincheck edit-text "$1") && [ -z "$t" ]
}

# notepad_text_is HEX: notepad's Edit text equals these UTF-16 code units ("" for empty).
notepad_text_is() { [ "$(wincheck text)" = "$1" ]; }

# utf16_hex TEXT: the hex form of a text, as wincheck text prints it.
utf16_hex() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16BE | od -An -tx1 -v | tr -d ' \n' | sed 's/..../& /g; s/ $//' | tr 'a-f' 'A-F'; }

# x_window_named TITLE: the first visible X window with exactly that name.
x_window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }

# x_focus_named TITLE: gives the X keyboard focus to our window of that title, as a window manager
# would when it appears (without one, a new dialog or message box never gets the keys).
x_focus_named() {
  local w
  w=$(x_window_named "$1")
  [ -n "$w" ] && timeout 10 xdotool windowfocus --sync "$w"
}

# type_keys TEXT: types with 300 ms between keys (about 75 ms holds), then settles.
type_keys() {
  xdotool type --delay 300 -- "$1"
  sleep 0.3
}

e2e_screenshot() {
  local file=$1
  if command -v xwd >/dev/null && command -v convert >/dev/null; then
    xwd -root -silent | convert xwd:- "png:$file" 2>/dev/null && return 0
  fi
  command -v import >/dev/null && import -window root "$file" 2>/dev/null
}

# On a failure: what the desktop looks like, the exe's log, a screenshot kept under out/e2e/.
e2e_dump_state() {
  [ -n "$E2E_WORK" ] || return 0
  echo "--- windows:"
  wincheck list | grep -E "^fg=|visible=1|class='Tagloomweaver" | sed 's/^/    /' | head -n 20
  if [ -n "$EXE_LOG" ] && [ -f "$EXE_LOG" ]; then
    echo "--- exe log ($EXE_LOG):"
    grep -v 'desktop: key ' "$EXE_LOG" | tail -n 12 | sed 's/^/    /'
  fi
  local keep="$E2E_ROOT/out/e2e"
  mkdir -p "$keep"
  e2e_screenshot "$keep/$E2E_NAME-fail-$E2E_FAILED.png" && echo "--- screenshot: $keep/$E2E_NAME-fail-$E2E_FAILED.png"
  return 0
}

# ---------------------------------------------------------------- the tray menu
# Helpers of the scripts that drive the tray icon and its menu (shell.sh, english.sh, app_rules.sh).
# They read EXE_LOG, NOTEPAD_WIN, ICON_X and ICON_Y when called.

# log_count_at_least N REGEX: the exe's log has at least N lines matching.
log_count_at_least() { [ "$(grep -cE -- "$2" "$EXE_LOG")" -ge "$1" ]; }
chose() { grep -q "desktop: menu closed, chose $1\$" "$EXE_LOG"; }

title_now() { xdotool getwindowname "$NOTEPAD_WIN" 2>/dev/null; }
title_is() { [ "$(title_now)" = "$1" ]; }
has_title() { [ -n "$(title_now)" ]; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
# Notepad in front again, as the user's window, before the next right click.
focus_notepad() {
  timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" 2>/dev/null
  wait_until 5 notepad_in_front
}

tray_window() { xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n1; }
has_tray() { [ -n "$(tray_window)" ]; }

# Rectangles "L,T,R,B" of the open menu windows (the menu, then an open sub-menu).
menu_rects() { wincheck list | grep "class='#32768'" | grep 'visible=1' | sed -n 's/.* rect=\([-0-9,]*\) .*/\1/p'; }
menus_open_at_least() { [ "$(menu_rects | grep -c .)" -ge "$1" ]; }

# open_menu: the pointer comes onto the icon, rests there a moment as a user's does (the tip
# follows the window in front), and the right button clicks; waits until the menu is on the
# screen. Sets MENU_RECT.
open_menu() {
  local opens
  opens=$(grep -c 'desktop: menu open$' "$EXE_LOG")
  xdotool mousemove "$((ICON_X + 40))" "$ICON_Y" sleep 0.2 mousemove "$ICON_X" "$ICON_Y" sleep 0.3 click 3
  wait_until 10 log_count_at_least "$((opens + 1))" 'desktop: menu open$' || return 1
  wait_until 10 menus_open_at_least 1 || return 1
  MENU_RECT=$(menu_rects | head -n1)
}

# Menu rows are of one height, a separator about half of one, inside a 3-pixel frame.
MENU_FRAME=3
# menu_point RECT ROWS SEPARATORS FROM INDEX: "X Y" in the middle of row INDEX (0-based), counted
# from the top or from the bottom (FROM = top | bottom).
menu_point() {
  local l t r b
  IFS=, read -r l t r b <<<"$1"
  local h=$(( (b - t - 2 * MENU_FRAME) * 2 / (2 * $2 + $3) ))
  local y
  if [ "$4" = top ]; then
    y=$((t + MENU_FRAME + $5 * h + h / 2))
  else
    y=$((b - MENU_FRAME - $5 * h - h / 2))
  fi
  echo "$((l + 40)) $y"
}
# How many menus the log says closed so far, and whether more have since.
menu_closes() { grep -c 'desktop: menu closed, chose' "$EXE_LOG"; }
menu_closed_since() { [ "$(menu_closes)" -gt "$1" ]; }
# menu_chose N: the menu that closed after the first N chose a row (0 would be dismissed); logs
# what happened otherwise.
menu_chose() {
  local id
  id=$(grep 'desktop: menu closed, chose' "$EXE_LOG" | sed -n "$(($1 + 1))s/.*chose //p")
  [ -n "$id" ] && [ "$id" != 0 ] && return 0
  e2e_log "menu: ${id:+dismissed (chose $id)}${id:-none closed (still open, or not open at all)}"
  return 1
}

# pointer_on_program: the X window under the pointer is a mapped window of the program (Wine
# names its X windows' class after the exe). The window lists call a menu visible as soon as Wine
# shows it; the X server maps it after, and a click in between would go to notepad behind, which
# takes the foreground: the menu closes having chosen nothing.
pointer_on_program() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell 2>/dev/null)"
  [ -n "$WINDOW" ] && xdotool search --onlyvisible --class '^tagloomweaver\.exe$' 2>/dev/null | grep -qx "$WINDOW"
}
# point_at X Y: the pointer there, and until a window of the program is under it.
point_at() {
  xdotool mousemove "$1" "$2"
  pointer_on_program && return 0
  if wait_until 5 pointer_on_program; then
    e2e_log "menu: the program's window came under the pointer at $1,$2 after a wait"
    return 0
  fi
  e2e_log "menu: no window of the program under the pointer at $1,$2"
  return 1
}
# menu_click_at X Y: one click there if the program's window is under the pointer and no menu
# closed since N (the third argument); false when it did not click.
menu_click_at() {
  point_at "$1" "$2" || return 1
  sleep 0.3  # the row lights up on the move; the click follows, as a user's does
  menu_closed_since "$3" && return 1
  pointer_on_program || return 1
  xdotool click 1
}

# click_menu_item X Y: clicks a row until the menu closes; fails unless it chose a row. Wine's
# menu now and then misses a click (the row lights up, nothing happens); a click that was taken
# closes the menu, so clicking again only while it is still open cannot choose twice.
click_menu_item() {
  local i closed
  closed=$(menu_closes)
  for i in 1 2 3; do
    menu_closed_since "$closed" && break
    menu_click_at "$1" "$2" "$closed" || continue
    wait_until 3 menu_closed_since "$closed" && break
    e2e_log "menu: the click at $1,$2 was not taken (try $i)"
  done
  menu_chose "$closed"
}
# The main menu: fourteen rows and one separator, above "補完OFF" and "終了".
main_menu_click() {  # FROM INDEX
  click_menu_item $(menu_point "$MENU_RECT" 14 1 "$1" "$2")
}

# sub_menu_beside ROW: the rectangle of an open sub-menu beside that row of the main menu (the
# menu of another row, opened on the way, is not it).
sub_menu_beside() {
  local l t r b h row_top rect sl st sr sb
  IFS=, read -r l t r b <<<"$MENU_RECT"
  h=$(((b - t - 2 * MENU_FRAME) * 2 / (2 * 14 + 1)))
  row_top=$((t + MENU_FRAME + $1 * h))
  for rect in $(menu_rects); do
    [ "$rect" = "$MENU_RECT" ] && continue
    IFS=, read -r sl st sr sb <<<"$rect"
    if [ "$sl" -gt $((l + 40)) ] && [ $((st - row_top)) -le "$h" ] && [ $((row_top - st)) -le "$h" ]; then
      echo "$rect"
      return 0
    fi
  done
  return 1
}
# menu_step_off: the pointer below the main menu (above it near the screen's foot), no click.
menu_step_off() {
  local l t r b
  IFS=, read -r l t r b <<<"$MENU_RECT"
  xdotool mousemove "$((l + 40))" "$((b + 30 < 1000 ? b + 30 : t - 30))" sleep 0.3
}
# submenu_click ROW ROWS INDEX: row ROW of the main menu opens a sub-menu of ROWS rows; clicks the
# one at INDEX and fails unless it was chosen. Sets SUB_RECT. Each step acts again only while the
# state shows it was not taken: the sub-menu not open, the menu not closed.
submenu_click() {
  local row=$1 rows=$2 index=$3 closed try clicked=0 p
  closed=$(menu_closes)
  SUB_RECT=
  for try in 1 2 3; do
    menu_closed_since "$closed" && break
    if ! sub_menu_beside "$row" >/dev/null; then
      # Wine opens a row's sub-menu when the pointer comes onto the row: off the menu first on a
      # new try, so that it comes onto it again.
      [ "$try" -gt 1 ] && menu_step_off
      point_at $(menu_point "$MENU_RECT" 14 1 top "$row") || continue
      if ! wait_until 3 sub_menu_beside "$row" && [ "$clicked" = 0 ]; then
        # A click opens it too; only one, as a click on a row whose sub-menu is open may close it.
        clicked=1
        menu_closed_since "$closed" || { pointer_on_program && xdotool click 1; }
        wait_until 5 sub_menu_beside "$row"
      fi
      sub_menu_beside "$row" >/dev/null || { e2e_log "menu: row $row opened no sub-menu (try $try)"; continue; }
    fi
    # Two readings that agree: not a menu still being placed.
    SUB_RECT=$(sub_menu_beside "$row")
    sleep 0.2
    [ -n "$SUB_RECT" ] && [ "$(sub_menu_beside "$row")" = "$SUB_RECT" ] || { e2e_log "menu: the sub-menu moved (try $try)"; continue; }
    p=$(menu_point "$SUB_RECT" "$rows" 0 top "$index")
    menu_click_at $p "$closed" || continue
    wait_until 3 menu_closed_since "$closed" && break
    e2e_log "menu: the click at $p in the sub-menu at $SUB_RECT was not taken (try $try)"
  done
  menu_chose "$closed"
}
# "ホットキー設定" (row 2) opens its sub-menu of three rows; click the one at INDEX.
hotkey_submenu_click() { submenu_click 2 3 "$1"; }

# The icon's tool tip is titled Tagloomweaver too: look for the dialog's own class.
dialog_shown() { wincheck find-title Tagloomweaver | grep -q "class='TagloomweaverHotkeyDialog'"; }
# click_control TEXT [CLASS]: a left click in the middle of the first control (of that class) in a
# visible window titled Tagloomweaver whose text is TEXT; click_control_prefix: text begins so.
click_control() { click_matching "class='${2:-[A-Za-z]*}' text='$1' "; }
click_control_prefix() { click_matching "text='$1"; }
click_matching() {
  local rect l t r b
  rect=$(wincheck find-title Tagloomweaver | grep -- "$1" | head -n1 | sed -n 's/.* rect=\([-0-9,]*\).*/\1/p')
  [ -n "$rect" ] || return 1
  IFS=, read -r l t r b <<<"$rect"
  xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2)) click 1
}
# crop_to FULL OUT L,T,R,B MARGIN: a part of a screenshot.
crop_to() {
  local l t r b m=$4
  IFS=, read -r l t r b <<<"$3"
  l=$((l > m ? l - m : 0)); t=$((t > m ? t - m : 0))
  convert "$1" -crop "$((r - l + m))x$((b - t + m))+$l+$t" +repage "$2"
}
