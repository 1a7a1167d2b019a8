#!/usr/bin/env bash
# The list at the caret of an application without a system caret, under Wine:
#  - caretserver.exe (tests/e2e/tools) draws its own caret and tells it only through accessibility
#    (WM_GETOBJECT / OBJID_CARET); "<" typed into it opens the list at that caret, 20 px below its
#    top, at three caret places; the log says the accessibility caret answered;
#  - the list box shows whole rows only;
#  - a caret server that answers late (a hung window) costs the showing the bound and no more:
#    the list still opens, and the log says the question timed out;
#  - how long each caret source takes here (caretbench.exe), printed as figures, against the caret
#    server and against notepad, whose system caret answers first (list_popup.sh checks notepad);
#  - the program's windows switched to 100 %, 150 % and 200 % (dpicheck.exe, as for a caret on a
#    monitor at that scale; Wine itself has one scale): the same whole rows at the same physical size.
. "$(dirname "$0")/lib.sh"
e2e_begin caret wincheck caretserver caretbench dpicheck

server() { wine "$E2E_TOOLS_DIR/caretserver.exe" "$@" 2>/dev/null | tr -d '\r'; }
bench() { wine "$E2E_TOOLS_DIR/caretbench.exe" "$@" 2>/dev/null | tr -d '\r'; }
field() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$2" | head -n1; }
part() { cut -d, -f"$1" <<<"$2"; }
list_line() { wincheck find-class TagloomweaverList | head -n1; }
list_visible() { list_line | grep -q 'visible=1'; }
list_hidden() { list_line | grep -q 'visible=0'; }
server_in_front() { wincheck fg | grep -q "class='TlwCaretServer'"; }
spell_count() { grep -cE 'SPELL <$' "$EXE_LOG"; }
near() { local d=$(( $1 - $2 )); [ "${d#-}" -le "$3" ]; }

folder=$(e2e_program_folder caret)
e2e_start_exe "$folder"
e2e_wait_log 'READY$' 40 || { e2e_fail "the exe reports READY"; e2e_end; }

wine "$E2E_TOOLS_DIR/caretserver.exe" serve 321 234 >"$E2E_WORK/server.log" 2>&1 &
E2E_PIDS+=("$!")
server_win=$(timeout 30 xdotool search --sync --onlyvisible --name '^caretserver$' | head -n1)
[ -n "$server_win" ] || die "the caret server did not appear"
timeout 10 xdotool windowfocus --sync "$server_win" || true
e2e_check "the caret server is in the foreground" wait_until 10 server_in_front

# ---- three caret places: the list opens at each
shown=0
for place in "321 234" "512 402" "180 150"; do
  set -- $place
  e2e_check "the served caret moves to client ($1, $2)" server move "$1" "$2"
  where=$(server where)
  caret=$(field caret "$where")
  for try in 1 2 3; do
    before=$(spell_count)
    lines=$(wc -l <"$EXE_LOG")
    type_keys '<'
    wait_until 10 test "$(spell_count)" -gt "$before" && wait_until 10 list_visible || break
    # A caret server starved by the machine's load can answer after the program's bound, as the
    # stall below does on purpose; this place was then not tried: Esc, and once more.
    tail -n +"$((lines + 1))" "$EXE_LOG" | grep -q ' desktop: accessibility caret timed out' || break
    e2e_log "the caret server answered after the bound (try $try): once more"
    xdotool key Escape
    wait_until 10 list_hidden
  done
  e2e_check "'<' is seen at client ($1, $2)" test "$(spell_count)" -gt "$before"
  e2e_check "'<' shows the list at client ($1, $2)" wait_until 10 list_visible
  line=$(list_line)
  rect=$(field rect "$line")
  echo "    served caret $caret (client $1,$2) | list $rect"
  e2e_check "list left within 2 px of the caret's x ($(part 1 "$caret"), got $(part 1 "$rect"))" \
    near "$(part 1 "$rect")" "$(part 1 "$caret")" 2
  e2e_check "list top within 2 px of the caret's top + 20 ($(( $(part 2 "$caret") + 20 )), got $(part 2 "$rect"))" \
    near "$(part 2 "$rect")" $(( $(part 2 "$caret") + 20 )) 2
  shown=$((shown + 1))
  e2e_check "the log says the accessibility caret answered" \
    test "$(grep -c ' desktop: accessibility caret found in' "$EXE_LOG")" -ge "$shown"
  if [ "$shown" = 1 ]; then
    rows=$(wincheck rows TagloomweaverList | head -n1)
    row_h=$(field row-height "$rows")
    box_h=$(part 2 "$(field box "$rows")")
    echo "    list box: $rows"
    e2e_check "the list box shows whole rows ($box_h px, rows of $row_h px)" \
      test "${row_h:-0}" -gt 0 -a $(( ${box_h:-1} % ${row_h:-1} )) -eq 0
  fi
  xdotool key Escape
  e2e_check "Esc hides the list" wait_until 10 list_hidden
  # The "<" went to the caret server, which ignores typing; nothing to undo.
