#!/usr/bin/env bash
# A whole small HTML page typed into Wine's notepad at a human pace, with the shipped data
# files, using completion where a user would: Enter on a candidate, Down to reach one, ">" to
# close a start tag, the style entry and Alt+S for style-sheet properties, Shift+Enter for
# "<br>". Notepad's final text must be tests/e2e/pages/long-page.html (its lines ending in CR LF,
# no line break after the last), character for character.
#
# Each step below is what the user does and what the program must then have written, worked out
# from the completion rules and the shipped dictionaries. A small model of notepad (text and
# caret) follows the steps; after every write of the program and at the end of each segment the
# test waits until notepad holds the model's text with the caret where the model has it.
#
# Step tokens:
#   t:TEXT    the user types TEXT              k:KEY   Return (a new line), Up, Right or End
#   nav:KEY   a key the open list takes        pick:ROW  Enter on the list, ROW being selected
#   list:ROW  wait for the list, ROW its first  gone    wait until the list has hidden
#   alts      Alt+S                            shift+ / shift-  Shift held down / let go
#   br        Enter while Shift is held (the line-break hotkey)
#   p:TEXT    the program pastes TEXT          l:N     the program presses Left N times
. "$(dirname "$0")/lib.sh"
e2e_begin long wincheck

PAGE="$E2E_LIB_DIR/pages/long-page.html"
DELAY=${E2E_LONG_DELAY:-130}  # ms between keys

folder=$(e2e_program_folder long)
rm -f "$folder/tagloomweaver.ini"
for f in HTML.dat CSS.dat Attribute.dat insert.dat; do
  cmp -s "$folder/$f" "$E2E_ROOT/data/$f" || die "$folder/$f is not the shipped data/$f"
done

