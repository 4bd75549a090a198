"""The places of both gameplay modes, for tools/generate_levels.py.

A place is laid out in its own frame: the sniper stands at (0, h, 0) looking
along +z, the field runs out to about 340 m. Everything is a box (buildings,
props, cover, water, roads); the place is then turned by its `yaw` about the
vertical when it is written, so each place faces its own way. The spots where
people can stand are found from the boxes: ground spots on a grid, doorways,
cover, balconies and roofs, each with what of a person there the sniper sees."""

import math
import random
import zlib

EYE = 1.6
PARTS = {"legs": 0.5, "chest": 1.1, "head": 1.65}

GROUND_KINDS = ("yard", "street", "road", "field", "plaza", "door", "dock", "bridge", "lot", "vehicle")
ALL_KINDS = GROUND_KINDS + ("cover", "balcony", "roof")
# How much a level maker likes a kind of spot: people stand in doorways, by
# vehicles and in yards and streets more than in the middle of a field.
WEIGHT = {"field": 0.25, "door": 2.0, "vehicle": 2.0, "cover": 1.5, "balcony": 2.0, "roof": 1.5}
VEHICLES = ("tractor", "pickup_truck", "dump_truck", "excavator", "tanker_truck", "cargo_truck", "car", "jeep",
            "forklift", "truck", "bus", "taxi", "armoured_van", "cart", "tram", "boxcar")


def r1(v):
    return round(v, 1)


def rgb(*c):
    return [round(x, 3) for x in c]


class Box:
    def __init__(self, kind, shape, center, size, color, variant=0, solid=True, walkable_top=False, cover=False):
        self.kind, self.shape = kind, shape
        self.center, self.size = list(center), list(size)
        self.color, self.variant = color, variant
        self.solid, self.walkable_top, self.cover = solid, walkable_top, cover

    def lo(self, i):
        return self.center[i] - self.size[i] / 2

    def hi(self, i):
        return self.center[i] + self.size[i] / 2

    def top(self):
        return self.hi(1)

    def hits_segment(self, a, b, shrink=-0.12):
        """Slab test of the segment a-b against the box, grown a little: a line that only grazes
        an edge does not count as clear."""
        t0, t1 = 0.0, 1.0
        for i in range(3):
            lo, hi = self.lo(i) + shrink, self.hi(i) - shrink
            d = b[i] - a[i]
            if abs(d) < 1e-9:
                if a[i] < lo or a[i] > hi:
                    return False
                continue
            u, v = (lo - a[i]) / d, (hi - a[i]) / d
            if u > v:
                u, v = v, u
            t0, t1 = max(t0, u), min(t1, v)
            if t0 > t1:
                return False
        return True

    def footprint_has(self, x, z, margin=0.0):
        return (self.lo(0) - margin <= x <= self.hi(0) + margin) and (self.lo(2) - margin <= z <= self.hi(2) + margin)


class Spot:
    __slots__ = ("pos", "kind", "dist", "head", "chest", "legs", "ground")

    def __init__(self, pos, kind, ground):
        self.pos, self.kind, self.ground = pos, kind, ground
        self.dist = math.hypot(pos[0], pos[2])
        self.head = self.chest = self.legs = False


def look(mesh=None, variant=None, surface=None, ground_floor=None, roof=None):
    out = {}
    for key, value in (("mesh", mesh), ("variant", variant), ("surface", surface), ("groundFloor", ground_floor),
                       ("roof", roof)):
        if value is not None:
            out[key] = value
    return out


HOUSE = look("house", 0, "facade_plaster", "door_plaster", "rooftiles")
BARN = look("house", 1, "facade_planks", "door_planks", "corrugated")
SHED = look("house", 2, "facade_shed", "door_shed", "corrugated")
TIMBER_SHED = look("house", 2, "facade_planks", "door_planks", "corrugated")
HALL = look("house", 1, "facade_shed", "door_shed", "corrugated")
CABIN = look(None, None, "facade_shed", "door_shed", "metal")
POST = look(None, None, "facade_plaster", "door_plaster", "concrete")


def tree_look(variant):
    return look("tree", variant, "leaves")


def vehicle(variant):
    return look("vehicle", variant)


# How each kind of piece is dressed, for both modes (a place may dress a kind
# its own way: Place.looks). Grounds, roads and yards by their surface.
LOOKS = {
    "grass": look(surface="grass"), "gravel": look(surface="gravel"), "dirt": look(surface="dirt"),
    "paving": look(surface="paving"), "asphalt": look(surface="asphalt"), "concrete": look(surface="concrete"),
    "cobbles": look(surface="cobbles"),
    **{k: look(surface="dirt") for k in ("dirt_road", "farmyard", "village_lane")},
    **{k: look(surface="gravel") for k in ("haul_road", "access_road", "rail_track", "gravel_heap")},
    **{k: look(surface="asphalt") for k in ("highway", "avenue", "bank_street", "tram_street", "tram_line",
                                            "embassy_avenue", "river_road", "far_road", "hotel_drive")},
    **{k: look(surface="paving") for k in ("market_square", "civic_plaza", "pavement", "hotel_plaza",
                                           "tram_platform", "steps")},
    **{k: look(surface="cobbles") for k in ("bazaar_lane", "cross_lane")},
    **{k: look(surface="concrete") for k in ("quay", "depot_yard", "yard_floor", "compound", "pier", "bunker",
                                             "concrete_barrier", "concrete_block", "compound_wall", "river_wall",
                                             "road_bridge", "bridge_pillar", "bridge_rail", "footbridge",
                                             "planter", "bollard_row")},
    **{k: look(surface="rock") for k in ("cliff", "rock_face", "rock", "stone_wall", "stone_bridge")},
    **{k: look(surface="grass") for k in ("hill", "ridge")},
    "water": look(surface="water"),
    **{k: look(surface="planks") for k in ("fence", "hayloft", "crate_stack", "water_wheel", "watchtower")},
    "hay_bale": look(surface="field"),
    "sandbag_wall": look(surface="sand"),
    **{k: look(surface="corrugated") for k in ("shipping_container", "generator")},
    **{k: look(surface="metal") for k in ("silo", "fuel_tank", "pipe_rack", "flare_stack", "radio_mast",
                                          "water_trough", "cargo_ship", "satellite_dish")},
    **{k: look(surface="plaster") for k in ("bell_tower", "minaret", "kiosk", "newsstand", "column", "statue",
                                            "fountain", "cafe_umbrella", "entrance_canopy")},
    **{k: look(surface="metal") for k in ("flag_pole", "bus_shelter", "tram_shelter", "boom_barrier")},
    "spice_sacks": look(surface="sand"),
    **{k: HOUSE for k in ("farmhouse", "cottage", "village_house", "mill", "chapel", "villa")},
    **{k: BARN for k in ("barn", "granary")},
    **{k: TIMBER_SHED for k in ("shed", "farm_shed")},
    **{k: SHED for k in ("equipment_shed", "pump_house", "depot_shed")},
    **{k: HALL for k in ("warehouse", "workshop")},
    **{k: CABIN for k in ("site_cabin", "crusher")},
    **{k: POST for k in ("guard_booth", "gate_house", "barracks", "command_post")},
    "tree": tree_look(0), "orchard_tree": tree_look(1), "palm_tree": tree_look(2),
    **{k: vehicle(0) for k in ("car", "taxi")},
    **{k: vehicle(1) for k in ("pickup_truck", "jeep", "cart", "forklift")},
    **{k: vehicle(2) for k in ("cargo_truck", "truck", "armoured_van")},
    **{k: vehicle(3) for k in ("bus", "tram", "boxcar")},
    "tractor": vehicle(4), "tanker_truck": vehicle(5), **{k: vehicle(6) for k in ("dump_truck", "excavator")},
    **{k: look("stall") for k in ("market_stall", "bazaar_stall")},
    "harbour_crane": look("crane", 0), "gantry_crane": look("crane", 1),
}

