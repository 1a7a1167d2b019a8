# Shared harness of the Linux end-to-end tests: the program built with TLW_X11=ON on an Xvfb
# display of its own, with a session bus and an accessibility bus of its own, beside mousepad
# (a GTK 3 editor). Source it from a test script:
#
#   . "$(dirname "$0")/lib.sh"
#   x11_begin completion          # Xvfb, buses, cleanup on exit (X11_WM=openbox: a window manager)
#   x11_start_mousepad            # sets MOUSEPAD_WIN; focused, text empty
#   folder=$(x11_program_folder main)
#   x11_start_program "$folder"   # sets PROG_PID and PROG_LOG
#   x11_wait_log 'READY$' 20 && x11_pass "ready" || x11_fail "ready"
#   x11_end                       # prints "x11-completion: N passed, M failed", exits non-zero on failure
#
# The editor's text and caret are read through the accessibility bus (tools/atspitext), never
# through the clipboard. Everything waits for a state (a log line, a window, a text) with a
# timeout; the only fixed sleeps are short settle delays after typing.
#
# Needs: xvfb dbus at-spi2-core mousepad xdotool xclip x11-utils (xwininfo, xprop), openbox for
# X11_WM=openbox, x11-apps and imagemagick for screenshots, libatspi2.0-dev for the reader.
# The program comes from build/x11/bin (TLW_X11=ON); X11_PROGRAM_DIR points elsewhere.
#
# Knobs: X11_KEEP=1 keeps the work folder; X11_WM=openbox runs the scripts under openbox.

X11_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
X11_ROOT=$(cd "$X11_LIB_DIR/../.." && pwd)
X11_PROGRAM_DIR=${X11_PROGRAM_DIR:-$X11_ROOT/build/x11/bin}
X11_TOOLS_BUILD=${X11_TOOLS_BUILD:-$X11_ROOT/build/x11-tools}
X11_TOOLS_DIR=$X11_TOOLS_BUILD

X11_PASSED=0
X11_FAILED=0
X11_NAME=x11
X11_WORK=
X11_PIDS=()
X11_T0=$(date +%s%N)
PROG_LOG=
PROG_PID=

x11_log() { echo "[$(( ($(date +%s%N) - X11_T0) / 1000000 )) ms] $*"; }
x11_pass() { X11_PASSED=$((X11_PASSED + 1)); echo "PASS: $*"; }
x11_fail() { X11_FAILED=$((X11_FAILED + 1)); echo "FAIL: $*"; x11_dump_state; }
# x11_check "what" command...: passes when the command succeeds.
x11_check() {
  local what=$1
  shift
  if "$@"; then x11_pass "$what"; else x11_fail "$what"; fi
}

# not command...: succeeds when the command fails (for x11_check and wait_until).
not() { ! "$@"; }

