#!/usr/bin/env python3
"""The balance report tool on a small results fixture: both files are made, the page states the
sample and marks the Challenge level no game won, and bad input is refused naming the line.
Exits 77 (skipped) when Debian's python3-matplotlib or python3-numpy is not installed."""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "tools", "balance_report.py")
FIXTURE = os.path.join(HERE, "data", "sim_results.jsonl")
SKIP = 77


def run(*args):
    return subprocess.run([sys.executable, TOOL] + list(args), capture_output=True, text=True)


def main():
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    work = tempfile.mkdtemp(prefix="catjar-report-")
    try:
        prefix = os.path.join(work, "report")
        done = run(FIXTURE, "--out", prefix)
        if done.returncode == 3:
            print("skipped: " + done.stderr.strip())
            return SKIP
        check(done.returncode == 0, "the tool failed: " + done.stderr)
        check(os.path.getsize(prefix + ".png") > 20000, "the PNG is missing or empty")
        with open(prefix + ".png", "rb") as png:
            check(png.read(8) == b"\x89PNG\r\n\x1a\n", "the picture is not a PNG")
        page = open(prefix + ".html", encoding="utf-8").read()
        for part in ("<th>games</th><td>21</td>", "<th>seeds</th><td>100-111</td>",
                     "<th>bot</th><td>greedy</td>", "<th>build</th><td>0.1.0-fixture</td>",
                     "<th>games that could not be played</th><td>1</td>", "report.png",
                     "<tr class='lost'><td>3</td><td>3</td><td>0</td><td>0%</td><td>never won</td></tr>",
                     "<td>1</td><td>3</td><td>3</td><td>100%</td><td>67.5 s</td>"):
            check(part in page, "the page lacks " + part)

        # Default output: beside the results.
        beside = os.path.join(work, "run.jsonl")
        shutil.copy(FIXTURE, beside)
        check(run(beside).returncode == 0 and os.path.exists(os.path.join(work, "run.png"))
              and os.path.exists(os.path.join(work, "run.html")), "no files beside the results")

        bad_cases = [
            ("not JSON", '{"kind":"game"\n', "line 1: not JSON"),
            ("missing field", '{"kind":"summary"}\n{"kind":"game","score":3}\n', "line 2: game field 'gameSeconds'"),
            ("no games", '{"kind":"summary"}\n', "no game lines"),
        ]
        for name, text, expected in bad_cases:
            path = os.path.join(work, "bad.jsonl")
            with open(path, "w") as out:
                out.write(text)
            result = run(path)
            check(result.returncode == 2 and expected in result.stderr,
                  "%s: exit %d, %r" % (name, result.returncode, result.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
