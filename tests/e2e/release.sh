#!/usr/bin/env bash
# The release zip, as a user gets it:
#  - tools/release.sh builds out/tagloomweaver-<version>.zip;
#  - it holds one folder with exactly the exe, the four data files, their English set in en/,
#    README.txt, LICENSE and NOTICE, each the same as its source (the data files are the shipped
#    ones of data/ and data/en/);
#  - the exe carries its version resource;
#  - unzipped into a fresh folder it runs under Wine: "<p>" typed into notepad becomes "<p></p>";
#  - "終了" in its notification-area menu ends it, and the folder then holds tagloomweaver.ini
#    with its 18 keys in order (Language=ja: Wine's language here is Japanese).
. "$(dirname "$0")/lib.sh"
e2e_begin release wincheck

version=$(head -n1 "$E2E_ROOT/VERSION")
name="tagloomweaver-$version"
zip="$E2E_ROOT/out/$name.zip"

# ---- the zip
rm -f "$zip"
if bash "$E2E_ROOT/tools/release.sh" >"$E2E_WORK/release.out" 2>&1; then
  e2e_pass "tools/release.sh runs"
else
  tail -n 20 "$E2E_WORK/release.out"
  e2e_fail "tools/release.sh runs"
fi
e2e_check "it leaves out/$name.zip" test -s "$zip"
[ -s "$zip" ] || e2e_end

want_list=$(printf '%s\n' "$name/" "$name/tagloomweaver.exe" "$name/HTML.dat" "$name/CSS.dat" "$name/Attribute.dat" \
  "$name/insert.dat" "$name/en/" "$name/en/HTML.dat" "$name/en/CSS.dat" "$name/en/Attribute.dat" "$name/en/insert.dat" \
  "$name/README.txt" "$name/LICENSE" "$name/NOTICE" | sort)
got_list=$(unzip -Z1 "$zip" | sort)
if [ "$got_list" = "$want_list" ]; then
  e2e_pass "the zip holds one folder with exactly the thirteen files and the en folder"
else
  diff <(echo "$want_list") <(echo "$got_list") | sed 's/^/    /'
  e2e_fail "the zip holds one folder with exactly the thirteen files and the en folder"
fi
e2e_check "the zip is whole" unzip -tq "$zip"

unzipped="$E2E_WORK/unzipped"
mkdir -p "$unzipped"
unzip -q "$zip" -d "$unzipped" || e2e_fail "unzip"
dir="$unzipped/$name"
for f in HTML.dat CSS.dat Attribute.dat insert.dat en/HTML.dat en/CSS.dat en/Attribute.dat en/insert.dat; do
  e2e_check "$f is the shipped data/$f" cmp -s "$dir/$f" "$E2E_ROOT/data/$f"
done
e2e_check "README.txt is docs/README-ja.txt" cmp -s "$dir/README.txt" "$E2E_ROOT/docs/README-ja.txt"
e2e_check "LICENSE is the project's" cmp -s "$dir/LICENSE" "$E2E_ROOT/LICENSE"
e2e_check "NOTICE is the project's" cmp -s "$dir/NOTICE" "$E2E_ROOT/NOTICE"
# A 32-bit exe would end at once under a 64-bit prefix, without a word.
e2e_check "the exe is a 64-bit Windows program" \
  grep -q 'file format pei-x86-64' <<<"$(LC_ALL=C x86_64-w64-mingw32-objdump -f "$dir/tagloomweaver.exe")"
e2e_check "no settings file comes with it" test ! -e "$dir/tagloomweaver.ini"
size=$(stat -c %s "$dir/tagloomweaver.exe")
e2e_log "release exe: $size bytes ($(( (size + 1023) / 1024 )) KiB); zip: $(stat -c %s "$zip") bytes"

# The version resource as Windows reads it (GetFileVersionInfoW).
resource=$(wincheck version "$(winpath "$dir/tagloomweaver.exe")")
echo "    $resource"
e2e_check "the version resource names Tagloomweaver $version" \
  grep -qF "product='Tagloomweaver' version='$version' file='tagloomweaver.exe'" <<<"$resource"

