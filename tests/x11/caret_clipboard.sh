#!/usr/bin/env bash
# The X11 desktop's caret and clipboard classes alone, against mousepad under Xvfb with a session
# bus and an accessibility bus of the test's own (lib.sh), driven through x11io (one command per
# line, see io/x11io.cpp):
# - the caret from AT-SPI against the pixels mousepad draws as its caret, at three places, in a
#   window scaled by GDK_SCALE=2 too; a password field followed by its focus event;
# - no accessibility bus: nothing answers, at once, and no bus is started;
# - a paste lands, and the user's clipboard (an owner with two targets, one of 300 KB in INCR
#   chunks; a GTK copy with many) is served back in every target; a held Shift; a paste nobody
#   reads; someone else taking the clipboard meanwhile.
# Needs the Linux build: cmake -S . -B build/x11 -G Ninja -DTLW_X11=ON && cmake --build build/x11
set -u
. "$(dirname "$0")/lib.sh"

x11io_need

x11_begin caret_clipboard
# A caret that blinks fast, so that its pixels are found by what changes on the screen.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-cursor-blink=true\ngtk-cursor-blink-time=300\ngtk-cursor-blink-timeout=60\n' \
  >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
x11_start_mousepad

# ---------------------------------------------------------------- the driver

# drv_start and ask: lib.sh.
num() { field "$1" "$DRV_OUT"; }
within() { local d=$(($1 - $2)); [ "${d#-}" -le "$3" ]; }

# ---------------------------------------------------------------- the caret

# check_caret WHAT OFFSET: the looked-up caret is at OFFSET and where the screen shows it.
check_caret() {
  local what=$1 offset=$2
  ask wait-offset "$offset" 5000
  local looked=$DRV_OUT
  if [[ $looked != ok* ]]; then
    echo "    $looked"
    x11_fail "$what: the caret's offset becomes $offset"
    return
  fi
  ask drawn 5000
  local drawn=$DRV_OUT
  echo "    looked up: $looked"
  echo "    drawn:     $drawn"
  local ax ay ah dx dy dh
  ax=$(field x "$looked") ay=$(field y "$looked") ah=$(field h "$looked")
  dx=$(field x "$drawn") dy=$(field y "$drawn") dh=$(field h "$drawn")
  if [ -n "$dx" ] && within "$ax" "$dx" 2 && within "$ay" "$dy" 2 && within "$ah" "$dh" 3; then
    x11_pass "$what: the caret where mousepad draws it"
  else
    x11_fail "$what: the caret where mousepad draws it"
  fi
}

TEXT=$'<p>one</p>\n<div class="x">\ntwo'
type_text "$TEXT"
expect_text "typed three lines" "$TEXT"
# Started after the text has the focus: found by the walk, no focus event yet.
drv_start
check_caret "end of the text" 30
ask lookups 200
x11_log "lookup times (ms): $DRV_OUT"
xdotool key Up Home Right Right Right
check_caret "second line, fourth place" 14
xdotool key ctrl+Home End
check_caret "end of the first line" 10

# A stopped editor: one lookup waits the bound and fails, the next ones skip it at once, and once
# it runs again (it answers the ping) its caret is there again.
kill -STOP "$MOUSEPAD_PID"
ask caret
hung=$DRV_OUT
ask caret
skipped=$DRV_OUT
kill -CONT "$MOUSEPAD_PID"
echo "    stopped: $hung; again: $skipped"
caret_back() { ask caret; [[ $DRV_OUT == "caret x="* ]]; }
[[ $hung == *"did not answer in time"* && $skipped == *"did not answer in time"* ]] &&
  awk -v a="$(field ms "$hung")" -v b="$(field ms "$skipped")" 'BEGIN { exit !(a >= 40 && b < a / 2) }' &&
  wait_until 5 caret_back && x11_pass "a stopped editor: bounded, then skipped until it answers" ||
  { echo "    $DRV_OUT"; x11_fail "a stopped editor: bounded, then skipped until it answers"; }

# A password field: the focus event brings its object; back in mousepad, mousepad's.
"$X11IO_DIR/passwordentry" >"$X11_WORK/passwordentry.log" 2>&1 &
PW_PID=$!
X11_PIDS+=("$PW_PID")
wait_for READY "$X11_WORK/passwordentry.log" 20
PW_WIN=$(timeout 20 xdotool search --sync --all --onlyvisible --pid "$PW_PID" --name passwordentry | head -n1)
timeout 10 xdotool windowfocus --sync "$PW_WIN"
xdotool type --delay 30 secret
ask wait-offset 6 5000
[[ $DRV_OUT == ok* && $(num password) == 1 ]] && x11_pass "the password field says so" ||
  { echo "    $DRV_OUT"; x11_fail "the password field says so"; }
focus_editor
ask wait-offset 10 5000
[[ $DRV_OUT == ok* && $(num password) == 0 && $(num pid) == "$MOUSEPAD_PID" ]] &&
  x11_pass "back in mousepad: its caret again" || { echo "    $DRV_OUT"; x11_fail "back in mousepad: its caret again"; }

