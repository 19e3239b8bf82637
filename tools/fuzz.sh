#!/usr/bin/env bash
# Runs one libFuzzer harness of tests/fuzz over its seed corpus (made from the real files).
#
#   tools/fuzz.sh NAME SECONDS          fuzz for that long; the corpus it grows is kept in
#                                       build/fuzz-corpus/NAME and reused by the next run
#   tools/fuzz.sh --runs N NAME         the short fixed run ctest does, in a scratch corpus
#   tools/fuzz.sh --list                the harness names
#   --bin-dir DIR                       where the harnesses are (default build/release/fuzz/tests/fuzz)
#   --until N                           with SECONDS: stop once N inputs have run (or SECONDS passed)
#   --workers W                         with SECONDS: W fuzzing processes on the one corpus, each
#                                       picking up what the others add (libFuzzer -jobs=W -workers=W);
#                                       --until N is then shared out, N/W inputs each. Their logs go
#                                       to build/fuzz-logs/NAME/fuzz-J.log
#
# A long run ends with one line, "fuzz: NAME: E executions in S s, W workers, C crashes", summed
# over the workers. Its per-input timeout is long (1200 s) so that a run stopped for a while
# (SIGSTOP, a suspended machine) does not take the input it was on for a hang when it goes on: the
# clock runs on while a process is stopped, and a 5-minute stop once gave four false timeouts at 300.
#
# A crash leaves its input in build/fuzz-artifacts/; add it under tests/fuzz/regressions/NAME/ (it
# is then part of every run's seeds) and as a case in the module's own test.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bindir="$ROOT/build/release/fuzz/tests/fuzz"
runs=""
until=""
workers=1
while [ $# -gt 0 ]; do
    case "$1" in
    --bin-dir) bindir=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --until) until=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    --list) sed -n '/^set(CATJAR_FUZZ_HARNESSES/,/)/p' "$ROOT/cmake/Fuzz.cmake" | tr '()' '  ' |
        tr ' ' '\n' | grep -v -e '^set$' -e '^CATJAR_FUZZ_HARNESSES$' -e '^$'; exit 0 ;;
    -*) echo "fuzz: unknown option $1 (see the top of $0)" >&2; exit 2 ;;
    *) break ;;
    esac
done
name=${1:?usage: tools/fuzz.sh NAME SECONDS | --runs N NAME}
seconds=${2:-}
[ -n "$runs" ] || [ -n "$seconds" ] || { echo "fuzz: give SECONDS or --runs N" >&2; exit 2; }
bin="$bindir/fuzz_$name"
if [ ! -x "$bin" ]; then
    echo "fuzz: $bin is not built (cmake --build build/release builds it when clang is installed)" >&2
    exit 2
fi

