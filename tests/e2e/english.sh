#!/usr/bin/env bash
# The program on an English Windows (LANG=C.UTF-8: user and UI language 0x0409), first start:
#  - every menu row, the hotkey dialog's texts, the message boxes it shows and the tray tip are
#    English: the log of what the program hands to Windows holds no Japanese character;
#  - screenshots for the guide: docs/images/tray-menu-en.png, hotkey-dialog-en.png,
#    popup-support-en.png (the description of dialog with its support line);
#  - "Exit" leaves Language=en in tagloomweaver.ini;
#  - a second copy says "Tagloomweaver is already running." in English.
E2E_LANG=C.UTF-8
. "$(dirname "$0")/lib.sh"
e2e_begin english wincheck

IMAGES="$E2E_ROOT/docs/images"
mkdir -p "$IMAGES"

folder=$(e2e_program_folder english)
rm -f "$folder/tagloomweaver.ini"
e2e_start_notepad
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || die "the program did not start: $(cat "$EXE_LOG")"

# No kana, kanji or full-width form in the lines the program logged of what it showed.
japanese_in() { grep -P '[\x{3000}-\x{30FF}\x{4E00}-\x{9FFF}\x{FF00}-\x{FFEF}]' "$@"; }
shown_lines() { grep -E 'desktop: (menu row|hotkey dialog (texts|label)|message box "|tray tip|popup text)' "$EXE_LOG"; }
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

# ---- the menu
e2e_check "a right click on the icon opens the menu" open_menu
sleep 0.5
e2e_screenshot "$E2E_WORK/menu-full.png"
IFS=, read -r ml mt mr mb <<<"$MENU_RECT"
crop_to "$E2E_WORK/menu-full.png" "$IMAGES/tray-menu-en.png" "$((X < ml ? X : ml)),$((Y < mt ? Y : mt)),$((mr + 20)),$((mb + 20))" 0 &&
  e2e_log "screenshot: $IMAGES/tray-menu-en.png"
rows=$(grep 'desktop: menu row: ' "$EXE_LOG" | sed 's/.*desktop: menu row: //')
echo "$rows" | sed 's/^/    /'
for row in 'Paste method' 'Ctrl + V' 'List position' 'Hotkeys' 'Style sheet' '<br> completion' 'Close tags' \
  'Wrap selection' 'Start with Windows' 'Applications switched off' 'Japanese' 'Completion OFF' 'Exit'; do
  e2e_check "the menu has the row \"$row\"" grep -qxF -- "$row" <<<"$rows"
done
e2e_check "no menu row is Japanese" not japanese_in <<<"$rows"

# ---- the hotkey dialog and its confirmation, from the same menu
e2e_check "Hotkeys > Style sheet is clicked" hotkey_submenu_click 0
e2e_check "the hotkey dialog opens" e2e_wait_log 'desktop: hotkey dialog open$' 10
e2e_check "the dialog is a visible window titled Tagloomweaver" wait_until 10 dialog_shown
dialog=$(wincheck find-title Tagloomweaver)
for text in 'Hotkey for the style sheet list' Shift Ctrl Alt Windows 'Change' 'Cancel'; do
  e2e_check "the dialog shows \"$text\"" grep -qF "text='$text'" <<<"$dialog"
done
sleep 0.5
dialog_rect=$(grep "class='TagloomweaverHotkeyDialog'" <<<"$dialog" | sed -n 's/.* rect=\([-0-9,]*\) .*/\1/p')
if [ -n "$dialog_rect" ]; then
  e2e_screenshot "$E2E_WORK/dialog-full.png"
  crop_to "$E2E_WORK/dialog-full.png" "$IMAGES/hotkey-dialog-en.png" "$dialog_rect" 8 &&
    e2e_log "screenshot: $IMAGES/hotkey-dialog-en.png"
