#!/usr/bin/python3
"""Takes the same screenshots with two builds of the game and compares them pixel by pixel.

    tools/screens_diff.py BASE_BIN NEW_BIN OUTDIR [--only SUBSTRING] [--jobs N] [--window]

Every screen is taken headless (the offscreen software renderer) on a fresh save directory with a
fixed seed: the splash at several times, home with its daily popup (and claimed) and after it,
the Challenge list and its level info, the shop (each tab, its intro, scrolled), the home tours
(from a window run's replay), games at several times with --autoplay, the tutorial, every
--open-popup name, Challenge games, the pause menu and the game over popups.
Screens that need a click or a key are driven by a replay file the script writes (scripted input
at fixed frames), so both builds see the same input at the same frame.

With --window a few screens are also taken in a window under `xvfb-run -a` (and xdotool), with
`--renderer software` and `--renderer gl` (window runs follow the wall clock: animated screens may
differ by a frame, so only settled ones are taken).

Writes OUTDIR/base/NAME.png, OUTDIR/new/NAME.png, for each pair that differs OUTDIR/diff/NAME.png
(base | new | the differing pixels in red over a faded base, brighter for larger differences),
and OUTDIR/report.md: per screen (with --window also the new build's headless screen against its
window ones) the differing pixels, the largest channel difference and the
box that holds the differences. Exit code 0 when every pair is identical, 1 when some differ,
2 when a screenshot could not be taken. Needs PIL (Debian's python3-pil, in /usr/bin/python3).
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

FPS = 60
DT = 1.0 / FPS


def frame(seconds):
    return int(round(seconds * FPS))


def click(at, x, y):
    """A left click at (x, y) canvas pixels (the headless viewport is 1080 x 1920) at `at` s."""
    f = frame(at)
    return [
        {"f": f, "e": "mouse_move", "x": x, "y": y},
        {"f": f + 1, "e": "mouse_button", "button": 0, "down": True, "x": x, "y": y},
        {"f": f + 3, "e": "mouse_button", "button": 0, "down": False, "x": x, "y": y},
    ]


def key(at, name):
    f = frame(at)
    return [
        {"f": f, "e": "key_down", "key": name, "repeat": False},
        {"f": f + 2, "e": "key_up", "key": name, "repeat": False},
    ]


def wheel(at, x, y, dy):
    """The pointer to (x, y), then six wheel steps of dy (negative: down the page)."""
    f = frame(at)
    return [{"f": f, "e": "mouse_move", "x": x, "y": y}] + [
        {"f": f + 1 + i, "e": "mouse_wheel", "x": 0, "y": dy} for i in range(6)
    ]


# Where the home and shop buttons sit on the 1080 x 1920 canvas.
TAB_SHOP, TAB_HOME, TAB_CHALLENGE = (180, 1850), (540, 1850), (900, 1850)
SHOP_SKINS, SHOP_BACKGROUNDS = (290, 260), (790, 260)
SHOP_SECOND_ROW = (285, 1640)  # the first card's button on the second row
DAILY_CLAIM = (540, 1624)  # the daily popup's Claim all
LEVEL_1, LEVEL_20 = (200, 450), (874, 1350)  # on the Challenge list
SETTLED = 2.5  # s from the start of scene 1 until its popup has come in
POPUPS = [
    "setting", "rank", "warning", "complete", "levelChallengeComplete", "levelChallengeFail",
    "popupConfirmChallange", "docs", "newemoji", "suggest-laser", "suggest-shuffle", "option-laser",
    "option-shuffle", "accessibility", "paused", "star-panel",
]


def home_then(*events):
    """Home with its daily popup closed by Escape, then `events`."""
    out = key(1.5, "Escape")
    for e in events:
        out += e
    return out


def shots():
    """(name, arguments, scripted input or None, seconds of the screenshot)."""
    s = []
    for t in (0.1, 0.4, 0.8, 1.2, 1.6, 2.0, 2.4):
        s.append((f"splash-{t:.1f}", ["--seed", "1"], None, t))
    s.append(("home-daily", ["--scene", "1", "--seed", "1"], None, SETTLED))
    s.append(("home", ["--scene", "1", "--seed", "1"], home_then(), 3.0))
    s.append(("home-challenge", ["--scene", "1", "--seed", "1"], home_then(click(2.0, *TAB_CHALLENGE)), 3.5))
    s.append(("home-daily-claimed", ["--scene", "1", "--seed", "1"], click(2.6, *DAILY_CLAIM), 4.0))
    # Day 7 (two gifts) open, the six before it claimed.
    week = ["--save", "Login=6"] + sum((["--save", f"DayReward{d}=2"] for d in range(6)), [])
    s.append(("home-daily-week", ["--scene", "1", "--seed", "1"] + week, click(2.6, *DAILY_CLAIM), 4.0))
    # The level-info popup: level 1 (one target), and level 20 (four) in a developer build.
    s.append(("challenge-info-1", ["--scene", "1", "--seed", "1"],
              home_then(click(2.0, *TAB_CHALLENGE), click(3.5, *LEVEL_1)), 5.0))
    s.append(("challenge-info-20", ["--scene", "1", "--seed", "1", "--developer"],
              home_then(click(2.0, *TAB_CHALLENGE), click(3.5, *LEVEL_20)), 5.0))
    # The tours, as a window run has them.
    tours = ["--scene", "1", "--seed", "1", "--window-play", "--save", "TutDone"]
    s.append(("tour-shop-tab", tours, home_then(click(2.5, *TAB_SHOP)), 4.5))
    s.append(("tour-shop-free", tours, home_then(click(2.5, *TAB_SHOP), click(5.0, *SHOP_BACKGROUNDS)), 7.0))
    s.append(("tour-challenge-tab", tours + ["--save", "TutStore"], home_then(), 3.0))
    s.append(("tour-challenge-level", tours + ["--save", "TutStore"], home_then(click(3.0, *TAB_CHALLENGE)), 4.5))
    for t in (0.02, 0.05, 0.08, 0.15, 0.3, 1.5):
        s.append((f"shop-intro-{t:.2f}", ["--scene", "1", "--seed", "1"],
                  home_then(click(2.0, *TAB_SHOP)), 2.0 + 3 * DT + t))
    s.append(("shop-backgrounds", ["--scene", "1", "--seed", "1"],
              home_then(click(2.0, *TAB_SHOP), click(4.0, *SHOP_BACKGROUNDS)), 5.5))
    s.append(("shop-skins-again", ["--scene", "1", "--seed", "1"],
              home_then(click(2.0, *TAB_SHOP), click(4.0, *SHOP_BACKGROUNDS), click(5.0, *SHOP_SKINS)), 6.5))
    s.append(("shop-scrolled", ["--scene", "1", "--seed", "1"],
              home_then(click(2.0, *TAB_SHOP), wheel(4.0, 540, 1200, -1)), 5.5))
    s.append(("shop-developer", ["--scene", "1", "--seed", "1", "--developer"], home_then(click(2.0, *TAB_SHOP)), 4.0))
    s.append(("home-back-from-shop", ["--scene", "1", "--seed", "1"],
              home_then(click(2.0, *TAB_SHOP), click(4.0, *TAB_HOME)), 5.5))
    # A purchase and an equip: the balance counting down, the bought background equipped, Home.
    rich = ["--scene", "1", "--seed", "1", "--save", "Coin=5000", "--save", "TutStore"]
    buy = home_then(click(2.0, *TAB_SHOP), click(3.3, *SHOP_BACKGROUNDS), click(4.6, *SHOP_SECOND_ROW))
    s.append(("shop-buying", rich, buy, 4.8))
    s.append(("shop-bought", rich, buy, 6.5))
    equip = buy + click(7.0, *SHOP_SECOND_ROW) + click(8.3, *TAB_HOME)
    s.append(("shop-equipped", rich, equip, 7.8))
    s.append(("home-after-equip", rich, equip, 9.8))
    s.append(("open-shop", ["--scene", "1", "--seed", "1", "--open-popup", "shop"], None, 4.0))
    s.append(("tutorial", ["--scene", "2", "--seed", "1"], None, 2.0))
    for t in (1, 5, 20, 60, 150, 300):
        s.append((f"game-{t}", ["--scene", "2", "--seed", "3", "--autoplay"], None, float(t)))
    s.append(("game-level-numbers", ["--scene", "2", "--seed", "3", "--autoplay", "--level-numbers"], None, 60.0))
    # Keys alone, past the first game's lessons: aim, drop, swap, drop, then the pause menu.
    keys = key(1.0, "Left") + key(1.2, "Left") + key(1.5, "Space") + key(2.5, "Tab") + key(3.0, "Right")
    keys += key(3.3, "Space") + key(4.5, "Space")
    s.append(("game-keys", ["--scene", "2", "--seed", "1", "--save", "TutDone"], keys, 5.5))
    s.append(("game-paused", ["--scene", "2", "--seed", "1", "--save", "TutDone"], keys + key(6.0, "Escape"), 7.0))
    s.append(("game-over-warning", ["--scene", "2", "--seed", "1", "--autoplay"], None, 398.2))
    s.append(("game-over-counting", ["--scene", "2", "--seed", "1", "--autoplay"], None, 407.0))
    s.append(("game-over-claimed", ["--scene", "2", "--seed", "1", "--autoplay"], None, 409.0))
    for p in POPUPS:
        challenge = ["--challenge", "1"] if "Challenge" in p or "Challange" in p else []
        s.append((f"popup-{p}", ["--scene", "2", "--seed", "1", "--open-popup", p] + challenge, None, SETTLED))
    s.append(("challenge-1", ["--scene", "2", "--seed", "1", "--challenge", "1"], None, 3.0))
    s.append(("challenge-5-autoplay", ["--scene", "2", "--seed", "2", "--challenge", "5", "--autoplay"], None, 30.0))
    return s


# A window run under Xvfb, with a key the game does not bind pressed after 1.5 s: a window without
# a window manager may start behind a "Paused" panel, which a key ends.
WINDOW_RUN = """
"$@" &
game=$!
sleep 1.5
xdotool mousemove 5 5 key F12 2>/dev/null
wait $game
"""
WINDOW_SHOTS = ["popup-setting", "popup-rank", "popup-docs", "popup-accessibility", "popup-star-panel"]


def write_replay(path, seed, save, options, events, seconds, headless=True):
    """headless False: a window run's replay, which plays headless as it did in its window (tours)."""
    frames = max([frame(seconds)] + [e["f"] for e in events]) + 30
    with open(path, "w") as f:
        f.write(json.dumps({"replay": "catjar", "version": 1, "seed": seed, "headless": headless,
                            "options": options, "save": save}) + "\n")
        f.write(json.dumps({"f": 1, "dt": DT, "n": frames}) + "\n")
        for e in sorted(events, key=lambda e: e["f"]):
            f.write(json.dumps(e) + "\n")
        f.write(json.dumps({"end": True, "frames": frames, "summary": {}}) + "\n")