# A pitched roof nobody can stand on: where a level puts someone on the roof
# of such a piece, it wears its kind's flat-roofed look ("KIND_flat").
FLAT = {k + "_flat": {**v, "mesh": "building", "roof": "concrete"} for k, v in LOOKS.items() if v.get("mesh") == "house"}
LOOKS.update(FLAT)


def flatten_roofs_stood_on(places_json, levels):
    """Marks the pitched-roof pieces that are walked on, or that the sniper or someone of a level stands
    on (world coordinates)."""
    by_id = {p["id"]: p for p in places_json}
    stands = [(p, p["sniper"]["position"]) for p in places_json]
    stands += [(by_id[lv["place"]], ch["position"]) for lv in levels for ch in lv.get("characters", [])]
    for place in places_json:
        for piece in place["pieces"]:
            if piece.get("walkableTop") and LOOKS.get(piece["kind"], {}).get("mesh") == "house":
                piece["look"] = piece["kind"] + "_flat"
    for place, (x, y, z) in stands:
        if y < 1:
            continue
        for piece in place["pieces"]:
            if LOOKS.get(piece["kind"], {}).get("mesh") != "house":
                continue
            cx, cy, cz = piece["center"]
            sx, sy, sz = piece["size"]
            a = math.radians(piece.get("yaw", 0))
            dx, dz = x - cx, z - cz
            lx, lz = dx * math.cos(a) - dz * math.sin(a), dx * math.sin(a) + dz * math.cos(a)
            if abs(lx) < sx / 2 + 0.5 and abs(lz) < sz / 2 + 0.5 and abs(y - (cy + sy / 2)) < 0.6:
                piece["look"] = piece["kind"] + "_flat"


