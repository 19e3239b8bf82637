#!/usr/bin/python3
"""Balance report: reads the JSON lines of `catjar sim` and writes a one-page PNG and an HTML page
beside them (or at --out PREFIX): score and game-length histograms, the highest level reached,
coins per minute, and for Challenge levels the win rate and the median time along the ladder, the
levels no game won marked. The page states the sample (games, seeds, bot, build) so two reports
can be compared.

Usage: tools/balance_report.py RESULTS.jsonl [--out PREFIX] [--title TEXT]
Needs Debian's python3-matplotlib and python3-numpy (scripts/setup --report installs them).
"""

import argparse
import datetime
import html
import json
import os
import statistics
import sys

SYSTEM_PYTHON = "/usr/bin/python3"

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np
except ImportError as missing:
    # Another python3 may come first on PATH; Debian's packages live with the system one.
    if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and os.path.exists(SYSTEM_PYTHON) \
            and not os.environ.get("CATJAR_REPORT_REEXEC"):
        os.environ["CATJAR_REPORT_REEXEC"] = "1"
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
    sys.stderr.write("balance_report: %s; install python3-matplotlib and python3-numpy "
                     "(scripts/setup --report does)\n" % missing)
    sys.exit(3)


class InputError(Exception):
    pass


def read_results(path):
    """Game lines, error lines and the summary line (None when absent) of a sim output."""
    games, errors, summary = [], [], None
    try:
        handle = open(path, encoding="utf-8")
    except OSError as e:
        raise InputError("%s: cannot read: %s" % (path, e.strerror))
    with handle:
        for number, text in enumerate(handle, 1):
            if not text.strip():
                continue
            try:
                line = json.loads(text)
            except ValueError:
                raise InputError("%s: line %d: not JSON" % (path, number))
            if not isinstance(line, dict):
                raise InputError("%s: line %d: not a JSON object" % (path, number))
            kind = line.get("kind")
            if kind == "summary":
                summary = line
            elif kind == "error":
                errors.append(line)
            elif kind == "game":
                for field, types in (("score", (int, float)), ("gameSeconds", (int, float)),
                                     ("highestLevel", int), ("coins", (int, float)), ("end", str)):
                    if not isinstance(line.get(field), types) or isinstance(line.get(field), bool):
                        raise InputError("%s: line %d: game field '%s' is missing or of the wrong type"
                                         % (path, number, field))
                games.append(line)
            else:
                raise InputError("%s: line %d: unknown kind %r" % (path, number, kind))
    if not games:
        raise InputError("%s: no game lines" % path)
    return games, errors, summary


def sample(games, summary, path):
    """What the report is about, from the summary line where there is one."""
    seeds = sorted(g.get("seed", 0) for g in games)
    bots = sorted({g.get("bot", "?") for g in games})
    modes = sorted({g.get("mode", "?") for g in games})
    s = summary or {}
    return [
        ("games", str(len(games))),
        ("seeds", "%s-%s" % (s.get("seedFirst", seeds[0]), s.get("seedLast", seeds[-1]))),
        ("bot", ", ".join(bots)),
        ("mode", ", ".join(modes)),
        ("build", str(s.get("build", "unknown"))),
        ("game-time limit", "%s s" % s.get("maxSeconds", "?")),
        ("source", os.path.basename(path)),
    ]


def ladder(games):
    """Per Challenge level: games, wins, win rate and the median seconds of its won games."""
    levels = {}
    for g in games:
        if g.get("mode") != "challenge" or not isinstance(g.get("level"), int):
            continue
        entry = levels.setdefault(g["level"], {"games": 0, "wins": 0, "won_seconds": []})
        entry["games"] += 1
        if g["end"] == "won":
            entry["wins"] += 1
            entry["won_seconds"].append(g["gameSeconds"])
    rows = []
    for level in sorted(levels):
        e = levels[level]
        rows.append({"level": level, "games": e["games"], "wins": e["wins"],
                     "rate": e["wins"] / e["games"],
                     "median": statistics.median(e["won_seconds"]) if e["won_seconds"] else None})
    return rows