def replay_options(args):
    """The options a replay header carries, from the shot's arguments (the rest stay arguments)."""
    options, rest, seed = {}, [], 0
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--scene":
            options["startScene"] = int(args[i + 1])
            i += 2
        elif a == "--seed":
            seed = int(args[i + 1])
            i += 2
        elif a == "--open-popup":
            options["openPopup"] = args[i + 1]
            i += 2
        elif a == "--save":
            # A key of the save the run starts from (a replay's header carries the save): KEY sets
            # a flag, KEY=N a number.
            name, _, value = args[i + 1].partition("=")
            options.setdefault("save", {})[name] = ["int32", int(value)] if value else ["bool", True]
            i += 2
        elif a == "--developer":
            options["developer"] = True
            i += 1
        elif a == "--window-play":
            # Ours, not the game's: the replay is one of a window run (tours show).
            options["windowPlay"] = True
            i += 1
        elif a == "--autoplay":
            raise SystemExit("screens_diff: a replay cannot autoplay; give the shot no scripted input")
        else:
            rest.append(a)
            i += 1
    return seed, options, rest


def take(binary, name, args, events, at, out_png, scratch, window=None):
    save = tempfile.mkdtemp(prefix=name + "-", dir=scratch)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    if window:
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "bash", "-c", WINDOW_RUN, "window-run",
               binary, "--renderer", window, "--window-height", "960"]
        env.pop("SDL_VIDEODRIVER", None)
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
    else:
        cmd = [binary, "--headless"]
        env["SDL_VIDEODRIVER"] = "dummy"
    if events:
        seed, options, rest = replay_options(args)
        replay = os.path.join(save, "input.replay.jsonl")
        window_play = options.pop("windowPlay", False)
        write_replay(replay, seed, options.pop("save", {}), options, events, at, headless=not window_play)
        cmd += ["--replay", replay] + rest
    else:
        cmd += args
    cmd += ["--save-dir", save, "--screenshot", out_png, "--at", f"{at:.4f}", "--log-level", "error"]
    try:
        run = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=300)
        log = run.stderr
    except subprocess.TimeoutExpired:
        log = "timed out"
    shutil.rmtree(save, ignore_errors=True)
    if not os.path.exists(out_png):
        return f"{name}: no screenshot from {binary}: {log.strip()[-400:]}"
    return None


