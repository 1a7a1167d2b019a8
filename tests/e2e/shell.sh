#!/usr/bin/env bash
# The notification icon, its menu, the on/off switch, the hotkey dialog and the settings file
# under Wine, beside notepad:
#  - the icon is in the notification area (plain Xvfb: Wine's "Wine System Tray" window);
#  - a right click on it opens the menu; a screenshot is kept as docs/images/tray-menu.png;
#  - choosing "補完OFF" flashes "   (補完OFF)" behind notepad's title, which comes back about
#    two seconds later;
#  - "ホットキー設定" > "属性一覧" opens the hotkey dialog with its texts; a screenshot is kept as
#    docs/images/hotkey-dialog.png; "キャンセル" closes it; opened again, Alt and "F5" with "変更"
#    and Yes to the confirmation change the attribute-list hotkey;
#  - "Windows の起動時に開始" adds the exe's quoted path to the current user's Run key (as
#    `wine reg query` shows it) and a second click removes it;
#  - "終了" ends the program, which leaves a tagloomweaver.ini with all 18 keys in order and the
#    new hotkey (AttHotKey_0=1, AttHotKey_1=116).
# Menu items are chosen with the mouse: keys sent to a Wine pop-up menu are now and then lost.
. "$(dirname "$0")/lib.sh"
e2e_begin shell wincheck

IMAGES="$E2E_ROOT/docs/images"
mkdir -p "$IMAGES"

folder=$(e2e_program_folder shell)
rm -f "$folder/tagloomweaver.ini"
e2e_start_notepad
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || die "the program did not start: $(cat "$EXE_LOG")"

# ---- helpers: the tray-menu ones are in lib.sh

# ---- the icon
e2e_check "the log says the icon was added" grep -q 'desktop: tray icon added' "$EXE_LOG"
e2e_check "the notification area window is shown" wait_until 20 has_tray
TRAY=$(tray_window)
[ -n "$TRAY" ] || e2e_end
eval "$(xdotool getwindowgeometry --shell "$TRAY")"  # X Y WIDTH HEIGHT
e2e_log "tray window $TRAY at $X,$Y size ${WIDTH}x$HEIGHT"
# Our icon is the only one: it sits in the first slot.
ICON_X=$((X + 8))
ICON_Y=$((Y + HEIGHT / 2))

focus_notepad
wait_until 10 has_title
TITLE=$(title_now)
e2e_log "notepad's title: [$TITLE]"

# ---- the menu, and "補完OFF"
e2e_check "a right click on the icon opens the menu" open_menu
e2e_log "menu at $MENU_RECT"
sleep 0.5  # let it paint
e2e_screenshot "$E2E_WORK/menu-full.png"
# The menu with the icon it came from.
IFS=, read -r ml mt mr mb <<<"$MENU_RECT"
crop_to "$E2E_WORK/menu-full.png" "$IMAGES/tray-menu.png" "$((X < ml ? X : ml)),$((Y < mt ? Y : mt)),$((mr + 20)),$((mb + 20))" 0 &&
  e2e_log "screenshot: $IMAGES/tray-menu.png"
e2e_check "補完OFF is clicked" main_menu_click bottom 1  # above "終了"
e2e_check "the menu's choice is 補完OFF" wait_until 10 chose 151
e2e_check "notepad's title shows the status" wait_until 5 title_is "$TITLE   (補完OFF)"
t_flash=$(date +%s%N)
e2e_check "notepad's title comes back" wait_until 6 title_is "$TITLE"
t_back=$(date +%s%N)
shown_ms=$(( (t_back - t_flash) / 1000000 ))
# Seen by polling every 100 ms: two seconds, give or take the polling and Wine's timers.
e2e_check "the status stayed about two seconds ($shown_ms ms)" test "$shown_ms" -ge 1500 -a "$shown_ms" -le 3500

# ---- the hotkey dialog
focus_notepad
e2e_check "the menu opens again" open_menu
e2e_check "ホットキー設定 > 属性一覧 is clicked" hotkey_submenu_click 1
e2e_check "the menu's choice is 属性一覧" wait_until 10 chose 122
e2e_check "the hotkey dialog opens" e2e_wait_log 'desktop: hotkey dialog open$' 10
e2e_check "the dialog is a visible window titled Tagloomweaver" wait_until 10 dialog_shown
dialog=$(wincheck find-title Tagloomweaver)
echo "$dialog" | sed 's/^/    /'
for text in '属性一覧表示のホットキー' Shift Controll Alt Windows 'A' '変更' 'キャンセル'; do
  e2e_check "the dialog shows \"$text\"" grep -qF "text='$text'" <<<"$dialog"
done
sleep 0.5
dialog_rect=$(grep "class='TagloomweaverHotkeyDialog'" <<<"$dialog" | sed -n 's/.* rect=\([-0-9,]*\) .*/\1/p')
if [ -n "$dialog_rect" ]; then
  e2e_screenshot "$E2E_WORK/dialog-full.png"
  crop_to "$E2E_WORK/dialog-full.png" "$IMAGES/hotkey-dialog.png" "$dialog_rect" 8 &&
    e2e_log "screenshot: $IMAGES/hotkey-dialog.png"
fi
e2e_check "キャンセル takes a click" click_control 'キャンセル'
e2e_check "キャンセル closes the dialog" wait_until 10 log_count_at_least 1 'desktop: hotkey dialog closed$'

