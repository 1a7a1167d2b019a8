#!/usr/bin/env bash
# The harness and its readers against mousepad alone (no program), so that a fault of theirs is
# not taken for one of the program's:
#  - lines typed with xdotool (Return for "\n") read back exactly through AT-SPI, non-ASCII too;
#  - the caret's offset and screen rectangle follow the keys: one character right, one line down,
#    and inside mousepad's window;
#  - clipowner's five targets (one of 300 KB, sent in INCR chunks) read back byte for byte with
#    xclip, and mousepad pastes its text.
. "$(dirname "$0")/lib.sh"
x11_begin harness

x11_start_mousepad
type_text $'<p>one\n  two é' 30
expect_text "typed lines read back exactly" $'<p>one\n  two é'
c1=$(editor_caret)
x11_check "the caret is at the end (offset 14)" test "$(field offset "$c1")" = 14
xdotool key Left
wait_until 5 editor_caret_at 13
c2=$(editor_caret)
x11_check "one Left: the caret one character to the left" test "$(field x "$c2")" -lt "$(field x "$c1")"
xdotool key Up
wait_until 5 not editor_caret_at 13
c3=$(editor_caret)
x11_check "one Up: the caret one line higher by its height" \
  test $(( $(field y "$c2") - $(field y "$c3") )) -eq "$(field h "$c3")"
echo "    carets: $c1 | $c2 | $c3"
mw=$(window_rect "$MOUSEPAD_WIN")
x11_check "the caret lies inside mousepad's window ($mw)" \
  test "$(field x "$c3")" -gt "$(part 1 "$mw")" -a "$(field y "$c3")" -gt "$(part 2 "$mw")" \
  -a "$(field x "$c3")" -lt "$(part 3 "$mw")" -a "$(field y "$c3")" -lt "$(part 4 "$mw")"

d="$X11_WORK/clip"
mkdir -p "$d"
printf 'pasted ✓' >"$d/text"
printf '<i>x</i>' >"$d/html"
head -c 3000 /dev/urandom >"$d/bin"
head -c 225000 /dev/urandom | base64 -w0 >"$d/big"
x11_check "clipowner owns the clipboard" set_clipboard UTF8_STRING="$d/text" text/html="$d/html" \
  application/octet-stream="$d/bin" application/x-big="$d/big"
for t in UTF8_STRING:text text/html:html application/octet-stream:bin application/x-big:big; do
  x11_check "xclip reads ${t%%:*} byte for byte" \
    eval "timeout 10 xclip -o -selection clipboard -t '${t%%:*}' | cmp -s - '$d/${t#*:}'"
done
xdotool key ctrl+End ctrl+v
expect_text "mousepad pastes clipowner's text" $'<p>one\n  two épasted ✓'

x11_end
