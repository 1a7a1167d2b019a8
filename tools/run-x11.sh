#!/usr/bin/env bash
# Runs the Linux program (TLW_X11=ON) beside mousepad, a GTK 3 editor (tools/run.sh --x11).
#  - With a DISPLAY (and no --xvfb): starts mousepad and the program there and waits until the
#    program ends (from its tray menu).
#  - Without one, or with --xvfb: Xvfb with a session bus and an accessibility bus of its own
#    (tests/x11/lib.sh), types a short sample into mousepad, saves a screenshot to
#    docs/images/x11-list.png, and ends everything again.
# The program is build/x11/bin/tagloomweaver (built first); its log goes to out/run-x11.log.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
headless=0
[ -z "${DISPLAY:-}" ] && headless=1
for a in "$@"; do
  case "$a" in
    --xvfb) headless=1 ;;
    *) echo "run: unknown argument '$a' (tools/run.sh --x11 [--xvfb])" >&2; exit 2 ;;
  esac
done

bash "$ROOT/tools/setup.sh" build x11
cmake -S "$ROOT" -B "$ROOT/build/x11" -G Ninja -DTLW_X11=ON >/dev/null
cmake --build "$ROOT/build/x11" -j8
mkdir -p "$ROOT/out"
LOG="$ROOT/out/run-x11.log"

if [ "$headless" = 0 ]; then
  mousepad >/dev/null 2>&1 &
  "$ROOT/build/x11/bin/tagloomweaver" --log "$LOG" &
  pid=$!
  echo "run: tagloomweaver is running (log: out/run-x11.log); type into mousepad; end it from its tray menu"
  wait "$pid" || true
  exit 0
fi

. "$ROOT/tests/x11/lib.sh"
set +e  # the harness's waits return non-zero by design
x11_begin run
x11_start_mousepad
folder=$(x11_program_folder run)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { cat "$PROG_LOG"; die "the program did not start (log above)"; }
focus_editor
# A short sample: a paragraph closed by ">", then an open list of elements beginning with "t".
type_text '<p>' 150
wait_until 10 editor_text_is '<p></p>'
type_text 'Hello from Tagloomweaver' 40
xdotool key End Return
type_text '<t' 150
wait_until 10 list_visible || echo "run: the list did not show"
sleep 1  # let the list and the description paint before the picture
mkdir -p "$ROOT/docs/images"
x11_screenshot "$X11_WORK/screen.png" || die "could not take a screenshot (needs xwd and convert)"
# Mousepad and the program's windows, not the empty rest of the screen.
IFS=, read -r l t r b <<<"$(window_rect "$MOUSEPAD_WIN")"
for w in $(named_window TagloomweaverList) $(named_window TagloomweaverPopup); do
  IFS=, read -r wl wt wr wb <<<"$(window_rect "$w")"
  l=$((wl < l ? wl : l)) t=$((wt < t ? wt : t)) r=$((wr > r ? wr : r)) b=$((wb > b ? wb : b))
done
convert "$X11_WORK/screen.png" -crop "$((r - l + 10))x$((b - t + 10))+$l+$t" +repage -strip \
  -define png:exclude-chunks=date,time "$ROOT/docs/images/x11-list.png"
echo "run: mousepad holds: $(editor_text | tr '\n' ' ')"
echo "run: screenshot saved to docs/images/x11-list.png"
cp "$PROG_LOG" "$LOG"
