#!/usr/bin/env bash
# What the program serves on CLIPBOARD outlives it where a clipboard manager runs (tools/clip_manager
# stands for a desktop's): it asks the manager to take it over (SAVE_TARGETS) when
#  - a paste's offer keeps its text (the core's keepText, as at exit with a paste unread): the
#    manager gets the text, and it is the clipboard after the program ended;
#  - the program ends while serving the user's clipboard it put back: every target of it stays;
#  - the program itself ends (TERM) after a completion in mousepad: the user's text stays.
set -u
. "$(dirname "$0")/lib.sh"
x11io_need
x11_begin clipboard_manager

start_manager() {
  "$X11_TOOLS_DIR/clip_manager" >"$X11_WORK/manager.out" 2>"$X11_WORK/manager.err" &
  X11_PIDS+=("$!")
  MANAGER_PID=$!
  wait_for '^ready$' "$X11_WORK/manager.out" 10
}
saves() { grep -c '^saved ' "$X11_WORK/manager.out"; }
drv_gone() { ! kill -0 "$X11IO_PID" 2>/dev/null; }
# clip_target_is TARGET FILE: the clipboard's TARGET holds exactly the file's bytes.
clip_target_is() { timeout 5 xclip -o -selection clipboard -t "$1" 2>/dev/null | cmp -s - "$2"; }

x11_check "the clipboard manager is ready" start_manager

# ---- keepText: the offered text, unread, handed over
set_clip_text "user's"
drv_start
ask focus-root
ask save
ask offer "kept text ✓"
ask keep
echo "    $DRV_OUT; manager: $(tail -n1 "$X11_WORK/manager.out")"
x11_check "keepText hands the offered text to the manager" test "${DRV_OUT%% *}" = "keep" -a "$(field ok "$DRV_OUT")" = 1
ask quit
wait_until 5 drv_gone
x11_check "the kept text is the clipboard after the owner ended" wait_until 5 clip_is "kept text ✓"

# ---- the user's clipboard put back, then the owner ends: every target stays
printf 'plain ✓' >"$X11_WORK/u1"
printf '<b>rich</b>' >"$X11_WORK/u2"
set_clipboard UTF8_STRING="$X11_WORK/u1" text/html="$X11_WORK/u2"
drv_start
ask focus-root
ask save
ask offer "gone"
ask putback
before=$(saves)
ask quit
x11_check "ending while serving the user's clipboard hands it over" wait_until 5 test "$(saves)" -gt "$before"
echo "    manager: $(grep '^saved ' "$X11_WORK/manager.out" | tail -n1)"
x11_check "the user's UTF8_STRING stays" wait_until 5 clip_target_is UTF8_STRING "$X11_WORK/u1"
x11_check "the user's text/html stays" clip_target_is text/html "$X11_WORK/u2"

# ---- the program, after a completion in mousepad, ended by TERM
x11_start_mousepad
folder=$(x11_program_folder main)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
focus_editor
set_clip_text "user's text"
type_text '<p>' 80
expect_text "mousepad holds the closed tag" '<p></p>'
x11_check "the user's clipboard is back" wait_until 10 clip_is "user's text"
before=$(saves)
kill -TERM "$PROG_PID"
x11_check "the program ends" wait_until 10 prog_gone
x11_check "its ending handed the user's clipboard over" test "$(saves)" -gt "$before"
x11_check "the user's text is still the clipboard" wait_until 5 clip_is "user's text"

x11_end
