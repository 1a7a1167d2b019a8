#!/usr/bin/env bash
# Start-up and shut-down of the real exe under Wine:
#  (a) good data files: it stays running with no visible window of its own, its icon added; a
#      close request (taskkill without /f) ends it through its shut-down, which writes the settings;
#  (b) a broken HTML.dat: its message box titled "Tagloomweaver" shows the fault, and answering
#      it ends the program, which still writes the settings file;
#  (c) a second copy refuses to run beside the first; a shell restart message re-adds the icon;
#  (d) a program folder whose name holds Japanese and a space works, and the end of the Windows
#      session ends the program through its shut-down.
# Also: the exe's version resource, and the ANSI code page 932 that the data files rely on.
. "$(dirname "$0")/lib.sh"
e2e_begin startup wincheck

# ---- (a) a good program folder
good=$(e2e_program_folder good)
e2e_start_exe "$good"
e2e_check "good data: the log says READY" e2e_wait_log 'READY$' 40
e2e_check "good data: the notification icon was added" grep -q 'desktop: tray icon added' "$EXE_LOG"

hidden_windows() {
  # Both of our windows exist and neither is visible; no visible window carries our title.
  local list popup
  list=$(wincheck find-class TagloomweaverList) || return 1
  popup=$(wincheck find-class TagloomweaverPopup) || return 1
  echo "$list" | grep -q 'visible=0' && echo "$popup" | grep -q 'visible=0' && ! wincheck find-title Tagloomweaver
}
e2e_check "good data: list and popup exist and are hidden" hidden_windows
# Still running a while later: it did not end by itself within 3 s.
e2e_check "good data: still running after 3 s" not wait_until 3 exe_gone
e2e_check "good data: the Windows side sees tagloomweaver.exe" wincheck proc tagloomweaver.exe
e2e_check "the ANSI code page is 932" grep -q 'ANSI code page 932' "$EXE_LOG"
# Under Wine every process runs at the high level: no window is above the program's.
e2e_check "the program's integrity level is read: high (0x3000)" grep -q 'integrity level 0x3000' "$EXE_LOG"
version=$(head -n1 "$E2E_ROOT/VERSION")
e2e_check "the version resource names Tagloomweaver $version" \
  grep -qF "product='Tagloomweaver' version='$version' file='tagloomweaver.exe'" <<<"$(wincheck version "$(winpath "$good/tagloomweaver.exe")")"

# ---- (c) a second copy, and the shell's restart message
first_pid=$EXE_PID
first_log=$EXE_LOG
second=$(e2e_program_folder second)
e2e_start_exe "$second"
e2e_check "second copy: its message box says one is running" \
  wait_until 40 eval 'wincheck find-title Tagloomweaver | grep -qF "text='"'"'Tagloomweaver はすでに起動しています。'"'"'"'
x_focus_named Tagloomweaver
xdotool key Return
e2e_check "second copy: answered, it ends" wait_until 20 exe_gone
e2e_check "second copy: it never got READY" not grep -q 'READY$' "$EXE_LOG"
EXE_PID=$first_pid
EXE_LOG=$first_log
e2e_check "second copy: the first one still runs" exe_alive
wincheck broadcast TaskbarCreated
two_icons_added() { [ "$(grep -c 'desktop: tray icon added' "$EXE_LOG")" -ge 2 ]; }
e2e_check "TaskbarCreated: the icon is added again" wait_until 10 two_icons_added

# A close request, as taskkill without /f sends it, runs the normal shut-down.
wine taskkill /im tagloomweaver.exe >"$E2E_WORK/taskkill.out" 2>&1
e2e_check "close request: the log says ENDED" e2e_wait_log 'ENDED$' 20
e2e_check "close request: the process ends" wait_until 20 exe_gone
wait "$EXE_PID"
code=$?
e2e_check "close request: exit code 0 (got $code)" test "$code" -eq 0
e2e_check "close request: tagloomweaver.ini written" grep -q '^\[Tagloomweaver\]' "$good/tagloomweaver.ini"

# ---- (b) a broken HTML.dat: line 1 is not a number
broken=$(e2e_program_folder broken)
printf 'many\r\n-\r\nhtml\r\nroot\r\n' >"$broken/HTML.dat"
rm -f "$broken/tagloomweaver.ini"
e2e_start_exe "$broken"
e2e_check "broken HTML.dat: a visible window titled Tagloomweaver appears" wait_until 40 wincheck find-title Tagloomweaver
box=$(wincheck find-title Tagloomweaver)
echo "$box" | sed 's/^/    /'
want='要素の数の読み取りに失敗しました'
e2e_check "broken HTML.dat: the box is a message box" grep -q "class='#32770'" <<<"$box"
e2e_check "broken HTML.dat: the box shows the fault's text" grep -qF "text='$want'" <<<"$box"
e2e_check "broken HTML.dat: the box is found by its message too" wincheck find-text "$want"
e2e_check "broken HTML.dat: the program has not gone on to READY" not grep -q 'READY$' "$EXE_LOG"

# Answer it from the keyboard, as a user would.
xwin=$(x_window_named Tagloomweaver)
if [ -n "$xwin" ]; then
  timeout 10 xdotool windowfocus --sync "$xwin" || true
  xdotool key Return
fi
e2e_check "broken HTML.dat: answered with Enter, the box goes away" wait_until 15 not wincheck find-title Tagloomweaver
e2e_check "broken HTML.dat: the process ends" wait_until 20 exe_gone
e2e_check "broken HTML.dat: the settings file is still written" grep -q '^\[Tagloomweaver\]' "$broken/tagloomweaver.ini"

# ---- (d) a folder named in Japanese with a space; the session ends
odd=$(e2e_program_folder 'フォルダ 名')
e2e_start_exe "$odd"
e2e_check "Japanese folder name: the log says READY" e2e_wait_log 'READY$' 40
wineboot -e >/dev/null 2>&1
e2e_check "session end: the log says ENDED" e2e_wait_log 'ENDED$' 20
e2e_check "session end: the process ends" wait_until 20 exe_gone
e2e_check "session end: tagloomweaver.ini written in the Japanese folder" grep -q '^\[Tagloomweaver\]' "$odd/tagloomweaver.ini"

e2e_end
