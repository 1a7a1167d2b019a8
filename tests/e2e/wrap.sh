#!/usr/bin/env bash
# Wrap paste under Wine, in Wine's notepad, with the data files of the build:
#  - a selected line, the Applications key, an insert.dat row chosen in the menu: the line comes
#    back between the row's texts (characters outside code page 932 included), the caret where
#    the row's left count puts it, the text before the selection untouched;
#  - "タグを外す" on a line with tags leaves the text between them;
#  - two tab-indented lines wrapped in a row: the row's texts on lines of their own, the lines
#    indented one tab further;
#  - "e.終了タグ直前に貼り付け": "<" replaces the selection, "p>" typed by hand closes the element
#    with the selection inside;
#  - a menu dismissed without a choice changes nothing;
#  - after each, the user's own clipboard text is back;
#  - in an editor whose copy takes 50, 200 and 600 ms (slowedit.exe), a row, "タグを外す" and
#    "e.終了タグ直前に貼り付け" get the selection, not nothing; with nothing selected (no copy
#    comes) nothing is written and no menu opens; a copy that comes after the bound (1.5 s, the
#    editor taking keys meanwhile) is not taken, and the user's clipboard is put back over it.
# A screenshot of the open menu is kept as docs/images/wrap-menu.png.
. "$(dirname "$0")/lib.sh"
e2e_begin wrap wincheck slowedit

folder=$(e2e_program_folder wrap)
rm -f "$folder/tagloomweaver.ini"

# ---- what the data files say (read here on their own, not through the program)

