#!/usr/bin/env bash
# The candidate list and its description popup under Wine, beside Wine's notepad:
#  - "<" opens the list at notepad's caret: its top-left is the caret's screen point (the Edit
#    window's corner plus the caret) with the list 20 px below the caret's top;
#  - a letter refilters it on the same line without moving it, to rows that begin with the letter;
#  - the popup stands right of the list, tops aligned, and notepad keeps the foreground;
#  - Down moves the selection and never reaches notepad; Esc hides both windows;
#  - a screenshot of list and popup is kept as docs/images/list-popup.png for the user guide.
. "$(dirname "$0")/lib.sh"
e2e_begin list

# A small probe of our own: where notepad's caret is on the screen, and what our list holds.
#   listprobe caret : "edit=L,T,R,B caret=X,Y" (the caret window's outer rectangle, client caret)
#   listprobe list  : "rect=L,T,R,B visible=V count=N sel=S" then one "row=TEXT" per row
#   listprobe popup : "rect=L,T,R,B visible=V"
cat >"$E2E_WORK/listprobe.cpp" <<'EOF'
#include <windows.h>

#include <cstdio>
#include <string>

static void out(const std::string& s) {
  std::string line = s + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

static std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

static std::string rect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  char b[96];
  std::snprintf(b, sizeof b, "%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
  return b;
}

int wmain(int argc, wchar_t** argv) {
  const std::wstring cmd = argc > 1 ? argv[1] : L"";
  if (cmd == L"caret") {
    HWND top = FindWindowW(L"Notepad", nullptr);
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    if (top == nullptr || !GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &gti) || gti.hwndCaret == nullptr) {
      out("caret=none");
      return 1;
    }
    out("edit=" + rect(gti.hwndCaret) + " caret=" + std::to_string(gti.rcCaret.left) + "," +
        std::to_string(gti.rcCaret.top));
    return 0;
  }
  const wchar_t* cls = cmd == L"list" ? L"TagloomweaverList" : cmd == L"popup" ? L"TagloomweaverPopup" : nullptr;
  if (cls == nullptr) {
    out("usage: listprobe caret|list|popup");
    return 2;
  }
  HWND w = FindWindowW(cls, nullptr);
  if (w == nullptr) {
    out("none");
    return 1;
  }
  std::string head = "rect=" + rect(w) + " visible=" + (IsWindowVisible(w) ? "1" : "0");
  if (cmd == L"popup") {
    out(head);
    return 0;
  }
  HWND box = FindWindowExW(w, nullptr, L"ListBox", nullptr);
  const LRESULT count = box ? SendMessageW(box, LB_GETCOUNT, 0, 0) : 0;
  const LRESULT sel = box ? SendMessageW(box, LB_GETCURSEL, 0, 0) : -1;
  out(head + " count=" + std::to_string(count) + " sel=" + std::to_string(sel));
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT n = SendMessageW(box, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring t(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, L'\0');
    const LRESULT got = SendMessageW(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
    out("row=" + utf8(t));
  }
  return 0;
}
EOF
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -static -municode -DUNICODE -D_UNICODE \
  -o "$E2E_WORK/listprobe.exe" "$E2E_WORK/listprobe.cpp" || die "could not build listprobe.exe"
probe() { wine "$E2E_WORK/listprobe.exe" "$@" 2>/dev/null | tr -d '\r'; }

# field NAME TEXT: the value of NAME=... in a probe line.
field() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$2" | head -n1; }
# part I CSV: the I-th (1-based) number of a comma list.
part() { cut -d, -f"$1" <<<"$2"; }

list_visible() { probe list | head -n1 | grep -q 'visible=1'; }
popup_visible() { probe popup | grep -q 'visible=1'; }
list_hidden() { probe list | head -n1 | grep -q 'visible=0'; }
popup_hidden() { probe popup | grep -q 'visible=0'; }
spell_seen() { grep -qE "SPELL $1\$" "$EXE_LOG"; }
notepad_in_front() { wincheck fg | grep -q "class='Notepad'"; }
notepad_sel_is() { [ "$(wincheck sel)" = "sel=$1" ]; }

folder=$(e2e_program_folder list)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }
e2e_start_notepad
wait_until 10 notepad_in_front ||
  e2e_log "notepad is not reported in the foreground yet"

