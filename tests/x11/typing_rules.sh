#!/usr/bin/env bash
# What counts as typed text, in mousepad (a saved file, so that Ctrl+S saves quietly):
#  (a) shortcuts are not characters: "<" Ctrl+B ">" and Alt+B give "<>", "<p" Ctrl+S ">" and
#      "<li" Ctrl+C ">" close the tag; Ctrl+A, Ctrl+V, Ctrl+X, Ctrl+Z, Ctrl+Y, Ctrl+Backspace
#      and Ctrl+Delete hide the list and a ">" after them closes nothing;
#  (b) a word after Enter, Tab or a deleted "<" is plain text: "ul>li {", "a>b", "p>" stay as typed;
#  (c) a ">" between the quotes of a chosen attribute is part of the value;
#  (d) Shift+Enter with the list open writes "<br>" and closes the list: the next Enter is a line
#      break; with no line-break text chosen, Shift+Enter is mousepad's line break and closes it too;
#  (e) with the CapsLock option and Caps Lock on, "<p>" gives "<P></P>" and a choice is written
#      in capitals.
. "$(dirname "$0")/lib.sh"
x11_begin typing_rules

# gt_count TEXT: how many ">" it holds.
gt_count() { local t=${1//[^>]/}; echo ${#t}; }
# no_end_tag: one ">" more than the snapshot and no "</" (an undo may leave the caret anywhere).
more_gt() { [ "$(gt_count "$(editor_text)")" -gt "$(gt_count "$SNAP")" ]; }
no_end_tag() { wait_until 10 more_gt && sleep 0.8 && [[ "$(editor_text)" != *"</"* ]]; }

# play STEP...: t=TEXT types it; k=KEYS presses keys or chords (xdotool's names); shown and hidden
# wait for the list to be so; clip=TEXT puts a text on the clipboard; snap keeps mousepad's text.
SNAP=
play() {
  local step
  for step in "$@"; do
    case $step in
      t=*) type_text "${step#t=}" 150; sleep 0.3 ;;
      k=*) xdotool key --delay 150 ${step#k=}; sleep 0.3 ;;
      shown) wait_until 10 list_visible || { echo "    the list is not shown"; return 1; } ;;
      hidden) wait_until 10 list_hidden || { echo "    the list is still shown"; return 1; } ;;
      clip=*) set_clip_text "${step#clip=}" || { echo "    the clipboard could not be set"; return 1; } ;;
      snap) sleep 0.5; SNAP=$(editor_text) ;;
    esac
  done
}

# check_case LABEL EXPECTED STEP...: from an empty mousepad, the steps leave EXPECTED
# ("@NOCLOSE": no end tag, see no_end_tag).
check_case() {
  local label=$1 want=$2
  shift 2
  xdotool key Escape
  clear_editor && wait_until 10 list_hidden || { x11_fail "$label: mousepad could not be cleared"; return; }
  sleep 0.3
  SNAP=
  if ! play "$@"; then
    echo "    mousepad: $(printf '%q' "$(editor_text)")"
    x11_fail "$label"
    return
  fi
  if { [ "$want" = @NOCLOSE ] && no_end_tag; } || { [ "$want" != @NOCLOSE ] && wait_until 10 editor_text_is "$want"; }; then
    x11_pass "$label"
  else
    echo "    want: $(printf '%q' "$want")"
    echo "    mousepad: $(printf '%q' "$(editor_text)")"
    x11_fail "$label"
  fi
}

start_program() {  # FOLDER
  x11_start_program "$1"
  x11_wait_log 'READY$' 30 || { x11_fail "the program reports READY"; x11_end; }
  focus_editor || die "mousepad does not have the focus"
}

x11_start_mousepad "$X11_WORK/doc.html"
folder=$(x11_program_folder rules)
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
for chord in ctrl+x ctrl+z ctrl+y ctrl+BackSpace ctrl+Delete; do
  check_case "(a) '<di' $chord: the list closes and '>' closes nothing" @NOCLOSE \
    t='<di' shown k=$chord hidden snap t='>'
done
x11_check "(a) the log tells the context ended by a shortcut" grep -q 'CONTEXT ENDED shortcut$' "$PROG_LOG"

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

kill "$PROG_PID" 2>/dev/null
x11_check "the program ends on SIGTERM" wait_until 20 prog_gone

# ---- (e) the CapsLock option, Caps Lock on; (d) without a line-break text
folder=$(x11_program_folder caps)
ini_dir="$XDG_CONFIG_HOME/tagloomweaver"
mkdir -p "$ini_dir"
printf '[Tagloomweaver]\r\nCapsLock=1\r\nBRCheck=4\r\n' >"$ini_dir/tagloomweaver.ini"
start_program "$folder"
xdotool key Caps_Lock
sleep 0.3
check_case "(e) Caps Lock, '<p>' gives '<P></P>'" '<P></P>' t='<p>'
check_case "(e) Caps Lock, '<d' Enter '>': the choice in capitals" '<DATA></DATA>' t='<d' shown k=Return t='>'
check_case "(d) no line-break text: '<d' Shift+Enter is a line break and closes the list" $'<D\n\n' \
  t='<d' shown k=shift+Return hidden k=Return
xdotool key Caps_Lock

x11_end