fi
e2e_check "Change takes a click" click_control 'Change'
confirm_shown() { wincheck find-title Tagloomweaver | grep -qF 'Change the hotkey?'; }
e2e_check "the confirmation asks \"Change the hotkey?\"" wait_until 10 confirm_shown
e2e_check "No takes a click" click_control_prefix '&No'
e2e_check "answered No" e2e_wait_log 'desktop: message box answered No' 10
e2e_check "Cancel takes a click" click_control 'Cancel'
e2e_check "Cancel closes the dialog" wait_until 10 log_count_at_least 1 'desktop: hotkey dialog closed$'

# ---- the popup: dialog's description and its support line
focus_notepad
xdotool type --delay 120 '<dial'
popup_has_support() { grep 'desktop: popup text: ' "$EXE_LOG" | tail -n1 | grep -q 'Browser support: Baseline'; }
e2e_check "dialog's description shows its support line" wait_until 10 popup_has_support
grep 'desktop: popup text: ' "$EXE_LOG" | tail -n1 | sed 's/^/    /'
popup_line() { wincheck find-class TagloomweaverPopup | head -n1; }
list_line() { wincheck find-class TagloomweaverList | head -n1; }
popup_visible() { popup_line | grep -q 'visible=1'; }
wait_until 5 popup_visible
e2e_log "popup: $(popup_line)"
e2e_log "list: $(list_line)"
if popup_visible; then
  sleep 0.5
  pr=$(popup_line | sed -n 's/.* rect=\([-0-9,]*\).*/\1/p')
  lr=$(list_line | sed -n 's/.* rect=\([-0-9,]*\).*/\1/p')
  IFS=, read -r pl pt pr2 pb <<<"$pr"
  IFS=, read -r ll lt lr2 lb <<<"$lr"
  e2e_screenshot "$E2E_WORK/popup-full.png"
  crop_to "$E2E_WORK/popup-full.png" "$IMAGES/popup-support-en.png" "$ll,$((lt < pt ? lt : pt)),$pr2,$((lb > pb ? lb : pb))" 6 &&
    e2e_log "screenshot: $IMAGES/popup-support-en.png"
fi
xdotool key Escape

# ---- the tray tip: the pointer rests on the icon
xdotool mousemove "$ICON_X" "$ICON_Y" sleep 1.5 mousemove "$((ICON_X + 2))" "$ICON_Y" sleep 0.5
e2e_log "tray tip lines: $(grep -c 'desktop: tray tip' "$EXE_LOG")"

# ---- a second copy
second=$(e2e_program_folder english2)
EXE_LOG_MAIN=$EXE_LOG EXE_PID_MAIN=$EXE_PID
e2e_start_exe "$second"
already_shown() { wincheck find-title Tagloomweaver | grep -qF 'Tagloomweaver is already running.'; }
e2e_check "a second copy says it is already running, in English" wait_until 20 already_shown
click_control_prefix 'OK' || xdotool key Return
e2e_check "the second copy ends" wait_until 20 exe_gone
e2e_check "the second copy logged its box" grep -qF 'desktop: message box "Tagloomweaver": Tagloomweaver is already running.' "$EXE_LOG"
EXE_LOG=$EXE_LOG_MAIN EXE_PID=$EXE_PID_MAIN

# ---- every text shown, English only
shown_lines | sed 's/^/    /' | cut -c1-200
e2e_check "the menu, dialog, message box, popup and tip lines are there" test "$(shown_lines | wc -l)" -gt 20
e2e_check "none of them holds a Japanese character" not japanese_in <(shown_lines)

# ---- Exit keeps the language
focus_notepad
e2e_check "the menu opens for Exit" open_menu
e2e_check "Exit is clicked" main_menu_click bottom 0
e2e_check "the program ends" wait_until 20 exe_gone
e2e_check "tagloomweaver.ini keeps Language=en" grep -qx 'Language=en' <(tr -d '\r' <"$folder/tagloomweaver.ini")
e2e_end