done
grep -E ' desktop: (system|accessibility|automation) caret' "$EXE_LOG" | sed 's/^/    exe: /' | head -n 12

# ---- a late answer costs the bound: the list opens all the same, where it last was
served_before=$(field served "$(server where)")
e2e_check "the caret server will answer its next question 3 s late" server stall 3000
before=$(spell_count)
type_keys '<'
e2e_check "'<' is seen while the server stalls" wait_until 10 test "$(spell_count)" -gt "$before"
e2e_check "the list opens while the server stalls" wait_until 10 list_visible
e2e_check "the log says the accessibility question timed out" \
  wait_until 10 grep -qE ' desktop: accessibility caret timed out in' "$EXE_LOG"
grep -E ' desktop: accessibility caret timed out' "$EXE_LOG" | sed 's/^/    exe: /'
xdotool key Escape
e2e_check "Esc hides the list" wait_until 10 list_hidden
# Once the stalled question has been answered (and the answer dropped), the server is asked again.
stalled_answered() { [ "$(field served "$(server where)")" -gt "$served_before" ]; }
e2e_check "the stalled question is answered late" wait_until 10 stalled_answered
server move 321 234 >/dev/null
before=$(spell_count)
type_keys '<'
e2e_check "'<' is seen after the stall" wait_until 10 test "$(spell_count)" -gt "$before"
e2e_check "the list opens after the stall" wait_until 10 list_visible
where=$(server where)
rect=$(field rect "$(list_line)")
e2e_check "after the stall the list is at the caret again ($(field caret "$where") | $rect)" \
  near "$(part 1 "$rect")" "$(part 1 "$(field caret "$where")")" 2
xdotool key Escape
e2e_check "Esc hides the list" wait_until 10 list_hidden

# ---- figures: how long each source takes here, and the bound against a stalled server
echo "    caret sources against the caret server (30 questions each):"
out=$(bench TlwCaretServer 30)
sed 's/^/      /' <<<"$out"
e2e_check "the caret server has no system caret" grep -q 'source=system answer=none' <<<"$out"
e2e_check "the bench reads the served caret through accessibility" grep -q 'source=accessibility answer=found' <<<"$out"
e2e_check "UI Automation gives no answer here (not in Wine)" grep -q 'source=automation answer=none' <<<"$out"
out=$(bench stall 1500)
sed 's/^/      /' <<<"$out"
e2e_check "a stalled answer times out" grep -q '^stalled answer=timed out' <<<"$out"
e2e_check "the next question, while the late answer is out, is skipped" grep -q '^next answer=busy' <<<"$out"
e2e_check "once the late answer came, the source answers again" grep -q '^after answer=found' <<<"$out"

# ---- the list and the popup at three scales
dpi_out=$(wine "$E2E_TOOLS_DIR/dpicheck.exe" 2>/dev/null | tr -d '\r')
sed 's/^/      /' <<<"$dpi_out"
at() { grep "^dpi=$1 " <<<"$dpi_out"; }
row96=$(field row "$(at 96)")
label96=$(part 1 "$(field label "$(at 96)")")
for d in 96 144 192; do
  line=$(at "$d")
  row=$(field row "$line")
  box_h=$(part 2 "$(field box "$line")")
  want_list="$(( (147 * d + 48) / 96 )),$(( (158 * d + 48) / 96 ))"
  e2e_check "at $d dpi the list window is $want_list px (147 x 158 at 100 %)" test "$(field list "$line")" = "$want_list"
  e2e_check "at $d dpi a row is $row px, about $row96 x $d / 96" near "$row" $(( row96 * d / 96 )) 1
  e2e_check "at $d dpi the list box shows whole rows ($box_h px)" test "${row:-0}" -gt 0 -a $(( ${box_h:-1} % ${row:-1} )) -eq 0
  e2e_check "at $d dpi the same rows as at 100 % ($(field rows "$(at 96)"))" test "$(field rows "$line")" = "$(field rows "$(at 96)")"
  label=$(part 1 "$(field label "$line")")
  e2e_check "at $d dpi the description is $label px wide, about $label96 x $d / 96" \
    near "$label" $(( label96 * d / 96 )) $(( d / 32 ))
done

e2e_start_notepad
echo "    caret sources against notepad (30 questions each):"
out=$(bench Notepad 30)
sed 's/^/      /' <<<"$out"
e2e_check "notepad's system caret is found" grep -q 'source=system answer=found' <<<"$out"

e2e_end