def draw(games, rows, facts, png_path):
    scores = np.array([g["score"] for g in games], dtype=float)
    minutes = np.array([g["gameSeconds"] for g in games], dtype=float) / 60.0
    highest = [g["highestLevel"] for g in games]
    per_minute = np.array([g["coins"] / (g["gameSeconds"] / 60.0) for g in games if g["gameSeconds"] > 0])

    # The Challenge row only when the sample has Challenge games.
    fig, axes = plt.subplots(3 if rows else 2, 2, figsize=(11.7, 12.5 if rows else 8.6))
    fig.suptitle("CatJar balance: " + ", ".join("%s %s" % kv for kv in facts[:5]), fontsize=11)

    ax = axes[0][0]
    ax.hist(scores, bins=min(30, max(5, len(games) // 4)), color="#f2a541", edgecolor="#6b4a12")
    ax.axvline(np.mean(scores), color="#333", linestyle="--", label="mean %.0f" % np.mean(scores))
    ax.set_title("Score")
    ax.set_xlabel("points")
    ax.set_ylabel("games")
    ax.legend()

    ax = axes[0][1]
    ax.hist(minutes, bins=min(30, max(5, len(games) // 4)), color="#5aa9e6", edgecolor="#1d4f75")
    ax.axvline(np.median(minutes), color="#333", linestyle="--", label="median %.1f min" % np.median(minutes))
    ax.set_title("Game length")
    ax.set_xlabel("game minutes")
    ax.set_ylabel("games")
    ax.legend()

    ax = axes[1][0]
    counts = [highest.count(level) for level in range(1, 13)]
    ax.bar(range(1, 13), counts, color="#8ac926", edgecolor="#3f5f10")
    ax.set_xticks(range(1, 13))
    ax.set_title("Highest level reached")
    ax.set_xlabel("level")
    ax.set_ylabel("games")

    ax = axes[1][1]
    if len(per_minute):
        ax.hist(per_minute, bins=min(30, max(5, len(per_minute) // 4)), color="#ffca3a", edgecolor="#7a5c00")
        ax.axvline(np.median(per_minute), color="#333", linestyle="--",
                   label="median %.0f" % np.median(per_minute))
        ax.legend()
    ax.set_title("Coins per minute")
    ax.set_xlabel("coins per game minute")
    ax.set_ylabel("games")

    if rows:
        win_ax, time_ax = axes[2]
        levels = [r["level"] for r in rows]
        rates = [r["rate"] * 100.0 for r in rows]
        colours = ["#d62828" if r["wins"] == 0 else "#6a4c93" for r in rows]
        win_ax.bar(levels, rates, color=colours)
        for r in rows:
            if r["wins"] == 0:
                win_ax.text(r["level"], 2, "x", ha="center", color="#d62828", fontsize=12, fontweight="bold")
        win_ax.set_ylim(0, 105)
        ticks = levels[::max(1, (len(levels) + 24) // 25)]  # at most about 25 labels
        win_ax.set_xticks(ticks)
        win_ax.set_title("Challenge win rate (x: no game won)")
        win_ax.set_xlabel("level")
        win_ax.set_ylabel("% of games won")
        won = [r for r in rows if r["median"] is not None]
        time_ax.plot([r["level"] for r in won], [r["median"] for r in won], marker="o", color="#1982c4")
        for r in rows:
            if r["median"] is None:
                time_ax.axvspan(r["level"] - 0.4, r["level"] + 0.4, color="#d62828", alpha=0.15)
                time_ax.text(r["level"], 0.5, "never won", rotation=90, ha="center", va="center",
                             color="#d62828", transform=time_ax.get_xaxis_transform())
        time_ax.set_xticks(ticks)
        time_ax.set_xlim(min(levels) - 0.6, max(levels) + 0.6)
        time_ax.set_title("Challenge median time of a win (red: never won)")
        time_ax.set_xlabel("level")
        time_ax.set_ylabel("game seconds")
    fig.tight_layout(rect=(0, 0, 1, 0.97))
    fig.savefig(png_path, dpi=90)
    plt.close(fig)


def write_html(games, errors, rows, facts, png_name, html_path, title):
    scores = [g["score"] for g in games]
    seconds = [g["gameSeconds"] for g in games]
    total_minutes = sum(seconds) / 60.0
    ends = {}
    for g in games:
        ends[g["end"]] = ends.get(g["end"], 0) + 1
    figures = [
        ("mean score", "%.1f" % statistics.mean(scores)),
        ("median score", "%.0f" % statistics.median(scores)),
        ("score range", "%d-%d" % (min(scores), max(scores))),
        ("median game length", "%.1f s" % statistics.median(seconds)),
        ("coins per minute", "%.1f" % (sum(g["coins"] for g in games) / total_minutes if total_minutes else 0)),
        ("mean highest level", "%.2f" % statistics.mean(g["highestLevel"] for g in games)),
        ("endings", ", ".join("%s %d" % kv for kv in sorted(ends.items()))),
        ("games that could not be played", str(len(errors))),
    ]
    e = html.escape
    parts = ["<!DOCTYPE html>", "<html><head><meta charset='utf-8'><title>%s</title>" % e(title),
             "<style>body{font-family:sans-serif;margin:2em;max-width:70em}"
             "table{border-collapse:collapse;margin-bottom:1.5em}"
             "td,th{border:1px solid #ccc;padding:.3em .8em;text-align:left}"
             "th{background:#f4f0e8}.lost{color:#d62828;font-weight:bold}</style></head><body>",
             "<h1>%s</h1>" % e(title), "<h2>Sample</h2><table>"]
    parts += ["<tr><th>%s</th><td>%s</td></tr>" % (e(k), e(v)) for k, v in facts]
    parts.append("<tr><th>made</th><td>%s</td></tr></table>"
                 % e(datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")))
    parts.append("<h2>Figures</h2><table>")
    parts += ["<tr><th>%s</th><td>%s</td></tr>" % (e(k), e(v)) for k, v in figures]
    parts.append("</table>")
    if rows:
        parts.append("<h2>Challenge ladder</h2><table><tr><th>level</th><th>games</th><th>won</th>"
                     "<th>win rate</th><th>median time of a win</th></tr>")
        for r in rows:
            lost = r["wins"] == 0
            parts.append("<tr%s><td>%d</td><td>%d</td><td>%d</td><td>%.0f%%</td><td>%s</td></tr>" % (
                " class='lost'" if lost else "", r["level"], r["games"], r["wins"], r["rate"] * 100,
                "never won" if lost else "%.1f s" % r["median"]))
        parts.append("</table>")
    parts.append("<h2>Plots</h2><img src='%s' alt='balance plots' style='max-width:100%%'>" % e(png_name))
    parts.append("</body></html>")
    with open(html_path, "w", encoding="utf-8") as out:
        out.write("\n".join(parts) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description="Balance report of catjar sim results.")
    parser.add_argument("results", help="the JSON lines catjar sim wrote")
    parser.add_argument("--out", help="prefix of the two files (default: the results path without .jsonl)")
    parser.add_argument("--title", default="CatJar balance report")
    args = parser.parse_args(argv)
    prefix = args.out or (args.results[:-6] if args.results.endswith(".jsonl") else args.results)
    try:
        games, errors, summary = read_results(args.results)
    except InputError as e:
        sys.stderr.write("balance_report: %s\n" % e)
        return 2
    facts = sample(games, summary, args.results)
    rows = ladder(games)
    png_path, html_path = prefix + ".png", prefix + ".html"
    draw(games, rows, facts, png_path)
    write_html(games, errors, rows, facts, os.path.basename(png_path), html_path, args.title)
    print(png_path)
    print(html_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