# ---- the model of notepad: text and caret (ASCII only, so characters are code units)
M_TEXT=
M_CARET=0
m_ins() { M_TEXT="${M_TEXT:0:M_CARET}$1${M_TEXT:M_CARET}"; M_CARET=$((M_CARET + ${#1})); }
m_left() {  # one press steps over CR LF
  local i
  for ((i = 0; i < $1; i++)); do
    if [ "$M_CARET" -ge 2 ] && [ "${M_TEXT:M_CARET-2:2}" = $'\r\n' ]; then
      M_CARET=$((M_CARET - 2))
    elif [ "$M_CARET" -gt 0 ]; then
      M_CARET=$((M_CARET - 1))
    fi
  done
}
m_right() {
  if [ "${M_TEXT:M_CARET:2}" = $'\r\n' ]; then
    M_CARET=$((M_CARET + 2))
  elif [ "$M_CARET" -lt "${#M_TEXT}" ]; then
    M_CARET=$((M_CARET + 1))
  fi
}
m_end() { while [ "$M_CARET" -lt "${#M_TEXT}" ] && [ "${M_TEXT:M_CARET:1}" != $'\r' ]; do M_CARET=$((M_CARET + 1)); done; }
m_up() {  # only used at the start of a line: to the start of the line above
  [ "$M_CARET" -ge 2 ] && [ "${M_TEXT:M_CARET-2:2}" = $'\r\n' ] || die "model: Up used away from a line start"
  M_CARET=$((M_CARET - 2))
  while [ "$M_CARET" -gt 0 ] && [ "${M_TEXT:M_CARET-1:1}" != $'\n' ]; do M_CARET=$((M_CARET - 1)); done
}

notepad_matches_model() {
  [ "$(wincheck text)" = "$(utf16_hex "$M_TEXT")" ] && [ "$(wincheck sel)" = "sel=$M_CARET,$M_CARET" ]
}
show_difference() {
  echo "    model (caret $M_CARET): $(printf '%s' "$M_TEXT" | sed -n '$p')"
  echo "    notepad ($(wincheck sel)): $(wincheck text-utf8 | tail -n1)"
}

# ---- the candidate list
list_state() { wincheck rows TagloomweaverList 2>/dev/null; }
list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
list_hidden() { wincheck find-class TagloomweaverList | grep -q 'visible=0'; }
list_selected_is() {
  local rows sel
  list_visible || return 1
  rows=$(list_state)
  sel=$(head -n1 <<<"$rows" | sed -n 's/.* sel=\([-0-9]*\).*/\1/p')
  grep -qxF "row=$sel text='$1'" <<<"$rows"
}
list_first_is() { list_visible && grep -qxF "row=0 text='$1'" <<<"$(list_state)"; }

SEGMENT_FAILED=
# step_fail WHAT: the segment stops here.
step_fail() {
  echo "    step: $1"
  show_difference
  SEGMENT_FAILED=1
}

# run_segment NAME TOKEN...: plays the tokens; passes when every wait was met.
STOPPED=
run_segment() {
  local name=$1 tok pending=0 t0
  shift
  if [ -n "$STOPPED" ]; then
    echo "SKIP: $name (an earlier segment failed)"
    return 1
  fi
  SEGMENT_FAILED=
  t0=$(date +%s%N)
  for tok in "$@" end:; do
    # The program's writes are waited for once the run of them is over.
    case $tok in
      p:* | l:*) ;;
      *)
        if [ "$pending" = 1 ]; then
          pending=0
          wait_until 15 notepad_matches_model || { step_fail "after the program's writes, before $tok"; break; }
        fi
        ;;
    esac
    case $tok in
      t:*)
        xdotool type --delay "$DELAY" -- "${tok#t:}"
        m_ins "${tok#t:}"
        ;;
      k:Return) xdotool key Return; m_ins $'\r\n' ;;
      k:Up) xdotool key Up; m_up ;;
      k:Right) xdotool key Right; m_right ;;
      k:End) xdotool key End; m_end ;;
      nav:*) xdotool key "${tok#nav:}" ;;
      pick:*)
        wait_until 10 list_selected_is "${tok#pick:}" || { step_fail "the list with '${tok#pick:}' selected"; break; }
        xdotool key Return
        ;;
      list:*) wait_until 10 list_first_is "${tok#list:}" || { step_fail "the list beginning with '${tok#list:}'"; break; } ;;
      gone) wait_until 10 list_hidden || { step_fail "the list hidden"; break; } ;;
      alts) xdotool keydown alt sleep 0.3 key s sleep 0.3 keyup alt ;;
      shift+) xdotool keydown shift ;;
      shift-) xdotool keyup shift ;;
      br) sleep 0.1; xdotool key Return ;;
      p:*) m_ins "${tok#p:}"; pending=1 ;;
      l:*) m_left "${tok#l:}"; pending=1 ;;
      end:) wait_until 15 notepad_matches_model || step_fail "the end of the segment" ;;
      *) die "unknown step $tok" ;;
    esac
    case $tok in t:* | p:* | l:* | end: | list:* | gone | pick:*) ;; *) sleep "$(printf "0.%03d" "$DELAY")" ;; esac
  done
  if [ -z "$SEGMENT_FAILED" ]; then
    e2e_pass "$name ($(( ($(date +%s%N) - t0) / 1000000 )) ms)"
    return 0
  fi
  xdotool keyup shift keyup alt 2>/dev/null
  STOPPED=1
  e2e_fail "$name"
  return 1
}

e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"
started=$(date +%s%N)