def compare(base_png, new_png, diff_png):
    """(differing pixels, largest channel difference, box) of two PNGs; writes the diff image."""
    a = Image.open(base_png).convert("RGBA")
    b = Image.open(new_png).convert("RGBA")
    if a.size != b.size:
        return None, None, f"sizes {a.size} and {b.size}"
    d = ImageChops.difference(a, b)
    channels = d.split()
    largest = max(c.getextrema()[1] for c in channels)
    if largest == 0:
        return 0, 0, None
    per_pixel = channels[0]
    for c in channels[1:]:
        per_pixel = ImageChops.lighter(per_pixel, c)
    mask = per_pixel.point(lambda v: 255 if v else 0)
    count = mask.histogram()[255]
    box = mask.getbbox()
    # Red over a faded base: faint for a step of 1, full red from a difference of 32 on.
    red = per_pixel.point(lambda v: 0 if v == 0 else min(255, 96 + v * 5))
    faded = Image.blend(a.convert("RGB"), Image.new("RGB", a.size, (255, 255, 255)), 0.7)
    faded.paste(Image.new("RGB", a.size, (255, 0, 0)), (0, 0), red)
    w, h = a.size
    sheet = Image.new("RGB", (w * 3, h), (255, 255, 255))
    sheet.paste(a.convert("RGB"), (0, 0))
    sheet.paste(b.convert("RGB"), (w, 0))
    sheet.paste(faded, (2 * w, 0))
    sheet.save(diff_png)
    return count, largest, box


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("base")
    p.add_argument("new")
    p.add_argument("outdir")
    p.add_argument("--only", default="", help="take only the screens whose name holds this text")
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--window", action="store_true", help="also a few screens in a window (xvfb-run)")
    a = p.parse_args()

    todo = [s for s in shots() if a.only in s[0]]
    runs = [(tag, binary, s, None) for s in todo for tag, binary in (("base", a.base), ("new", a.new))]
    if a.window:
        for kind in ("software", "gl"):
            for s in todo:
                if s[0] in WINDOW_SHOTS:
                    runs += [(tag + "-" + kind, binary, s, kind) for tag, binary in (("base", a.base), ("new", a.new))]
    for d in {r[0] for r in runs} | {"diff"}:
        os.makedirs(os.path.join(a.outdir, d), exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="screens-", dir=a.outdir)
    failures = []
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futures = [pool.submit(take, binary, name, args, events, at,
                               os.path.join(a.outdir, tag, name + ".png"), scratch, window)
                   for tag, binary, (name, args, events, at), window in runs]
        for f in futures:
            if f.result():
                failures.append(f.result())
    shutil.rmtree(scratch, ignore_errors=True)

    pairs = [("base", "new", s[0]) for s in todo]
    if a.window:
        pairs += [(f"base-{k}", f"new-{k}", s[0]) for k in ("software", "gl") for s in todo if s[0] in WINDOW_SHOTS]
        # How far the new build's window renderers are from its headless one.
        pairs += [("new", f"new-{k}", s[0]) for k in ("software", "gl") for s in todo if s[0] in WINDOW_SHOTS]
    lines = ["| screen | renderer | differing pixels | largest difference | box (x0, y0, x1, y1) |",
             "|---|---|---|---|---|"]
    differ = 0
    for left, right, name in pairs:
        kind = right.split("-", 1)[1] if "-" in right else "headless"
        if left == "new" and right != "new":
            kind = "new: headless / " + kind
        l = os.path.join(a.outdir, left, name + ".png")
        r = os.path.join(a.outdir, right, name + ".png")
        if not (os.path.exists(l) and os.path.exists(r)):
            lines.append(f"| {name} | {kind} | missing | | |")
            continue
        diff_name = name if kind == "headless" else f"{name}-{kind.replace('new: headless / ', 'headless-')}"
        count, largest, box = compare(l, r, os.path.join(a.outdir, "diff", diff_name + ".png"))
        if count is None:
            lines.append(f"| {name} | {kind} | {box} | | |")
            differ += 1
        else:
            differ += count > 0
            lines.append(f"| {name} | {kind} | {count} | {largest} | {box or ''} |")
    report = "\n".join(lines) + "\n"
    if failures:
        report += "\nNot taken:\n" + "\n".join("- " + f for f in failures) + "\n"
    with open(os.path.join(a.outdir, "report.md"), "w") as f:
        f.write(report)
    sys.stdout.write(report)
    print(f"{differ} of {len(pairs)} pairs differ; report in {os.path.join(a.outdir, 'report.md')}")
    return 2 if failures else (1 if differ else 0)


if __name__ == "__main__":
    sys.exit(main())