# wait_until TIMEOUT_S command...: polls the command every 0.05 s until it succeeds.
wait_until() {
  local timeout=$1
  shift
  local deadline=$(( $(date +%s%N) + ${timeout%.*} * 1000000000 ))
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$(date +%s%N)" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# wait_for PATTERN FILE [timeout_s]: until an extended regex matches a line of the file.
wait_for() { wait_until "${3:-20}" grep -qE -- "$1" "$2"; }

die() { echo "x11: $*" >&2; exit 2; }

# ---------------------------------------------------------------- set-up

x11_need_tools() {
  local missing=() t
  for t in Xvfb dbus-daemon /usr/libexec/at-spi-bus-launcher mousepad xdotool xclip xprop xwininfo gdbus cmake; do
    command -v "$t" >/dev/null || missing+=("$t")
  done
  [ "${X11_WM:-}" = openbox ] && ! command -v openbox >/dev/null && missing+=(openbox)
  [ ${#missing[@]} -eq 0 ] || die "missing tools: ${missing[*]} (bash tools/setup.sh build x11)"
}

# x11_build_tools: the test programs of tests/x11/tools, in a build folder of their own. With
# X11_TOOLS_BUILT=1 (run-all.sh built them before starting scripts side by side) only looked for.
x11_build_tools() {
  if [ "${X11_TOOLS_BUILT:-0}" = 1 ]; then
    [ -x "$X11_TOOLS_DIR/atspitext" ] || die "the test programs were not built (see $X11_TOOLS_BUILD/build.log)"
    return 0
  fi
  mkdir -p "$X11_TOOLS_BUILD"
  { cmake -S "$X11_LIB_DIR/tools" -B "$X11_TOOLS_BUILD" -G Ninja && cmake --build "$X11_TOOLS_BUILD"; } \
    >"$X11_TOOLS_BUILD/build.log" 2>&1 || { tail -n 30 "$X11_TOOLS_BUILD/build.log"; die "could not build tests/x11/tools"; }
}

# dbus_call ADDRESS DEST PATH METHOD ARGS...: one call on a bus, its reply on stdout.
dbus_call() {
  local addr=$1 dest=$2 path=$3 method=$4
  shift 4
  gdbus call --address "$addr" --dest "$dest" --object-path "$path" --method "$method" "$@" 2>/dev/null
}
session_has_name() {
  dbus_call "$DBUS_SESSION_BUS_ADDRESS" org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}

# x11_begin NAME: the test's name (for its closing line); Xvfb, the session bus, the
# accessibility bus, a home of its own; cleanup on exit.
x11_begin() {
  # A run under a window manager is named apart (its work folder, its failure screenshots).
  X11_NAME=$1${X11_WM:+-$X11_WM}
  x11_need_tools
  x11_build_tools
  X11_WORK=$(mktemp -d "${TMPDIR:-/tmp}/tlw-x11-$X11_NAME.XXXXXX")
  trap x11_cleanup EXIT
  trap 'exit 130' INT TERM

  # A home nobody used: mousepad asks nothing about an earlier session, and settings start afresh.
  export HOME="$X11_WORK/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_RUNTIME_DIR="$X11_WORK/run"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export GSETTINGS_BACKEND=memory GIO_USE_VFS=local
  export LANG=${X11_LANG:-C.UTF-8} LC_ALL=${X11_LANG:-C.UTF-8}
  unset NO_AT_BRIDGE GTK_MODULES GDK_SCALE GDK_DPI_SCALE WAYLAND_DISPLAY SESSION_MANAGER

  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$X11_WORK/display" >"$X11_WORK/xvfb.log" 2>&1 &
  X11_PIDS+=("$!")
  wait_until 20 test -s "$X11_WORK/display" || { cat "$X11_WORK/xvfb.log"; die "Xvfb did not start"; }
  export DISPLAY=":$(head -n1 "$X11_WORK/display")"

  # Our own session bus, with no service files: nothing is started behind our back (the
  # accessibility bus is started below, by us). Without an address libdbus would autolaunch one.
  mkdir -p "$X11_WORK/services"
  cat >"$X11_WORK/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <servicedir>$X11_WORK/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$X11_WORK/session.conf" --nofork --print-address=4 \
    4>"$X11_WORK/bus-address" >"$X11_WORK/dbus.log" 2>&1 &
  X11_PIDS+=("$!")
  wait_until 10 test -s "$X11_WORK/bus-address" || { cat "$X11_WORK/dbus.log"; die "the session bus did not start"; }
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$X11_WORK/bus-address")

  if [ "${X11_NO_A11Y:-0}" != 1 ]; then
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$X11_WORK/a11y.log" 2>&1 &
    X11_PIDS+=("$!")
    # Asking org.a11y.Bus for its address before the launcher owns the name would activate another.
    wait_until 10 session_has_name org.a11y.Bus || { cat "$X11_WORK/a11y.log"; die "the accessibility bus did not start"; }
    A11Y_ADDRESS=$(dbus_call "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
      sed -n "s/^('\(.*\)',)\$/\1/p")
    [ -n "$A11Y_ADDRESS" ] || die "no address of the accessibility bus"
    # The registry is started on the accessibility bus and re-parented to init: its pid by asking.
    dbus_call "$A11Y_ADDRESS" org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.StartServiceByName \
      org.a11y.atspi.Registry 0 >/dev/null
    local reg
    reg=$(dbus_call "$A11Y_ADDRESS" org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetConnectionUnixProcessID org.a11y.atspi.Registry | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p')
    [ -n "$reg" ] && X11_PIDS+=("$reg")
  fi

  if [ "${X11_WM:-}" = openbox ]; then
    openbox --sm-disable >"$X11_WORK/openbox.log" 2>&1 &
    X11_PIDS+=("$!")
    wait_until 10 x11_wm_running || { cat "$X11_WORK/openbox.log"; die "openbox did not start"; }
  fi
  x11_log "Xvfb $DISPLAY, session bus and accessibility bus ready${X11_WM:+, $X11_WM}"
}

x11_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# x11_descendants PID...: the pids of every process below these (children first found last).
x11_descendants() {
  local p kids
  for p in "$@"; do
    kids=$(ps -o pid= --ppid "$p" 2>/dev/null)
    [ -n "$kids" ] && { x11_descendants $kids; echo $kids; }
  done
}

x11_cleanup() {
  local all=() p i
  # Children of what we started (the accessibility bus's own dbus-daemon, helpers of the editor).
  for p in $(x11_descendants "${X11_PIDS[@]}"); do all+=("$p"); done
  # Started last, ended first: the program and the editor before the buses and the display.
  for ((i = ${#X11_PIDS[@]} - 1; i >= 0; i--)); do all+=("${X11_PIDS[$i]}"); done
  for p in "${all[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${all[@]}"; do
    for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$p" 2>/dev/null
  done
  if [ -n "$X11_WORK" ] && [ -d "$X11_WORK" ]; then
    if [ "${X11_KEEP:-0}" = 1 ]; then
      echo "x11: kept $X11_WORK"
    else
      rm -rf "$X11_WORK"
    fi
  fi
}

# Prints the closing line and exits: non-zero when anything failed or nothing was checked.
x11_end() {
  echo "x11-$X11_NAME: $X11_PASSED passed, $X11_FAILED failed"
  [ "$X11_FAILED" -eq 0 ] && [ "$X11_PASSED" -gt 0 ]
  exit $?
}

# ---------------------------------------------------------------- the editor

# x11_start_mousepad [FILE]: mousepad on a fresh empty file (FILE, default doc.txt in the work
# folder), focused; sets MOUSEPAD_WIN and MOUSEPAD_PID and waits until its text can be read.
x11_start_mousepad() {
  local file=${1:-$X11_WORK/doc.txt}
  [ -e "$file" ] || : >"$file"
  mousepad "$file" >"$X11_WORK/mousepad.log" 2>&1 &
  MOUSEPAD_PID=$!
  X11_PIDS+=("$MOUSEPAD_PID")
  MOUSEPAD_WIN=$(timeout 30 xdotool search --sync --onlyvisible --pid "$MOUSEPAD_PID" --class mousepad 2>/dev/null | head -n1)
  [ -n "$MOUSEPAD_WIN" ] || { cat "$X11_WORK/mousepad.log"; die "mousepad did not appear"; }
  focus_editor || die "mousepad does not take the focus"
  if [ "${X11_NO_A11Y:-0}" != 1 ]; then
    wait_until 20 editor_text_is "" || die "mousepad's text is not readable through the accessibility bus"
  fi
  x11_log "mousepad is X window $MOUSEPAD_WIN (pid $MOUSEPAD_PID)"
}

focused_window() { xdotool getwindowfocus 2>/dev/null; }
editor_focused() { [ "$(focused_window)" = "$MOUSEPAD_WIN" ]; }
# focus_editor: the keyboard focus in mousepad's window, as the user's click would give it.
focus_editor() {
  if [ "${X11_WM:-}" = openbox ]; then
    timeout 10 xdotool windowactivate --sync "$MOUSEPAD_WIN" >/dev/null 2>&1
  fi
  timeout 10 xdotool windowfocus --sync "$MOUSEPAD_WIN" >/dev/null 2>&1
  wait_until 5 editor_focused
}

atspitext() { "$X11_TOOLS_DIR/atspitext" "$@" 2>/dev/null; }
# editor_text: mousepad's whole text, printed exactly (no newline added).
editor_text() { atspitext text mousepad; }
editor_text_is() {
  local got
  got=$(atspitext text mousepad; echo .) || return 1
  [ "${got%.}" = "$1" ]
}
# editor_caret: "offset=N x=X y=Y w=W h=H", the caret and its character's screen rectangle.
editor_caret() { atspitext caret mousepad; }
editor_caret_offset() { editor_caret | sed -n 's/^offset=\([0-9-]*\) .*/\1/p'; }
editor_caret_at() { [ "$(editor_caret_offset)" = "$1" ]; }
# editor_selection: "sel=START,END", or "sel=none" when nothing is selected.
editor_selection() { atspitext sel mousepad; }
nothing_selected() { [ "$(editor_selection)" = sel=none ]; }
# field NAME LINE: the value of NAME=... in a line of NAME=VALUE words.
field() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$2" | head -n1; }

# expect_text WHAT TEXT [TIMEOUT]: mousepad comes to hold exactly TEXT.
expect_text() {
  if wait_until "${3:-10}" editor_text_is "$2"; then
    x11_pass "$1"
  else
    echo "    want: $(printf '%q' "$2")"
    echo "    got:  $(printf '%q' "$(editor_text)")"
    x11_fail "$1"
  fi
}

# clear_editor: select all and delete, until the text is empty (Ctrl+A ends any completion too).
clear_editor() {
  local try
  for try in 1 2 3; do
    xdotool key ctrl+a BackSpace
    wait_until 5 editor_text_is "" && return 0
    focus_editor
  done
  return 1
}

# type_text TEXT [DELAY_MS]: types with DELAY ms between keys (default 60). "\n" goes as Return:
# xdotool types Linefeed for it, which a text view ignores.
type_text() {
  local rest=$1 delay=${2:-60} part
  while :; do
    part=${rest%%$'\n'*}
    [ -n "$part" ] && xdotool type --delay "$delay" -- "$part"
    [ "$part" = "$rest" ] && break
    xdotool key --delay "$delay" Return
    rest=${rest#*$'\n'}
  done
}

# ---------------------------------------------------------------- the clipboard

CLIP_N=0
# set_clipboard TARGET=FILE...: the user's clipboard, owned by clipowner (a process of ours that
# ends when another client takes the clipboard); sets CLIP_LOG.
set_clipboard() {
  CLIP_N=$((CLIP_N + 1))
  CLIP_LOG="$X11_WORK/clipowner-$CLIP_N.log"
  "$X11_TOOLS_DIR/clipowner" "$@" >"$CLIP_LOG" 2>&1 &
  X11_PIDS+=("$!")
  wait_for '^READY$' "$CLIP_LOG" 10
}
# set_clip_text TEXT: the user's clipboard holds a text, as a GTK copy offers it.
set_clip_text() {
  local f="$X11_WORK/clip-$((CLIP_N + 1)).txt"
  printf '%s' "$1" >"$f"
  set_clipboard UTF8_STRING="$f" "text/plain;charset=utf-8"="$f"
}
# clip_text: the clipboard's UTF8_STRING, exactly.
clip_text() { timeout 5 xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null; }
clip_is() {
  local got
  got=$(clip_text; echo .) || return 1
  [ "${got%.}" = "$1" ]
}

# ---------------------------------------------------------------- the desktop's classes alone
# io/x11io drives the X11 desktop's caret and clipboard classes, one command a line (its source
# lists them), built with the program (tests-x11/ beside bin/).

X11IO_DIR=${X11IO_DIR:-$X11_PROGRAM_DIR/../tests-x11}
x11io_need() { [ -x "$X11IO_DIR/x11io" ] || die "no $X11IO_DIR/x11io (build with -DTLW_X11=ON)"; }
DRV_OUT=
# drv_start: x11io started as a coprocess (DRV, pid X11IO_PID), its "ready" line in DRV_OUT.
drv_start() {
  coproc DRV { "$X11IO_DIR/x11io" 2>>"$X11_WORK/x11io.err"; }
  X11IO_PID=$DRV_PID  # bash unsets DRV_PID once the coprocess has ended
  X11_PIDS+=("$DRV_PID")
  read -r -t 20 DRV_OUT <&"${DRV[0]}" || die "x11io did not start"
  x11_log "x11io: $DRV_OUT"
}
# ask COMMAND...: one command, its answer in DRV_OUT.
ask() {
  DRV_OUT=
  printf '%s\n' "$*" >&"${DRV[1]}"
  read -r -t 60 DRV_OUT <&"${DRV[0]}"
}

# ---------------------------------------------------------------- the tray, through our watcher
# tools/sni_watcher plays the panel: it owns org.kde.StatusNotifierWatcher on the test's session
# bus, takes commands on a pipe and answers into a file (see its source for the protocol).

W_SEEN=0
# start_watcher: the watcher, ready for commands; sets WATCHER_PID and W_OUT.
start_watcher() {
  W_OUT="$X11_WORK/watcher.out"
  : >"$W_OUT"
  W_SEEN=0
  rm -f "$X11_WORK/watcher.in"
  mkfifo "$X11_WORK/watcher.in"
  "$X11_TOOLS_DIR/sni_watcher" "$@" <"$X11_WORK/watcher.in" >"$W_OUT" 2>"$X11_WORK/watcher.err" &
  WATCHER_PID=$!
  X11_PIDS+=("$WATCHER_PID")
  exec 7>"$X11_WORK/watcher.in"
  wait_for '^ready$' "$W_OUT" 10
}
watcher_send() { echo "$*" >&7; }
# watcher_expect PATTERN [timeout_s]: a line of the watcher's after those already taken; sets MATCH.
watcher_expect() {
  local deadline=$(( $(date +%s%N) + ${2:-10} * 1000000000 )) line
  while :; do
    line=$(tail -n +"$((W_SEEN + 1))" "$W_OUT" | grep -nE -- "$1" | head -n1)
    if [ -n "$line" ]; then
      W_SEEN=$((W_SEEN + ${line%%:*}))
      MATCH=${line#*:}
      return 0
    fi
    [ "$(date +%s%N)" -ge "$deadline" ] && { MATCH=; return 1; }
    sleep 0.05
  done
}
# tray_layout: opens the tray menu as a panel does; LAYOUT holds its rows. End it with
# tray_click or tray_close.
tray_layout() {
  local from=$W_SEEN
  watcher_send layout
  watcher_expect '^layout-end ' 10 || return 1
  LAYOUT=$(tail -n +"$((from + 1))" "$W_OUT" | head -n "$((W_SEEN - from))" | grep '^row ')
}
tray_row() { grep -E " label=$1\$" <<<"$LAYOUT" | head -n1; }
# tray_click LABEL: the row of that label is clicked; waits until the program took the choice.
tray_click() {
  local chosen
  chosen=$(log_count 'desktop: menu closed, chose [1-9]')
  watcher_send click-label "$1"
  watcher_expect '^clicked ' 5 && wait_until 5 log_count_at_least $((chosen + 1)) 'desktop: menu closed, chose [1-9]'
}
tray_close() { watcher_send close; watcher_expect '^closed$' 5; }

# ---------------------------------------------------------------- the program

# x11_program_folder NAME: a fresh program folder under the work folder with the program and
# the data files of the build; prints its path. Change its files before starting the program.
x11_program_folder() {
  local dir="$X11_WORK/$1" f
  [ -x "$X11_PROGRAM_DIR/tagloomweaver" ] || die "no $X11_PROGRAM_DIR/tagloomweaver (cmake -S . -B build/x11 -G Ninja -DTLW_X11=ON)"
  mkdir -p "$dir"
  cp "$X11_PROGRAM_DIR/tagloomweaver" "$dir/"
  for f in HTML.dat CSS.dat Attribute.dat insert.dat; do
    [ -f "$X11_PROGRAM_DIR/$f" ] && cp "$X11_PROGRAM_DIR/$f" "$dir/"
    [ -f "$X11_PROGRAM_DIR/en/$f" ] && mkdir -p "$dir/en" && cp "$X11_PROGRAM_DIR/en/$f" "$dir/en/"
  done
  echo "$dir"
}

# x11_start_program FOLDER [args...]: starts the program with a log; sets PROG_PID and PROG_LOG.
x11_start_program() {
  local folder=$1
  shift
  PROG_LOG="$folder/run.log"
  : >"$PROG_LOG"
  "$folder/tagloomweaver" --log "$PROG_LOG" "$@" >"$folder/stdout.log" 2>&1 &
  PROG_PID=$!
  X11_PIDS+=("$PROG_PID")
  x11_log "started $folder/tagloomweaver (pid $PROG_PID)"
}

# x11_wait_log PATTERN [timeout_s]: until the program's log has a line matching the regex.
x11_wait_log() { wait_for "$1" "$PROG_LOG" "${2:-20}"; }
log_count() { grep -cE -- "$1" "$PROG_LOG"; }
log_count_at_least() { [ "$(log_count "$2")" -ge "$1" ]; }
prog_alive() { kill -0 "$PROG_PID" 2>/dev/null; }
prog_gone() { ! kill -0 "$PROG_PID" 2>/dev/null; }

# ---------------------------------------------------------------- windows

# x11_windows_of PID: the mapped top-level windows of a process (override-redirect ones
# included), one "ID X,Y WxH NAME" line each.
x11_windows_of() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" '' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    echo "$w $X,$Y ${WIDTH}x$HEIGHT $(xdotool getwindowname "$w" 2>/dev/null)"
  done
}

# named_window NAME: a mapped window of that exact name (the program's list and popup are named
# TagloomweaverList and TagloomweaverPopup).
named_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
list_visible() { [ -n "$(named_window TagloomweaverList)" ]; }
list_hidden() { [ -z "$(named_window TagloomweaverList)" ]; }
popup_visible() { [ -n "$(named_window TagloomweaverPopup)" ]; }
popup_hidden() { [ -z "$(named_window TagloomweaverPopup)" ]; }
# window_rect ID: "LEFT,TOP,RIGHT,BOTTOM" of a window on the screen.
window_rect() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || return 1
  echo "$X,$Y,$((X + WIDTH)),$((Y + HEIGHT))"
}
# part I CSV: the I-th (1-based) number of a comma list.
part() { cut -d, -f"$1" <<<"$2"; }

# window_colours WIN: how many colours a capture of the window holds (1: never painted).
window_colours() {
  xwd -silent -id "$1" 2>/dev/null | convert xwd:- -format '%k' info: 2>/dev/null || echo 0
}
# window_size WIN: "WIDTH HEIGHT".
window_size() { xwininfo -id "$1" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'; }

x11_screenshot() {
  local file=$1
  command -v xwd >/dev/null && command -v convert >/dev/null || return 1
  xwd -root -silent | convert xwd:- -strip -define png:exclude-chunks=date,time "png:$file" 2>/dev/null
}

# On a failure: the windows, the program's log, a screenshot kept under out/x11/.
x11_dump_state() {
  [ -n "$X11_WORK" ] || return 0
  echo "--- focus: $(focused_window) (mousepad ${MOUSEPAD_WIN:-none})"
  if [ -n "$PROG_PID" ]; then
    echo "--- the program's windows:"
    x11_windows_of "$PROG_PID" | sed 's/^/    /' | head -n 10
  fi
  if [ -n "$PROG_LOG" ] && [ -f "$PROG_LOG" ]; then
    echo "--- program log ($PROG_LOG):"
    grep -v 'desktop: key ' "$PROG_LOG" | tail -n 12 | sed 's/^/    /'
  fi
  local keep="$X11_ROOT/out/x11"
  mkdir -p "$keep"
  x11_screenshot "$keep/$X11_NAME-fail-$X11_FAILED.png" && echo "--- screenshot: $keep/$X11_NAME-fail-$X11_FAILED.png"
  return 0
}