# Seeds: the real files each harness reads, plus the hand-made cases and past crashes.
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
seed() { cat > "$(mktemp "$seeds/real-XXXXXX")"; } # also at the end of a pipe (a subshell)
data="$ROOT/data"
case "$name" in
json)
    for f in "$data"/*.json "$ROOT"/assets/sounds/index.json; do seed < "$f"; done ;;
data_*)
    seed < "$data/${name#data_}.json" ;;
remote_config)
    # What a server serves: every variable the game reads, with values of each kind.
    tr -d '\n' < "$data/remote_variables.json" | grep -o '"Name": *"[^"]*"' | sed 's/.*"\([^"]*\)"$/\1/' |
        awk 'BEGIN { printf "{" } { printf "%s\"%s\": %s", (NR > 1 ? ", " : ""), $1, (NR % 3 == 0 ? "\"1\"" : NR % 3 == 1 ? "true" : "30.5") } END { print "}" }' | seed
    seed < "$data/remote_variables.json" ;;
sandbox_override)
    seed < "$data/sandbox.json" ;;
options)
    printf -- '--headless\0--seconds\0120\0--autoplay\0--seed\0042\0--save-dir\0/tmp/x' | seed
    printf -- '--ads=fill=0.8,latency=1.5,duration=4,skip_after=2,early_close=0.1,display_failure=0.05' | seed
    printf -- 'fill=0.8,latency=1.5,init_latency=0.5,revenue=0.01' | seed ;;
replay)
    ;; # recorded games: tests/fuzz/seeds/replay/ (remake one with --record)
save_board)
    # A board a Challenge game saved, in tests/fuzz/seeds/save_board/; remake one from a real save:
    #   catjar --headless --challenge 2 --autoplay --seconds 40 --save-dir D, then
    #   sqlite3 -separator $'\t' D/save.db "SELECT key, type, CASE typeof(value) WHEN 'integer'
    #   THEN 'i'||value WHEN 'real' THEN 'r'||value WHEN 'text' THEN 't'||value WHEN 'blob'
    #   THEN 'x'||hex(value) ELSE 'n' END FROM save WHERE key GLOB 'Element*' OR key = 'AmountEmojiSaved'"
    ;;
*) echo "fuzz: no harness '$name' (tools/fuzz.sh --list)" >&2; exit 2 ;;
esac
dirs=("$seeds")
for d in "$ROOT/tests/fuzz/seeds/$name" "$ROOT/tests/fuzz/regressions/$name"; do
    [ -d "$d" ] && dirs+=("$d")
done

artifacts="$ROOT/build/fuzz-artifacts"
mkdir -p "$artifacts"
# Inputs up to four times the largest seed (at least 4 KB, at most 64 KB; MAX_LEN=N sets it): room
# for anything a real file grows to, while a harness does not spend its time on inputs ten times
# longer than any real one (the command line's seeds are 100 bytes; with 64 KB allowed, its inputs
# grew past 6 KB in 8 minutes and it ran 3,000 inputs a second instead of 10,000).
largest=$(find "${dirs[@]}" -type f -printf '%s\n' | sort -n | tail -1)
max_len=${MAX_LEN:-$(( ${largest:-0} * 4 < 4096 ? 4096 : ${largest:-0} * 4 > 65536 ? 65536 : ${largest:-0} * 4 ))}
common=(-artifact_prefix="$artifacts/$name-" -print_final_stats=1 -max_len="$max_len" -rss_limit_mb=2048)
if [ -n "$runs" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$seeds" "$work"' EXIT
    exec "$bin" "${common[@]}" -timeout=20 -runs="$runs" -seed=1 "$work" "${dirs[@]}"
fi
corpus="$ROOT/build/fuzz-corpus/$name"
mkdir -p "$corpus"
long=("${common[@]}" -timeout=1200 -max_total_time="$seconds")
if [ -n "$until" ]; then long+=(-runs=$(( (until + workers - 1) / workers ))); fi
start=$(date +%s)
status=0
if [ "$workers" -gt 1 ]; then
    logs="$ROOT/build/fuzz-logs/$name"
    rm -rf "$logs"
    mkdir -p "$logs"
    # libFuzzer writes each job's log as fuzz-J.log in the working directory.
    (cd "$logs" && "$bin" "${long[@]}" -jobs="$workers" -workers="$workers" "$corpus" "${dirs[@]}") || status=$?
    cat "$logs"/fuzz-*.log >&2
    stats=$(cat "$logs"/fuzz-*.log)
else
    log=$(mktemp)
    trap 'rm -rf "$seeds" "$log"' EXIT
    "$bin" "${long[@]}" "$corpus" "${dirs[@]}" 2> >(tee "$log" >&2) || status=$?
    wait
    stats=$(cat "$log")
fi
executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' <<<"$stats" | awk '{ s += $2 } END { print s + 0 }')
# Every crash, leak, timeout or memory blow-up leaves its input, and says so once (a slow unit, one
# over 10 s, is written out too but is no failure).
crashes=$(grep 'Test unit written to' <<<"$stats" | grep -c -v -- '-slow-unit-' || true)
echo "fuzz: $name: $executions executions in $(( $(date +%s) - start )) s, $workers workers, $crashes crashes" >&2
exit "$status"
