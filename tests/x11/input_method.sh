#!/usr/bin/env bash
# Japanese composition in mousepad through IBus (the Anthy engine, hiragana) while the program
# runs. After each key the program may hold the next ones behind a keyboard grab of its own, and
# the editor is told of every such grab (FocusOut and FocusIn, mode NotifyGrab): the input
# method must keep its preedit through them, neither committing nor dropping it.
#  - "nihongo" typed slowly (each key held and let go alone), Space, Return: "日本語" and
#    nothing committed before Return;
#  - the same at 20 ms between keys, the keys held in a queue.
. "$(dirname "$0")/lib.sh"
x11_begin input_method

for t in ibus-daemon ibus xev; do command -v "$t" >/dev/null || die "missing $t (bash tools/setup.sh x11)"; done
[ -f /usr/share/ibus/component/anthy.xml ] || die "missing ibus-anthy (bash tools/setup.sh x11)"

# Anthy starts in its Latin mode; a settings file of the test's home makes it hiragana. The engine
# is a Python script run by the first python3 on PATH: the system's, which has the GObject bindings.
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
printf '[org/freedesktop/ibus/engine/anthy/common]\ninput-mode=0\n' >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
GSETTINGS_BACKEND=keyfile PATH=/usr/bin:/bin:$PATH ibus-daemon --replace --panel=disable --xim \
  >"$X11_WORK/ibus.log" 2>&1 &
X11_PIDS+=("$!")
# "ibus engine NAME" exits 1 even when it switched: the engine is asked back.
ibus_ready() { ibus address >/dev/null 2>&1 && { ibus engine anthy >/dev/null 2>&1; [ "$(ibus engine 2>/dev/null)" = anthy ]; }; }
wait_until 30 ibus_ready || { cat "$X11_WORK/ibus.log"; die "ibus-daemon with the anthy engine did not start"; }
export GTK_IM_MODULE=ibus XMODIFIERS=@im=ibus

x11_start_mousepad
folder=$(x11_program_folder input_method)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
focus_editor

# The grabs the editor is told of, counted: the proof that the keys went through the hold.
xev -id "$MOUSEPAD_WIN" -event focus >"$X11_WORK/xev.log" 2>&1 &
X11_PIDS+=("$!")
grab_notices() { grep -c 'NotifyGrab' "$X11_WORK/xev.log"; }
spells() { log_count '^[0-9:.]+ SPELL '; }
spells_at_least() { log_count_at_least "$1" '^[0-9:.]+ SPELL '; }
wait_until 5 test -s "$X11_WORK/xev.log"

# compose WHAT DELAY_MS: "nihongo", Space, Return; the text before Return and after.
compose() {
  local what=$1 delay=$2 before
  before=$(spells)
  type_text nihongo "$delay"
  xdotool key space
  # Every key reached the program (and was given on to mousepad) before the text is read.
  wait_until 10 spells_at_least $((before + 8)) || x11_fail "$what: the program saw the 8 keys"
  x11_check "$what: nothing committed while composing (text '$(editor_text)')" editor_text_is ""
  xdotool key Return
  expect_text "$what: Return commits '日本語'" '日本語'
}

compose "slow keys" 150
# Without the hold's grabs this script would prove nothing about them.
x11_check "the slow keys went through the hold ($(grab_notices) grab notices)" test "$(grab_notices)" -ge 8
clear_editor || x11_fail "the text can be cleared"
compose "keys at 20 ms" 20
x11_log "grab notices after the fast keys: $(grab_notices)"
x11_check "mousepad kept the focus" editor_focused

x11_end
