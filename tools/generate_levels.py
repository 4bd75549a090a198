#!/usr/bin/env python3
"""Writes the places and levels of both gameplay modes:

    content/places/mode1.json, content/places/mode2.json   the places (tools/places.py)
    content/levels/mode1.json, content/levels/mode2.json   the 30 levels of each mode

Each level is played at one place (levels cycle through the places, so no two
in a row share one) and its people stand where people would be: in yards and
streets, in doorways, behind cover, on balconies and roofs, on patrol routes.
Distance, cover, movement, look-alike civilians, time pressure and return fire
grow along the curve below. Every spot a target stands on, walks through or
runs to is checked against the place's boxes: the sniper can see it.

The per-level rules of a level (its "rules" object: final-shot actions, flight
of the pedestrians, helicopter effects, return fire, path stops, walking
speed) are the content's own: they are read from the current level files and
written back unchanged, and they set how many people a level's group must hold.

Seeded, so reruns give the same files. Run from the repository root."""

import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import places as P  # noqa: E402

LEVELS = 30
EYE = 1.6      # the player's camera above the perch
HEAD = 1.65    # head centre above the feet
CHEST = 1.1

# What each level of a mode is: kill (default), helicopters, waves, or an escape.
PLAN = {
    1: {"heli": {13: 2, 19: 3, 24: 3, 29: 4},
        "waves": {10: [3, 4], 20: [3, 4, 5], 26: [4, 5, 5]},
        "escape": {7, 15, 22, 27}},
    2: {"heli": {8: 2, 11: 2, 24: 3},
        "waves": {},
        "escape": {6, 14, 19, 26}},
}

CIVILIAN_POSES = ["IsTalking", "IsPhoneTalking", "IsSittingTalking", "FemaleIdel", "IsTyping", "Ispraying",
                  "IsHandsUp"]
ENEMY_POSES = ["IdelShooting", "IsRifleCrouchPose", "IsTakecovershoot", "IspistolShoot", "IsshootOnce"]


def r1(v):
    return round(v, 1)


def curve(n):
    """0 at level 1, 1 at level 30."""
    return (n - 1) / (LEVELS - 1)


def band(n):
    """Shot distances (metres) of level n: around 65 m at first, 170 m at level 20, 260 m at the end."""
    typical = 65 + 195 * curve(n) ** 1.4
    return typical * 0.8, typical * 1.2


# ---- levels -----------------------------------------------------------------------------------

