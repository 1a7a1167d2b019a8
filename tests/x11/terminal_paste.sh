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

# The caret moves back are Left presses, which a terminal gives cat as escape sequences: ESC [ D,
# and ESC [ 1 ; 2 D for Shift+Left (which would select in an editor).
# close_p LABEL [held]: "<p>" typed; held: the user still holds Shift from the ">" while the
# program pastes and moves back, and lets it go only after.
close_p() {
  local restored lefts
  restored=$(log_count 'clipboard: restored')
  lefts=$(log_count 'SPELL ←')
  if [ "${2:-}" = held ]; then
    type_text '<p' 80
    xdotool keydown Shift_L
    xdotool key period
  else
    type_text '<p>' 80
  fi
  wait_until 10 log_count_at_least $((restored + 1)) 'clipboard: restored' && x11_pass "$1: the paste was read by the terminal" ||
    x11_fail "$1: the paste was read by the terminal"
  # The program's four Left keys are sent (the key capture sees them go by).
  wait_until 5 log_count_at_least $((lefts + 4)) 'SPELL ←' || x11_log "$1: the Left keys were not seen"
  [ "${2:-}" = held ] && xdotool keyup Shift_L
  wait_until 5 clip_is "user's text" && x11_pass "$1: the user's clipboard back" || x11_fail "$1: the user's clipboard back"
}
close_p "typed"
xdotool key Return
close_p "Shift held" held
xdotool key Return ctrl+d
wait_until 10 not kill -0 "$ST_PID" 2>/dev/null
got=$(od -An -c "$OUT" | tr -s ' ')
echo "    the terminal got: $got"
left=$(printf '\033[D')
want="<p></p>$left$left$left$left"
line() { sed -n "${1}p" "$OUT"; }
x11_check "the close tag pasted with Ctrl+Shift+V, the caret moved back by plain Left keys" test "$(line 1)" = "$want"
x11_check "the same with Shift held through the paste: no Shift+Left" test "$(line 2)" = "$want"
x11_end
