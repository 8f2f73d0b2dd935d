#!/usr/bin/env bash
# A short copy-task session of the real program under its own Xvfb display:
#   run_session.sh HEX_EXECUTABLE HEXPLOT_EXECUTABLE HEXSTATS
# Two one-letter phrases are copied by steering the plane hexagon by hexagon (e2e_steer, which
# reads the plane back from the update file, flushed row by row) with the moves that write "E",
# a space, "O" and a space; one more crossing begins the third phrase, left unfinished. Then the two files of the log (read
# with pandas too), the metrics table, the log's refusal to be replaced and the plot are
# checked; a phrase file the interface cannot write is refused, and a log on a full device is
# reported and ends the program with status 1.
# Xvfb and the program are stopped by their process ids, also when the test fails.
set -u
hex=$(realpath "$1") hexplot=$(realpath "$2") hexstats=$(realpath "$3")

source "$(dirname "$0")/lib.sh"

e2e_init
printf 'e\no\na\n' >"$work/phrases.txt"
log=$work/session.csv rows=$work/session.phrases.csv

e2e_start_hex "$hex" --phrases "$work/phrases.txt" --log "$log" --participant P1 \
    --condition "pull on" --session 2

e2e_centre_in_hexagon

# E: up, up. Space: up-right, up-left. O: up, up-right. Space. Then up: the third phrase begins.
e2e_steer 1 1 2 6 1 2 2 6 1

e2e_escape_and_wait
[[ $hex_status -eq 0 ]] || fail "exit status $hex_status"

# Both files open with the same header block; the update file has a row per update, numbered
# 1, 2, ..., with the symbols written; the phrase file a row per phrase and the session's.
header_block() { awk '/^# / { print; next } { exit }' "$1"; }
[[ $(header_block "$log") == "$(header_block "$rows")" ]] || fail "the header blocks differ"
header=$(header_block "$log")
for line in "# participant: P1" "# condition: pull on" "# session: 2" "# window: 800x600" \
    "# phrases: $work/phrases.txt" "# model: $(dirname "$hex")/newmodel.mc" \
    "# model_sha256: $(sha256sum "$(dirname "$hex")/newmodel.mc" | cut -d' ' -f1)" \
    "# version: $("$hex" --version | cut -d' ' -f2)" "# speed: 1" "# shuffle:" "# count:"; do
    grep -qxF -- "$line" <<<"$header" || fail "header block lacks '$line': $header"
done
grep -qE '^# started: [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}$' \
    <<<"$header" || fail "no start time in the header block: $header"
data() { grep -v '^#' "$1"; }
[[ $(data "$log" | head -n 1) == time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,select_state,click_prob,symbol,phrase,word_stage,offered,taken,setting ]] ||
    fail "update columns: $(data "$log" | head -n 1)"
data "$log" | awk -F, 'NR > 1 && NF != 16 { print "row " NR " has " NF " fields"; bad = 1 }
                       NR > 1 && $2 != NR - 1 { print "row " NR " is update " $2; bad = 1 }
                       END { exit bad }' || fail "malformed update rows"
symbols=$(data "$log" | awk -F, 'NR > 1 && $11 != "" { printf "%s", $11 }')
[[ $symbols == "E_O_" ]] || fail "symbols written: '$symbols'"
pointers=$(data "$log" | awk -F, 'NR > 1 && ($3 != 400 || $4 != 300)' | wc -l)
((pointers > 0)) || fail "no update row shows the pointer away from the centre"
copying=$(data "$log" | awk -F, 'NR > 1 && $12 != prev { printf "%s ", $12; prev = $12 }')
[[ $copying == "1 2 3 " ]] || fail "phrase numbers in order: $copying"
[[ $(data "$rows" | head -n 1) == phrase,status,target,transcribed,input_stream,start_ms,end_ms,seconds,characters,wpm,msd_error_rate,corrected_error_rate,uncorrected_error_rate,total_error_rate,kspc,crossings,crossings_per_character,backspaces,correct,incorrect_not_fixed,incorrect_fixed,fixes,first_entry_ms,last_entry_ms,wpm_mean ]] ||
    fail "phrase columns: $(data "$rows" | head -n 1)"
phrase_rows=$(data "$rows" | awk -F, 'NR > 1 { printf "%s:%s:%s:%s:%s:%s;", $1, $2, $3, $4, $5, $14 }')
[[ $phrase_rows == "1:finished:e:E:E:0.0000;2:finished:o:O:O:0.0000;3:unfinished:a:::1.0000;0:session::::0.0000;" ]] ||
    fail "phrase rows: $phrase_rows"
session=$(data "$rows" | awk -F, '$2 == "session" { print $9 ":" $15 ":" $18 }')
[[ $session == "2:1.0000:0" ]] || fail "session row: $session"

# As a data set: pandas reads each file with comment='#', one type per column, the whole
# numbers whole even in the plain call; the README's call keeps an empty symbol a text.
/usr/bin/python3 - "$log" "$rows" <<'PYTHON' || fail "pandas does not read the log as expected"
import sys
import pandas as pd
updates = pd.read_csv(sys.argv[1], comment="#")
rows = pd.read_csv(sys.argv[2], comment="#")
integers = {
    "updates": (updates, ["time_ms", "tick", "pointer_x", "pointer_y", "mx", "my", "hex_column",
                          "hex_row", "select_state", "phrase"]),
    "phrases": (rows, ["phrase", "start_ms", "end_ms", "characters", "crossings", "backspaces",
                       "correct", "incorrect_not_fixed", "incorrect_fixed", "fixes",
                       "first_entry_ms", "last_entry_ms"]),
}
texts = pd.read_csv(sys.argv[1], comment="#", keep_default_na=False)
if set(map(type, texts["symbol"])) != {str} or texts["phrase"].dtype.kind != "i":
    sys.exit(f"the README's call reads symbol as {set(map(type, texts['symbol']))}")
