#!/usr/bin/env bash
# What counts as typed text, in Wine's notepad (a saved file, so that Ctrl+S saves quietly):
#  (a) shortcuts are not characters: "<" Ctrl+B ">" and Alt+B give "<>", "<p" Ctrl+S ">" and
#      "<li" Ctrl+C ">" close the tag; Ctrl+A, Ctrl+V, Ctrl+X, Ctrl+Z, Ctrl+Y, Ctrl+Backspace,
#      Ctrl+Delete and Alt+Backspace hide the list and a ">" after them closes nothing;
#  (b) a word after Enter, Tab or a deleted "<" is plain text: "ul>li {", "a>b", "p>" stay as typed;
#  (c) a ">" between the quotes of a chosen attribute is part of the value;
#  (d) Shift+Enter with the list open writes "<br>" and closes the list: the next Enter is a line
#      break; with no line-break text chosen, Shift+Enter is notepad's line break and closes it too;
#  (e) with the CapsLock option and Caps Lock on, "<p>" gives "<P></P>", "<d" lists the d names
#      and the choice is written in capitals.
. "$(dirname "$0")/lib.sh"
e2e_begin typing_rules wincheck

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
list_hidden() { wincheck find-class TagloomweaverList | grep -q 'visible=0'; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
# text_hex TEXT: as notepad holds it, a line break as CR LF.
text_hex() {
  local hex
  hex=$(utf16_hex "$1")
  printf '%s' "${hex//000A/000D 000A}"
}
# no_end_tag: notepad's text ends with the ">" just typed and holds no "</" (after an undo the
# restored text is selected, and the ">" replaces it).
ends_with_gt() { [[ "$(wincheck text)" == *003E ]]; }
no_end_tag() { wait_until 10 ends_with_gt && sleep 0.8 && [[ "$(wincheck text)" != *"003C 002F"* ]]; }

# clear_notepad: Ctrl+A (notepad's accelerator, and a shortcut that ends any completion), then
# Backspace; waits for an empty text and no list. Esc first: under Wine, Alt+Backspace (undo)
# leaves notepad's menu bar active.
clear_notepad() {
  xdotool key Escape
  sleep 0.2
  xdotool keydown ctrl keydown a sleep 0.1 keyup a keyup ctrl keydown BackSpace sleep 0.1 keyup BackSpace
  wait_until 10 notepad_text_is "" && wait_until 10 list_hidden && sleep 0.3
}

# play STEP...: t=TEXT types it; k=KEYS presses a key or chord (xdotool's names); shown and hidden
# wait for the list to be so; clip=TEXT puts a text on the clipboard; snap keeps notepad's text.
SNAP=
play() {
  local step
  for step in "$@"; do
    case $step in
      t=*) type_keys "${step#t=}" ;;
      k=*) xdotool key --delay 150 ${step#k=}; sleep 0.3 ;;
      shown) wait_until 10 list_visible || { echo "    the list is not shown"; return 1; } ;;
      hidden) wait_until 10 list_hidden || { echo "    the list is still shown"; return 1; } ;;
      clip=*) wincheck set-clip "${step#clip=}" || { echo "    the clipboard could not be set"; return 1; } ;;
      snap) sleep 0.5; SNAP=$(wincheck text-utf8) ;;
    esac
  done
}

