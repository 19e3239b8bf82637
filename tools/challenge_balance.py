#!/usr/bin/env python3
"""Plays every Challenge level from an empty jar with the autoplay bot and fixed seeds, and
writes the table the balance test checks (data/challenge_balance.json).

Each run is `catjar --headless --challenge N --seed S --autoplay --stop-after-clears 1`: the bot
never watches an ad, so a win is a win without playing on; an overflow it gives up ends the run
as lost. The ladder passes when every level is won in at least 3 of the 5 runs within the time
limit and the median clear time rises from each block of five levels to the next.

  tools/challenge_balance.py [--catjar build/release/src/catjar] [--jobs 6] [--check-only]
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEEDS = [1, 2, 3, 4, 5]
MAX_SECONDS = 600
MIN_WINS = 3
BLOCK = 5


def ladder_hash(ladder):
    """FNV-1a 64 of the levels as 'coins:TYPE*amount,...;' (the test computes the same)."""
    text = ""
    for level in ladder["levels"]:
        text += str(level["coinBonus"]) + ":"
        text += ",".join(f'{t["typeEmoji"]}*{t["amount"]}' for t in level["requireChallenges"])
        text += ";"
    h = 0xCBF29CE484222325
    for byte in text.encode():
        h ^= byte
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"{h:016x}"


def play(catjar, level, seed):
    with tempfile.TemporaryDirectory() as save:
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        out = subprocess.run(
            [catjar, "--headless", "--save-dir", save, "--challenge", str(level), "--seed", str(seed),
             "--autoplay", "--seconds", str(MAX_SECONDS), "--stop-after-clears", "1", "--log-level", "none"],
            capture_output=True, text=True, env=env, timeout=600)
    for line in reversed(out.stdout.splitlines()):
        if line.startswith("{"):
            record = json.loads(line).get("challenge", {})
            times = record.get("clearSeconds", [])
            return round(times[0], 1) if times else None
    raise RuntimeError(f"level {level} seed {seed}: no summary\n{out.stderr[-2000:]}")


def check(table):
    """The failures of a table, as lines (empty: it passes)."""
    problems = []
    for row in table["levels"]:
        wins = [t for t in row["clearSeconds"] if t is not None]
        if len(wins) < MIN_WINS:
            problems.append(f'level {row["level"]}: won {len(wins)} of {len(row["clearSeconds"])}')
    blocks = table["blockMedians"]
    for i in range(1, len(blocks)):
        if not blocks[i] > blocks[i - 1]:
            problems.append(f"block {i + 1} median {blocks[i]} s is not above block {i}'s {blocks[i - 1]} s")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--catjar", default=os.path.join(ROOT, "build/release/src/catjar"))
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--out", default=os.path.join(ROOT, "data/challenge_balance.json"))
    parser.add_argument("--check-only", action="store_true", help="check the committed table, play nothing")
    args = parser.parse_args()

    ladder = json.load(open(os.path.join(ROOT, "data/challenge.json")))
    if args.check_only:
        table = json.load(open(args.out))
        problems = check(table)
        if table["ladderHash"] != ladder_hash(ladder):
            problems.append("the table is for another ladder: run tools/challenge_balance.py")
        print("\n".join(problems) or "balance table passes")
        return 1 if problems else 0

    n = len(ladder["levels"])
    jobs = [(level, seed) for level in range(1, n + 1) for seed in SEEDS]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(play, args.catjar, level, seed): (level, seed) for level, seed in jobs}
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            results[futures[future]] = future.result()
            print(f"\r{done}/{len(jobs)} runs", end="", file=sys.stderr, flush=True)
    print(file=sys.stderr)

    rows = []
    for level in range(1, n + 1):
        times = [results[(level, seed)] for seed in SEEDS]
        wins = [t for t in times if t is not None]
        rows.append({"level": level, "clearSeconds": times,
                     "median": round(statistics.median(wins), 1) if wins else None})
    medians = []
    for start in range(0, n, BLOCK):
        wins = [t for row in rows[start:start + BLOCK] for t in row["clearSeconds"] if t is not None]
        medians.append(round(statistics.median(wins), 1) if wins else None)
    table = {
        "$schema_doc": "Written by tools/challenge_balance.py: each level played from an empty jar by the "
                       "autoplay bot with the seeds below; clearSeconds: game seconds to the first clear per "
                       "seed, null when lost (the bot takes no ad, so no run plays on); blockMedians: the "
                       "median clear time of each block of five levels. ladderHash ties it to challenge.json.",
        "ladderHash": ladder_hash(ladder),
        "seeds": SEEDS,
        "maxSeconds": MAX_SECONDS,
        "levels": rows,
        "blockMedians": medians,
    }
    with open(args.out, "w") as f:
        json.dump(table, f, indent=1)
        f.write("\n")
    for row in rows:
        print(f'level {row["level"]:2}: ' + " ".join(f"{t:6.1f}" if t is not None else "  lost" for t in row["clearSeconds"])
              + f'   median {row["median"]}')
    print("block medians:", medians)
    problems = check(table)
    print("\n".join(problems) or "balance passes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