for name, (table, columns) in integers.items():
    for column in columns:
        if table[column].dtype.kind != "i":
            sys.exit(f"{name}.{column} is read as {table[column].dtype}")
for column in ["seconds", "wpm", "msd_error_rate", "total_error_rate", "kspc"]:
    if rows[column].dtype.kind != "f":
        sys.exit(f"phrases.{column} is read as {rows[column].dtype}")
if list(rows["status"]) != ["finished", "finished", "unfinished", "session"]:
    sys.exit(f"statuses {list(rows['status'])}")
if "".join(updates["symbol"].dropna()) != "E_O_":
    sys.exit("symbols " + "".join(updates["symbol"].dropna()))
PYTHON

# The table on standard error, and the program's usual line on standard output (empty: the
# buffers start afresh after each phrase).
grep -q '^ *1 .* E$' "$work/err" && grep -q '^ *2 .* O$' "$work/err" &&
    grep -q '^ *3 .* (unfinished)$' "$work/err" && grep -q '^ *all ' "$work/err" ||
    fail "metrics table missing"
cp "$work/err" "$work/table"
[[ $(cat "$work/out") == "" && $(wc -l <"$work/out") -eq 1 ]] || fail "standard output: $(cat "$work/out")"

# The log is never replaced without --force; the program stops before opening a window.
cp "$log" "$work/kept.csv"
cp "$rows" "$work/kept.phrases.csv"
"$hex" --log "$log" >/dev/null 2>"$work/refusal"
status=$?
[[ $status -eq 2 ]] || fail "a second run on the same log ended with status $status"
grep -q "exists" "$work/refusal" || fail "no reason given: $(cat "$work/refusal")"
cmp -s "$log" "$work/kept.csv" && cmp -s "$rows" "$work/kept.phrases.csv" || fail "the log was changed"

# Phrases the interface cannot write are refused at start-up with the file and line.
printf 'fine\ndo not stop, ok #1\n' >"$work/bad.txt"
"$hex" --phrases "$work/bad.txt" --log "$work/never.csv" >"$work/bad.out" 2>"$work/bad.err"
status=$?
[[ $status -eq 2 && ! -s $work/bad.out && ! -e $work/never.csv ]] || fail "bad phrases: status $status"
grep -qF "$work/bad.txt:2: a phrase holds only letters, digits, spaces and the marks" "$work/bad.err" &&
    grep -qF ", not '#'" "$work/bad.err" ||
    fail "bad phrases: $(cat "$work/bad.err")"

"$hexplot" "$log" -o "$work/session.svg" || fail "hexplot failed"
rsvg-convert "$work/session.svg" -o "$work/session.png" || fail "the plot does not render"

# The study's tables from three sessions of this log's format: this one (P1, session 2), and
# copies of it as P1's session 3 and P2's session 1; the tables hold the session rows' figures.
for copy in "P1 3 p1s3" "P2 1 p2s1"; do
    read -r who number name <<<"$copy"
    for part in "" .phrases; do
        sed -e "s/^# participant: .*/# participant: $who/" -e "s/^# session: .*/# session: $number/" \
            "$work/session$part.csv" >"$work/$name$part.csv"
    done
done
"$hexstats" -o "$work/stats" "$log" "$work/p1s3.csv" "$work/p2s1.csv" >"$work/stats.out" 2>&1 ||
    fail "hexstats failed: $(cat "$work/stats.out")"
/usr/bin/python3 - "$work/stats" "$rows" <<'PYTHON' || fail "the study's tables do not match the log"
import sys, pandas as pd
stats, rows = sys.argv[1], sys.argv[2]
sessions = pd.read_csv(f"{stats}/sessions.csv")
phrases = pd.read_csv(rows, comment="#")
total = phrases[phrases.status == "session"].iloc[0]
assert len(sessions) == 3, sessions
assert sorted(zip(sessions.participant, sessions.session)) == [("P1", 2), ("P1", 3), ("P2", 1)]
for column in ("wpm", "total_error_rate"):
    assert (abs(sessions[column] - total[column]) < 1e-9).all(), (column, sessions[column])
PYTHON
for figure in learning_curve.pdf learning_curve.png session-P1-pull_on-2.png session-P2-pull_on-1.pdf; do
    [[ -s "$work/stats/$figure" ]] || fail "hexstats wrote no $figure: $(ls "$work/stats")"
done

# A log on a device that is always full: said at once, the session goes on, status 1 at the end.
ln -s /dev/full "$work/full.csv"
e2e_start_hex "$hex" --log "$work/full.csv" --force
sleep 0.5
grep -q "cannot write the log file '$work/full.csv': No space left on device" "$work/err" ||
    fail "the full log was not reported at once: $(cat "$work/err")"
e2e_escape_and_wait
[[ $hex_status -eq 1 ]] || fail "a session whose log failed ended with status $hex_status"
[[ $(grep -c "cannot write the log file" "$work/err") -eq 1 ]] || fail "reported more than once"
[[ $(wc -l <"$work/out") -eq 1 ]] || fail "the text was not printed"
grep -q '^phrase,status,' "$work/full.phrases.csv" || fail "the phrase file beside it was not written"

echo "copied: $symbols; $(($(data "$log" | wc -l) - 1)) updates logged"
grep -E '^ *(phrase|all) ' "$work/table"
