#!/usr/bin/env bash
# A fast typist in mousepad: lines of HTML with completions (an end tag, a decided element, an
# attribute with its quotes, a capital letter right after ">") typed at a human pace, then at
# 20 ms between keys, three times: mousepad's final text must equal the human pace's, character
# for character. The keys come from the display's own keyboard (tools/typist), not from the XTest
# device the program's keys use, as a real keyboard's do; one more run types through XTest
# (xdotool). Then Backspace held past the "<" with the list open (the server repeats it): every
# repeat counts, so the list is gone and the next Enter is a line break.
. "$(dirname "$0")/lib.sh"
x11_begin fast_typing

HUMAN=${X11_HUMAN_DELAY:-250}
RUNS=${X11_FAST_RUNS:-3}

# text_now: mousepad's text exactly (a plain command substitution drops its last line break).
text_now() { local t; t=$(editor_text; echo .); printf '%s' "${t%.}"; }
# Until the text has stayed the same for a second (the program's last paste and restore are over).
wait_stable() {
  local last now i
  last=$(text_now; echo .)
  for ((i = 0; i < 40; i++)); do
    sleep 0.5
    now=$(text_now; echo .)
    if [ "$now" = "$last" ]; then
      sleep 0.5
      [ "$(text_now; echo .)" = "$now" ] && return 0
    fi
    last=$now
  done
  return 1
}

reset_editor() {
  focus_editor || return 1
  xdotool key Escape
  sleep 0.3
  clear_editor
}

typist() { "$X11_TOOLS_DIR/typist" "$@"; }

# The lines, D ms between keys everywhere; on the display's keyboard, or with VIA=xdotool through XTest.
play() {
  local d=$1 via=${2:-typist}
  if [ "$via" = xdotool ]; then
    t() { xdotool type --delay "$d" -- "$1"; }
    k() { xdotool key --delay "$d" "$@"; }
  else
    t() { typist -d "$d" "type:$1"; }
    k() { local a=() n; for n in "$@"; do a+=("key:$n"); done; typist -d "$d" "${a[@]}"; }
  fi
  t '<p>Fast typing'; k End Return
  t '<tab'; k Return; t '>Rows'; k End Return
  t '<a'; k Return; t ' h'; k Return; t 'x'; k End; t '>Link'; k End Return
  t '<b>Hi'; k End Return
}

x11_start_mousepad
folder=$(x11_program_folder fast)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }

reset_editor || x11_fail "an empty mousepad with the focus"
play "$HUMAN"
wait_stable || x11_fail "the text settles at a human pace"
ref=$(text_now; echo .); ref=${ref%.}
want=$'<p>Fast typing</p>\n<table>Rows</table>\n<a href="x">Link</a>\n<b>Hi</b>\n'
x11_check "the human pace writes the completed lines" test "$ref" = "$want"
[ "$ref" = "$want" ] || echo "    human: $(printf '%q' "$ref")"
fast_run() {  # NAME VIA
  reset_editor || { x11_fail "$1: an empty mousepad with the focus"; return; }
  play 20 "$2"
  wait_stable
  got=$(text_now; echo .); got=${got%.}
  if [ "$got" = "$ref" ]; then
    x11_pass "20 ms between keys, $1: the text of the human pace"
  else
    echo "    human: $(printf '%q' "$ref")"
    echo "    fast:  $(printf '%q' "$got")"
    # Held keys let go by the hold's bound (a step slower than it) are one cause to tell apart.
    grep -E 'held keys went on' "$PROG_LOG" | tail -n 3 | sed 's/^/    bound: /'
    x11_fail "20 ms between keys, $1: the text of the human pace"
  fi
}
for ((run = 1; run <= RUNS; run++)); do fast_run "run $run" typist; done
fast_run "through XTest" xdotool

# ---- Backspace held with the list open
reset_editor || x11_fail "an empty mousepad for the held key"
typist -d 150 'type:this is a <blockq'
x11_check "'<blockq' shows the list" wait_until 10 list_visible
typist down:BackSpace
sleep 1.6
typist up:BackSpace
wait_stable
before=$(text_now; echo .); before=${before%.}
x11_check "Backspace held: the list is gone" wait_until 5 list_hidden
typist key:Return
expect_text "Backspace held: the next Enter is a line break" "$before"$'\n'

x11_end
