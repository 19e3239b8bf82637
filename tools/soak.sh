#!/usr/bin/env bash
# Plays seeded autoplay games back to back in one process of the sanitizer build (asan preset) for
# HOURS of simulated game time, sampling the process's memory, and fails on any sanitizer report, a
# stall (no game finished for STALL wall seconds) or memory that keeps growing after the first games.
#
#   tools/soak.sh HOURS [SEED]        e.g. tools/soak.sh 24; SEED is the first game's (default 1)
#   STALL=600 BUILD=build/asan        the stall limit in wall seconds, the build tree
#
# The games are `catjar sim --jobs 1` (the real game scene, a fresh save each, the greedy bot).
# Writes its samples and the game lines to $OUT (default build/soak-<time>/).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
hours=${1:?usage: tools/soak.sh HOURS [SEED]}
seed=${2:-1}
build=${BUILD:-$ROOT/build/asan}
stall=${STALL:-600}
out=${OUT:-$ROOT/build/soak-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out"

if [ "$build" = "$ROOT/build/asan" ]; then "$ROOT/scripts/setup" asan >/dev/null; fi
cmake --build "$build" -j"${JOBS:-4}" --target catjar >/dev/null

# Games last about 4-5 simulated minutes; ask for enough and report what was played.
games=$(awk -v h="$hours" 'BEGIN { g = int(h * 3600 / 240) + 1; print (g < 2 ? 2 : g) }')
# A small quarantine so freed memory is reused and the resident size tracks live memory.
export ASAN_OPTIONS="quarantine_size_mb=16:detect_leaks=1:halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

"$build/src/catjar" sim --games "$games" --jobs 1 --seed "$seed" --max-seconds 1800 \
    --out "$out/games.jsonl" 2>"$out/stderr.log" &
pid=$!
echo "soak: $games games (about $hours simulated hours) in process $pid; samples in $out"
: > "$out/rss.tsv"
start=$(date +%s)
last_done=0
last_change=$start
stalled=0
while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    done_games=$(grep -c '"kind":"game"' "$out/games.jsonl" 2>/dev/null || true)
    done_games=${done_games:-0}
    now=$(date +%s)
    [ -n "$rss" ] && printf '%s\t%s\t%s\n' "$((now - start))" "$done_games" "$rss" >> "$out/rss.tsv"
    if [ "$done_games" != "$last_done" ]; then
        last_done=$done_games
        last_change=$now
    elif [ $((now - last_change)) -gt "$stall" ]; then
        stalled=1
        kill "$pid" 2>/dev/null || true
        break
    fi
    sleep 2
done
status=0
wait "$pid" || status=$?
last_done=$(grep -c '"kind":"game"' "$out/games.jsonl" 2>/dev/null || true)
last_done=${last_done:-0}

fail=0
if grep -Eq 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehaviorSanitizer' "$out/stderr.log"; then
    echo "soak: FAIL: sanitizer report (see $out/stderr.log):"
    grep -E -m 5 'ERROR: |runtime error:|SUMMARY:' "$out/stderr.log"
    fail=1
fi
if [ "$stalled" = 1 ]; then
    echo "soak: FAIL: no game finished for $stall s after game $last_done"
    fail=1
elif [ "$status" != 0 ]; then
    echo "soak: FAIL: the games ended with status $status (see $out/stderr.log)"
    fail=1
fi
played=$(grep '"kind":"game"' "$out/games.jsonl" | grep -o '"gameSeconds":[0-9.]*' | cut -d: -f2 |
    awk '{ s += $1 } END { printf "%.2f", s / 3600 }')
stuck=$(grep -c '"end":"stuck"' "$out/games.jsonl" || true)
# Memory: the highest resident size while games 2 to a quarter of the run were played, against the
# highest in the last quarter. Growth beyond 5 % + 16 MB means something keeps what it should free.
read -r base final samples < <(awk -F'\t' -v n="$last_done" '
    { t[NR] = $2; r[NR] = $3 }
    END {
        q = n / 4; if (q < 1) q = 1
        for (i = 1; i <= NR; ++i) {
            if (t[i] >= 1 && t[i] <= q && r[i] > base) base = r[i]
            if (t[i] >= n - q && r[i] > final) final = r[i]
        }
        print base + 0, final + 0, NR
    }' "$out/rss.tsv")
echo "soak: $last_done games, $played simulated hours, $stuck stuck, wall $(( $(date +%s) - start )) s;" \
    "RSS after the first games ${base} kB, in the last quarter ${final} kB ($samples samples)"
if [ "$last_done" -ge 4 ] && [ "$base" -gt 0 ] && [ "$final" -gt $((base + base / 20 + 16384)) ]; then
    echo "soak: FAIL: memory keeps growing after the first games"
    fail=1
fi
[ "$fail" = 0 ] && echo "soak: PASS"
exit "$fail"
