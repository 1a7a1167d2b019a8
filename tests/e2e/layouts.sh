#!/usr/bin/env bash
# Typing on another keyboard layout, in Wine's notepad: the X keymap is E2E_XKB_LAYOUT (jp, us, gb,
# de, fr, dvorak, us-intl; one Wine run per layout; unset, all of them) and xdotool types by character, so the keys
# pressed are that layout's own. What the program makes of them must end in the same text as on
# the Japanese layout, run after run (E2E_RUNS, default 3):
#  - "<a href="x">link", "<p class="a">" and "<div style="color:red">" are closed as typed;
#  - a style-sheet value through the Alt+S list ("disp", Enter, "non", Enter);
#  - on the Japanese layout, the layout as the program reads it gives the fixed table's spell for
#    every watched key in both Shift states (layoutcheck.exe);
#  - on the German layout the dead circumflex then "e" is one "ê" in notepad, and the completion
#    after it is unchanged (on US-International, the dead acute then "e": "é").
# Without E2E_XKB_LAYOUT: every layout in turn, one Wine run each (E2E_RUNS default 1 there).
if [ -z "${E2E_XKB_LAYOUT:-}" ]; then
  failed=()
  for layout in jp us gb de fr dvorak us-intl; do
    E2E_XKB_LAYOUT=$layout E2E_RUNS=${E2E_RUNS:-1} bash "$0" || failed+=("$layout")
  done
  [ ${#failed[@]} -eq 0 ] || { echo "e2e-layouts failed on: ${failed[*]}"; exit 1; }
  exit 0
fi
. "$(dirname "$0")/lib.sh"
runs=${E2E_RUNS:-3}
e2e_begin "layouts-$E2E_XKB_LAYOUT" wincheck layoutcheck

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
list_hidden() { wincheck find-class TagloomweaverList | grep -q 'visible=0'; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
# expect_text WHAT TEXT: notepad holds the text (the caret mark "|" left out).
expect_text() {
  e2e_check "$E2E_XKB_LAYOUT: $1" wait_until 10 notepad_text_is "$(utf16_hex "$2")"
  echo "    notepad: $(wincheck text-utf8)"
}
# clear_notepad: nothing typed stays with the program (Esc twice), an empty notepad.
clear_notepad() {
  xdotool key Escape
  sleep 0.2
  xdotool key Escape
  sleep 0.2
  xdotool key ctrl+a BackSpace
  wait_until 10 notepad_text_is "" || e2e_fail "$E2E_XKB_LAYOUT: notepad could not be cleared"
  sleep 0.3
}
# xdotool takes the first key that carries a character at any level (on the French layout "<" is
# found as AltGr+Shift on another key before the key of its own), which no user does. Instead each
# character is typed the way the layout offers it first: its key at the lowest level, with Shift
# or AltGr (ISO_Level3_Shift) as that level needs, sent by keycode through XTest.
type_text() {
  [ -f "$E2E_WORK/keymap.xkb" ] || xkbcomp -xkb "$DISPLAY" "$E2E_WORK/keymap.xkb" 2>/dev/null
  python3 - "$E2E_WORK/keymap.xkb" "$1" "$E2E_XKB_LAYOUT" <<'PY' || die "cannot type '$1' on $E2E_XKB_LAYOUT"
import ctypes, re, sys, time
names = {' ': 'space', '!': 'exclam', '"': 'quotedbl', '#': 'numbersign', '$': 'dollar', '%': 'percent',
         '&': 'ampersand', "'": 'apostrophe', '(': 'parenleft', ')': 'parenright', '*': 'asterisk',
         '+': 'plus', ',': 'comma', '-': 'minus', '.': 'period', '/': 'slash', ':': 'colon',
         ';': 'semicolon', '<': 'less', '=': 'equal', '>': 'greater', '?': 'question', '@': 'at',
         '[': 'bracketleft', '\\': 'backslash', ']': 'bracketright', '^': 'asciicircum', '_': 'underscore',
         '`': 'grave', '{': 'braceleft', '|': 'bar', '}': 'braceright', '~': 'asciitilde'}
dump = open(sys.argv[1]).read()
codes = dict((m.group(1), int(m.group(2))) for m in re.finditer(r'<(\w+)>\s*=\s*(\d+);', dump))
keys = []
# A JIS keyboard has no key between Shift and Z, though X's keymap names one.
absent = {'LSGT'} if sys.argv[3] == 'jp' else set()
for m in re.finditer(r'key <(\w+)>\s*\{([^}]*)\}', dump):
    if m.group(1) in absent:
        continue
    body = re.search(r'symbols\[Group1\]\s*=\s*\[([^\]]*)\]', m.group(2)) or re.search(r'\[([^\]]*)\]', m.group(2))
    if m.group(1) in codes and body:
        keys.append((codes[m.group(1)], [x.strip() for x in body.group(1).split(',')]))
keys.sort()
def key_of(sym, levels=range(4)):
    for level in levels:
        for code, syms in keys:
            if level < len(syms) and syms[level] == sym:
                return code, level
    return None
shift = key_of('Shift_L', [0])
level3 = key_of('ISO_Level3_Shift', [0])
x11 = ctypes.CDLL('libX11.so.6')
xtst = ctypes.CDLL('libXtst.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit('no display')
def send(code, down):
    xtst.XTestFakeKeyEvent(display, code, 1 if down else 0, 0)
    x11.XFlush(display)
for c in sys.argv[2]:
    found = key_of(names.get(c, c))
    if not found:
        sys.exit('no key types %r' % c)
    code, level = found
    mods = ([shift[0]] if level % 2 else []) + ([level3[0]] if level >= 2 else [])
    for m in mods:
        send(m, True)
        time.sleep(0.01)
    send(code, True)
    time.sleep(0.03)
    send(code, False)
    for m in reversed(mods):
        time.sleep(0.01)
        send(m, False)
    time.sleep(0.06)
x11.XCloseDisplay(display)
PY
  sleep 0.3
}

# What the program reads from this layout, key by key against the fixed table.
check=$(wine "$E2E_TOOLS_DIR/layoutcheck.exe" 2>/dev/null | tr -d '\r')
echo "$check" | grep -E '^(LAYOUT|WINDOWS|ALTGR|DEAD|READ|PER-KEY|CHECKED)' | sed 's/^/    /'
if [ "$E2E_XKB_LAYOUT" = jp ]; then
  # X's Japanese keymap gives "~" for Shift+0, where Windows' gives nothing (notepad types the "~"
  # here too): that one key differs because the keymap does, every other must be equal.
  same_as_table() {
    local differ
    differ=$(echo "$check" | grep DIFFERS | grep -v '^KEY 48 1 007E - DIFFERS$')
    [ -z "$differ" ] && grep -qE '^CHECKED 152 DIFFER [01]$' <<<"$check"
  }
  e2e_check "jp: every watched key and Shift state reads as the fixed table (X's Shift+0 aside)" same_as_table
  echo "$check" | grep DIFFERS | head -n 20 | sed 's/^/    /'
fi

folder=$(e2e_program_folder layouts)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"

# US-International is here for its dead keys only: its quote keys are dead keys too.
texts_runs=$runs
[ "$E2E_XKB_LAYOUT" = us-intl ] && texts_runs=0
for run in $(seq 1 "$texts_runs"); do
  clear_notepad
  type_text '<a href="x">link'
  expect_text "run $run: '<a href=\"x\">link' is closed" '<a href="x">link</a>'
  clear_notepad
  type_text '<p class="a">'
  expect_text "run $run: '<p class=\"a\">' is closed" '<p class="a"></p>'
  clear_notepad
  type_text '<div style="color:red">'
  expect_text "run $run: '<div style=\"color:red\">' is closed" '<div style="color:red"></div>'

  clear_notepad
  type_text '<div style="'
  xdotool key alt+s
  e2e_check "$E2E_XKB_LAYOUT: run $run: Alt+S shows the style-sheet list" wait_until 10 list_visible
  type_text 'disp'
  xdotool key Return
  wait_until 10 notepad_text_is "$(utf16_hex '<div style="display: ;')"
  type_text 'non'
  xdotool key Return
  expect_text "run $run: a style-sheet value through the Alt+S list" '<div style="display: none;'
done

accent=
case "$E2E_XKB_LAYOUT" in
  de) accent=dead_circumflex want='ê' ;;
  us-intl) accent=dead_acute want='é' ;;
esac
if [ -n "$accent" ]; then
  for run in $(seq 1 "$runs"); do
    clear_notepad
    type_text '<p>'
    xdotool key "$accent"
    sleep 0.3
    xdotool key e
    sleep 0.3
    expect_text "run $run: $accent then e is one $want" "<p>$want</p>"
    type_text '<b>'
    expect_text "run $run: the completion after it is unchanged" "<p>$want<b></b></p>"
  done
fi

e2e_check "no synthetic key was refused" not grep -q 'desktop: key refused' "$EXE_LOG"
e2e_end