# A window of an application without the accessibility bridge: no caret (the desktop then uses
# the pointer), not mousepad's, whose text lost the focus.
NO_AT_BRIDGE=1 "$X11IO_DIR/passwordentry" >"$X11_WORK/nobridge.log" 2>&1 &
NB_PID=$!
X11_PIDS+=("$NB_PID")
wait_for READY "$X11_WORK/nobridge.log" 20
NB_WIN=$(timeout 20 xdotool search --sync --all --onlyvisible --pid "$NB_PID" --name passwordentry | head -n1)
timeout 10 xdotool windowfocus --sync "$NB_WIN"
wait_until 5 test "$(focused_window)" = "$NB_WIN"
caret_gone() { ask caret; [[ $DRV_OUT == "caret none"* ]]; }
wait_until 5 caret_gone && x11_pass "no caret in a window without the bridge" ||
  { echo "    $DRV_OUT"; x11_fail "no caret in a window without the bridge"; }
kill "$NB_PID" 2>/dev/null
focus_editor

# GDK_SCALE=2: AT-SPI answers in logical pixels; the X pixels are twice as many.
: >"$X11_WORK/scaled.txt"
GDK_SCALE=2 mousepad --disable-server "$X11_WORK/scaled.txt" >"$X11_WORK/scaled.log" 2>&1 &
SCALED_PID=$!
X11_PIDS+=("$SCALED_PID")
SCALED_WIN=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$SCALED_PID" --class mousepad | head -n1)
timeout 10 xdotool windowmove --sync "$SCALED_WIN" 100 120
timeout 10 xdotool windowfocus --sync "$SCALED_WIN"
xdotool type --delay 30 'ab cd'
xdotool key Return
xdotool type --delay 30 'efg'
ask wait-offset 9 5000
[ "$(num scale)" = 2 ] && x11_pass "GDK_SCALE=2 read from the process" || { echo "    $DRV_OUT"; x11_fail "GDK_SCALE=2 read from the process"; }
check_caret "scaled window, end of the second line" 9
xdotool key Up
check_caret "scaled window, first line" 3
kill "$SCALED_PID" 2>/dev/null
kill "$PW_PID" 2>/dev/null
focus_editor

# ---------------------------------------------------------------- no accessibility bus

# No session bus address and no user bus: nothing is asked, and D-Bus launches nothing for us.
NOBUS_RUN="$X11_WORK/nobus-run"
mkdir -p "$NOBUS_RUN" && chmod 700 "$NOBUS_RUN"
nobus=$(printf 'caret\nquit\n' | env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS XDG_RUNTIME_DIR="$NOBUS_RUN" \
  "$X11IO_DIR/x11io" 2>>"$X11_WORK/x11io.err")
echo "    $(tr '\n' ' ' <<<"$nobus")"
if grep -q 'ready bus=0 session=0' <<<"$nobus" && grep -q 'why="no accessibility bus"' <<<"$nobus" &&
  [ ! -e "$HOME/.dbus/session-bus" ]; then
  x11_pass "no session bus: no caret, no bus launched"
else
  x11_fail "no session bus: no caret, no bus launched"
fi

# A session bus where org.a11y.Bus has no owner but could be activated: it is not.
mkdir -p "$X11_WORK/services2"
cat >"$X11_WORK/services2/org.a11y.Bus.service" <<EOF
[D-BUS Service]
Name=org.a11y.Bus
Exec=/bin/sh -c 'touch $X11_WORK/activated'
EOF
sed "s|$XDG_RUNTIME_DIR/bus|$X11_WORK/bus2|; s|$X11_WORK/services<|$X11_WORK/services2<|" \
  "$X11_WORK/session.conf" >"$X11_WORK/session2.conf"
dbus-daemon --config-file="$X11_WORK/session2.conf" --nofork --print-address=4 4>"$X11_WORK/bus2-address" \
  >"$X11_WORK/dbus2.log" 2>&1 &
X11_PIDS+=("$!")
wait_until 10 test -s "$X11_WORK/bus2-address"
nobus=$(printf 'caret\nquit\n' | env -u AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$X11_WORK/bus2-address")" \
  "$X11IO_DIR/x11io" 2>>"$X11_WORK/x11io.err")
echo "    $(tr '\n' ' ' <<<"$nobus")"
if grep -q 'ready bus=0 session=1' <<<"$nobus" && grep -q 'why="no accessibility bus"' <<<"$nobus" &&
  [ ! -e "$X11_WORK/activated" ]; then
  x11_pass "no accessibility bus: no caret, none activated"
else
  x11_fail "no accessibility bus: no caret, none activated"
fi

# ---------------------------------------------------------------- the clipboard

# clip_digest: every target the clipboard's owner offers (but those describing the selection)
# with a digest of its content, one per line, sorted.
clip_digest() {
  local t
  for t in $(timeout 5 xclip -selection clipboard -o -t TARGETS 2>/dev/null | sort); do
    case $t in TARGETS | TIMESTAMP | MULTIPLE | SAVE_TARGETS | DELETE | INSERT_* | x-kde-passwordManagerHint) continue ;; esac
    echo "$t $(timeout 5 xclip -selection clipboard -o -t "$t" 2>/dev/null | md5sum | cut -c1-12)"
  done
}
owner_offers() { timeout 5 xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qx -- "$1"; }