class Place:
    def __init__(self, pid, name, kind, yaw, height, perch, env, ground_kind, ground_color):
        self.id, self.name, self.kind, self.yaw = pid, name, kind, yaw
        self.sniper_height, self.perch = height, perch
        self.sniper = (0.0, height, 0.0)
        self.eye = (0.0, height + EYE, 0.0)
        self.env = env
        self.ground_kind, self.ground_color = ground_kind, ground_color
        self.xmin, self.xmax, self.zmin, self.zmax = -115.0, 115.0, 20.0, 345.0
        self.boxes = []
        self.areas = []       # (kind, box) non-solid flat pieces that name the ground under them
        self.extra_spots = []  # (pos, kind, ground) placed by the builder (balconies, roofs, decks)
        self.spots = []
        self.rng = random.Random(zlib.crc32(pid.encode()))
        self.looks = {}  # kinds this place dresses its own way (LOOKS for the rest)

    # ---- building blocks

    def add(self, box):
        self.boxes.append(box)
        return box

    def building(self, kind, x, z, w, d, h, variant=0, color=None, balconies=0, roof=True, walkable_roof=False):
        color = color or rgb(0.62, 0.6, 0.56)
        b = self.add(Box(kind, "building", (x, h / 2, z), (w, h, d), color, variant, walkable_top=walkable_roof))
        # The face toward the sniper: doorway, balconies.
        face_z = z - d / 2
        self.extra_spots.append(((r1(x + self.rng.uniform(-w / 4, w / 4)), 0.0, r1(face_z - 1.6)), "door", True))
        floors = int(h // 3.4)
        for k in range(balconies):
            if floors < 2:
                break
            fl = self.rng.randint(1, floors - 1)
            bx = x + self.rng.uniform(-w / 2 + 2, w / 2 - 2)
            y = 3.4 * fl
            self.add(Box("balcony", "box", (bx, y - 0.15, face_z - 0.65), (2.6, 0.3, 1.3), rgb(0.55, 0.53, 0.5)))
            self.extra_spots.append(((r1(bx), r1(y), r1(face_z - 0.7)), "balcony", False))
        if roof:
            self.extra_spots.append(((r1(x + self.rng.uniform(-w / 3, w / 3)), r1(h), r1(face_z + 1.3)), "roof", False))
        return b

    def prop(self, kind, x, z, w, d, h, shape="box", y=0.0, color=None, cover=False, solid=True, variant=0):
        color = color or rgb(0.45, 0.42, 0.38)
        return self.add(Box(kind, shape, (x, y + h / 2, z), (w, h, d), color, variant, solid=solid, cover=cover))

    def area(self, kind, x, z, w, d, color):
        b = Box(kind, "box", (x, 0.02, z), (w, 0.04, d), color, solid=False)
        self.boxes.append(b)
        self.areas.append((kind, b))
        return b

    def water(self, x, z, w, d):
        return self.add(Box("water", "water", (x, -0.15, z), (w, 0.3, d), rgb(0.2, 0.35, 0.42), solid=False))

    def deck(self, kind, x, z, w, d, y=0.6, color=None):
        """A walkable deck (bridge, pier, platform): its top is ground."""
        color = color or rgb(0.5, 0.48, 0.45)
        b = self.add(Box(kind, "box", (x, y / 2 - 0.05, z), (w, y + 0.1, d), color, walkable_top=True))
        self.areas.append(("bridge" if kind.endswith("bridge") or kind == "bridge_deck" else "dock", b))
        return b

    def row(self, kind, x0, z0, dx, dz, n, w, d, hmin, hmax, **kw):
        for i in range(n):
            h = self.rng.uniform(hmin, hmax)
            self.building(kind, x0 + i * dx, z0 + i * dz, w, d, round(h, 1), variant=i, **kw)

    # ---- questions the level maker asks

    def seen(self, target, skip=None):
        for b in self.boxes:
            if b is skip or not (b.solid or b.shape == "building"):
                continue
            if b.hits_segment(self.eye, target):
                return False
        return True

    def inside_solid(self, x, z, y=0.0, margin=0.8):
        for b in self.boxes:
            if b.solid and b.footprint_has(x, z, margin) and b.lo(1) < y + 1.8 and b.hi(1) > y + 0.2:
                return True
        return False

    def in_water(self, x, z, margin=0.8):
        for b in self.boxes:
            if b.shape == "water" and b.footprint_has(x, z, margin):
                on_deck = any(a.footprint_has(x, z) for k, a in self.areas if k in ("bridge", "dock"))
                if not on_deck:
                    return True
        return False

    def ground_y(self, x, z):
        for k, a in self.areas:
            if k in ("bridge", "dock") and a.footprint_has(x, z):
                return r1(a.top())
        return 0.0

    def on_ground(self, p, margin=0.8):
        x, z = p[0], p[2]
        if not (self.xmin + 2 <= x <= self.xmax - 2 and self.zmin + 2 <= z <= self.zmax - 2):
            return False
        return not self.inside_solid(x, z, self.ground_y(x, z), margin) and not self.in_water(x, z, margin)

    def walk_clear(self, a, b, width=1.6):
        """A person can walk the straight line a-b on the ground (nothing solid or wet on it)."""
        n = max(2, int(math.hypot(b[0] - a[0], b[2] - a[2]) / 1.5))
        for i in range(n + 1):
            t = i / n
            x, z = a[0] + (b[0] - a[0]) * t, a[2] + (b[2] - a[2]) * t
            if not self.on_ground((x, 0, z), width / 2):
                return False
            if abs(self.ground_y(x, z) - a[1]) > 0.6:
                return False
        return True

    def path_visible(self, a, b, part="head"):
        n = max(2, int(math.hypot(b[0] - a[0], b[2] - a[2]) / 2.0))
        parts = ["head"] if part == "head" else ["head", "chest"]
        for i in range(n + 1):
            t = i / n
            x, z = a[0] + (b[0] - a[0]) * t, a[2] + (b[2] - a[2]) * t
            y = self.ground_y(x, z)
            for p in parts:
                if not self.seen((x, y + PARTS[p], z)):
                    return False
        return True

    def face_sniper(self, p):
        """Local yaw (degrees) of someone at p facing the sniper."""
        return math.degrees(math.atan2(-p[0], -p[2]))

    def heli_centre(self, d, rng):
        a = math.radians(rng.uniform(-35, 35))
        return (d * math.sin(a), 0.0, d * math.cos(a))

    # ---- spots

    def find_spots(self):
        out = []
        covers = [b for b in self.boxes if b.cover]
        step = 3.0
        z = self.zmin + 3
        while z < self.zmax - 3:
            x = self.xmin + 3
            while x < self.xmax - 3:
                ang = abs(math.degrees(math.atan2(x, z)))
                if ang <= 62 and 40 <= math.hypot(x, z) <= 340 and self.on_ground((x, 0, z)):
                    out.append(Spot((r1(x), self.ground_y(x, z), r1(z)), self.area_kind(x, z), True))
                x += step
            z += step
        for b in covers:
            # Behind the cover as seen from the sniper, close enough to crouch at.
            cx, cz = b.center[0], b.center[2]
            d = math.hypot(cx, cz)
            ux, uz = cx / d, cz / d
            back = (abs(ux) * b.size[0] + abs(uz) * b.size[2]) / 2 + 0.7
            kind = "vehicle" if b.kind in VEHICLES else "cover"
            for side in (-0.8, 0.0, 0.8):
                px, pz = cx + ux * back - uz * side, cz + uz * back + ux * side
                if self.on_ground((px, 0, pz), 0.5) and 40 <= math.hypot(px, pz) <= 340:
                    out.append(Spot((r1(px), self.ground_y(px, pz), r1(pz)), kind, True))
        for pos, kind, ground in self.extra_spots:
            if ground and not self.on_ground(pos, 0.5):
                continue
            if 35 <= math.hypot(pos[0], pos[2]) <= 345:
                out.append(Spot(pos, kind, ground))
        for s in out:
            x, y, z = s.pos
            s.head = self.seen((x, y + PARTS["head"], z))
            s.chest = self.seen((x, y + PARTS["chest"], z))
            s.legs = self.seen((x, y + PARTS["legs"], z))
        self.spots = [s for s in out if s.head or s.chest]

    def area_kind(self, x, z):
        for k, a in reversed(self.areas):
            if a.footprint_has(x, z):
                return k
        near = any(b.shape == "building" and b.footprint_has(x, z, 14) for b in self.boxes)
        return "yard" if near else ("field" if self.kind == "countryside" else "street")

    # ---- output (the place turned by its yaw)

    def w(self, p, digits=1):
        a = math.radians(self.yaw)
        c, s = math.cos(a), math.sin(a)
        # Engine yaw turns +z towards +x.
        return [round(p[0] * c + p[2] * s, digits), round(p[1], digits), round(-p[0] * s + p[2] * c, digits)]

    def wyaw(self, y):
        v = (y + self.yaw + 180) % 360 - 180
        return r1(v)

    def to_json(self):
        pieces = []
        for b in self.boxes:
            piece = {"kind": b.kind, "shape": b.shape, "center": self.w(b.center, 2),
                     "size": [round(v, 2) for v in b.size], "color": b.color}
            if self.yaw:
                piece["yaw"] = r1(self.yaw)
            if b.variant:
                piece["variant"] = b.variant
            if not b.solid and b.shape != "water":
                piece["solid"] = False
            if b.walkable_top:
                piece["walkableTop"] = True
            pieces.append(piece)
        cx, cz = (self.xmin + self.xmax) / 2, (self.zmin + self.zmax) / 2
        view_local = (0.0, self.sniper_height + 14.0, -22.0)
        look = (0.0, 0.0, 110.0)
        pitch = math.degrees(math.atan2(view_local[1] - look[1], look[2] - view_local[2]))
        return {
            "id": self.id, "name": self.name, "kind": self.kind, "environment": self.env,
            "sniper": {"position": self.w(self.sniper), "yaw": self.wyaw(0), "perch": self.perch},
            "view": {"position": self.w(view_local), "yaw": self.wyaw(0), "pitch": r1(pitch)},
            "ground": {"kind": self.ground_kind, "center": self.w((cx, -0.5, cz)),
                       "size": [r1(self.xmax - self.xmin), 1.0, r1(self.zmax - self.zmin)],
                       "color": self.ground_color},
            "pieces": pieces,
            **({"looks": self.looks} if self.looks else {}),
        }


def env(time, sky, horizon, fog, fog_start, fog_end, sun_pitch, sun_yaw, sun_color, intensity, ambient):
    return {"timeOfDay": time, "sky": rgb(*sky), "horizon": rgb(*horizon), "fog": rgb(*fog),
            "fogStart": fog_start, "fogEnd": fog_end, "sunPitch": sun_pitch, "sunYaw": sun_yaw,
            "sunColor": rgb(*sun_color), "sunIntensity": intensity, "ambient": rgb(*ambient)}


MORNING = env("morning", (0.5, 0.68, 0.9), (0.85, 0.86, 0.82), (0.8, 0.83, 0.85), 180, 900, 38, -20,
              (1.0, 0.93, 0.8), 1.05, (0.36, 0.38, 0.42))
NOON = env("noon", (0.38, 0.58, 0.88), (0.75, 0.83, 0.92), (0.78, 0.82, 0.88), 250, 1100, 62, -30,
           (1.0, 0.98, 0.92), 1.2, (0.38, 0.4, 0.44))
AFTERNOON = env("afternoon", (0.42, 0.6, 0.86), (0.86, 0.84, 0.76), (0.82, 0.8, 0.74), 200, 1000, 38, -120,
                (1.0, 0.9, 0.74), 1.1, (0.37, 0.37, 0.38))
DUSK = env("dusk", (0.3, 0.32, 0.55), (0.95, 0.6, 0.38), (0.7, 0.55, 0.5), 150, 800, 12, 110,
           (1.0, 0.62, 0.38), 0.85, (0.3, 0.28, 0.34))
DAWN = env("dawn", (0.4, 0.45, 0.65), (0.95, 0.74, 0.6), (0.8, 0.72, 0.7), 140, 760, 10, 20,
           (1.0, 0.74, 0.55), 0.8, (0.32, 0.32, 0.38))
OVERCAST = env("overcast", (0.58, 0.62, 0.66), (0.72, 0.74, 0.75), (0.7, 0.72, 0.73), 110, 620, 55, 0,
               (0.88, 0.9, 0.92), 0.75, (0.45, 0.46, 0.48))

GRASS = rgb(0.36, 0.45, 0.26)
DIRT = rgb(0.5, 0.42, 0.3)
GRAVEL = rgb(0.55, 0.52, 0.47)
ASPHALT = rgb(0.27, 0.27, 0.29)
PAVING = rgb(0.52, 0.5, 0.47)
WOOD = rgb(0.45, 0.32, 0.2)
RED_BARN = rgb(0.55, 0.2, 0.16)
WHITE = rgb(0.85, 0.84, 0.8)
CONCRETE = rgb(0.6, 0.6, 0.58)
STEEL = rgb(0.5, 0.53, 0.56)
OLIVE = rgb(0.33, 0.37, 0.24)
SANDBAG = rgb(0.62, 0.56, 0.4)


def perch_tower(p, w=4.0, d=4.0, kind="watchtower", color=WOOD):
    h = p.sniper_height
    p.add(Box(kind, "box" if kind != "silo" else "cylinder", (0, h / 2, -d / 2 + 0.5), (w, h, d), color))


def perch_roof(p, w=22.0, d=20.0, kind="office_block", variant=1):
    h = p.sniper_height
    p.add(Box(kind, "building", (0, h / 2, -d / 2 + 0.5), (w, h, d), CONCRETE, variant))


def trees(p, x0, z0, x1, z1, n, kind="tree"):
    for _ in range(n):
        x, z = p.rng.uniform(x0, x1), p.rng.uniform(z0, z1)
        if math.hypot(x, z) < 30:
            continue
        h = p.rng.uniform(6, 11)
        p.prop(kind, x, z, 2.6, 2.6, h, shape="cylinder", color=rgb(0.22, 0.36, 0.18))


# ---- mode 1: the countryside -----------------------------------------------------------------------

def farm():
    p = Place("farm", "the farm road", "countryside", 15, 11, "hayloft", MORNING, "grass", GRASS)
    perch_tower(p, 6, 6, "hayloft", RED_BARN)
    p.area("dirt_road", 0, 180, 8, 320, DIRT)
    p.area("farmyard", -30, 75, 40, 34, DIRT)
    p.building("farmhouse", -34, 88, 14, 10, 7.5, 0, WHITE, balconies=1)
    p.building("barn", 34, 70, 16, 22, 9, 1, RED_BARN, roof=False)
    p.prop("silo", 48, 92, 6, 6, 15, "cylinder", color=STEEL)
    p.building("farmhouse", 26, 150, 12, 10, 7, 2, WHITE, balconies=1)
    p.building("barn", -40, 190, 18, 24, 10, 3, RED_BARN, roof=False)
    p.building("farmhouse", 38, 240, 13, 10, 8, 1, rgb(0.8, 0.75, 0.62), balconies=1)
    p.building("shed", -24, 275, 8, 8, 4.5, 2, WOOD)
    p.building("farmhouse", -12, 315, 14, 10, 8, 0, WHITE, balconies=1)
    for z in range(50, 330, 22):
        p.prop("fence", -7.5, z, 0.2, 12, 1.1, color=WOOD, cover=True)
    for x, z in ((-14, 60), (12, 112), (-20, 132), (16, 196), (-10, 226), (14, 282), (-48, 120), (60, 175)):
        p.prop("hay_bale", x, z, 2.4, 1.6, 1.3, color=rgb(0.78, 0.68, 0.36), cover=True)
    p.prop("tractor", 10, 86, 2.6, 4.2, 2.8, color=rgb(0.2, 0.45, 0.25))
    p.prop("pickup_truck", -10, 168, 2.2, 5.2, 1.9, color=rgb(0.6, 0.2, 0.15), cover=True)
    p.prop("water_trough", -20, 100, 4, 1.2, 0.9, color=STEEL, cover=True)
    trees(p, 55, 120, 110, 320, 16, "orchard_tree")
    trees(p, -110, 210, -60, 330, 12)
    return p


def quarry():
    p = Place("quarry", "the quarry", "countryside", -40, 22, "cliff_edge", OVERCAST, "gravel", GRAVEL)
    p.add(Box("cliff", "box", (0, 11, -9.5), (60, 22, 20), rgb(0.55, 0.5, 0.44)))
    p.prop("rock_face", -105, 200, 12, 300, 26, color=rgb(0.55, 0.5, 0.44))
    p.prop("rock_face", 105, 200, 12, 300, 30, color=rgb(0.55, 0.5, 0.44))
    p.area("haul_road", 10, 190, 10, 300, rgb(0.5, 0.46, 0.4))
    for x, z, s in ((-40, 80, 10), (45, 120, 12), (-55, 170, 14), (60, 230, 12), (-30, 260, 10), (35, 300, 14)):
        p.prop("gravel_heap", x, z, s, s, s * 0.45, color=rgb(0.62, 0.58, 0.5))
    p.building("crusher", -20, 140, 9, 9, 18, 1, STEEL, roof=False)
    p.building("site_cabin", 30, 68, 9, 3.2, 3, 2, rgb(0.85, 0.6, 0.2))
    p.building("site_cabin", -62, 110, 9, 3.2, 3, 3, rgb(0.85, 0.6, 0.2))
    p.building("workshop", 40, 185, 16, 12, 7, 0, STEEL, balconies=1)
    p.building("office", -40, 220, 12, 10, 7.5, 1, CONCRETE, balconies=1)
    for x, z in ((15, 95), (-5, 165), (22, 250), (-12, 300)):
        p.prop("dump_truck", x, z, 4, 8, 4, color=rgb(0.8, 0.62, 0.15), cover=True)
    p.prop("excavator", -28, 105, 3.5, 7, 3.5, color=rgb(0.85, 0.7, 0.1))
    for x, z in ((-8, 70), (25, 128), (-35, 195), (5, 212), (48, 275), (-22, 320)):
        p.prop("rock", x, z, 2.5, 2, 1.2, color=rgb(0.5, 0.47, 0.42), cover=True)
    return p


def fuel_depot():
    p = Place("depot", "the fuel depot", "countryside", 65, 12, "hilltop", AFTERNOON, "dirt", DIRT)
    p.add(Box("hill", "box", (0, 6, -12), (40, 12, 25), rgb(0.4, 0.45, 0.3)))
    p.area("depot_yard", 0, 180, 150, 180, rgb(0.45, 0.44, 0.42))
    for i, (x, z) in enumerate(((-45, 120), (-15, 120), (25, 135), (55, 135), (-40, 200), (-5, 215), (40, 210))):
        p.prop("fuel_tank", x, z, 15, 15, 10 + (i % 3), "cylinder", color=rgb(0.82, 0.82, 0.78))
    for z in (100, 165, 250):
        p.prop("pipe_rack", 0, z, 60, 1.5, 1.2, color=STEEL, cover=True)
    p.building("control_room", -60, 80, 12, 9, 6, 0, CONCRETE, balconies=1)
    p.building("pump_house", 62, 82, 9, 8, 5, 1, CONCRETE)
    p.building("depot_office", -55, 285, 16, 10, 8, 2, CONCRETE, balconies=1)
    p.building("warehouse", 45, 295, 22, 14, 9, 3, STEEL, roof=False)
    for x, z in ((-20, 70), (20, 92), (-25, 255), (12, 272)):
        p.prop("tanker_truck", x, z, 3, 11, 3.5, color=rgb(0.75, 0.75, 0.78), cover=True)
    for x in range(-70, 75, 12):
        p.prop("concrete_barrier", x, 52, 3, 0.8, 1.0, color=CONCRETE, cover=True)
    p.prop("flare_stack", 80, 250, 2.5, 2.5, 24, "cylinder", color=STEEL)
    return p


def old_mill():
    p = Place("mill", "the old mill", "countryside", -75, 16, "bell_tower", DAWN, "grass", GRASS)
    perch_tower(p, 6, 6, "bell_tower", rgb(0.7, 0.66, 0.58))
    p.water(0, 150, 230, 16)
    p.deck("stone_bridge", -40, 150, 8, 22)
    p.deck("footbridge", 35, 150, 3.5, 22)
    p.area("village_lane", -10, 95, 90, 8, DIRT)
    p.building("mill", 15, 128, 14, 12, 13, 1, rgb(0.72, 0.66, 0.56), balconies=1)
    p.prop("water_wheel", 24, 140, 1.5, 7, 7, "cylinder", color=WOOD)
    p.row("cottage", -70, 70, 22, 0, 4, 9, 8, 5.5, 7.5, color=rgb(0.8, 0.76, 0.68), balconies=1)
    p.building("granary", 55, 95, 12, 14, 8, 2, WOOD)
    p.row("cottage", -60, 200, 26, 4, 5, 9, 8, 5.5, 8, color=rgb(0.78, 0.72, 0.62), balconies=1)
    p.building("farm_shed", 40, 270, 16, 10, 6, 3, WOOD)
    p.building("chapel", -45, 300, 12, 18, 11, 0, rgb(0.8, 0.78, 0.74), balconies=1)
    for x, z in ((-25, 110), (5, 175), (-15, 240), (30, 230), (-60, 135), (60, 180)):
        p.prop("stone_wall", x, z, 8, 0.7, 1.1, color=rgb(0.6, 0.58, 0.52), cover=True)
    p.prop("cart", -8, 82, 2, 3.5, 1.6, color=WOOD, cover=True)
    trees(p, -110, 160, -70, 330, 10)
    trees(p, 70, 200, 110, 330, 10)
    return p


def checkpoint():
    p = Place("checkpoint", "the checkpoint", "countryside", 110, 8, "bunker", NOON, "dirt", DIRT)
    p.looks["tree"] = tree_look(3)
    p.add(Box("bunker", "box", (0, 4, -4), (12, 8, 9), rgb(0.5, 0.5, 0.46)))
    p.area("highway", 0, 180, 14, 330, ASPHALT)
    p.building("guard_booth", -11, 85, 3, 3, 3, 0, CONCRETE)
    p.building("guard_booth", 11, 95, 3, 3, 3, 1, CONCRETE)
    p.prop("boom_barrier", -3, 90, 8, 0.3, 1.1, color=rgb(0.9, 0.2, 0.15), solid=False)
    for x, z in ((-16, 78), (16, 104), (-18, 140), (19, 150), (-22, 215), (22, 230), (-14, 300)):
        p.prop("sandbag_wall", x, z, 5, 1.2, 1.2, color=SANDBAG, cover=True)
    for i, z in enumerate((125, 150, 182, 205, 240, 262)):
        kind = "cargo_truck" if i % 2 == 0 else "car"
        size = (3, 9, 3.6) if i % 2 == 0 else (2, 4.6, 1.5)
        p.prop(kind, 3.5 if i % 2 else -3.5, z, size[0], size[1], size[2], color=rgb(0.3 + 0.1 * i % 0.4, 0.35, 0.3),
               cover=True)
    p.building("barracks", 45, 110, 24, 10, 6, 2, OLIVE, balconies=1)
    p.building("command_post", -42, 175, 14, 12, 7, 3, OLIVE, balconies=1)
    p.building("watchtower", 30, 270, 4, 4, 12, 1, WOOD)
    p.building("depot_shed", -40, 265, 18, 12, 6, 0, OLIVE)
    for z in range(60, 330, 30):
        p.prop("concrete_block", 9.5, z, 1.2, 2.5, 1.0, color=CONCRETE, cover=True)
    trees(p, -110, 40, -60, 200, 9)
    trees(p, 70, 160, 110, 330, 9)
    return p


def river_bridge():
    p = Place("bridge", "the river bridge", "countryside", -150, 18, "cliff_edge", AFTERNOON, "grass", GRASS)
    p.add(Box("cliff", "box", (0, 9, -10), (50, 18, 21), rgb(0.5, 0.47, 0.4)))
    p.water(0, 182, 230, 46)
    p.deck("road_bridge", 0, 182, 11, 52)
    for z in (165, 182, 199):
        p.prop("bridge_pillar", 0, z, 4, 2, 1.0, y=-1.0, color=CONCRETE)
    for z in (160, 170, 180, 190, 200):
        p.prop("bridge_rail", 5.1, z, 0.4, 8, 1.1, y=0.45, color=CONCRETE, cover=True)
    p.area("river_road", 0, 95, 10, 130, ASPHALT)
    p.area("far_road", 0, 280, 10, 130, ASPHALT)
    p.row("village_house", -55, 60, 0, 28, 3, 10, 9, 6, 9, color=rgb(0.78, 0.74, 0.66), balconies=1)
    p.row("village_house", 45, 70, 0, 30, 3, 10, 9, 6, 9, color=rgb(0.74, 0.7, 0.62), balconies=1)
    p.building("warehouse", -45, 245, 24, 16, 9, 2, STEEL)
    p.building("warehouse", 50, 265, 22, 16, 10, 3, STEEL)
    p.building("customs_house", -30, 310, 14, 10, 8, 1, WHITE, balconies=1)
    for x, z in ((7, 120), (-6, 140), (6, 230), (-7, 252), (4, 300)):
        p.prop("car", x, z, 2, 4.6, 1.5, color=rgb(0.25, 0.3, 0.5), cover=True)
    for x, z in ((-25, 140), (22, 150), (-20, 220), (25, 225)):
        p.prop("river_wall", x, z, 14, 0.8, 1.1, color=CONCRETE, cover=True)
    return p


def radio_mast():
    p = Place("mast", "the radio mast", "countryside", 160, 14, "ridge", DUSK, "grass", rgb(0.4, 0.44, 0.3))
    p.looks["tree"] = tree_look(3)  # firs on the ridge
    p.add(Box("ridge", "box", (0, 7, -12), (70, 14, 25), rgb(0.42, 0.44, 0.32)))
    p.area("access_road", 0, 110, 8, 180, GRAVEL)
    p.area("compound", 0, 235, 120, 110, GRAVEL)
    p.prop("radio_mast", 0, 250, 3, 3, 60, "cylinder", color=rgb(0.75, 0.3, 0.25))
    for x in range(-55, 60, 14):
        p.prop("compound_wall", x, 180, 8, 0.5, 1.2, color=CONCRETE, cover=True)
    p.building("equipment_shed", -35, 215, 12, 8, 4.5, 0, STEEL)
    p.building("equipment_shed", 36, 230, 12, 8, 4.5, 1, STEEL)
    p.building("relay_station", -20, 285, 16, 10, 7, 2, CONCRETE, balconies=1)
    p.building("barracks", 40, 295, 20, 10, 6, 3, OLIVE, balconies=1)
    p.prop("satellite_dish", 22, 205, 6, 2, 5, "cylinder", color=WHITE)
    p.prop("generator", -12, 240, 3, 5, 2.5, color=OLIVE, cover=True)
    for x, z in ((-45, 255), (50, 258), (-60, 300)):
        p.prop("shipping_container", x, z, 2.5, 6, 2.6, color=rgb(0.3, 0.45, 0.6), cover=True)
    for x, z in ((6, 90), (-6, 140), (10, 195)):
        p.prop("jeep", x, z, 2, 4.2, 1.8, color=OLIVE, cover=True)
    p.building("gate_house", 12, 175, 5, 5, 3.5, 0, CONCRETE)
    trees(p, -110, 40, -30, 170, 14)
    trees(p, 30, 40, 110, 170, 14)
    return p


def supply_yard():
    p = Place("yard", "the supply yard", "countryside", -110, 20, "grain_silo", MORNING, "gravel", GRAVEL)
    perch_tower(p, 7, 7, "silo", STEEL)
    p.area("yard_floor", 0, 190, 200, 300, rgb(0.5, 0.49, 0.46))
    p.area("rail_track", -70, 190, 5, 300, rgb(0.35, 0.3, 0.26))
    for z in (100, 140, 230, 270):
        p.prop("boxcar", -70, z, 3.2, 14, 4.2, color=rgb(0.5, 0.25, 0.18))
    colors = (rgb(0.7, 0.3, 0.2), rgb(0.2, 0.4, 0.6), rgb(0.25, 0.5, 0.3), rgb(0.8, 0.65, 0.2))
    for i, (x, z) in enumerate(((-30, 80), (20, 95), (-25, 150), (35, 160), (-20, 215), (30, 235), (0, 290))):
        stack = 1 + i % 3
        p.prop("shipping_container", x, z, 12, 2.5, 2.6 * stack, color=colors[i % 4], variant=stack)
    p.building("warehouse", 70, 120, 26, 30, 11, 0, STEEL, balconies=1)
    p.building("warehouse", 68, 250, 26, 30, 12, 1, STEEL, balconies=1)
    p.building("yard_office", -40, 320, 14, 10, 8, 2, CONCRETE, balconies=1)
    for x, z in ((-8, 70), (10, 130), (-6, 185), (14, 205), (-10, 255), (12, 310)):
        p.prop("crate_stack", x, z, 2.5, 2.5, 1.3, color=WOOD, cover=True)
    for x, z in ((5, 110), (-12, 240)):
        p.prop("forklift", x, z, 1.5, 3, 2.2, color=rgb(0.9, 0.7, 0.1), cover=True)
    p.prop("gantry_crane", 25, 200, 3, 30, 16, color=rgb(0.85, 0.55, 0.1))
    return p


# ---- mode 2: the city ------------------------------------------------------------------------------

FACADES = (rgb(0.72, 0.68, 0.6), rgb(0.6, 0.62, 0.66), rgb(0.75, 0.66, 0.55), rgb(0.55, 0.56, 0.58),
           rgb(0.8, 0.76, 0.7), rgb(0.65, 0.58, 0.52))


def block_row(p, kind, xs, z, d, hmin, hmax, w=None, balconies=1):
    for i, x in enumerate(xs):
        h = round(p.rng.uniform(hmin, hmax), 1)
        width = w or p.rng.uniform(14, 20)
        p.building(kind, x, z, width, d, h, variant=i, color=FACADES[(i + int(z)) % len(FACADES)],
                   balconies=balconies)


def avenue(p, x, width, z0, z1, kind="avenue"):
    p.area(kind, x, (z0 + z1) / 2, width, z1 - z0, ASPHALT)


def cars(p, x, zs, color=None):
    for i, z in enumerate(zs):
        p.prop("car", x, z, 2, 4.5, 1.5, color=color or FACADES[i % len(FACADES)], cover=True)


def market():
    p = Place("market", "the market square", "city", 20, 22, "rooftop", MORNING, "paving", PAVING)
    perch_roof(p)
    p.area("market_square", 0, 100, 90, 80, rgb(0.6, 0.55, 0.48))
    p.prop("fountain", 0, 100, 8, 8, 1.2, "cylinder", color=CONCRETE, cover=True)
    for row_z in (75, 92, 110, 127):
        for x in (-32, -18, 18, 32):
            p.prop("market_stall", x, row_z, 4, 2.5, 2.3, color=rgb(0.8, 0.35, 0.25) if x < 0 else rgb(0.2, 0.5, 0.7),
                   cover=True)
    block_row(p, "town_house", [-70, -70, -70], 0, 16, 12, 18)
    p.row("town_house", -62, 70, 0, 24, 3, 16, 16, 12, 18, balconies=2)
    p.row("town_house", 62, 70, 0, 24, 3, 16, 16, 13, 20, balconies=2)
    avenue(p, 0, 14, 140, 340)
    p.row("apartment_block", -28, 170, 0, 34, 5, 18, 20, 16, 28, balconies=2)
    p.row("apartment_block", 28, 180, 0, 34, 5, 18, 20, 16, 30, balconies=2)
    cars(p, 5, (160, 195, 230, 270, 310))
    cars(p, -5, (175, 250, 290))
    p.prop("kiosk", -12, 150, 3, 3, 3, color=rgb(0.3, 0.45, 0.35))
    return p


def city_hall():
    p = Place("cityhall", "the city hall", "city", -55, 30, "office_roof", NOON, "paving", PAVING)
    perch_roof(p, 24, 22, "office_block", 2)
    p.area("civic_plaza", 0, 120, 110, 100, rgb(0.62, 0.6, 0.56))
    p.building("city_hall", 0, 200, 60, 30, 22, 3, rgb(0.82, 0.8, 0.74), balconies=3)
    for x in range(-25, 30, 10):
        p.prop("column", x, 183, 1.6, 1.6, 12, "cylinder", color=WHITE)
    p.prop("steps", 0, 180, 40, 4, 1.2, color=rgb(0.78, 0.76, 0.7), cover=True)
    for x in (-30, 30):
        p.prop("statue", x, 120, 3, 3, 5, color=rgb(0.4, 0.45, 0.42))
        p.prop("flag_pole", x * 0.5, 150, 0.4, 0.4, 14, "cylinder", color=STEEL)
    for x, z in ((-42, 90), (42, 95), (-15, 135), (18, 140), (-40, 150), (40, 155)):
        p.prop("planter", x, z, 5, 2, 1.1, color=rgb(0.45, 0.4, 0.35), cover=True)
    p.row("office_block", -80, 60, 0, 30, 4, 20, 20, 18, 30, balconies=2)
    p.row("office_block", 80, 60, 0, 30, 4, 20, 20, 18, 32, balconies=2)
    avenue(p, 0, 16, 225, 340)
    p.row("office_block", -32, 260, 0, 40, 3, 20, 22, 20, 34, balconies=2)
    p.row("office_block", 32, 260, 0, 40, 3, 20, 22, 20, 34, balconies=2)
    cars(p, 5, (240, 275, 315))
    p.prop("bus", -5, 290, 2.6, 12, 3.2, color=rgb(0.8, 0.6, 0.1), cover=True)
    return p


def tram_station():
    p = Place("tram", "the tram station", "city", 95, 18, "parking_deck", OVERCAST, "asphalt", ASPHALT)
    perch_roof(p, 30, 26, "parking_garage", 0)
    p.area("tram_street", 0, 110, 200, 16, ASPHALT)
    p.area("tram_line", 0, 220, 14, 250, ASPHALT)
    p.prop("tram", -30, 113, 26, 3, 3.6, color=rgb(0.85, 0.8, 0.2))
    p.prop("tram", 5, 260, 3, 26, 3.6, color=rgb(0.85, 0.25, 0.2))
    for x in (-60, 20, 60):
        p.prop("tram_shelter", x, 100, 8, 2, 2.6, color=rgb(0.5, 0.6, 0.65), cover=True)
    for z in (170, 215, 300):
        p.prop("tram_shelter", -10, z, 2, 8, 2.6, color=rgb(0.5, 0.6, 0.65), cover=True)
    p.deck("tram_platform", -10, 240, 4, 60, y=0.35, color=CONCRETE)
    p.row("shop_block", -75, 60, 30, 0, 6, 22, 14, 10, 16, balconies=1)
    p.row("shop_block", -75, 140, 0, 40, 5, 18, 20, 14, 24, balconies=2)
    p.row("shop_block", 40, 150, 0, 38, 5, 20, 20, 14, 26, balconies=2)
    p.prop("kiosk", 20, 125, 3, 3, 3, color=rgb(0.6, 0.3, 0.3))
    cars(p, 45, (104, 118))
    cars(p, -80, (116,))
    p.prop("newsstand", -30, 128, 4, 2, 2.4, color=rgb(0.3, 0.4, 0.3), cover=True)
    return p


def harbour():
    p = Place("harbour", "the harbour gate", "city", -20, 20, "warehouse_roof", DUSK, "concrete", CONCRETE)
    perch_roof(p, 26, 22, "warehouse", 1)
    p.water(80, 200, 70, 330)
    p.deck("pier", 55, 150, 20, 40)
    p.deck("pier", 55, 260, 20, 40)
    p.area("quay", 10, 190, 70, 320, rgb(0.55, 0.55, 0.53))
    p.building("gate_house", -20, 70, 10, 8, 5, 0, CONCRETE)
    p.prop("boom_barrier", -5, 70, 10, 0.3, 1.1, color=rgb(0.9, 0.2, 0.15), solid=False)
    for x, z in ((44, 110), (44, 215), (44, 315)):
        p.prop("harbour_crane", x, z, 8, 10, 34, color=rgb(0.85, 0.45, 0.1))
    colors = (rgb(0.7, 0.3, 0.2), rgb(0.2, 0.4, 0.6), rgb(0.25, 0.5, 0.3))
    for i, (x, z) in enumerate(((-5, 120), (20, 145), (-10, 185), (18, 235), (-8, 270), (22, 300))):
        p.prop("shipping_container", x, z, 12, 2.5, 2.6 * (1 + i % 2), color=colors[i % 3], cover=i % 2 == 0)
    p.prop("cargo_ship", 95, 200, 18, 90, 14, color=rgb(0.3, 0.3, 0.35))
    p.row("warehouse", -60, 110, 0, 45, 5, 26, 34, 10, 16, balconies=1)
    for x, z in ((5, 90), (-25, 160), (30, 190), (-20, 320)):
        p.prop("bollard_row", x, z, 6, 0.6, 0.9, color=STEEL, cover=True)
    p.prop("forklift", 8, 165, 1.5, 3, 2.2, color=rgb(0.9, 0.7, 0.1), cover=True)
    p.prop("truck", -30, 95, 3, 10, 3.6, color=rgb(0.3, 0.35, 0.45), cover=True)
    return p


def bank_street():
    p = Place("bank", "the bank street", "city", 140, 35, "rooftop", AFTERNOON, "paving", PAVING)
    perch_roof(p, 22, 20, "apartment_block", 3)
    avenue(p, 0, 18, 25, 340, "bank_street")
    p.area("pavement", -13, 180, 8, 320, PAVING)
    p.area("pavement", 13, 180, 8, 320, PAVING)
    z = 40
    i = 0
    while z < 330:
        d = p.rng.uniform(18, 26)
        for side in (-1, 1):
            h = round(p.rng.uniform(16, 34), 1)
            kind = "bank" if (abs(z - 190) < 14 and side < 0) else "office_block"
            p.building(kind, side * 27, z + d / 2, 18, d, h, variant=i, color=FACADES[(i + side) % len(FACADES)],
                       balconies=2)
            i += 1
        z += d + p.rng.choice((0, 0, 8))
    cars(p, 6.5, (60, 95, 140, 200, 250, 300))
    cars(p, -6.5, (80, 170, 230, 280))
    p.prop("armoured_van", -6, 196, 2.4, 6, 2.6, color=rgb(0.5, 0.52, 0.5), cover=True)
    for zz in (110, 160, 260):
        p.prop("bus_shelter", 12, zz, 2, 6, 2.6, color=rgb(0.5, 0.6, 0.65), cover=True)
    return p


def hotel_plaza():
    p = Place("hotel", "the hotel plaza", "city", -95, 40, "hotel_roof", NOON, "paving", rgb(0.7, 0.66, 0.58))
    perch_roof(p, 28, 24, "hotel_tower", 4)
    p.area("hotel_plaza", 0, 120, 130, 110, rgb(0.75, 0.7, 0.62))
    p.water(0, 120, 30, 20)
    for x in (-40, -20, 20, 40):
        for z in (80, 165):
            p.prop("palm_tree", x, z, 1, 1, 10, "cylinder", color=rgb(0.35, 0.45, 0.25))
    for x, z in ((-45, 110), (-30, 140), (30, 100), (45, 140), (-10, 160), (12, 85)):
        p.prop("cafe_umbrella", x, z, 3, 3, 1.1, color=rgb(0.9, 0.9, 0.85), cover=True)
    p.area("hotel_drive", 0, 200, 60, 16, ASPHALT)
    p.prop("entrance_canopy", 0, 215, 30, 5, 1, y=5, color=WHITE)
    p.building("grand_hotel", 0, 245, 70, 30, 36, 1, rgb(0.85, 0.8, 0.7), balconies=4)
    for x in (-20, -5, 10, 25):
        p.prop("taxi", x, 200, 2, 4.6, 1.5, color=rgb(0.95, 0.8, 0.15), cover=True)
    p.row("apartment_block", -85, 70, 0, 34, 4, 20, 26, 20, 32, balconies=2)
    p.row("apartment_block", 85, 70, 0, 34, 4, 20, 26, 20, 34, balconies=2)
    p.row("villa", -60, 300, 40, 0, 4, 16, 14, 8, 12, balconies=1)
    return p


def embassy_row():
    p = Place("embassy", "the embassy row", "city", 50, 26, "rooftop", DAWN, "asphalt", ASPHALT)
    perch_roof(p, 22, 20, "apartment_block", 2)
    avenue(p, 0, 16, 25, 340, "embassy_avenue")
    for i, z in enumerate((75, 150, 225, 300)):
        for side in (-1, 1):
            cx = side * 45
            p.prop("compound_wall", cx, z - 22, 36, 0.6, 2.4, color=WHITE)
            p.prop("compound_wall", cx - side * 18, z, 0.6, 44, 2.4, color=WHITE)
            p.building("embassy", cx + side * 4, z + 4, 24, 18, round(p.rng.uniform(10, 16), 1), variant=i,
                       color=FACADES[i + (side > 0)], balconies=2)
            p.prop("flag_pole", cx - side * 8, z - 14, 0.4, 0.4, 12, "cylinder", color=STEEL)
            p.building("guard_booth", cx - side * 16, z - 25, 3, 3, 3, variant=i, color=CONCRETE)
    cars(p, 5, (60, 120, 190, 260, 320))
    cars(p, -5, (95, 170, 240))
    for x, z in ((-10, 110), (11, 185), (-11, 265)):
        p.prop("bollard_row", x, z, 1, 6, 0.9, color=STEEL, cover=True)
    return p


def bazaar():
    p = Place("bazaar", "the old bazaar", "city", 175, 24, "minaret", AFTERNOON, "cobbles", rgb(0.6, 0.52, 0.42))
    # Plastered houses over shop fronts, a stone hall.
    p.looks["bazaar_house"] = look(None, None, "facade_plaster", "shop_stone", "concrete")
    p.looks["domed_hall"] = look(None, None, "facade_stone", "shop_stone", "concrete")
    perch_tower(p, 6, 6, "minaret", rgb(0.82, 0.74, 0.6))
    p.area("bazaar_lane", 0, 180, 10, 320, rgb(0.62, 0.54, 0.44))
    p.area("cross_lane", 0, 150, 200, 9, rgb(0.62, 0.54, 0.44))
    p.area("cross_lane", 0, 250, 200, 9, rgb(0.62, 0.54, 0.44))
    for z0 in (60, 100, 190, 290):
        for side in (-1, 1):
            for k in range(3):
                x = side * (14 + k * 16)
                h = round(p.rng.uniform(6, 11), 1)
                p.building("bazaar_house", x, z0 + p.rng.uniform(-3, 3), 12, 24, h, variant=k,
                           color=FACADES[(k + z0) % len(FACADES)], balconies=1)
    p.building("domed_hall", 45, 200, 26, 26, 14, 2, rgb(0.85, 0.78, 0.62), balconies=1)
    for z in (70, 105, 135, 175, 215, 265, 305):
        p.prop("bazaar_stall", -3.5 if z % 2 else 3.5, z, 2.2, 3, 2.2, color=rgb(0.75, 0.3, 0.2), cover=True)
    for x, z in ((-30, 150), (30, 152), (-60, 250), (55, 248)):
        p.prop("spice_sacks", x, z, 3, 2, 1.1, color=rgb(0.7, 0.5, 0.25), cover=True)
    p.prop("cart", 2, 230, 2, 3.5, 1.6, color=WOOD, cover=True)
    return p


MODE_PLACES = {
    1: [farm, quarry, fuel_depot, old_mill, checkpoint, river_bridge, radio_mast, supply_yard],
    2: [market, city_hall, tram_station, harbour, bank_street, hotel_plaza, embassy_row, bazaar],
}


def build(mode):
    out = []
    for make in MODE_PLACES[mode]:
        p = make()
        p.find_spots()
        out.append(p)
    return out
