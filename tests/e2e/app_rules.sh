#!/usr/bin/env bash
# Each application its own rule, under Wine, with notepad and WordPad side by side:
#  (a) "notepad.exe=off" in the settings file: in notepad "<p>" stays "<p>" and no list opens,
#      Shift+Enter is a line break, Alt+S opens nothing of ours (notepad's own menu instead), the
#      Applications key reaches notepad (its context menu opens); in WordPad the list opens and
#      Shift+Enter writes "<br>";
#  (b) the file without the rule, notepad switched off from the tray menu ("notepad.exe で使わない",
#      a screenshot of those rows kept as docs/images/app-rules-menu.png): the same in notepad;
#      after a restart still off; switched back on from "使わないアプリケーション", notepad
#      completes again;
#  (c) passwordedit.exe, a password Edit control: "<p" opens no list, Shift+Enter and the
#      Applications key paste nothing into it.
# Menu items are chosen with the mouse: keys sent to a Wine pop-up menu are now and then lost.
. "$(dirname "$0")/lib.sh"
e2e_begin app_rules wincheck passwordedit

IMAGES="$E2E_ROOT/docs/images"
mkdir -p "$IMAGES"

list_visible() { wincheck find-class TagloomweaverList | grep -q 'visible=1'; }
fg_is() { wincheck fg | grep -q "class='$1'"; }
wordpad_text_is() { [ "$(wincheck wordpad-text)" = "$1" ]; }
menus_open() { wincheck list | grep "class='#32768'" | grep -q 'visible=1'; }
expect_notepad() {  # what TEXT
  e2e_check "$1" wait_until 10 notepad_text_is "$(utf16_hex "$2")"
  echo "    notepad: $(wincheck text)"
}
expect_wordpad() {  # what TEXT
  e2e_check "$1" wait_until 10 wordpad_text_is "$(utf16_hex "$2")"
  echo "    wordpad: $(wincheck wordpad-text)"
}
# no_list_for SECONDS: the list stays hidden the whole time (polled every 100 ms).
no_list_for() {
  local end=$(( $(date +%s%N) + $1 * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    list_visible && { echo "    the list is shown"; return 1; }
    sleep 0.1
  done
}
# focus_window XID CLASS: X focus, then until Wine's foreground has followed.
focus_window() {
  local attempt
  for attempt in 1 2 3 4 5; do
    timeout 10 xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
    [ "$attempt" -ge 3 ] && wincheck activate "$2" >/dev/null
    wait_until 2 fg_is "$2" && return 0
  done
  return 1
}
clear_notepad() { edit_clear Notepad || e2e_fail "notepad is emptied"; }
shift_enter() { xdotool keydown shift sleep 0.1 key Return sleep 0.1 keyup shift; sleep 0.3; }
close_menus() {
  local i
  for i in 1 2 3; do
    menus_open || return 0
    xdotool key Escape
    sleep 0.3
  done
  ! menus_open
}

# ---- the tray icon and its menu (the menu helpers are in lib.sh)
find_icon() {
  wait_until 20 has_tray || return 1
  eval "$(xdotool getwindowgeometry --shell "$(tray_window)")"  # X Y WIDTH HEIGHT
  ICON_X=$((X + 8))
  ICON_Y=$((Y + HEIGHT / 2))
}
# The main menu: fourteen rows and a separator; the application's row is the tenth (index 9),
# "使わないアプリケーション" the eleventh.
APP_ROW=9
off_list_click() { submenu_click $((APP_ROW + 1)) "$2" "$1"; }  # INDEX in the sub-menu of ROWS rows
crop_to() {  # FULL OUT L,T,R,B MARGIN
  local l t r b m=$4
  IFS=, read -r l t r b <<<"$3"
  l=$((l > m ? l - m : 0)); t=$((t > m ? t - m : 0))
  convert "$1" -crop "$((r - l + m))x$((b - t + m))+$l+$t" +repage "$2"
}

# ---- what an application switched off does
# notepad_keeps_its_keys LABEL: notepad in front and empty.
notepad_keeps_its_keys() {
  local label=$1 before
  type_keys '<p>'
  e2e_check "$label: '<p>' opens no list in notepad" no_list_for 1
  expect_notepad "$label: '<p>' stays '<p>'" '<p>'
  shift_enter
  expect_notepad "$label: Shift+Enter is a line break in notepad" $'<p>\r\n'
  before=$(grep -c 'desktop: menu open$' "$EXE_LOG")
  xdotool keydown alt sleep 0.1 key s sleep 0.1 keyup alt
  e2e_check "$label: Alt+S in notepad opens no list of ours" no_list_for 1
  e2e_check "$label: Alt+S reaches notepad (its menu opens)" wait_until 5 menus_open
  close_menus || e2e_fail "$label: notepad's menu closes"
  # The menu bar stays active after its menu closed: once more to leave it.
  xdotool key Escape
  sleep 0.3
  focus_window "$NOTEPAD_WIN" Notepad || die "notepad does not come back to the front"
  xdotool key Menu
  e2e_check "$label: the Applications key reaches notepad (its context menu opens)" wait_until 5 menus_open
  e2e_check "$label: ... and it is not our wrap-paste menu" test "$(grep -c 'desktop: menu open$' "$EXE_LOG")" -eq "$before"
  close_menus || e2e_fail "$label: notepad's context menu closes"
  focus_window "$NOTEPAD_WIN" Notepad || die "notepad does not come back to the front"
  expect_notepad "$label: notepad's text is unchanged" $'<p>\r\n'
}
wordpad_completes() {  # LABEL
  focus_window "$WORDPAD_WIN" WORDPADTOP || die "WordPad does not come to the front"
  edit_clear WORDPADTOP || e2e_fail "$1: WordPad is emptied"
  shift_enter
  expect_wordpad "$1: Shift+Enter writes <br> in WordPad" '<br>'
  type_keys '<'
  e2e_check "$1: '<' opens the list in WordPad" wait_until 10 list_visible
  xdotool key Escape
  sleep 0.3
  focus_window "$NOTEPAD_WIN" Notepad || die "notepad does not come back to the front"
}

start_desktop() {
  wine 'C:\Program Files\Windows NT\Accessories\wordpad.exe' >"$E2E_WORK/wordpad.log" 2>&1 &
  E2E_PIDS+=("$!")
  WORDPAD_WIN=$(timeout 30 xdotool search --sync --onlyvisible --class wordpad.exe | head -n1)
  [ -n "$WORDPAD_WIN" ] || die "WordPad did not appear"
  e2e_start_notepad
  # Below the notification area, which sits at the top left of a desktop without a task bar.
  wincheck place Notepad 0 80 620 480 || die "notepad could not be placed"
  wincheck place WORDPADTOP 650 80 620 480 || die "WordPad could not be placed"
  wait_until 10 wordpad_text_is "" || die "WordPad's text cannot be read: $(wincheck wordpad-text)"
}

# ---- (a) the rule in the settings file
folder=$(e2e_program_folder app_rules)
printf '[Applications]\r\nnotepad.exe=off\r\nnotepad.exe=sometimes\r\nbad rule\r\n' >"$folder/tagloomweaver.ini"
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_check "(a) a line that is no rule is said in the log" grep -q 'APP RULE IGNORED: bad rule' "$EXE_LOG"
start_desktop
focus_window "$NOTEPAD_WIN" Notepad || die "notepad does not come to the front"
notepad_keeps_its_keys "(a)"
e2e_check "(a) the log says notepad is off" grep -q 'APP OFF notepad.exe Notepad' "$EXE_LOG"
wordpad_completes "(a)"

# End from the menu; the file keeps every line.
find_icon || die "no notification area"
open_menu || die "the menu does not open"
click_menu_item $(menu_point "$MENU_RECT" 14 1 bottom 0) || die "終了 cannot be chosen"
e2e_check "(a) the program ends" wait_until 15 exe_gone
ini=$(tr -d '\r' <"$folder/tagloomweaver.ini")
e2e_check "(a) the rewritten file keeps the rule" grep -qx 'notepad.exe=off' <<<"$ini"
e2e_check "(a) ... and the lines it could not read" grep -qx 'bad rule' <<<"$ini"
e2e_check "(a) ... and the other settings" grep -qx 'PasteMode=0' <<<"$ini"

# ---- (b) switched off from the menu
printf '[Tagloomweaver]\r\nPasteMode=0\r\n' >"$folder/tagloomweaver.ini"
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "(b) the exe reports READY"; e2e_end; }
focus_window "$NOTEPAD_WIN" Notepad || die "notepad does not come to the front"
clear_notepad
type_keys '<b>'
expect_notepad "(b) before: notepad completes" '<b></b>'
clear_notepad
open_menu || die "(b) the menu does not open"
sleep 0.5  # let it paint
e2e_screenshot "$E2E_WORK/menu-full.png"
IFS=, read -r ml mt mr mb <<<"$MENU_RECT"
rowh=$(( (mb - mt - 2 * MENU_FRAME) * 2 / 27 ))
# The application's two rows, with a row above and below.
crop_to "$E2E_WORK/menu-full.png" "$IMAGES/app-rules-menu.png" \
  "$ml,$((mt + MENU_FRAME + (APP_ROW - 1) * rowh)),$mr,$((mt + MENU_FRAME + (APP_ROW + 4) * rowh))" 0 &&
  e2e_log "screenshot: $IMAGES/app-rules-menu.png"
click_menu_item $(menu_point "$MENU_RECT" 14 1 top "$APP_ROW") || die "(b) the application's row cannot be chosen"
e2e_check "(b) the menu switched notepad off" wait_until 5 grep -q 'APP RULE notepad.exe では補完OFF' "$EXE_LOG"
focus_window "$NOTEPAD_WIN" Notepad || die "notepad does not come back to the front"
notepad_keeps_its_keys "(b)"
wordpad_completes "(b)"

open_menu || die "(b) the menu does not open"
click_menu_item $(menu_point "$MENU_RECT" 14 1 bottom 0) || die "終了 cannot be chosen"
e2e_check "(b) the program ends" wait_until 15 exe_gone
e2e_check "(b) the file has the rule" grep -qx 'notepad.exe=off' < <(tr -d '\r' <"$folder/tagloomweaver.ini")
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "(b) the exe reports READY again"; e2e_end; }
focus_window "$NOTEPAD_WIN" Notepad || die "notepad does not come to the front"
clear_notepad
type_keys '<b>'
e2e_check "(b) after the restart '<b>' opens no list in notepad" no_list_for 1
expect_notepad "(b) after the restart notepad is still off" '<b>'
clear_notepad
open_menu || die "(b) the menu does not open"
off_list_click 0 1 || die "(b) notepad cannot be chosen in the list of those switched off"
e2e_check "(b) switched back on from the list" wait_until 5 grep -q 'APP RULE notepad.exe で補完ON' "$EXE_LOG"
focus_window "$NOTEPAD_WIN" Notepad || die "notepad does not come back to the front"
type_keys '<b>'
expect_notepad "(b) notepad completes again" '<b></b>'

