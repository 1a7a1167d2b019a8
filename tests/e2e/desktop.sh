#!/usr/bin/env bash
# The program's windows and the Windows calls under them, driven through Wine's notepad:
#  - the list opens at the caret with the matching rows, the description popup beside it in its
#    cream colour, and neither takes the foreground;
#  - Down and Enter reach the program as hotkeys, not notepad; the chosen rest is pasted through
#    the clipboard, ">" closes the tag with the caret between the tags, and the user's clipboard
#    text comes back afterwards;
#  - a double-click on a row chooses it; a click on the popup hides it; the style-sheet hotkey
#    (Alt+S) opens the property list;
#  - the tray menu opens on a right click; its hotkey dialog works from the keyboard (Tab, Space,
#    typed combo text, Enter) and the new hotkey (Alt+F5) opens the style-sheet list;
#  - "終了" in the tray menu ends the program through its shut-down.
# The data files are the small set in tests/e2e/data (code page 932).
. "$(dirname "$0")/lib.sh"
e2e_begin desktop wincheck

folder=$(e2e_program_folder desktop)
cp "$E2E_LIB_DIR"/data/*.dat "$folder/"
e2e_start_notepad
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the program did not get READY"; e2e_end; }
wincheck set-clip 'クリップ'
timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN"

# ---------------------------------------------------------------- helpers

# rect_of LINE: "L T R B" from a wincheck line's rect=L,T,R,B.
rect_of() { sed -n 's/.*visible=[01] rect=\([-0-9]*\),\([-0-9]*\),\([-0-9]*\),\([-0-9]*\).*/\1 \2 \3 \4/p' <<<"$1" | head -n1; }
window_visible() { wincheck find-class "$1" | grep -q 'visible=1'; }
window_hidden() { wincheck find-class "$1" | grep -q 'visible=0'; }
list_rows_are() {  # list_rows_are SEL ROW0 ROW1 ...: the list is shown with these rows, SEL selected
  local want_sel=$1
  shift
  local out
  window_visible TagloomweaverList || return 1
  out=$(wincheck rows TagloomweaverList) || return 1
  grep -q "sel=$want_sel " <<<"$out" || return 1
  local got want
  got=$(sed -n "s/^row=[0-9]* text='\(.*\)'$/\1/p" <<<"$out" | tr '\n' '|')
  want=$(printf '%s|' "$@")
  [ "$got" = "$want" ]
}
notepad_is() { notepad_text_is "$(utf16_hex "$1")"; }
notepad_sel_is() { [ "$(wincheck sel)" = "sel=$1" ]; }
notepad_is_at() { notepad_is "$1" && notepad_sel_is "$2"; }  # text, then caret as START,END
clipboard_is() { [ "$(wincheck clip)" = "$(utf16_hex "$1")" ]; }
focus_is() { wincheck focus | grep -qF "$1"; }
dialog_has() {  # dialog_has DIALOG_DUMP: every check box and button caption is there
  local t
  for t in Shift Controll Alt Windows 変更 キャンセル; do grep -qF "class='Button' text='$t'" <<<"$1" || return 1; done
}
list_and_popup() { list_rows_are "$@" && window_visible TagloomweaverPopup; }
popup_hidden_list_shown() { window_hidden TagloomweaverPopup && window_visible TagloomweaverList; }
menus_open() { [ "$(menu_rects | wc -l)" -ge "$1" ]; }
box_says() { wincheck find-title Tagloomweaver | grep -qF "$1"; }
list_box_width() { wincheck rows TagloomweaverList | sed -n '1s/.* box=\([0-9]*\),.*/\1/p'; }
ended() { grep -q 'ENDED$' "$EXE_LOG" && exe_gone; }
tray_icon_shown() { wincheck find-title 'Wine System Tray' | grep -q __winex11_tray_icon; }
foreground_is_notepad() { wincheck fg | grep -q "class='Notepad'"; }
# pixel_is X Y R,G,B: the screen pixel there has that colour.
pixel_is() {
  local shot="$E2E_WORK/pixel.png"
  e2e_screenshot "$shot" || return 1
  convert "$shot" -crop "1x1+$1+$2" -depth 8 txt:- | grep -q "($3)"
}
# menu_rects: "L T R B" of each visible pop-up menu, the newest last.
menu_rects() { wincheck find-class '#32768' | grep 'visible=1' | while read -r line; do rect_of "$line"; done; }
# click_menu_item L T INDEX [SEPARATORS_ABOVE]: clicks a row of the menu whose top-left is L,T.
# Rows are MENU_ROW pixels high under a 3-pixel border; a separator is MENU_SEP high.
MENU_ROW=17
MENU_SEP=9
click_menu_item() {
  local x=$(($1 + 30)) y=$(($2 + 3 + $3 * MENU_ROW + MENU_ROW / 2 + ${4:-0} * MENU_SEP))
  xdotool mousemove "$x" "$y"
  sleep 0.3  # let the menu follow the pointer before the click
  xdotool click 1
}
open_tray_menu() {
  local tray
  tray=$(x_window_named 'Wine System Tray')
  [ -n "$tray" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$tray")"
  xdotool mousemove $((X + 9)) $((Y + 10)) click 3
  wait_until 10 window_visible '#32768'
}

# ---------------------------------------------------------------- the list at the caret

type_keys '<p'
e2e_check "'<p': the list shows p and pre, the first selected" wait_until 10 list_rows_are 0 p pre
e2e_check "'<p': the list window is visible" window_visible TagloomweaverList
e2e_check "'<p': the popup is visible" window_visible TagloomweaverPopup
e2e_check "'<p': notepad keeps the foreground" foreground_is_notepad

read -r cx cy cb < <(wincheck caret-screen | sed -n 's/^caret=\([-0-9]*\),\([-0-9]*\),\([-0-9]*\)$/\1 \2 \3/p')
read -r ll lt lr lb < <(rect_of "$(wincheck find-class TagloomweaverList)")
read -r pl pt pr pb < <(rect_of "$(wincheck find-class TagloomweaverPopup)")
echo "    caret x=$cx y=$cy..$cb; list $ll,$lt,$lr,$lb; popup $pl,$pt,$pr,$pb"
near_caret() { [ -n "$cx" ] && [ -n "$ll" ] && [ $((ll - cx)) -ge -40 ] && [ $((ll - cx)) -le 40 ] &&
  [ $((lt - cb)) -ge 0 ] && [ $((lt - cb)) -le 40 ]; }
e2e_check "'<p': the list opens just below the caret" near_caret
e2e_check "'<p': the popup sits at the list's right edge, tops aligned" test "$pl" = "$lr" -a "$pt" = "$lt"
e2e_check "'<p': the popup is painted cream (250,250,231)" pixel_is $((pr - 3)) $((pb - 3)) '250,250,231'

xdotool key Down
e2e_check "Down: the selection moves to pre" wait_until 5 list_rows_are 1 p pre
e2e_check "Down: notepad did not get it (text and caret unchanged)" notepad_is_at '<p' 2,2

xdotool key Return
e2e_check "Enter: the rest of pre is pasted" wait_until 10 notepad_is '<pre'
e2e_check "Enter: the list hides" wait_until 5 window_hidden TagloomweaverList
e2e_check "Enter: notepad did not get it (caret after pre)" notepad_sel_is 4,4

type_keys '>'
e2e_check "'>': the closing tag follows with the caret between the tags" wait_until 10 notepad_is_at '<pre></pre>' 5,5
e2e_check "the user's clipboard text comes back" wait_until 10 clipboard_is 'クリップ'

# ---------------------------------------------------------------- mouse on the list and the popup

xdotool key End Return
type_keys '<'
e2e_check "'<': the list shows every element" wait_until 10 list_rows_are 0 p pre table br
rows=$(wincheck rows TagloomweaverList | head -n1)
rh=$(sed -n 's/.*row-height=\([0-9]*\).*/\1/p' <<<"$rows")
read -r ox oy < <(sed -n 's/.*origin=\([-0-9]*\),\([-0-9]*\).*/\1 \2/p' <<<"$rows")
xdotool mousemove $((ox + 10)) $((oy + 2 * rh + rh / 2)) click --repeat 2 --delay 80 1
e2e_check "double-click on table: it is pasted" wait_until 10 notepad_is $'<pre></pre>\r\n<table'
e2e_check "double-click: notepad keeps the foreground" foreground_is_notepad

type_keys ' '
e2e_check "space in <table: the attribute list and its popup" wait_until 10 list_and_popup 0 'border=""'
read -r pl pt pr pb < <(rect_of "$(wincheck find-class TagloomweaverPopup)")
xdotool mousemove $(((pl + pr) / 2)) $(((pt + pb) / 2)) click 1
e2e_check "a click on the popup hides it; the list stays" wait_until 5 popup_hidden_list_shown
e2e_check "the click left notepad in the foreground" foreground_is_notepad

# The user widens the list by its right border; the list box follows.
read -r ll lt lr lb < <(rect_of "$(wincheck find-class TagloomweaverList)")
box_before=$(list_box_width)
# At a hand's pace: the sizing loop must have the mouse captured before the button comes up.
xdotool mousemove $((lr - 2)) $(((lt + lb) / 2))
sleep 0.2
xdotool mousedown 1
sleep 0.3
for dx in 10 20 30 40 50 60; do
  xdotool mousemove $((lr - 2 + dx)) $(((lt + lb) / 2))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
list_width() { read -r a _ c _ < <(rect_of "$(wincheck find-class TagloomweaverList)"); echo $((c - a)); }
resized_width=$((lr - ll + 60))
e2e_check "dragging the right border widens the list by 60 px" wait_until 5 eval '[ "$(list_width)" = "$resized_width" ]'
e2e_check "the list box widens with it (was $box_before)" wait_until 5 eval '[ "$(list_box_width)" -eq $((box_before + 60)) ]'
e2e_check "resizing left notepad in the foreground" foreground_is_notepad
xdotool key Escape
e2e_check "Esc closes the list" wait_until 5 window_hidden TagloomweaverList

xdotool key alt+s
e2e_check "Alt+S: the style-sheet properties" wait_until 10 list_rows_are 0 'color: ;' 'width: ;'
xdotool key Escape
wait_until 5 window_hidden TagloomweaverList

# ---------------------------------------------------------------- tray menu and hotkey dialog

e2e_check "right click on the tray icon opens the menu" open_tray_menu
e2e_check "opening the menu is logged" grep -q 'desktop: menu open' "$EXE_LOG"
read -r ml mt mr mb < <(menu_rects | tail -n1)
click_menu_item "$ml" "$mt" 2  # ホットキー設定
e2e_check "the hotkey sub-menu opens" wait_until 10 menus_open 2
sub_menu_rect() { menu_rects | awk -v l="$ml" -v t="$mt" '$1 != l || $2 != t' | tail -n1; }
# The sub-menu is placed after it appears: take its rectangle once two reads agree.
sub_menu_settled() { local a b; a=$(sub_menu_rect); sleep 0.2; b=$(sub_menu_rect); [ -n "$a" ] && [ "$a" = "$b" ]; }
wait_until 5 sub_menu_settled
read -r sl st sr sb < <(sub_menu_rect)
echo "    menu $ml,$mt,$mr,$mb; sub-menu $sl,$st,$sr,$sb"
xdotool mousemove $((sl + 30)) $((mt + 3 + 2 * MENU_ROW + MENU_ROW / 2))  # straight across from its parent row
click_menu_item "$sl" "$st" 0  # スタイルシート
e2e_check "スタイルシート opens the hotkey dialog" wait_until 10 window_visible TagloomweaverHotkeyDialog
dialog=$(wincheck find-title Tagloomweaver)
echo "$dialog" | sed 's/^/    /' | head -n 12
e2e_check "the dialog's label names the style-sheet hotkey" grep -qF "text='スタイルシート表示のホットキー'" <<<"$dialog"
e2e_check "the dialog has its check boxes and buttons" dialog_has "$dialog"
e2e_check "the combo box holds 74 keys, A selected" eval 'wincheck rows TagloomweaverHotkeyDialog | grep -q "^count=74 sel=0 "'
# Without a window manager nobody gives the new dialog the X keyboard focus: do what one would.
dialog_x=$(x_window_named Tagloomweaver)
[ -n "$dialog_x" ] && timeout 10 xdotool windowfocus --sync "$dialog_x"
e2e_check "the focus starts on Shift" wait_until 5 focus_is "text='Shift'"
xdotool key Tab
e2e_check "Tab moves the focus to Controll" wait_until 5 focus_is "text='Controll'"
xdotool key Tab space Tab Tab  # Alt checked, then on to the combo box
e2e_check "Tab reaches the combo box" wait_until 5 focus_is "class='Edit' text='A'"
xdotool key ctrl+a
xdotool type --delay 100 F5
xdotool key Return
e2e_check "Enter asks for confirmation" wait_until 10 box_says 'ホットキーを変更してよろしいですか？'
box=$(wincheck find-title Tagloomweaver | grep -A8 "class='#32770'")
yes=$(grep "class='Button'" <<<"$box" | head -n1)
read -r bl bt br bb < <(sed -n 's/.*rect=\([-0-9]*\),\([-0-9]*\),\([-0-9]*\),\([-0-9]*\).*/\1 \2 \3 \4/p' <<<"$yes")
echo "    confirmation's first button: $yes"
xdotool mousemove $(((bl + br) / 2)) $(((bt + bb) / 2)) click 1
e2e_check "Yes closes the dialog" wait_until 10 not window_visible TagloomweaverHotkeyDialog
timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN"
e2e_check "before Alt+F5 the list is hidden" window_hidden TagloomweaverList
xdotool key alt+F5
e2e_check "the new hotkey Alt+F5 opens the style-sheet list" wait_until 10 list_rows_are 0 'color: ;' 'width: ;'
xdotool key Escape
wait_until 5 window_hidden TagloomweaverList

# ---------------------------------------------------------------- 終了

open_tray_menu
read -r ml mt mr mb < <(menu_rects | tail -n1)
click_menu_item "$ml" "$mt" 13 1  # 終了, below the separator
e2e_check "終了: the program ends through its shut-down" wait_until 20 ended
ini=$(tr -d '\r' <"$folder/tagloomweaver.ini" 2>/dev/null)
e2e_check "終了: the settings keep the new hotkey (CSSHotKey_0=1, CSSHotKey_1=116)" eval \
  'grep -qx "CSSHotKey_0=1" <<<"$ini" && grep -qx "CSSHotKey_1=116" <<<"$ini"'
e2e_check "終了: the settings keep the resized list width ($resized_width)" grep -qx "ListWidth=$resized_width" <<<"$ini"
e2e_check "終了: the tray icon is gone" wait_until 10 not tray_icon_shown

e2e_end
