#!/usr/bin/env bash
# The user's clipboard after the program's pastes, in mousepad:
#  - a clipboard of five targets (two texts, HTML, a binary picture, 300 KB that go in INCR
#    chunks) is, after a completion written through the clipboard, offered again with every
#    target and the same bytes in each (read back with xclip, target by target);
#  - a text copied in mousepad itself (GTK's own targets) is back too, and pastes again;
#  - a user who still holds Shift (of ">") when the end tag is written gets it, not a
#    Shift+Ctrl+V that pastes nothing.
. "$(dirname "$0")/lib.sh"
x11_begin clipboard

x11_start_mousepad
folder=$(x11_program_folder clipboard)
x11_start_program "$folder"
x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
focus_editor

d="$X11_WORK/user-clip"
mkdir -p "$d"
printf 'the user’s own text ✓' >"$d/text"
printf '<b>the user’s</b> own text' >"$d/html"
head -c 4000 /dev/urandom >"$d/png"
head -c 225000 /dev/urandom | base64 -w0 >"$d/big"  # 300,000 bytes
declare -A file_of=([UTF8_STRING]=text ["text/plain;charset=utf-8"]=text [text/html]=html [image/png]=png [application/x-tlw-big]=big)
args=()
for t in "${!file_of[@]}"; do args+=("$t=$d/${file_of[$t]}"); done

targets_now() { timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null | sort; }
# every_target_back: each target is offered, with the same bytes as the user's.
every_target_back() {
  local t got
  got=$(targets_now)
  for t in "${!file_of[@]}"; do
    grep -qxF -- "$t" <<<"$got" || { echo "    target $t is not offered (offered: $(echo $got))"; return 1; }
    timeout 10 xclip -o -selection clipboard -t "$t" 2>/dev/null | cmp -s - "$d/${file_of[$t]}" ||
      { echo "    target $t does not hold the user's bytes"; return 1; }
  done
}

# ---- five targets, one of them large
x11_check "the user's clipboard of five targets is set" set_clipboard "${args[@]}"
x11_check "xclip reads the five targets before" every_target_back
type_text '<p>' 150
expect_text "'<p>' is closed through the clipboard" '<p></p>'
x11_check "the clipboard's first owner lost it to the program" wait_for '^LOST$' "$CLIP_LOG" 10
x11_check "every target of the user's clipboard is back, byte for byte" wait_until 10 every_target_back

# ---- a copy in mousepad itself
clear_editor
type_text 'copied words' 40
wait_until 5 editor_text_is 'copied words'
xdotool key ctrl+a ctrl+c
x11_check "mousepad's copy is on the clipboard" wait_until 5 clip_is 'copied words'
# What GTK offers, as data: every target but the selection protocol's own.
data_targets() { targets_now | grep -vxE 'TARGETS|TIMESTAMP|MULTIPLE|SAVE_TARGETS|DELETE|INSERT_.*'; }
gtk_targets=$(data_targets)
mkdir -p "$d/gtk"
i=0
for t in $gtk_targets; do
  i=$((i + 1))
  timeout 10 xclip -o -selection clipboard -t "$t" >"$d/gtk/$i" 2>/dev/null
done
# gtk_copy_back: each target GTK offered is offered again, with the bytes GTK gave.
gtk_copy_back() {
  local t i=0 now
  now=$(data_targets)
  for t in $gtk_targets; do
    i=$((i + 1))
    grep -qxF -- "$t" <<<"$now" || { echo "    target $t is not offered (offered: $(echo $now))"; return 1; }
    timeout 10 xclip -o -selection clipboard -t "$t" 2>/dev/null | cmp -s - "$d/gtk/$i" ||
      { echo "    target $t does not hold GTK's bytes"; return 1; }
  done
}
echo "    mousepad's copy offers: $(echo $gtk_targets)"
xdotool key End Return
type_text '<li>' 150
expect_text "'<li>' is closed through the clipboard" $'copied words\n<li></li>'
x11_check "mousepad's copy is back" wait_until 10 clip_is 'copied words'
x11_check "every target GTK offered is back, byte for byte" gtk_copy_back
xdotool key End ctrl+v
expect_text "Ctrl+V pastes the user's copy again" $'copied words\n<li></li>copied words'

# ---- Shift still held when the end tag is written: ">" is Shift+period, and a quick hand lets
# Shift go only after the program has pasted
clear_editor
set_clip_text 'kept'
type_text '<em' 150
xdotool keydown shift
sleep 0.1
xdotool key period
sleep 0.6
xdotool keyup shift
expect_text "'>' with Shift still held: the end tag is written" '<em></em>'
x11_check "the user's text is back" wait_until 10 clip_is 'kept'

x11_end