# ---- (c) a password field
clear_notepad
wine "$E2E_TOOLS_DIR/passwordedit.exe" --log "$(winpath "$E2E_WORK/password.log")" >"$E2E_WORK/passwordedit.out" 2>&1 &
E2E_PIDS+=("$!")
wait_for 'READY' "$E2E_WORK/password.log" 20 || die "passwordedit did not start"
PW_WIN=$(timeout 30 xdotool search --sync --onlyvisible --name '^passwordedit$' | head -n1)
[ -n "$PW_WIN" ] || die "passwordedit's window did not appear"
focus_window "$PW_WIN" TlwPasswordForm || die "passwordedit does not come to the front"
wincheck set-clip 'CLIP' >/dev/null
type_keys '<p'
e2e_check "(c) '<p' in the password field opens no list" no_list_for 1
type_keys '>'
shift_enter
xdotool key Menu
sleep 0.5
close_menus >/dev/null
e2e_check "(c) the password field got the keys typed" wait_for 'TEXT 003C 0070 003E$' "$E2E_WORK/password.log" 5
e2e_check "(c) Shift+Enter reached it as a key" grep -q 'KEY 13 shift=1' "$E2E_WORK/password.log"
e2e_check "(c) nothing was pasted into it" not grep -q 'PASTE' "$E2E_WORK/password.log"
e2e_check "(c) the log says the password field is off" grep -q 'APP OFF passwordedit.exe TlwPasswordForm password' "$EXE_LOG"

e2e_end
