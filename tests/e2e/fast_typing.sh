#!/usr/bin/env bash
# Fast typing under Wine, with the shipped data files, in notepad and in WordPad. Lines of HTML
# with completions (an end tag, a decided element, an attribute with its quotes, a capital
# letter right after ">") are typed at a human pace, then again at 20 ms and at 10 ms between
# keys (xdotool type --delay), three times each: the editor's final text must equal the human
# pace's, character for character. WordPad's text is read with WM_GETTEXT on its RichEdit child
# (wincheck edit-text).
#
# Then held keys (Xvfb repeats a key held down with keydown/keyup): Backspace held past the "<"
# with the list open, and a letter held with the list open. Each repeat reaches the editor and
# counts for completion, so the list is gone and the next Enter is a line break.
. "$(dirname "$0")/lib.sh"
e2e_begin fast_typing wincheck

HUMAN=${E2E_HUMAN_DELAY:-250}  # ms between keys at a human pace
RUNS=${E2E_FAST_RUNS:-3}

folder=$(e2e_program_folder fast)
rm -f "$folder/tagloomweaver.ini"

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
list_hidden() { wincheck find-class TagloomweaverList | grep -q 'visible=0'; }

EDITOR_CLASS=
text_now() { wincheck edit-text "$EDITOR_CLASS"; }
# Until the text has stayed the same for a second (the program's last paste and restore are over).
wait_stable() {
  local last now i
  last=$(text_now)
  for ((i = 0; i < 40; i++)); do
    sleep 0.5
    now=$(text_now)
    if [ "$now" = "$last" ]; then
      sleep 0.5
      [ "$(text_now)" = "$now" ] && return 0
    fi
    last=$now
  done
  return 1
}
fg_is() { wincheck fg | grep -q "class='$1'"; }
# The editor gets the foreground and the keyboard, and an empty text; the program's typing state
# is abandoned with Esc.
reset_editor() {
  local win=$1
  timeout 10 xdotool windowfocus --sync "$win" || true
  wincheck activate "$EDITOR_CLASS" >/dev/null
  wait_until 10 fg_is "$EDITOR_CLASS" || return 1
  xdotool key Escape
  sleep 0.3
  edit_clear "$EDITOR_CLASS"
}

# The lines, D ms between keys everywhere (xdotool's type takes the rest of its command line as
# text, so each run of text or keys is a command of its own).
play() {
  local d=$1
  t() { xdotool type --delay "$d" -- "$1"; }
  k() { xdotool key --delay "$d" "$@"; }
  t '<p>Fast typing'; k End Return
  t '<tab'; k Return; t '>Rows'; k End Return
  t '<a'; k Return; t ' h'; k Return; t 'x'; k End; t '>Link'; k End Return
  t '<b>Hi'; k End Return
}

# same_text_at SPEEDS...: the human pace first, then RUNS runs at each speed.
check_editor() {
  local name=$1 win=$2 ref d run got
  reset_editor "$win" || { e2e_fail "$name: an empty $name in the foreground"; return; }
  play "$HUMAN"
  wait_stable || { e2e_fail "$name: the text settles at a human pace"; return; }
  ref=$(text_now)
  # The human pace gave the completions a user expects.
  local want
  want=$(utf16_hex $'<p>Fast typing</p>\r\n<table>Rows</table>\r\n<a href="x">Link</a>\r\n<b>Hi</b>\r\n')
  if [ "$name" = notepad ]; then
    e2e_check "$name: the human pace writes the completed lines" test "$ref" = "$want"
    [ "$ref" = "$want" ] || echo "    human: $ref"
  else
    # RichEdit gives its paragraphs back with a lone CR.
    want=$(utf16_hex $'<p>Fast typing</p>\r<table>Rows</table>\r<a href="x">Link</a>\r<b>Hi</b>\r')
    local want_crlf
    want_crlf=$(utf16_hex $'<p>Fast typing</p>\r\n<table>Rows</table>\r\n<a href="x">Link</a>\r\n<b>Hi</b>\r\n')
    e2e_check "$name: the human pace writes the completed lines" test "$ref" = "$want" -o "$ref" = "$want_crlf"
  fi
  for d in 20 10; do
    for ((run = 1; run <= RUNS; run++)); do
      reset_editor "$win" || { e2e_fail "$name: an empty $name in the foreground"; continue; }
      play "$d"
      wait_stable
      got=$(text_now)
      if [ "$got" = "$ref" ]; then
        e2e_pass "$name: $d ms between keys, run $run: the text of the human pace"
      else
        echo "    human: $ref"
        echo "    fast:  $got"
        e2e_fail "$name: $d ms between keys, run $run: the text of the human pace"
      fi
    done
  done
}

# hold_then_enter NAME TYPED KEY SECONDS: types TYPED, holds KEY with the list open, then Enter.
hold_then_enter() {
  local name=$1 typed=$2 key=$3 secs=$4 before after
  reset_editor "$NOTEPAD_WIN" || { e2e_fail "$name: an empty notepad"; return; }
  xdotool type --delay 150 -- "$typed"
  wait_until 10 list_visible || { e2e_fail "$name: the list opens"; return; }
  xdotool keydown "$key"
  sleep "$secs"
  xdotool keyup "$key"
  wait_stable
  before=$(text_now)
  e2e_check "$name: the list is gone" wait_until 5 list_hidden
  xdotool key Return
  if [ -z "$before" ]; then after="000D 000A"; else after="$before 000D 000A"; fi
  wait_until 10 test "$(text_now)" = "$after"
  local got
  got=$(text_now)
  if [ "$got" = "$after" ]; then
    e2e_pass "$name: the next Enter is a line break"
  else
    echo "    before Enter: $before"
    echo "    after Enter:  $got"
    e2e_fail "$name: the next Enter is a line break"
  fi
}

e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_wait_log 'key hook started' 5 || e2e_fail "the key hook runs"
e2e_start_notepad
EDITOR_CLASS=Notepad
check_editor notepad "$NOTEPAD_WIN"

hold_then_enter "Backspace held past '<'" 'this is a <blockq' BackSpace 1.6
# After "<d" the list offers elements; the held letter types "<deeee..." and matches nothing.
hold_then_enter "a letter held with the list open" '<d' e 1.2

# Not in system32 under Wine: in the accessories folder (plain "wine wordpad" does not find it).
wine 'C:\Program Files\Windows NT\Accessories\wordpad.exe' >"$E2E_WORK/wordpad.log" 2>&1 &
E2E_PIDS+=("$!")
WORDPAD_WIN=$(timeout 60 xdotool search --sync --onlyvisible --class wordpad | head -n1)
if [ -z "$WORDPAD_WIN" ]; then
  cat "$E2E_WORK/wordpad.log"
  xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do echo "  x $w $(xdotool getwindowname "$w") $(xprop -id "$w" WM_CLASS 2>/dev/null)"; done
  e2e_fail "WordPad starts"
else
  timeout 10 xdotool windowfocus --sync "$WORDPAD_WIN" || true
  wait_until 10 not fg_is Notepad
  EDITOR_CLASS=$(wincheck fg | sed -n "s/.* class='\([^']*\)'.*/\1/p")
  e2e_log "WordPad is X window $WORDPAD_WIN, class '$EDITOR_CLASS'"
  e2e_check "WordPad's text is readable (wincheck edit-text $EDITOR_CLASS)" text_now
  check_editor WordPad "$WORDPAD_WIN"
fi

e2e_end