# ---- run it from the unzipped folder; its log goes outside the folder
EXE_LOG="$E2E_WORK/release-run.log"
: >"$EXE_LOG"
wine "$dir/tagloomweaver.exe" --log "$(winpath "$EXE_LOG")" >"$E2E_WORK/wine.out" 2>&1 &
EXE_PID=$!
E2E_PIDS+=("$EXE_PID")
e2e_check "the unzipped exe starts (READY)" e2e_wait_log 'READY$' 40
e2e_start_notepad
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
wait_until 10 notepad_in_front || e2e_log "notepad is not reported in the foreground yet"
type_keys '<p>'
e2e_check "'<p>' in notepad becomes '<p></p>'" wait_until 10 notepad_text_is "$(utf16_hex '<p></p>')"
echo "    notepad: $(wincheck text-utf8)"

# ---- "終了" from the notification-area menu (Wine's "Wine System Tray" window under plain Xvfb)
tray_window() { xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n1; }
has_tray() { [ -n "$(tray_window)" ]; }
menu_rect() { wincheck find-class '#32768' | grep 'visible=1' | head -n1 | sed -n 's/.* rect=\([-0-9,]*\) .*/\1/p'; }
menu_shown() { [ -n "$(menu_rect)" ]; }
e2e_check "the notification area shows a window" wait_until 20 has_tray
tray=$(tray_window)
if [ -n "$tray" ]; then
  xdotool windowraise "$tray"  # notepad, started later, lies over it
  eval "$(xdotool getwindowgeometry --shell "$tray")"  # X Y WIDTH HEIGHT
  # Ours is the only icon: the first slot. Moving onto it from beside it lets the tray see the
  # pointer arrive before the click.
  xdotool mousemove $((X + 48)) $((Y + HEIGHT / 2)) sleep 0.2 mousemove $((X + 8)) $((Y + HEIGHT / 2)) sleep 0.3 click 3
fi
e2e_check "a right click on the icon opens the menu" wait_until 10 menu_shown
if menu_shown; then
  IFS=, read -r l t r b <<<"$(menu_rect)"
  # "終了" is the last item: just above the menu's bottom frame.
  xdotool mousemove $(( (l + r) / 2 )) $((b - 11)) sleep 0.3 click 1
fi
e2e_check "choosing 終了 ends the program (ENDED)" e2e_wait_log 'ENDED$' 20
e2e_check "the process is gone" wait_until 20 not wincheck proc tagloomweaver.exe

want="PasteMode ListPos CSSHotKey_0 CSSHotKey_1 AttHotKey_0 AttHotKey_1 OnOffHotKey_0 OnOffHotKey_1 BRCheck CapsLock CloseTag insert emenSelect ListWidth ListHeight x_ListPosModify y_ListPosModify Language"
ini="$dir/tagloomweaver.ini"
e2e_check "tagloomweaver.ini is written beside the exe" test -s "$ini"
e2e_check "tagloomweaver.ini has its section" grep -q '^\[Tagloomweaver\]' "$ini"
got=$(tr -d '\r' <"$ini" 2>/dev/null | sed -n 's/=.*//p' | tr '\n' ' ' | sed 's/ $//')
e2e_check "tagloomweaver.ini has the 18 keys in order" test "$got" = "$want"
whole_numbers() { [ -s "$ini" ] && [ -z "$(tr -d '\r' <"$ini" | grep '=' | grep -v '^Language=' | grep -vE '^[A-Za-z_0-9]+=-?[0-9]+$')" ]; }
e2e_check "every value but the language is a whole number" whole_numbers
e2e_check "the language is Japanese" grep -qx 'Language=ja' <(tr -d '\r' <"$ini")
e2e_check "the log stayed outside the folder" test ! -e "$dir/release-run.log"

e2e_end