# insert_field ROW FIELD: field 1..4 of line ROW of insert.dat (code page 932), with the
# backslash escapes of the opening and close texts decoded: "\\" is one backslash, taken from
# the left first; a backslash and n within the rest is CR LF.
insert_field() {
  local v
  v=$(iconv -f CP932 -t UTF-8 "$folder/insert.dat" | perl -e '
    my ($row, $field) = @ARGV;
    local $/; my $all = <STDIN>;
    my @lines = split /\r\n|\r/, $all, -1;
    my $line = $lines[$row - 1] // exit 1;
    my @f = ($line =~ /^([^,]*),([^,]*),([^,]*),(.*)$/s) or exit 1;
    my $v = $f[$field - 1];
    if ($field == 2 || $field == 3) {
      $v = join "\\", map { s/\\n/\r\n/g; $_ } split /\\\\/, $v, -1;
    }
    $v =~ s/^\s+|\s+$//g if $field == 4;
    print $v, ".";' "$1" "$2") || return 1
  printf '%s' "${v%.}"
}
insert_rows() { iconv -f CP932 -t UTF-8 "$folder/insert.dat" | tr '\r' '\n' | grep -c ','; }

# close_text NAME: the close text of the first element of HTML.dat with that name.
close_text() {
  local v
  v=$(iconv -f CP932 -t UTF-8 "$folder/HTML.dat" | perl -e '
    my $want = shift; local $/; my @l = split /\r\n|\r/, <STDIN>, -1;
    # Element blocks start on line 3 and after every "/" line; a block is name line, description.
    my $i = 2;
    while ($i < @l) {
      my ($name, $other) = split /,/, $l[$i], 2;
      if ($name eq $want) { print $other // "", "."; exit 0 }
      $i += 2;
      $i += 2 while $i < @l && substr($l[$i], 0, 1) ne "/";
      $i += 1;
    }
    exit 1;' "$1") || return 1
  printf '%s' "${v%.}"
}

rows=$(insert_rows)
[ "${rows:-0}" -ge 1 ] || die "insert.dat in $folder has no entry"
[ "$rows" -gt 10 ] && rows=10  # only the first ten lines are read
# The one-line case takes the first row that moves the caret back, so that the caret is tested
# too; the two-line case takes the first row.
moving=1
for ((k = 1; k <= rows; k++)); do
  if [ "$(insert_field "$k" 4)" -gt 0 ] 2>/dev/null; then moving=$k; break; fi
done
row_caption=$(insert_field "$moving" 1)
row_open=$(insert_field "$moving" 2)
row_close=$(insert_field "$moving" 3)
row_left=$(insert_field "$moving" 4)
first_caption=$(insert_field 1 1)
first_open=$(insert_field 1 2)
first_close=$(insert_field 1 3)
p_close=$(close_text p) || die "HTML.dat has no element p"
e2e_log "insert.dat: $rows rows; row $moving is '$row_caption' ('$row_open', '$row_close', $row_left); p closes with '$p_close'"

# ---- the program and notepad

e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad

focus_notepad() { timeout 10 xdotool windowfocus --sync "$NOTEPAD_WIN" 2>/dev/null || true; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
sel_is() { [ "$(wincheck sel)" = "sel=$1" ]; }
clip_is() { [ "$(wincheck clip)" = "$(utf16_hex "$1")" ]; }
# length of a text in UTF-16 code units, as notepad counts positions
u16len() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | wc -c | awk '{ print $1 / 2 }'; }
# caret_after_left TEXT N: where the caret stands after N Left presses from the end of TEXT;
# notepad steps over CR LF in one press.
caret_after_left() {
  printf '%s' "$1" | perl -CSD -e 'my $n = shift; local $/; my $t = <STDIN>; my $p = length $t;
    while ($n-- > 0 && $p > 0) { $p -= (substr($t, $p - 2, 2) eq "\r\n") ? 2 : 1 }
    my $u = substr($t, 0, $p); my $extra = () = $u =~ /[^\x{0}-\x{FFFF}]/g; print $p + $extra;' "$2"
}

# put_text TEXT: notepad holds exactly TEXT, pasted (typing it would start completions), caret
# at its end. The clipboard is used for it: set the user's clipboard afterwards.
put_text() {
  focus_notepad
  xdotool keydown ctrl keydown a sleep 0.1 keyup a keyup ctrl keydown BackSpace sleep 0.1 keyup BackSpace
  wait_until 10 notepad_text_is "" || return 1
  wincheck set-clip "$1" || return 1
  xdotool keydown ctrl keydown v sleep 0.1 keyup v keyup ctrl
  wait_until 10 notepad_text_is "$(utf16_hex "$1")"
}

user_clip='the user’s own text ✓'
set_user_clip() { wincheck set-clip "$user_clip" && wait_until 5 clip_is "$user_clip"; }

menu_opens=0
MENU_RECT=
menu_rect() { wincheck find-class '#32768' | grep 'visible=1' | head -n1 | sed -n 's/.* rect=\([^ ]*\) .*/\1/p'; }
# open_menu: the Applications key, with the mouse pointer near notepad's caret, where the menu
# opens; waits until the program has shown it and sets MENU_RECT (left,top,right,bottom).
open_menu() {
  local caret x y
  caret=$(wincheck caret-screen | sed -n 's/^caret=//p')
  x=$(( $(cut -d, -f1 <<<"$caret") + 30 )) y=$(( $(cut -d, -f3 <<<"$caret") + 10 ))
  xdotool mousemove "$x" "$y"
  menu_opens=$((menu_opens + 1))
  # Held until the menu is up, as a hand does: the key's release goes to whichever window is in
  # front, and notepad in front opens its own context menu on it.
  xdotool keydown Menu
  wait_until 10 menu_opened && wait_until 10 menu_shown
  local shown=$?
  xdotool keyup Menu
  [ $shown -eq 0 ] || return 1
  MENU_RECT=$(menu_rect)
  xdotool mousemove $((x - 20)) $((y - 5))  # off the menu's corner
}
# chose ID: the menu opened last has closed with that choice (0: none).
chose() {
  [ "$(grep -c 'desktop: menu closed, chose' "$EXE_LOG")" -ge "$menu_opens" ] &&
    [ "$(grep 'desktop: menu closed, chose' "$EXE_LOG" | tail -n1 | sed 's/.*chose //')" = "$1" ]
}
menu_shown() { [ -n "$(menu_rect)" ]; }
menu_closed() { [ -z "$(menu_rect)" ]; }
menu_opened() { [ "$(grep -c 'desktop: menu open$' "$EXE_LOG")" -ge "$menu_opens" ]; }
# click_item INDEX: clicks the item of that index (0-based) of the open menu. The items are of
# one height and fill the menu but for its thin frame, so the middle of the INDEX-th slice of
# the menu's height lies well inside the item.
click_item() {
  local l t r b n
  n=$((rows + 2))  # "タグを外す", "e.終了タグ直前に貼り付け", one item per insert.dat line
  IFS=, read -r l t r b <<<"$MENU_RECT"
  # lib.sh's click: again only while the menu is open, and only onto the menu's own window.
  click_menu_item $(( (l + r) / 2 )) $(( t + (b - t) * (2 * $1 + 1) / (2 * n) )) || return 1
  wait_until 10 chose $(($1 + 1))
}

# expect_text WHAT TEXT: notepad comes to hold exactly TEXT.
expect_text() {
  if wait_until 10 notepad_text_is "$(utf16_hex "$2")"; then
    e2e_pass "$1"
  else
    echo "    want: $(utf16_hex "$2")"
    echo "    got:  $(wincheck text)"
    echo "    $(wincheck focus); X focus $(xdotool getwindowfocus 2>&1), notepad $NOTEPAD_WIN"
    e2e_fail "$1"
  fi
}

focus_notepad
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"

# ---- a row of insert.dat around a selected line
first='first line stays'
sel='café ✓ 日本語のテキスト'
put_text "$first"$'\r\n'"$sel" || e2e_fail "notepad takes the text"
set_user_clip || e2e_fail "the user's clipboard is set"
xdotool key shift+Home
e2e_check "shift+Home selects the second line" wait_until 5 sel_is "$(( $(u16len "$first") + 2 )),$(u16len "$first"$'\r\n'"$sel")"
e2e_check "the Applications key opens the wrap-paste menu" open_menu
e2e_log "menu at $MENU_RECT"
sleep 0.5  # let it paint
full="$E2E_WORK/menu-full.png"
if e2e_screenshot "$full"; then
  IFS=, read -r l t r b <<<"$MENU_RECT"
  # From the screen's corner (notepad's menu bar and the selected line) to just past the menu.
  w=$((r + 30 > 340 ? r + 30 : 340))
  convert "$full" -crop "${w}x$((b + 20))+0+0" +repage -strip -define png:exclude-chunks=date,time \
    "$E2E_ROOT/docs/images/wrap-menu.png" &&
    e2e_log "screenshot: docs/images/wrap-menu.png"
fi
e2e_check "choosing '$row_caption' in the menu" click_item $((moving + 1))
wrapped="$row_open$sel$row_close"
expect_text "the line is wrapped in the row's texts, the first line untouched" "$first"$'\r\n'"$wrapped"
pos=$(( $(u16len "$first") + 2 + $(caret_after_left "$wrapped" "$row_left") ))
e2e_check "the caret went $row_left to the left (at $pos)" wait_until 5 sel_is "$pos,$pos"
e2e_check "the user's clipboard is back after the row" wait_until 5 clip_is "$user_clip"
e2e_check "notepad has the foreground again" wait_until 5 notepad_in_front

# ---- "タグを外す"
put_text '<p class="x">日本語 <b>太字</b></p> end' || e2e_fail "notepad takes the tagged line"
set_user_clip || e2e_fail "the user's clipboard is set"
xdotool key shift+Home
e2e_check "the Applications key opens the menu again" open_menu
e2e_check "choosing 'タグを外す' in the menu" click_item 0
expect_text "the tags are gone, the text between them stays" '日本語 太字 end'
e2e_check "the caret stands behind the pasted text" wait_until 5 sel_is "$(u16len '日本語 太字 end'),$(u16len '日本語 太字 end')"
e2e_check "the user's clipboard is back after removing tags" wait_until 5 clip_is "$user_clip"

# ---- two tab-indented lines in a row
lines=$'\tone\r\n\ttwo'
put_text "$lines" || e2e_fail "notepad takes the indented lines"
set_user_clip || e2e_fail "the user's clipboard is set"
xdotool key ctrl+a
e2e_check "ctrl+a selects both lines" wait_until 5 sel_is "0,$(u16len "$lines")"
e2e_check "the menu opens on the two lines" open_menu
e2e_check "choosing '$first_caption' for the two lines" click_item 2
expect_text "the row's texts stand on lines of their own, the lines one tab further in" \
  $'\t'"$first_open"$'\r\n\t\tone\r\n\t\ttwo\r\n\t'"$first_close"
e2e_check "the user's clipboard is back after the two lines" wait_until 5 clip_is "$user_clip"

# ---- "e.終了タグ直前に貼り付け": the selection lands inside the element typed next
put_text 'before word' || e2e_fail "notepad takes the line"
set_user_clip || e2e_fail "the user's clipboard is set"
xdotool key ctrl+shift+Left
e2e_check "ctrl+shift+Left selects the last word" wait_until 5 sel_is "7,11"
e2e_check "the menu opens on the word" open_menu
e2e_check "choosing 'e.終了タグ直前に貼り付け' in the menu" click_item 1
expect_text "'<' replaces the selection" 'before <'
e2e_check "the user's clipboard is back at once" wait_until 5 clip_is "$user_clip"
type_keys 'p>'
expect_text "'p>' closes the element with the word before its end tag" "before <p>word$p_close"
pos=$(( 10 + $(u16len word) ))
e2e_check "the caret stands before the end tag" wait_until 5 sel_is "$pos,$pos"
type_keys 'x'
expect_text "a letter typed next lands there" "before <p>wordx$p_close"

# ---- a dismissed menu
put_text 'nothing happens' || e2e_fail "notepad takes the line"
set_user_clip || e2e_fail "the user's clipboard is set"
xdotool key shift+Home
e2e_check "the menu opens on the line" open_menu
IFS=, read -r l t r b <<<"$MENU_RECT"
xdotool mousemove $((r + 150)) $((b + 150)) sleep 0.2 click 1  # on notepad's empty page
e2e_check "a click outside closes the menu without a choice" wait_until 10 chose 0
e2e_check "the menu is gone" wait_until 5 menu_closed
e2e_check "the user's clipboard is back after the dismissal" wait_until 5 clip_is "$user_clip"
sleep 0.5  # a late paste would come now
e2e_check "notepad's text is unchanged" notepad_text_is "$(utf16_hex 'nothing happens')"

# ---- an editor that takes its time to copy
delays=(50 200 600)
SE_LOG="$E2E_WORK/slowedit.log"
: >"$SE_LOG"
# Three copies per delay, in the order of the cases below, one without a selection, one too late.
wine "$E2E_TOOLS_DIR/slowedit.exe" --log "$(winpath "$SE_LOG")" --delay 0 \
  --copy-delay 50,50,50,200,200,200,600,600,600,600,1500t >"$E2E_WORK/slowedit.out" 2>&1 &
E2E_PIDS+=("$!")
wait_for ' READY$' "$SE_LOG" 30 || die "slowedit did not start"
SE_WIN=$(timeout 30 xdotool search --sync --onlyvisible --name '^slowedit$' | head -n1)
[ -n "$SE_WIN" ] || die "slowedit's window did not appear"
se_focus() { timeout 10 xdotool windowfocus --sync "$SE_WIN" 2>/dev/null || true; }
se_in_front() { wincheck fg | grep -q "class='TlwSlowEdit'"; }
se_text_is() { [ "$(wincheck edit-text TlwSlowEdit)" = "$(utf16_hex "$1")" ]; }
se_put_text() {
  se_focus
  edit_clear TlwSlowEdit || return 1
  wincheck set-clip "$1" || return 1
  xdotool keydown ctrl keydown v sleep 0.1 keyup v keyup ctrl
  wait_until 10 se_text_is "$1"
}
# se_open_menu: the Applications key with the pointer over slowedit; waits for the menu.
se_open_menu() {
  xdotool mousemove 300 250
  menu_opens=$((menu_opens + 1))
  xdotool keydown Menu
  wait_until 10 menu_opened && wait_until 10 menu_shown
  local shown=$?
  xdotool keyup Menu
  [ $shown -eq 0 ] || return 1
  MENU_RECT=$(menu_rect)
  xdotool mousemove 280 245
}
se_expect() {
  if wait_until 10 se_text_is "$2"; then
    e2e_pass "$1"
  else
    echo "    want: $(utf16_hex "$2")"
    echo "    got:  $(wincheck edit-text TlwSlowEdit)"
    e2e_fail "$1"
  fi
}
copies_logged() { grep -c 'wrap paste: the copy came' "$EXE_LOG"; }
# copy_took_at_least MS: the last copy the program waited for came no sooner than MS.
copy_took_at_least() {
  local got
  got=$(grep 'wrap paste: the copy came' "$EXE_LOG" | tail -n1 | sed -n 's/.*came \([0-9]*\) ms.*/\1/p')
  [ -n "$got" ] && [ "$got" -ge "$1" ]
}
se_focus
wait_until 10 se_in_front || e2e_log "slowedit is not reported in the foreground yet"
for d in "${delays[@]}"; do
  sel='Important text'
  se_put_text "$sel" || e2e_fail "$d ms: slowedit takes the text"
  set_user_clip || e2e_fail "$d ms: the user's clipboard is set"
  xdotool key shift+Home
  e2e_check "$d ms: the menu opens once the copy came" se_open_menu
  e2e_check "$d ms: the program waited for the copy" copy_took_at_least "$d"
  e2e_check "$d ms: choosing '$first_caption'" click_item 2
  se_expect "$d ms: '$first_caption' wraps '$sel'" "$first_open$sel$first_close"
  e2e_check "$d ms: the user's clipboard is back after the row" wait_until 5 clip_is "$user_clip"

  se_put_text '<b>タグを外す</b>' || e2e_fail "$d ms: slowedit takes the tagged text"
  set_user_clip || e2e_fail "$d ms: the user's clipboard is set"
  xdotool key shift+Home
  e2e_check "$d ms: the menu opens on the tagged text" se_open_menu
  e2e_check "$d ms: choosing 'タグを外す'" click_item 0
  se_expect "$d ms: 'タグを外す' leaves the text between the tags" 'タグを外す'
  e2e_check "$d ms: the user's clipboard is back after removing tags" wait_until 5 clip_is "$user_clip"

  se_put_text '終了タグ直前に貼り付け' || e2e_fail "$d ms: slowedit takes the line"
  set_user_clip || e2e_fail "$d ms: the user's clipboard is set"
  xdotool key shift+Home
  e2e_check "$d ms: the menu opens on the line" se_open_menu
  e2e_check "$d ms: choosing 'e.終了タグ直前に貼り付け'" click_item 1
  se_expect "$d ms: '<' replaces the selection" '<'
  type_keys 'b>'
  se_expect "$d ms: 'b>' closes the element around the selection" '<b>終了タグ直前に貼り付け</b>'
  e2e_check "$d ms: the user's clipboard is back" wait_until 5 clip_is "$user_clip"
done

# Nothing selected: no copy comes, and nothing is written.
se_put_text 'Important text' || e2e_fail "no selection: slowedit takes the text"
set_user_clip || e2e_fail "no selection: the user's clipboard is set"
opened=$(grep -c 'desktop: menu open$' "$EXE_LOG")
no_copy_said() { grep -q 'wrap paste: no copy of the selection within 1000 ms; nothing written over it' "$EXE_LOG"; }
xdotool mousemove 300 250 key Menu
e2e_check "no selection: the log says no copy came" wait_until 10 no_copy_said
e2e_check "no selection: no menu opened" test "$(grep -c 'desktop: menu open$' "$EXE_LOG")" -eq "$opened"
sleep 0.5  # a late paste would come now
e2e_check "no selection: the text is unchanged" se_text_is 'Important text'
e2e_check "no selection: the user's clipboard is untouched" clip_is "$user_clip"
# With no menu of the program open, the key's release reached slowedit, which opens its own
# context menu on it (as notepad does): closed before going on.
close_context_menu() { menu_shown && xdotool key Escape; wait_until 5 menu_closed; }
close_context_menu || e2e_fail "no selection: slowedit's context menu closes"

# A copy that comes after the bound: nothing is written, and the user's clipboard goes back over it.
se_put_text 'Important text' || e2e_fail "late copy: slowedit takes the text"
set_user_clip || e2e_fail "late copy: the user's clipboard is set"
xdotool key shift+Home
opened=$(grep -c 'desktop: menu open$' "$EXE_LOG")
said=$(grep -c 'wrap paste: no copy of the selection' "$EXE_LOG")
copied=$(grep -c ' COPIED$' "$SE_LOG")
no_copy_again() { [ "$(grep -c 'wrap paste: no copy of the selection' "$EXE_LOG")" -gt "$said" ]; }
late_copied() { [ "$(grep -c ' COPIED$' "$SE_LOG")" -gt "$copied" ]; }
put_back() { grep -q "wrap paste: the selection's copy came late; the user's clipboard is put back over it" "$EXE_LOG"; }
xdotool mousemove 300 250 key Menu
e2e_check "late copy: the log says no copy came in time" wait_until 10 no_copy_again
e2e_check "late copy: slowedit copied afterwards" wait_until 10 late_copied
e2e_check "late copy: the program put the user's clipboard back over it" wait_until 5 put_back
e2e_check "late copy: the user's clipboard is back" wait_until 5 clip_is "$user_clip"
e2e_check "late copy: no menu opened" test "$(grep -c 'desktop: menu open$' "$EXE_LOG")" -eq "$opened"
e2e_check "late copy: the text is unchanged" se_text_is 'Important text'
close_context_menu || e2e_fail "late copy: slowedit's context menu closes"

e2e_end