# check_case LABEL EXPECTED STEP...: from an empty notepad, the steps leave EXPECTED ("\n" for
# a line break; "@SNAP" stands for the text kept by snap; "@NOCLOSE": no end tag, see no_end_tag).
check_case() {
  local label=$1 want=$2
  shift 2
  clear_notepad || { e2e_fail "$label: notepad could not be cleared"; return; }
  if ! play "$@"; then
    echo "    notepad: $(wincheck text-utf8)"
    e2e_fail "$label"
    return
  fi
  want=${want//@SNAP/$SNAP}
  if [ "$want" = @NOCLOSE ] && no_end_tag || wait_until 10 notepad_text_is "$(text_hex "$want")"; then
    e2e_pass "$label"
  else
    echo "    want: $want"
    echo "    notepad: $(wincheck text-utf8)"
    e2e_fail "$label"
  fi
}

start_program() {  # FOLDER: the exe, then notepad on a saved file in front
  e2e_start_exe "$1"
  e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
  : >"$E2E_WORK/doc.txt"
  wine 'C:\windows\system32\notepad.exe' "$(winpath "$E2E_WORK/doc.txt")" >"$E2E_WORK/notepad.log" 2>&1 &
  E2E_PIDS+=("$!")
  NOTEPAD_WIN=$(timeout 30 xdotool search --sync --onlyvisible --class notepad.exe | head -n1)
  [ -n "$NOTEPAD_WIN" ] || die "notepad did not appear"
  timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" || true
  wait_until 10 notepad_in_front || die "notepad is not in front: $(wincheck fg)"
}

stop_program() {
  wine taskkill /f /im notepad.exe >/dev/null 2>&1
  wine taskkill /f /im tagloomweaver.exe >/dev/null 2>&1
  wait_until 20 exe_gone || die "the exe did not end"
}

folder=$(e2e_program_folder rules)
start_program "$folder"

# ---- (a) shortcuts
check_case "(a) '<' Ctrl+B '>' gives '<>' (the list stays)" '<>' t='<' shown k=ctrl+b shown t='>'
check_case "(a) '<' Alt+B '>' gives '<>'" '<>' t='<' shown k=alt+b t='>'
check_case "(a) '<p' Ctrl+S '>' closes the tag" '<p></p>' t='<p' k=ctrl+s t='>'
check_case "(a) '<li' Ctrl+C '>' closes the tag" '<li></li>' t='<li' k=ctrl+c t='>'
check_case "(a) 'abc <' Ctrl+A Backspace Enter: the list closes, Enter is a line break" $'\n' \
  t='abc <' shown k=ctrl+a hidden k=BackSpace k=Return
check_case "(a) '<' Ctrl+V Enter with 'strong' copied: the list closes, Enter is a line break" $'<strong\n' \
  clip=strong t='<' shown k=ctrl+v hidden k=Return
for chord in ctrl+x ctrl+y ctrl+BackSpace ctrl+Delete; do
  check_case "(a) '<di' $chord: the list closes and '>' closes nothing" '@SNAP>' \
    t='<di' shown k=$chord hidden snap t='>'
done
# An undo selects what it brings back; the ">" then takes its place.
for chord in ctrl+z alt+BackSpace; do
  check_case "(a) '<di' $chord: the list closes and '>' closes nothing" @NOCLOSE t='<di' shown k=$chord hidden t='>'
done
grep -q 'CONTEXT ENDED shortcut$' "$EXE_LOG" && e2e_pass "(a) the log tells the context ended by a shortcut" ||
  e2e_fail "(a) the log tells the context ended by a shortcut"

# ---- (b) plain words after Enter, Tab, a deleted "<"
for word in 'ul>li {' 'a>b' 'p>'; do
  check_case "(b) x, Enter, '$word' stays as typed" "x"$'\n'"$word" t=x k=Return t="$word"
  check_case "(b) Tab, '$word' stays as typed" $'\t'"$word" k=Tab t="$word"
  check_case "(b) '<di', Backspace x3, '$word' stays as typed" "$word" \
    t='<di' shown k='BackSpace BackSpace BackSpace' hidden t="$word"
done
check_case "(b) '<p>' still closes" '<p></p>' t='<p>'

# ---- (c) a ">" inside the quotes the program wrote
check_case "(c) '<a tit' Enter 'a>b' End '>' keeps the '>' in the value" '<a title="a>b"></a>' \
  t='<a tit' shown k=Return hidden t='a>b' k=End t='>'

# ---- (d) Shift+Enter with the list open
check_case "(d) '<d' Shift+Enter closes the list; Enter then is a line break" $'<d<br>\n' \
  t='<d' shown k=shift+Return hidden k=Return

stop_program

# ---- (e) the CapsLock option, Caps Lock on
folder=$(e2e_program_folder caps)
printf '[Tagloomweaver]\r\nCapsLock=1\r\nBRCheck=4\r\n' >"$folder/tagloomweaver.ini"
start_program "$folder"
xdotool key Caps_Lock
sleep 0.3
check_case "(e) Caps Lock, '<p>' gives '<P></P>'" '<P></P>' t='<p>'
first_d_row() { wincheck rows TagloomweaverList | grep -q "^row=0 text='d"; }
check_case "(e) Caps Lock, '<d' Enter '>': the d names, the choice in capitals" '<DATA></DATA>' \
  t='<d' shown k=Return t='>'
check_case "(e) Caps Lock, '<d' lists the names that begin with d" '<D' t='<d' shown
e2e_check "(e) the first row of '<D' is a d name" first_d_row
check_case "(d) no line-break text: '<d' Shift+Enter is a line break and closes the list" $'<D\n\n' \
  t='<d' shown k=shift+Return hidden k=Return
xdotool key Caps_Lock
stop_program

e2e_end
