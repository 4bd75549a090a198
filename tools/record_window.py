#!/usr/bin/env python3
"""Plays a kept window recording again as a person does and keeps the new one.

    tools/record_window.py [NAME] [--display N]     (default: window_level1, display 99)

The game runs in a window on a virtual display (Xvfb, started when the display
is not there) and is played with xdotool: clicks on buttons, the mouse turned
to aim, the right button for the scope, the left one to fire. Where to click
and how far to turn comes from a headless run of the same steps first (the
console tells each button's place on the screen and where the view must turn
to see the target), so a button or a target moved by a change to the game is
still found. The new recording is kept when the game ended where the plan
says (checked on the saved progress it left) and replays with --check.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 1280, 720
# The shell's mouse turn (InputBridge): degrees a pixel at a 60-degree view,
# finer in proportion to a narrower one, times the player's look sensitivity
# (1 on a fresh install).
TURN_PER_PIXEL = 0.11
# The close button of the shell's full-screen ads (Overlays), top right.
AD_CLOSE = (WIDTH - 24 - 32, 24 + 32)

# Each plan: the steps a person takes, and what the saved progress shows after.
#   tap BUTTON SECONDS   tap the button (an object's name), then wait
#   ad SECONDS           wait, then close the full-screen ad on screen
#   aim OBJECT           turn the mouse until the view is on the object
#   zoom                 hold the right button (the scope) from here on
#   fire SECONDS         left click, let the scope go, wait
PLANS = {
    "window_level1": {
        "about": "A fresh install: the privacy notice accepted; free cash from a rewarded ad "
                 "watched to the end; the first gun; level 1 of the first mode; the view turned "
                 "with the mouse to the enemy's head, the scope, the shot; the interstitial "
                 "closed; the reward doubled by a second rewarded ad; the menu; QUIT, YES.",
        "steps": [
            ("tap", "PrivacyAcceptButton", 10),
            ("tap", "GetCashButton", 2),
            ("ad", 4.5),
            ("tap", "PlayButton", 3),
            ("tap", "SelectButton", 2),
            ("tap", "ModeContinueButton", 2),
            ("tap", "M1LevelStartButton", 9),
            ("tap", "ObjectiveStartBtn", 3),
            ("aim", "Enemy1_1_Head"),
            ("zoom",),
            ("fire", 18),
            ("ad", 0.5),
            ("tap", "doubleRbutton", 6.5),
            ("ad", 0),
            ("tap", "CompleteMenuButton", 8),
            ("tap", "QuitButton", 2),
            ("tap", "QuitYesButton", 3),
        ],
        "expect": ["expect pref.int.level == 1", "expect pref.int.TotalCurrency == 7500"],
    },
}


def fail(message):
    print("record: " + message, file=sys.stderr)
    sys.exit(1)


def headless(binary, lines, work, name):
    script = os.path.join(work, name + ".vxs")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    store = os.path.join(work, name + ".db")
    out = subprocess.run([binary, "--headless", "--script", script, "--store", store],
                         capture_output=True, text=True)
    return out.returncode, out.stdout


def where_to(binary, steps, work):
    """Plays the steps headless; returns each tap's click point and each aim's turn in pixels."""
    lines = ["boot"]
    for step in steps:
        if step[0] == "tap":
            lines += ["until object.%s.active == true 30" % step[1],
                      "get object.%s.UIRect.screenCenter" % step[1],
                      "press object.%s" % step[1], "run %g" % max(1.0, step[2] / 2)]
        elif step[0] == "aim":
            lines += ["get LookInput.yaw", "get LookInput.pitch", "get LookInput.object.Camera.fieldOfView",
                      "aim object.%s" % step[1], "get LookInput.yaw", "get LookInput.pitch"]
        elif step[0] == "zoom":
            lines += ["input zoom down", "run 1"]
        elif step[0] == "fire":
            lines += ["input fire tap", "frames 3", "input zoom up", "run %g" % step[1]]
    code, out = headless(binary, lines, work, "where")
    values = [line.split(" = ", 1)[1] for line in out.splitlines() if " = " in line]
    if code != 0:
        fail("the steps do not play headless:\n" + out)
    points = []
    for step in steps:
        if step[0] == "tap":
            x, y = (float(v) for v in values.pop(0).strip("()").split(","))
            points.append((round(x), round(HEIGHT - y)))
        elif step[0] == "aim":
            yaw0, pitch0, fov, yaw1, pitch1 = (float(values.pop(0)) for _ in range(5))
            k = TURN_PER_PIXEL * fov / 60.0
            points.append((round((yaw1 - yaw0) / k), round((pitch1 - pitch0) / k)))
    return points


def xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def turn(dx, dy):
    while dx or dy:
        sx, sy = max(-20, min(20, dx)), max(-20, min(20, dy))
        xdo("mousemove_relative", "--", sx, sy)
        dx, dy = dx - sx, dy - sy
        time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("name", nargs="?", default="window_level1", choices=sorted(PLANS))
    parser.add_argument("--display", default="99")
    args = parser.parse_args()
    plan = PLANS[args.name]
    binary = os.environ.get("VANTORAX", os.path.join(ROOT, "build", "release", "vantorax"))
    if not os.access(binary, os.X_OK):
        subprocess.run([os.path.join(ROOT, "run"), "build", "release"], check=True, stdout=subprocess.DEVNULL)
    for tool in ("xdotool", "Xvfb"):
        if not shutil.which(tool):
            fail("needs xdotool and Xvfb (apt-get install xdotool xvfb)")

    work = tempfile.mkdtemp(prefix="vx-record-window-")
    display = ":" + args.display
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    os.environ["DISPLAY"] = display
    xvfb = game = None
    try:
        points = where_to(binary, plan["steps"], work)
        if subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True).returncode != 0:
            xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "%dx%d x24" % (WIDTH, HEIGHT)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(2)
        recording = os.path.join(work, args.name + ".vxr")
        store = os.path.join(work, "prefs.db")
        game = subprocess.Popen([binary, "--window", "%dx%d" % (WIDTH, HEIGHT), "--store", store,
                                 "--record", recording], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(4)
        for step in plan["steps"]:
            if step[0] == "tap":
                x, y = points.pop(0)
                xdo("mousemove", x, y, "click", 1)
                time.sleep(step[2])
            elif step[0] == "ad":
                time.sleep(step[1] + 1.2)  # an interstitial closes after a second
                xdo("mousemove", *AD_CLOSE, "click", 1)
                time.sleep(2)
            elif step[0] == "aim":
                turn(*points.pop(0))
                time.sleep(0.5)
            elif step[0] == "zoom":
                xdo("mousedown", 3)
                time.sleep(1.2)
            elif step[0] == "fire":
                xdo("click", 1)
                time.sleep(3)
                xdo("mouseup", 3)
                time.sleep(step[1])
        try:
            game.wait(60)
        except subprocess.TimeoutExpired:
            shot = os.path.join(tempfile.gettempdir(), "record-window-last.png")
            subprocess.run(["import", "-window", "root", shot], capture_output=True)
            fail("the game is still running when the plan is done (a step missed); %s.vxr is left as it "
                 "was; the screen as the plan left it: %s" % (args.name, shot))
        game = None
        check = os.path.join(work, "check.vxs")
        with open(check, "w") as f:
            f.write("\n".join(["boot"] + plan["expect"]) + "\n")
        out = subprocess.run([binary, "--headless", "--script", check, "--store", store],
                             capture_output=True, text=True)
        if out.returncode != 0:
            fail("the game did not end where the plan says; %s.vxr is left as it was:\n%s" % (args.name, out.stdout))
        replay = subprocess.run([binary, "--headless", "--replay", recording, "--check"],
                                capture_output=True, text=True)
        if replay.returncode != 0:
            fail("the new recording does not replay:\n" + replay.stdout)
        shutil.move(recording, os.path.join(ROOT, "tests", "recordings", args.name + ".vxr"))
        print("record: %s: %s" % (args.name, replay.stdout.strip().splitlines()[-1]))
    finally:
        if game:
            game.kill()
        if xvfb:
            xvfb.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