# ---- a real change: Alt with F5 for the attribute list
focus_notepad
e2e_check "the menu opens for the change" open_menu
e2e_check "ホットキー設定 > 属性一覧 is clicked again" hotkey_submenu_click 1
e2e_check "the dialog opens again" wait_until 10 dialog_shown
e2e_check "Alt is checked with a click" click_control 'Alt'
# The combo's edit text picks the row that has the same text.
# Keys go to the X window that has the input focus, which a click does not move without a window
# manager: give it to the dialog (the largest visible X window of that name; the icon's tool tip
# is the other), then type into the combo's edit.
dialog_xwin() {
  local w best= area=0
  for w in $(xdotool search --onlyvisible --name '^Tagloomweaver$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" | sed 's/^/G_/')"
    [ $((G_WIDTH * G_HEIGHT)) -gt "$area" ] && { area=$((G_WIDTH * G_HEIGHT)); best=$w; }
  done
  echo "$best"
}
combo_text_is() { wincheck find-title Tagloomweaver | grep -qF "class='Edit' text='$1' "; }
type_into_combo() {
  local w
  w=$(dialog_xwin)
  [ -n "$w" ] && timeout 5 xdotool windowfocus --sync "$w" 2>/dev/null
  click_control "$(wincheck find-title Tagloomweaver | sed -n "s/.*class='Edit' text='\([^']*\)' .*/\1/p" | head -n1)" Edit
  sleep 0.2
  xdotool key --delay 100 ctrl+a BackSpace
  xdotool type --delay 200 "$1"
  wait_until 3 combo_text_is "$1"
}
type_into_combo_twice() { type_into_combo "$1" || type_into_combo "$1"; }
e2e_check "\"F5\" is typed into the combo's edit" type_into_combo_twice 'F5'
e2e_check "変更 takes a click" click_control '変更'
confirm_shown() { wincheck find-title Tagloomweaver | grep -qF 'ホットキーを変更してよろしいですか？'; }
e2e_check "the confirmation asks \"ホットキーを変更してよろしいですか？\"" wait_until 10 confirm_shown
e2e_check "Yes takes a click" click_control_prefix 'はい'
e2e_check "answered Yes" e2e_wait_log 'desktop: message box answered Yes' 10
e2e_check "the dialog closes after the change" wait_until 10 log_count_at_least 2 'desktop: hotkey dialog closed$'
e2e_check "no failure message" not grep -q '失敗しました' "$EXE_LOG"
e2e_check "the program still runs" exe_alive

# ---- "Windows の起動時に開始": the Run key, read with Wine's own reg tool
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
run_query() { wine reg query "$RUN_KEY" /v Tagloomweaver 2>/dev/null | tr -d '\r'; }
run_value_is_exe() { run_query | grep 'Tagloomweaver' | grep 'REG_SZ' | grep -qF "\"$(winpath "$folder/tagloomweaver.exe")\""; }
run_value_absent() { ! run_query | grep -q 'Tagloomweaver.*REG_SZ'; }
e2e_check "no Run entry before the click" run_value_absent
focus_notepad
e2e_check "the menu opens for Windows の起動時に開始" open_menu
e2e_check "Windows の起動時に開始 is clicked" main_menu_click top 8
e2e_check "the menu's choice is Windows の起動時に開始" wait_until 10 chose 145
e2e_check "wine reg query shows the exe's quoted path" wait_until 10 run_value_is_exe
run_query | sed 's/^/    /'
focus_notepad
e2e_check "the menu opens for the second click" open_menu
e2e_check "Windows の起動時に開始 is clicked again" main_menu_click top 8
e2e_check "the second choice is Windows の起動時に開始" wait_until 10 log_count_at_least 2 'chose 145$'
e2e_check "wine reg query shows no value after the second click" wait_until 10 run_value_absent

# ---- "終了"
focus_notepad
e2e_check "the menu opens a third time" open_menu
e2e_check "終了 is clicked" main_menu_click bottom 0
e2e_check "the menu's choice is 終了" wait_until 10 chose 152
e2e_check "the log says ENDED" e2e_wait_log 'ENDED$' 20
e2e_check "the process ends" wait_until 20 exe_gone
ini="$folder/tagloomweaver.ini"
want="PasteMode ListPos CSSHotKey_0 CSSHotKey_1 AttHotKey_0 AttHotKey_1 OnOffHotKey_0 OnOffHotKey_1 BRCheck CapsLock CloseTag insert emenSelect ListWidth ListHeight x_ListPosModify y_ListPosModify Language"
got=$(tr -d '\r' <"$ini" 2>/dev/null | sed -n 's/=.*//p' | tr '\n' ' ' | sed 's/ $//')
e2e_check "tagloomweaver.ini has its section" grep -q '^\[Tagloomweaver\]' "$ini"
e2e_check "tagloomweaver.ini has the 18 keys in order" test "$got" = "$want"
tr -d '\r' <"$ini" | sed 's/^/    /'
ini_has() { tr -d '\r' <"$ini" | grep -qx "$1"; }
e2e_check "a Japanese Windows keeps Japanese" ini_has 'Language=ja'
e2e_check "the new attribute-list hotkey is stored: Alt" ini_has 'AttHotKey_0=1'
e2e_check "the new attribute-list hotkey is stored: F5" ini_has 'AttHotKey_1=116'
e2e_check "the other hotkeys are as they were" ini_has 'CSSHotKey_1=83'
e2e_check "the options are as they were (nothing chosen by mistake)" ini_has 'ListPos=0'

e2e_end