# ---- the page, segment by segment; a failed segment ends the typing (its state is off)
segments() {
  # "<!" lists the comment and the document type; "D" leaves the latter.
  run_segment "document type" t:'<!' t:D 'pick:!DOCTYPE html' 'p:OCTYPE html' t:'>' k:Return
  # html is accepted once typed whole; a space opens its attributes; lang="" puts the caret
  # between its quotes; ">" closes the element.
  run_segment "html with lang" t:'<html' t:' ' t:l 'pick:lang=""' 'p:ang=""' l:1 t:ja k:Right t:'>' \
    'p:</html>' l:7 k:Return k:Return k:Up
  # "head" equals the first of head and header: ">" closes with head's close text.
  run_segment "head" t:'<head>' 'p:</head>' l:7 k:Return k:Return k:Up
  # meta has no close text: ">" writes nothing.
  run_segment "meta charset" t:'<meta' t:' ' t:ch 'pick:charset=""' 'p:arset=""' l:1 t:utf-8 k:Right t:'>' \
    k:End k:Return
  run_segment "title" t:'<title>' 'p:</title>' l:8 t:'Test page' k:End k:Return
  # "rel" leaves rel="" alone (referrerpolicy begins with "ref"); "h" offers href before hreflang.
  run_segment "link" t:'<link' t:' ' t:rel 'pick:rel=""' 'p:=""' l:1 t:stylesheet k:Right \
    t:' ' t:h 'pick:href=""' 'p:ref=""' l:1 t:style.css k:Right t:'>' k:End k:Right k:End k:Return
  run_segment "body" t:'<body>' 'p:</body>' l:7 k:Return k:Return k:Up
  # The style entry parks h1 and lists the properties; "col" lists color first, before the
  # longer color-... names; its values follow on their own; "red" is accepted once typed.
  # After a space, Alt+S lists the properties again; "flo" begins with float; "l" is left.
  run_segment "h1 with a style of two properties" t:'<h1' t:' ' t:s 'pick:style=""' 'p:tyle=""' l:1 \
    'list:--' t:col 'pick:color: ;' 'p:or: ;' l:1 \
    'list:color()' t:red k:Right t:' ' alts 'list:--' t:flo 'pick:float: ;' 'p:at: ;' l:1 \
    list:inline-end t:l pick:left p:eft k:Right k:Right t:'>' 'p:</h1>' l:5 t:Hello k:End k:Return
  # The comment entry: the caret between "<!--" and "-->".
  run_segment "comment" t:'<!' 'pick:!---->' 'p:---->' l:3 t:note k:End k:Return
  run_segment "list" t:'<ul>' 'p:</ul>' l:5 k:Return k:Return k:Up
  run_segment "first item" t:'<li>' 'p:</li>' l:5 t:one k:End k:Return
  run_segment "second item with a nested list" t:'<li>' 'p:</li>' l:5 t:two k:Return \
    t:'<ul>' 'p:</ul>' l:5 k:Return k:Return k:Up t:'<li>' 'p:</li>' l:5 t:inner \
    k:End k:Right k:Right k:Right k:Right k:Right k:Right k:Return k:End k:Right k:End k:Return
  # "table" and "td" are accepted as typed; "tr" and "th" equal the first of two names.
  run_segment "table" t:'<table>' 'p:</table>' l:8 k:Return k:Return k:Up t:'<tr>' 'p:</tr>' l:5 \
    t:'<th>' 'p:</th>' l:5 t:name k:Right k:Right k:Right k:Right k:Right t:'<td>' 'p:</td>' l:5 t:value \
    k:End k:Right k:End k:Return
  # "a" equals the first of several names: Enter on it accepts it. img has no close text.
  run_segment "paragraph with a link, an image and line breaks" t:'<p>' 'p:</p>' l:4 t:'Go ' t:'<a' pick:a gone \
    t:' ' t:h 'pick:href=""' 'p:ref=""' l:1 t:next.html k:Right t:'>' 'p:</a>' l:4 t:next \
    k:Right k:Right k:Right k:Right shift+ br 'p:<br>' shift- k:Return \
    t:'<img' t:' ' t:sr 'pick:src=""' 'p:c=""' l:1 t:a.png k:Right t:' ' t:a 'pick:alt=""' 'p:lt=""' l:1 t:pic \
    k:Right t:'>' shift+ br 'p:<br>' shift- k:Return t:end k:End
}
segments
typing_ms=$(( ($(date +%s%N) - started) / 1000000 ))
e2e_log "typing took $typing_ms ms"

# ---- the page
want=$(sed 's/$/\r/' "$PAGE")  # CR LF line ends; $(...) drops the break after the last line
want=${want%$'\r'}
e2e_check "the steps add up to tests/e2e/pages/long-page.html" test "$M_TEXT" = "$want"
if notepad_text_is "$(utf16_hex "$want")"; then
  e2e_pass "notepad holds the page, character for character"
else
  diff <(printf '%s\n' "$want" | tr -d '\r') <(wincheck text-utf8 | tr -d '\r') | sed 's/^/    /' | head -n 20
  e2e_fail "notepad holds the page, character for character"
fi
# A minute of real typing on the key wake never looked like a dropped hook to the watch.
e2e_check "the input ran on the key hook's wake" grep -q 'INPUT: key wake' "$EXE_LOG"
e2e_check "no check took the live hook for a dropped one" not grep -q 'installing it again' "$EXE_LOG"

e2e_end