class LevelMaker:
    def __init__(self, mode, n, place, rules):
        self.mode, self.n, self.place, self.rules = mode, n, place, rules
        self.rng = random.Random(mode * 1000 + n)
        self.t = curve(n)
        self.taken = []  # (x, z, y) of placed people
        self.characters = []
        self.fail_zones = []

    # -- spots

    def free(self, p, gap=3.0):
        return all(abs(p[1] - q[2]) > 1.5 or math.hypot(p[0] - q[0], p[2] - q[1]) >= gap
                   for q in self.taken)

    def take(self, p):
        self.taken.append((p[0], p[2], p[1]))

    def pick(self, kinds, lo, hi, need="chest", gap=3.0, near=None, near_range=(0, 1e9)):
        """A free spot of one of `kinds` within [lo, hi] metres whose `need` part is visible."""
        cands = []
        for s in self.place.spots:
            if s.kind not in kinds or not (lo <= s.dist <= hi):
                continue
            if need == "head" and not s.head:
                continue
            if need == "chest" and not (s.head and s.chest):
                continue
            if need == "open" and not (s.head and s.chest and s.legs):
                continue
            if near is not None:
                d = math.hypot(s.pos[0] - near[0], s.pos[2] - near[2])
                if not (near_range[0] <= d <= near_range[1]) or abs(s.pos[1] - near[1]) > 1.0:
                    continue
            if not self.free(s.pos, gap):
                continue
            cands.append(s)
        if not cands:
            return None
        s = self.rng.choices(cands, [P.WEIGHT.get(c.kind, 1.0) for c in cands])[0]
        self.take(s.pos)
        return s

    def flee_goal(self, spot):
        """Where a person on the ground runs when the level's people flee: 10-25 m away, in the open,
        seen from the sniper all the way (a straight, clear line on the ground)."""
        if not spot.ground:
            return None
        best = None
        for g in self.rng.sample(self.place.spots, len(self.place.spots)):
            if not (g.ground and g.head and g.chest):
                continue
            d = math.hypot(g.pos[0] - spot.pos[0], g.pos[2] - spot.pos[2])
            if not (10 <= d <= 25) or abs(g.pos[1] - spot.pos[1]) > 0.6:
                continue
            if not self.place.walk_clear(spot.pos, g.pos) or not self.place.path_visible(spot.pos, g.pos):
                continue
            best = g
            break
        return best.pos if best else None

    # -- people

    def character(self, role, spot, **extra):
        c = {"role": role, "position": [r1(spot.pos[0]), r1(spot.pos[1]), r1(spot.pos[2])],
             "yaw": r1(self.place.face_sniper(spot.pos) + self.rng.uniform(-40, 40))}
        if not spot.ground:
            c["onNavMesh"] = False
        c.update(extra)
        if spot.ground and "runTo" not in c and "route" not in c:
            goal = self.flee_goal(spot)
            if goal:
                c["runTo"] = [r1(goal[0]), r1(goal[1]), r1(goal[2])]
            else:
                # Nowhere in the open to run: this one stands its ground.
                c["onNavMesh"] = False
        self.characters.append(c)
        return c

    def enemy(self, spot, armed, **extra):
        c = {"hitPoints": 100 if self.n < 16 else 150,
             "animation": [self.rng.choice(ENEMY_POSES)], "outfit": self.rng.randrange(4)}
        if armed:
            c["attackDamage"] = armed
            c["attackInterval"] = 4.0
        c.update(extra)
        return self.character("enemy", spot, **c)

    def civilian(self, spot, **extra):
        c = {"animation": [self.rng.choice(CIVILIAN_POSES)], "outfit": self.rng.randrange(6)}
        c.update(extra)
        return self.character("civilian", spot, **c)

    def route_for(self, spot, length):
        """A walking route through `spot`: out and back along a clear, visible line."""
        for _ in range(40):
            a = self.rng.uniform(0, 2 * math.pi)
            end = (spot.pos[0] + length * math.cos(a), spot.pos[1], spot.pos[2] + length * math.sin(a))
            if not self.place.on_ground(end):
                continue
            if not self.place.walk_clear(spot.pos, end) or not self.place.path_visible(spot.pos, end, "chest"):
                continue
            return [[r1(spot.pos[0]), r1(spot.pos[1]), r1(spot.pos[2])], [r1(end[0]), r1(end[1]), r1(end[2])]]
        return None

    # -- kinds of level

    def armed(self):
        """Damage of a hostile's shot at the player once return fire is on: none on the first levels."""
        first = 3 if self.mode == 1 else 4
        return 0 if self.n < first else round(2 + 6 * self.t)

    def kill_level(self, escape):
        lo, hi = band(self.n)
        hard = 1 if self.mode == 2 else 0
        kills = min(10, 1 + round(7 * self.t) + hard)
        enemies = kills + (0 if self.n < 8 else 1 if self.n < 20 else 2)
        civilians = 1 + self.n // 4 + hard
        cover = 0.15 + 0.5 * self.t      # share of hostiles partly behind cover
        high = 0.1 + 0.3 * self.t        # on balconies and roofs
        patrol = 0.0 if self.n < 4 else 0.15 + 0.3 * self.t
        need = self.min_group()
        armed = self.armed()
        placed = []
        for i in range(enemies):
            roll = self.rng.random()
            spot, extra = None, {}
            if i == 0 and civilians > 0:
                # The first hostile stands on the ground; its death sends everyone running.
                spot = self.pick(P.GROUND_KINDS + ("cover",), lo, hi, need="chest")
                if spot and self.flee_goal(spot):
                    extra["fleeOnDeath"] = True
            elif roll < high:
                spot = self.pick(("balcony", "roof"), lo, hi, need="head")
            elif roll < high + cover:
                spot = self.pick(("cover",), lo, hi, need="head")
            elif roll < high + cover + patrol:
                spot = self.pick(P.GROUND_KINDS, lo, hi, need="open", gap=6)
                if spot:
                    route = self.route_for(spot, self.rng.uniform(8, 16))
                    if route:
                        extra = {"route": route, "routeSpeed": r1(1.0 + 0.6 * self.t),
                                 "animation": ["IsRifleWalk"]}
            if spot is None:
                spot = self.pick(P.GROUND_KINDS + ("cover",), lo, hi, need="chest")
            if spot is None:
                spot = self.pick(P.ALL_KINDS, lo * 0.9, hi * 1.1, need="head")
            if spot is None:
                raise SystemExit(f"mode {self.mode} level {self.n} at {self.place.id}: no spot for hostile {i + 1}")
            placed.append((spot, self.enemy(spot, armed, **extra)))
        # Civilians stand and walk among the hostiles, so a careless shot finds one.
        for i in range(max(civilians, need - enemies)):
            host = placed[i % len(placed)][0]
            spot = self.pick(P.GROUND_KINDS + ("cover",), 0, 1e9, need="chest", gap=2.5,
                             near=host.pos, near_range=(2.5, 9))
            if spot is None:
                spot = self.pick(P.GROUND_KINDS, lo * 0.8, hi * 1.1, need="chest")
            if spot is None:
                continue
            extra = {}
            if i > 0 and self.rng.random() < 0.35:
                route = self.route_for(spot, self.rng.uniform(6, 12))
                if route:
                    extra = {"route": route, "routeSpeed": 1.0, "animation": ["IsWalking"]}
            self.civilian(spot, **extra)
        # Some hostiles have a civilian crossing the line of fire in front of them:
        # a shot taken without waiting for a clear moment finds the civilian.
        screened = 0 if self.n < 3 else max(1, round((0.3 + 0.4 * self.t) * enemies))
        for spot, _ in placed[:]:
            if screened <= 0:
                break
            if self.screen(spot):
                screened -= 1
        if escape:
            self.add_escape(lo, hi, armed)
        clock = self.clock(kills + (1 if escape else 0))
        return kills, clock

    def screen(self, host):
        """A civilian walking to and fro across the sniper's line to `host`, close in front of it."""
        hx, hy, hz = host.pos
        if not host.ground:
            return False
        d = math.hypot(hx, hz)
        ux, uz = hx / d, hz / d
        # Close in front, or the sniper's line passes over the civilian's head.
        near = max(0.7, min(1.6, 0.12 * d / max(1.0, self.place.sniper_height)))
        for back in (near, near * 0.8, near * 1.2, near * 0.6):
            px, pz = hx - ux * back, hz - uz * back
            half = self.rng.uniform(2.2, 3.2)
            a = (px - uz * half, hy, pz + ux * half)
            b = (px + uz * half, hy, pz - ux * half)
            if not (self.place.on_ground(a) and self.place.on_ground(b)):
                continue
            if abs(self.place.ground_y(a[0], a[2]) - hy) > 0.3 or abs(self.place.ground_y(b[0], b[2]) - hy) > 0.3:
                continue
            if not self.place.walk_clear(a, b) or not self.place.path_visible(a, b, "chest"):
                continue
            if not (self.free(a, 1.2) and self.free(b, 1.2)):
                continue
            # It starts on the line, so the first careless shot meets it.
            mid = (px, hy, pz)
            start, end = (a, b) if self.rng.random() < 0.5 else (b, a)
            spot = P.Spot((r1(mid[0]), r1(mid[1]), r1(mid[2])), "street", True)
            self.civilian(spot, route=[[r1(v) for v in mid], [r1(v) for v in start], [r1(v) for v in end]],
                          routeSpeed=1.0, animation=["IsWalking"])
            return True
        return False

    def add_escape(self, lo, hi, armed):
        """A hostile runs for a marked exit; reaching it fails the level."""
        for _ in range(400):
            spot = self.pick(P.GROUND_KINDS, lo, hi, need="open", gap=4)
            if spot is None:
                break
            for ex in self.rng.sample(self.place.spots, len(self.place.spots)):
                if not (ex.ground and ex.head and ex.chest and ex.legs):
                    continue
                d = math.hypot(ex.pos[0] - spot.pos[0], ex.pos[2] - spot.pos[2])
                if not (14 <= d <= 22) or abs(ex.pos[1] - spot.pos[1]) > 0.5:
                    continue
                if not self.place.walk_clear(spot.pos, ex.pos, 2.0) or \
                        not self.place.path_visible(spot.pos, ex.pos, "chest"):
                    continue
                exit_point = [r1(ex.pos[0]), r1(ex.pos[1]), r1(ex.pos[2])]
                self.enemy(spot, armed, walkTo=exit_point, runTo=exit_point, animation=["IsRifleRun"])
                self.fail_zones.append({"position": [exit_point[0], r1(ex.pos[1] + 1.0), exit_point[2]],
                                        "size": [5.0, 3.0, 5.0]})
                return
            self.taken.pop()
        raise SystemExit(f"mode {self.mode} level {self.n} at {self.place.id}: no clear escape route")

    def heli_level(self, hits):
        lo, hi = band(self.n)
        helis = []
        for k in range(max(1, hits // 2)):
            d = self.rng.uniform(lo + 20, hi)
            centre = self.place.heli_centre(d, self.rng)
            radius, height = 22 + 6 * k, 28 + 8 * k + self.place.sniper_height * 0.5
            path = [[r1(centre[0] + radius * math.cos(a * math.pi / 4)), r1(height),
                     r1(centre[2] + radius * math.sin(a * math.pi / 4))] for a in range(8)]
            helis.append({"position": path[0], "hitPoints": 400, "speed": r1(7 + 4 * self.t), "path": path})
        for _ in range(max(2 + self.n // 8, self.min_group() - len(helis))):
            spot = self.pick(P.GROUND_KINDS, lo * 0.6, hi, need="chest")
            if spot:
                self.civilian(spot)
        return helis, self.clock(hits, heli=True)

    def wave_level(self, counts):
        lo, hi = band(self.n)
        spots = self.rng.sample(self.place.spots, len(self.place.spots))
        open_ground = [s for s in spots if s.ground and s.head and s.chest and s.legs]
        # They spawn far out and advance to a visible spot nearer the sniper, across open ground.
        for adv in open_ground:
            if not (lo * 0.8 <= adv.dist <= lo * 1.3):
                continue
            spawns = []
            for s in open_ground:
                if not (hi * 0.8 <= s.dist <= hi * 1.2):
                    continue
                if any(math.hypot(s.pos[0] - q[0], s.pos[2] - q[2]) < 15 for q in spawns):
                    continue
                if self.place.walk_clear(s.pos, adv.pos, 2.0) and self.place.path_visible(s.pos, adv.pos, "chest"):
                    spawns.append(s.pos)
                    if len(spawns) == 3:
                        break
            if len(spawns) == 3:
                break
        else:
            raise SystemExit(f"mode {self.mode} level {self.n} at {self.place.id}: no open ground for the waves")
        waves = {"timeBetweenwaves": 5, "spawnPoints": [[r1(v) for v in q] for q in spawns],
                 "advanceTo": [r1(v) for v in adv.pos], "attackDamage": max(2, self.armed()),
                 "list": [{"name": f"Wave {i + 1}", "count": c, "rate": r1(0.4 + 0.1 * i), "hitPoints": 100}
                          for i, c in enumerate(counts)]}
        total = sum(counts)
        return waves, 60 + 12 * total

    def clock(self, targets, heli=False):
        """Seconds on the clock: generous at first, about three times a quick player's pace at the end."""
        per = (16 if heli else 15) - 8 * self.t
        base = 45 - 20 * self.t
        return int(max(60, 5 * round((base + per * targets) / 5)))

    def min_group(self):
        """Members the rules of this level name: a member index needs that many people and more."""
        need = 0
        for hit in (self.rules or {}).get("finalShot", {}).values():
            if "member" in hit:
                need = max(need, hit["member"] + 1)
            elif hit.get("action") in ("stillFirst", "pose", "haltStop"):
                need = max(need, 1)
        return need

    # -- the entry

    def make(self):
        plan = PLAN[self.mode]
        entry = {"level": self.n, "place": self.place.id, "heliTarget": 0}
        where = self.place.name
        if self.n in plan["waves"]:
            counts = plan["waves"][self.n]
            waves, clock = self.wave_level(counts)
            entry.update(killTarget=0, reward=600 + 120 * self.n, clock=clock, waves=waves)
            entry["description"] = (f"Hold {where}. {len(counts)} waves of hostiles are coming across the open "
                                    f"ground: stop every one of them.")
        elif self.n in plan["heli"]:
            hits = plan["heli"][self.n]
            helis, clock = self.heli_level(hits)
            entry.update(killTarget=0, heliTarget=hits, reward=700 + 110 * self.n, clock=clock, helicopters=helis)
            entry["description"] = (f"Enemy helicopters over {where}. Land {hits} hits on them before they get "
                                    f"away. Civilians below: watch your fire.")
        else:
            escape = self.n in plan["escape"]
            kills, clock = self.kill_level(escape)
            hard = 50 if self.mode == 2 else 0
            entry.update(killTarget=kills, reward=400 + 100 * self.n + hard, clock=clock)
            extra = " One of them is running for the exit: stop him before he gets there." if escape else ""
            entry["description"] = (f"Eliminate {kills} armed hostile{'s' if kills > 1 else ''} at {where}."
                                    f"{extra} Do not harm civilians.")
        if self.characters:
            entry["characters"] = self.characters
        if self.fail_zones:
            entry["failZones"] = self.fail_zones
        if self.rules:
            entry["rules"] = self.rules
        return self.to_world(entry)

    def to_world(self, entry):
        """The level laid out in the place's frame, turned as the place is."""
        w = self.place.w
        for c in entry.get("characters", []):
            c["position"] = w(c["position"])
            c["yaw"] = self.place.wyaw(c["yaw"])
            for k in ("walkTo", "runTo"):
                if k in c:
                    c[k] = w(c[k])
            if "route" in c:
                c["route"] = [w(q) for q in c["route"]]
        for h in entry.get("helicopters", []):
            h["position"] = w(h["position"])
            h["path"] = [w(q) for q in h["path"]]
        for z in entry.get("failZones", []):
            z["position"] = w(z["position"])
        if "waves" in entry:
            v = entry["waves"]
            v["spawnPoints"] = [w(q) for q in v["spawnPoints"]]
            v["advanceTo"] = w(v["advanceTo"])
        return entry


def read_rules(path):
    """The rules object of each level in the current file (kept as they are)."""
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return {}
    return {l["level"]: l["rules"] for l in data.get("levels", []) if isinstance(l, dict) and "rules" in l}


def place_for(mode, n, places):
    return places[(n - 1) % len(places)]


def main():
    for mode in (1, 2):
        places = P.build(mode)
        path = f"content/levels/mode{mode}.json"
        rules = read_rules(path)
        levels = [LevelMaker(mode, n, place_for(mode, n, places), rules.get(n)).make() for n in range(1, LEVELS + 1)]
        places_json = [p.to_json() for p in places]
        P.flatten_roofs_stood_on(places_json, levels)
        os.makedirs("content/places", exist_ok=True)
        with open(f"content/places/mode{mode}.json", "w") as f:
            json.dump({"looks": P.LOOKS, "places": places_json}, f, indent=1)
            f.write("\n")
        with open(path, "w") as f:
            json.dump({"mode": mode, "levels": levels}, f, indent=1)
            f.write("\n")
        report(mode, places, levels)


def report(mode, places, levels):
    by_id = {p.id: p for p in places}

    def typical(l):
        p = by_id[l["place"]]
        ds = sorted(math.hypot(c["position"][0] - p.sniper[0], c["position"][2] - p.sniper[2])
                    for c in l.get("characters", []) if c["role"] == "enemy")
        if not ds and l.get("waves"):
            ds = [math.hypot(s[0] - p.sniper[0], s[2] - p.sniper[2]) for s in l["waves"]["spawnPoints"]]
        if not ds and l.get("helicopters"):
            ds = [math.hypot(h["position"][0] - p.sniper[0], h["position"][2] - p.sniper[2])
                  for h in l["helicopters"]]
        return ds[len(ds) // 2] if ds else 0

    def median(v):
        v = sorted(v)
        return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2

    early = median([typical(l) for l in levels[:10]])
    late = median([typical(l) for l in levels[20:]])
    print(f"mode {mode}: {len(places)} places; median shot distance levels 1-10 {early:.0f} m, "
          f"21-30 {late:.0f} m ({late / early:.1f}x)")


if __name__ == "__main__":
    main()