# ---- "<": the list opens at the caret
type_keys '<'
e2e_check "'<' is seen as a spell" wait_until 10 spell_seen '<'
e2e_check "'<' shows the list" wait_until 10 list_visible
caret_line=$(probe caret)
list_line=$(probe list | head -n1)
echo "    after '<': $caret_line | list $list_line"
edit=$(field edit "$caret_line")
caret=$(field caret "$caret_line")
lrect=$(field rect "$list_line")
want_left=$(( $(part 1 "$edit") + $(part 1 "$caret") ))
want_top=$(( $(part 2 "$edit") + $(part 2 "$caret") + 20 ))
e2e_check "list left = caret's screen x ($want_left, got $(part 1 "$lrect"))" test "$(part 1 "$lrect")" = "$want_left"
e2e_check "list top = caret's screen y + 20 ($want_top, got $(part 2 "$lrect"))" test "$(part 2 "$lrect")" = "$want_top"
# The settings' default size, 147 x 158 pixels, at the display's factors.
e2e_check "list size 147 x 158 px" test "$(( $(part 3 "$lrect") - $(part 1 "$lrect") ))x$(( $(part 4 "$lrect") - $(part 2 "$lrect") ))" = "147x158"
all_count=$(field count "$list_line")
e2e_check "'<' lists every element name ($all_count rows)" test "${all_count:-0}" -gt 1

# ---- a letter: refiltered on the same line, not moved
type_keys 'a'
e2e_check "'a' is seen as a spell" wait_until 10 spell_seen a
refiltered() { local n; n=$(field count "$(probe list | head -n1)"); [ -n "$n" ] && [ "$n" -lt "$all_count" ]; }
e2e_check "'a' refilters the list" wait_until 10 refiltered
list_out=$(probe list)
list_line=$(head -n1 <<<"$list_out")
rows=$(sed -n 's/^row=//p' <<<"$list_out")
echo "    after 'a': list $list_line; rows: $(tr '\n' ' ' <<<"$rows")"
e2e_check "the list is still shown" list_visible
e2e_check "every row begins with 'a'" test -z "$(grep -v '^a' <<<"$rows")"
e2e_check "the element a itself is the first row" test "$(head -n1 <<<"$rows")" = a
e2e_check "the first row is selected" test "$(field sel "$list_line")" = 0
e2e_check "the list stayed where '<' put it" test "$(field rect "$list_line")" = "$lrect"
e2e_check "notepad holds '<a'" notepad_text_is "$(utf16_hex '<a')"

# ---- the popup beside it, the foreground still notepad's
e2e_check "the popup is shown" wait_until 10 popup_visible
prect=$(field rect "$(probe popup)")
echo "    popup $prect"
e2e_check "popup left = list right ($(part 3 "$lrect"), got $(part 1 "$prect"))" test "$(part 1 "$prect")" = "$(part 3 "$lrect")"
e2e_check "popup top = list top ($(part 2 "$lrect"), got $(part 2 "$prect"))" test "$(part 2 "$prect")" = "$(part 2 "$lrect")"
e2e_check "the popup holds a description (wider than its padding)" test $(( $(part 3 "$prect") - $(part 1 "$prect") )) -gt 20
e2e_check "notepad keeps the foreground" notepad_in_front

# ---- the screenshot for the user guide: notepad's corner with the list and the popup
shots="$E2E_ROOT/docs/images"
mkdir -p "$shots"
full="$E2E_WORK/screen.png"
# Notepad repaints what the popup uncovered on its own time; give it a moment.
sleep 1
if e2e_screenshot "$full"; then
  right=$(( $(part 3 "$prect") > $(part 3 "$lrect") ? $(part 3 "$prect") : $(part 3 "$lrect") ))
  bottom=$(( $(part 4 "$prect") > $(part 4 "$lrect") ? $(part 4 "$prect") : $(part 4 "$lrect") ))
  # Notepad's menu bar and the typed text down to just past both windows; without a window
  # manager there is no title bar above the menu, only black.
  top=$(( $(part 2 "$edit") > 20 ? $(part 2 "$edit") - 20 : 0 ))
  w=$(( right + 40 )) h=$(( bottom + 30 - top ))
  e2e_check "screenshot cropped to ${w}x${h} and saved as docs/images/list-popup.png" \
    convert "$full" -crop "${w}x${h}+0+${top}" +repage -strip -define png:exclude-chunks=date,time \
      "$shots/list-popup.png"
else
  e2e_fail "screenshot taken"
fi

# ---- Down moves the selection through the hotkey; notepad never sees it
xdotool key Down
moved() { [ "$(field sel "$(probe list | head -n1)")" = 1 ]; }
e2e_check "Down selects the second row" wait_until 10 moved
sleep 0.3
e2e_check "Down did not reach notepad (caret still at the end)" notepad_sel_is 2,2
e2e_check "notepad still holds '<a'" notepad_text_is "$(utf16_hex '<a')"

# ---- Esc hides both
xdotool key Escape
e2e_check "Esc hides the list" wait_until 10 list_hidden
e2e_check "Esc hides the popup" wait_until 10 popup_hidden

e2e_end