# paste WHAT TEXT [shift]: the user's clipboard saved, TEXT offered and pasted, the user's put back
# once the reader is done; the editor's text then ends in TEXT.
paste() {
  local what=$1 text=$2 before
  xdotool key ctrl+End
  before=$(editor_text; echo .)
  ask save
  x11_log "$what: $DRV_OUT"
  ask offer "${text//$'\n'/\\n}"
  ask keys ${3:-}
  ask wait-state Done 5000
  local state=$DRV_OUT
  x11_log "$what: $state"
  ask putback
  if [[ $state == "state Done"* ]] && wait_until 10 editor_text_is "${before%.}$text"; then
    x11_pass "$what: the paste landed"
  else
    echo "    $state"
    x11_fail "$what: the paste landed"
  fi
}

# An owner with two targets, one of 300 KB: saved through INCR, served back through INCR.
printf '<b>user</b>' >"$X11_WORK/small"
head -c 307200 /dev/urandom | base64 -w 76 | head -c 307200 >"$X11_WORK/large"
set_clipboard text/html="$X11_WORK/small" UTF8_STRING="$X11_WORK/large"
before=$(clip_digest)
paste "two targets, 300 KB" "<p>x</p>"
after=$(clip_digest)
echo "    before: $(tr '\n' ' ' <<<"$before")"
[ -n "$before" ] && [ "$before" = "$after" ] && [ "$(wc -l <<<"$before")" = 2 ] &&
  x11_pass "two targets, 300 KB: both back" || { echo "    after:  $(tr '\n' ' ' <<<"$after")"; x11_fail "two targets, 300 KB: both back"; }

# A GTK copy: mousepad's own targets, a dozen of them.
xdotool key ctrl+a ctrl+c
wait_until 5 owner_offers GTK_TEXT_BUFFER_CONTENTS
xdotool key ctrl+End
before=$(clip_digest)
paste "a GTK copy" "<em>y</em>"
after=$(clip_digest)
echo "    before: $(tr '\n' ' ' <<<"$before")"
[ "$(wc -l <<<"$before")" -ge 6 ] && [ "$before" = "$after" ] &&
  x11_pass "a GTK copy: every target back" || { echo "    after:  $(tr '\n' ' ' <<<"$after")"; x11_fail "a GTK copy: every target back"; }

# A held Shift would make it Ctrl+Shift+V, which a text view ignores: released, pressed again.
xdotool keydown shift
ask held
held_before=$(field held "${DRV_OUT/ /=}")
paste "Shift held" "<i>z</i>"
ask held
held_after=$(field held "${DRV_OUT/ /=}")
xdotool keyup shift
[ "$held_before" = 1 ] && [ "$held_after" = 1 ] && x11_pass "Shift held: still held after" ||
  x11_fail "Shift held: still held after ($held_before, $held_after)"

# The caret moves back into the pasted text right after the paste keys, as the close step does:
# they wait for the text, which the editor inserts only when its request is answered.
xdotool key ctrl+End
before=$(editor_text; echo .)
ask offer "<b></b>"
ask keys
ask left 4
x11_log "keys after the paste: $DRV_OUT"
xdotool type x
expect_text "keys after a paste land after its text" "${before%.}<b>x</b>"
ask wait-state Done 1000
ask putback

# Nobody reads: the offer stays Offered (the core's unread bound ends it), the user's comes back.
set_clip_text kept
ask focus-root
ask save
ask offer "lost"
# Another client reading it (a clipboard manager would) gets the text, but that is not the paste.
foreign=$(clip_text)
ask wait-state Read 300
[ "$foreign" = lost ] && [[ $DRV_OUT == "timeout state=Offered"* ]] && x11_pass "another client's read is not the paste" ||
  { echo "    $foreign; $DRV_OUT"; x11_fail "another client's read is not the paste"; }
ask keys
ask wait-state Done 1500
unread=$DRV_OUT
ask putback
echo "    $unread; $DRV_OUT"
[[ $unread == "timeout state=Offered"* ]] && wait_until 5 clip_is kept &&
  x11_pass "nobody reads: the user's clipboard back" || x11_fail "nobody reads: the user's clipboard back"
focus_editor

# Someone else copies while the offer waits: theirs stays.
ask save
ask offer "mine"
set_clip_text theirs
ask wait-state Taken 5000
taken=$DRV_OUT
ask putback
echo "    $taken; $DRV_OUT"
[[ $taken == "state Taken"* ]] && [[ $DRV_OUT == "putback ok=1"* ]] && wait_until 5 clip_is theirs &&
  x11_pass "taken meanwhile: their copy stays" || x11_fail "taken meanwhile: their copy stays"

# A 300 KB paste goes in INCR chunks; the last, empty one's deletion is the consumption.
big=$(head -c 200000 /dev/urandom | base64 -w 60 | head -c 300000)
paste "a 300 KB paste" "$big"

ask quit
x11_end
