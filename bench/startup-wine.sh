#!/usr/bin/env bash
# Start-up time of the real exe under Wine with two sets of data files, side by side in one run:
# the build's own data and another folder (e.g. the files of an earlier version). A benchmark: it
# prints figures and checks nothing.
#
#   bash bench/startup-wine.sh OTHER_DATA_DIR [TRIALS]      (TRIALS defaults to 10)
#
# Each trial starts the exe once with each set, in turn, and measures
#   wall:    from the launch to the READY line, by the READY line's time stamp (the launch
#            includes Wine's own process start, which is the same for both sets);
#   in-exe:  from the exe's first log line to READY, by the exe's own time stamps;
# then closes it the way taskkill does and waits for its end. Medians are printed with the
# ratio new / other.
# Needs the Windows build (tools/build-windows.sh) and what tests/e2e/lib.sh needs.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
OTHER=${1:?usage: startup-wine.sh OTHER_DATA_DIR [TRIALS]}
OTHER=$(cd "$OTHER" && pwd)
TRIALS=${2:-10}
. "$HERE/../tests/e2e/lib.sh"

e2e_begin startup-bench

ms_of_stamp() { awk -F'[:. ]' '{ print (($1 * 60 + $2) * 60 + $3) * 1000 + $4 }' <<<"$1"; }

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) print "?"; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

declare -A WALL INEXE
for set in new other; do WALL[$set]=""; INEXE[$set]=""; done

for set in new other; do
  folder=$(e2e_program_folder "$set")
  # The other set alone: without an en folder of its own, an English Windows reads it too.
  [ "$set" = other ] && rm -rf "$folder/en" && cp "$OTHER"/HTML.dat "$OTHER"/CSS.dat "$OTHER"/Attribute.dat "$OTHER"/insert.dat "$folder/"
  sizes=$(for f in HTML.dat CSS.dat Attribute.dat insert.dat; do printf '%s=%s ' "$f" "$(stat -c %s "$folder/$f")"; done)
  e2e_log "$set data: $sizes"
done

for ((trial = 1; trial <= TRIALS; trial++)); do
  for set in new other; do
    folder="$E2E_WORK/$set"
    rm -f "$folder/tagloomweaver.ini"
    t0=$(date +%s%N)
    e2e_start_exe "$folder"
    if ! wait_until 60 grep -q 'READY$' "$EXE_LOG"; then
      e2e_log "$set trial $trial: no READY"
      continue
    fi
    first=$(head -n1 "$EXE_LOG" | cut -c1-12)
    ready=$(grep -m1 'READY$' "$EXE_LOG" | cut -c1-12)
    # The launch on the exe's clock: Wine's local time is the machine's (both UTC here), so the
    # READY stamp gives the wall time without the polling interval of the wait.
    launch=$(((t0 / 1000000 + $(date +%z | awk '{ s = substr($0, 1, 1) == "-" ? -1 : 1; print s * (substr($0, 2, 2) * 60 + substr($0, 4, 2)) * 60000 }')) % 86400000))
    wall=$(($(ms_of_stamp "$ready") - launch))
    inexe=$(($(ms_of_stamp "$ready") - $(ms_of_stamp "$first")))
    WALL[$set]+="$wall "
    INEXE[$set]+="$inexe "
    e2e_log "$set trial $trial: wall $wall ms, in-exe $inexe ms"
    wine taskkill /im tagloomweaver.exe >/dev/null 2>&1
    wait_until 20 exe_gone || kill "$EXE_PID" 2>/dev/null
    wait "$EXE_PID" 2>/dev/null
  done
done

for set in new other; do
  w=$(tr ' ' '\n' <<<"${WALL[$set]}" | grep . | median)
  i=$(tr ' ' '\n' <<<"${INEXE[$set]}" | grep . | median)
  printf 'startup %-5s median wall %s ms, median in-exe %s ms (%s trials)\n' "$set" "$w" "$i" "$(wc -w <<<"${WALL[$set]}")"
  eval "W_$set=$w I_$set=$i"
done
awk -v a="$W_new" -v b="$W_other" -v c="$I_new" -v d="$I_other" \
  'BEGIN { printf "startup ratio new/other: wall %.2f, in-exe %.2f\n", a / b, (d > 0 ? c / d : 0) }'
exit 0
