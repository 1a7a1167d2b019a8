#!/usr/bin/env bash
# A terminal pastes with Ctrl+Shift+V: the program, beside st (a terminal emulator the desktop
# knows by its window class) running `cat > FILE`, closes a typed tag there. What the terminal got
# is read from the file after Ctrl+D: with Ctrl+V the terminal would have sent ^V, and no paste.
set -u
. "$(dirname "$0")/lib.sh"
command -v st >/dev/null || die "no st (bash tools/setup.sh x11)"

x11_begin terminal_paste
set_clip_text "user's text"
OUT="$X11_WORK/out.txt"
st -e sh -c "cat > '$OUT'" >"$X11_WORK/st.log" 2>&1 &
ST_PID=$!
X11_PIDS+=("$ST_PID")
ST_WIN=$(timeout 20 xdotool search --sync --all --onlyvisible --pid "$ST_PID" --class st-256color | head -n1)
[ -n "$ST_WIN" ] || die "st did not appear"
timeout 10 xdotool windowfocus --sync "$ST_WIN"
wait_until 5 test "$(focused_window)" = "$ST_WIN" || die "st does not take the focus"

folder=$(x11_program_folder main)
x11_start_program "$folder"
x11_wait_log 'READY$' 20 || die "the program did not start"

type_text '<p>' 80
x11_wait_log 'clipboard: restored' 10 && x11_pass "the paste was read by the terminal" ||
  x11_fail "the paste was read by the terminal"
wait_until 5 clip_is "user's text" && x11_pass "the user's clipboard back" || x11_fail "the user's clipboard back"
# The caret moves back are Left presses, which a terminal gives cat as escape sequences.
x11_wait_log 'desktop: keys' 5
xdotool key Return ctrl+d
wait_until 10 not kill -0 "$ST_PID" 2>/dev/null
got=$(od -An -c "$OUT" | tr -s ' ')
echo "    the terminal got: $got"
grep -q '^<p></p>' "$OUT" && x11_pass "the close tag pasted with Ctrl+Shift+V" || x11_fail "the close tag pasted with Ctrl+Shift+V"
x11_end
