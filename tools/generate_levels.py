#!/usr/bin/env python3
"""Writes content/levels/mode1.json and mode2.json: the 30 levels of each mode.

Targets, rewards and clocks rise with the level; positions come from a seeded
generator so the files are reproducible. Run from the repository root."""

import json
import math
import random

HELI_LEVELS = {1: {13: 2, 19: 3, 24: 3, 29: 4}, 2: {8: 2, 11: 2, 24: 3}}
WAVE_LEVELS = {1: {10: [3, 4], 20: [4, 5, 6], 30: [5, 6, 7, 8]}, 2: {}}
RETURN_FIRE = {1: {3, 9, 17, 20, 22, 23, 25, 27, 28}, 2: {4, 7, 11, 17, 18, 20, 21, 23, 28, 30}}
ESCAPE_LEVELS = {1: {7, 15, 22, 27}, 2: {6, 14, 19, 26}}
PLACES = {1: ["the farm road", "the quarry", "the fuel depot", "the old mill", "the checkpoint",
              "the river bridge", "the radio mast", "the supply yard"],
          2: ["the market square", "the city hall", "the tram station", "the harbour gate",
              "the bank street", "the hotel plaza", "the embassy row", "the old bazaar"]}
ENEMY_POSES = ["IdelShooting", "IsRifleCrouchPose", "IsTakecovershoot", "IspistolShoot"]
CIVILIAN_POSES = ["IsTalking", "IsPhoneTalking", "IsSittingTalking", "FemaleIdel", "IsTyping", "Ispraying",
                  "IsHandsUp"]
SPAWN = [0.0, 14.0, -60.0]


def r1(v):
    return round(v, 1)


def point(rng, xr, zr):
    return [r1(rng.uniform(*xr)), 0.0, r1(rng.uniform(*zr))]


def level_entry(mode, n):
    rng = random.Random(mode * 1000 + n)
    place = PLACES[mode][(n - 1) % len(PLACES[mode])]
    entry = {"level": n, "heliTarget": 0, "spawn": {"position": SPAWN, "yaw": 0},
             "view": {"position": [0.0, 34.0, -40.0], "yaw": 0, "pitch": 28}}
    characters, helicopters, fail_zones = [], [], []
    hard = 1 if mode == 2 else 0
    if n in WAVE_LEVELS[mode]:
        counts = WAVE_LEVELS[mode][n]
        entry.update(killTarget=0, reward=600 + 120 * n, clock=150 + 75 * len(counts))
        entry["waves"] = {
            "timeBetweenwaves": 5,
            "spawnPoints": [[-30.0, 0.0, 95.0], [0.0, 0.0, 110.0], [30.0, 0.0, 95.0]],
            "list": [{"name": f"Wave {i + 1}", "count": c, "rate": r1(0.5 + 0.1 * i),
                      "hitPoints": 100 + 10 * n} for i, c in enumerate(counts)]}
        entry["description"] = (f"Hold {place}. {len(counts)} waves of hostiles are coming: "
                                f"stop every one of them.")
    elif n in HELI_LEVELS[mode]:
        hits = HELI_LEVELS[mode][n]
        entry.update(killTarget=0, heliTarget=hits, reward=700 + 110 * n, clock=90 + 30 * hits)
        for k in range(max(1, hits // 2)):
            cx, cz, radius, height = rng.uniform(-20, 20), rng.uniform(50, 90), 18 + 4 * k, 30 + 6 * k
            path = [[r1(cx + radius * math.cos(a * math.pi / 4)), float(height),
                     r1(cz + radius * math.sin(a * math.pi / 4))] for a in range(8)]
            helicopters.append({"position": path[0], "hitPoints": 400, "path": path})
        for _ in range(2 + n // 8):
            characters.append({"role": "civilian", "position": point(rng, (-8, 8), (20, 80)),
                               "yaw": rng.choice([0, 90, 180, 270]), "animation": [rng.choice(CIVILIAN_POSES)]})
        entry["description"] = (f"Enemy helicopters over {place}. Land {hits} hits on them before "
                                f"they get away. Civilians below: watch your fire.")
    else:
        kills = min(10, 1 + (n - 1) // 3 + hard)
        enemies = kills + (1 if n >= 15 else 0)
        civilians = 1 + n // 5 + hard
        entry.update(killTarget=kills, reward=400 + 100 * n + 50 * hard,
                     clock=max(90, 15 * round((45 + 30 * kills) / 15)))
        for i in range(enemies):
            c = {"role": "enemy", "position": point(rng, (-30, 30), (15, 100)),
                 "yaw": 180, "hitPoints": 100 if n < 16 else 150,
                 "animation": [rng.choice(ENEMY_POSES)]}
            if n in RETURN_FIRE[mode]:
                c["attackDamage"] = 3 + n // 4
            if i == 0 and civilians > 0:
                c["fleeOnDeath"] = True
            if n >= 5 and i % 3 == 1:
                c["walkTo"] = point(rng, (-30, 30), (15, 100))
                c["animation"] = ["IsRifleWalk"]
            characters.append(c)
        for _ in range(civilians):
            c = {"role": "civilian", "position": point(rng, (-10, 10), (10, 90)),
                 "yaw": rng.choice([0, 90, 180, 270]), "animation": [rng.choice(CIVILIAN_POSES)]}
            if rng.random() < 0.4:
                c["walkTo"] = point(rng, (-10, 10), (10, 90))
                c["animation"] = ["IsWalking"]
            characters.append(c)
        if n in ESCAPE_LEVELS[mode]:
            runner = next(c for c in characters if c["role"] == "enemy")
            exit_point = [r1(runner["position"][0] + 40), 0.0, 120.0]
            runner["walkTo"] = exit_point
            runner["animation"] = ["IsRifleRun"]
            fail_zones.append({"position": [exit_point[0], 1.0, exit_point[2]], "size": [8.0, 4.0, 8.0]})
            extra = " One of them is escaping: stop him before he reaches the exit."
        else:
            extra = ""
        entry["description"] = (f"Eliminate {kills} armed hostile{'s' if kills > 1 else ''} at {place}."
                                f"{extra} Do not harm civilians.")
    if characters:
        entry["characters"] = characters
    if helicopters:
        entry["helicopters"] = helicopters
    if fail_zones:
        entry["failZones"] = fail_zones
    return entry


def main():
    for mode in (1, 2):
        data = {"mode": mode, "levels": [level_entry(mode, n) for n in range(1, 31)]}
        with open(f"content/levels/mode{mode}.json", "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
