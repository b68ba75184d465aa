"""The village valley: ground heights, buildings, trees and every marker, as plain Python data.

World conventions: +x east, +z north, +y up; the valley spans x and z from 0 to 150. A yaw of 0
faces north (+z), 90 faces east (+x). Marker positions are the feet of the unit, on the ground.

Nothing here writes files; make_content.py turns the plan into the JSON files of content/.
"""

import math

SIZE = 150.0          # the valley's side [world units]
CELL = 2.0            # spacing of the ground height grid [world units]
KING = (32.28, 1.77, 74.34)  # where the king sits: the game places him there
KING_PLAZA_RADIUS = 9.0      # the throne plaza is flat at exactly the king's height this far out

RIM_WIDTH = 9.0       # the steep valley wall along every border [world units]
RIM_RISE = 13.0       # how high the valley wall climbs [world units]


def smoothstep(e0, e1, x):
    if e1 == e0:
        return 0.0 if x < e0 else 1.0
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3.0 - 2.0 * t)


# ---------------------------------------------------------------------------------------------
# Districts: rectangles (x0, z0, x1, z1) that give the plan its shape.

KEEP = dict(x0=100.0, z0=97.0, x1=130.0, z1=127.0, wall=3.0, wallHeight=4.0, towerSize=5.0,
            towerRise=2.5, gate=(112.0, 118.0), ground=2.6)
GRAVEYARD = dict(x0=14.0, z0=12.0, x1=50.0, z1=38.0, ground=1.25)
JUNGLE = dict(x0=9.0, z0=102.0, x1=64.0, z1=141.0)
BACKHOUSES = dict(x0=95.0, z0=16.0, x1=141.0, z1=56.0)
SQUARE = (72.0, 74.0)       # the village square with its well
SQUARE_RADIUS = 13.0


def _box_blend(x, z, box, margin):
    """1 inside the rectangle (x0, z0, x1, z1) of `box`, falling smoothly to 0 over `margin` outside."""
    bx = smoothstep(box["x0"] - margin, box["x0"], x) * smoothstep(box["x1"] + margin, box["x1"], x)
    bz = smoothstep(box["z0"] - margin, box["z0"], z) * smoothstep(box["z1"] + margin, box["z1"], z)
    return bx * bz


def _natural_height(x, z):
    """The valley floor before the throne plaza: a gentle swell, the districts, a rim at every border."""
    h = 1.85
    h += 0.28 * math.sin(x * 0.071 + 0.5) * math.cos(z * 0.063 + 1.1)
    h += 0.18 * math.sin((x + z) * 0.113 + 0.3)
    # The jungle lies on rolling ground a little higher than the village.
    h += _box_blend(x, z, JUNGLE, 10.0) * (0.7 + 0.45 * math.sin(x * 0.21) * math.sin(z * 0.17 + 0.7))
    # The graveyard sits flat in a shallow hollow, the keep on a flat low mound.
    h += _box_blend(x, z, GRAVEYARD, 9.0) * (GRAVEYARD["ground"] - h)
    h += _box_blend(x, z, dict(x0=KEEP["x0"] - 2, z0=KEEP["z0"] - 2, x1=KEEP["x1"] + 2, z1=KEEP["z1"] + 2), 10.0) * (KEEP["ground"] - h)
    # The valley wall, steep enough that nobody walks out, with foothills before it.
    edge = min(x, z, SIZE - x, SIZE - z)
    h += RIM_RISE * smoothstep(RIM_WIDTH, 0.0, edge) ** 1.3
    h += 1.2 * smoothstep(RIM_WIDTH + 8.0, RIM_WIDTH, edge)
    return h


def ground_height(x, z):
    """Ground height at (x, z): the natural floor with the throne plaza flattened to the king's height."""
    h = _natural_height(x, z)
    d = math.hypot(x - KING[0], z - KING[2])
    t = smoothstep(KING_PLAZA_RADIUS + 8.0, KING_PLAZA_RADIUS, d)
    return h + t * (KING[1] - h)


def height_grid():
    """Heights on the grid, rows of increasing z, each row of increasing x; (n, n, heights)."""
    n = int(round(SIZE / CELL)) + 1
    rows = []
    for iz in range(n):
        z = iz * CELL
        rows.append([round(ground_height(ix * CELL, z), 3) for ix in range(n)])
    # Grid points inside the plaza are exactly the king's height, so every interpolation agrees.
    for iz in range(n):
        for ix in range(n):
            if math.hypot(ix * CELL - KING[0], iz * CELL - KING[2]) <= KING_PLAZA_RADIUS:
                rows[iz][ix] = KING[1]
    return n, n, rows


def grid_height(rows, x, z):
    """Height the ground mesh has at (x, z): the grid's two triangles per cell, split along the
    diagonal from the cell's (x1, z0) corner to its (x0, z1) corner, as the terrain loader builds them."""
    n = len(rows)
    fx = max(0.0, min((n - 1) - 1e-9, x / CELL))
    fz = max(0.0, min((n - 1) - 1e-9, z / CELL))
    ix, iz = int(fx), int(fz)
    tx, tz = fx - ix, fz - iz
    h00, h10 = rows[iz][ix], rows[iz][ix + 1]
    h01, h11 = rows[iz + 1][ix], rows[iz + 1][ix + 1]
    if tx + tz <= 1.0:
        return h00 + (h10 - h00) * tx + (h01 - h00) * tz
    return h11 + (h01 - h11) * (1.0 - tx) + (h10 - h11) * (1.0 - tz)


# ---------------------------------------------------------------------------------------------
# Solid things. A box is dict(name, kind, x, z, w (along x), d (along z), h (above its base), yaw,
# base (optional absolute base height), colour). Cylinders have r instead of w and d.

COLOURS = dict(
    plaster=(0.86, 0.80, 0.66), timber=(0.47, 0.33, 0.22), roofRed=(0.63, 0.25, 0.18),
    roofBrown=(0.45, 0.30, 0.20), roofSlate=(0.33, 0.36, 0.42), stone=(0.58, 0.57, 0.54),
    darkStone=(0.38, 0.37, 0.36), graveStone=(0.50, 0.52, 0.53), trunk=(0.35, 0.25, 0.16),
    leaves=(0.16, 0.42, 0.17), jungleLeaves=(0.10, 0.36, 0.16), gold=(0.92, 0.74, 0.24),
    fence=(0.42, 0.31, 0.20), crypt=(0.30, 0.30, 0.34), water=(0.25, 0.45, 0.70),
    hay=(0.85, 0.74, 0.38), banner=(0.20, 0.35, 0.80), crops=(0.55, 0.62, 0.22),
)


def _house(name, x, z, w, d, h, yaw=0.0, roof="roofRed", walls="plaster"):
    """Walls, then a roof of two slabs: the eaves overhanging the walls, a narrower ridge along the long side."""
    ridge_w, ridge_d = (w * 0.55, d + 0.8) if d >= w else (w + 0.8, d * 0.55)
    return [
        dict(name=name, kind="box", x=x, z=z, w=w, d=d, h=h, yaw=yaw, colour=walls, solid=True),
        dict(name=name + "Eaves", kind="roof", x=x, z=z, w=w + 0.8, d=d + 0.8, h=0.6, yaw=yaw, on=name,
             colour=roof, solid=True),
        dict(name=name + "Ridge", kind="roof", x=x, z=z, w=ridge_w, d=ridge_d, h=1.1, yaw=yaw, on=name + "Eaves",
             colour=roof, solid=True),
    ]


def buildings():
    out = []
    # Throne hall behind the king, its door toward the plaza; two pillars flank the throne.
    out += _house("throneHall", 21.0, 74.3, 10.0, 13.0, 7.0, 0.0, "roofSlate", "stone")
    out.append(dict(name="thronePillarN", kind="cylinder", x=30.0, z=80.5, r=0.6, h=4.5, colour="stone", solid=True))
    out.append(dict(name="thronePillarS", kind="cylinder", x=30.0, z=68.2, r=0.6, h=4.5, colour="stone", solid=True))
    out.append(dict(name="throne", kind="box", x=30.6, z=74.34, w=0.8, d=1.6, h=2.2, yaw=0.0, colour="gold", solid=True))
    # Houses along the west road between the throne plaza and the square.
    out += _house("houseWest1", 46.0, 85.0, 6.0, 5.0, 4.0, 0.0, "roofBrown")
    out += _house("houseWest2", 48.0, 62.5, 6.0, 5.0, 4.0, 0.0, "roofRed")
    # The barracks where the commander recruits, and the houses round the square.
    out += _house("barracks", 55.5, 63.0, 10.0, 6.0, 4.5, 0.0, "roofSlate", "timber")
    out += _house("houseSquare1", 57.0, 87.0, 7.0, 6.0, 4.5, 0.0, "roofRed")
    out += _house("houseSquare2", 66.0, 90.5, 6.0, 6.0, 4.0, 0.0, "roofBrown")
    out += _house("houseSquare3", 85.0, 88.0, 7.0, 6.0, 4.5, 10.0, "roofRed")
    out += _house("houseSquare4", 90.5, 77.0, 6.0, 7.0, 4.0, 0.0, "roofBrown")
    out += _house("houseSquare5", 90.0, 64.0, 6.0, 6.0, 4.0, 0.0, "roofRed")
    out += _house("houseSquare6", 82.0, 56.5, 7.0, 6.0, 4.5, -5.0, "roofSlate")
    out += _house("houseSquare7", 66.0, 56.0, 6.0, 6.0, 4.0, 0.0, "roofRed")
    out.append(dict(name="well", kind="cylinder", x=SQUARE[0], z=SQUARE[1], r=1.3, h=1.0, colour="stone", solid=True))
    # Farm south of the square: a mill and hay stacks on the fields.
    out.append(dict(name="mill", kind="cylinder", x=78.0, z=28.0, r=3.0, h=8.0, colour="plaster", solid=True))
    out.append(dict(name="haystack1", kind="cylinder", x=64.0, z=36.0, r=1.4, h=2.0, colour="hay", solid=True))
    out.append(dict(name="haystack2", kind="cylinder", x=88.0, z=40.0, r=1.4, h=2.0, colour="hay", solid=True))
    out += _house("farmhouse", 64.0, 24.0, 8.0, 6.0, 4.0, 0.0, "roofBrown")
    # The keep: four wall runs between corner towers, a gate in the south wall, the donjon inside.
    k = KEEP
    t, wl, g = k["towerSize"], k["wall"], k["gate"]
    base = k["ground"]
    wh = k["wallHeight"]
    out.append(dict(name="keepWallSouthW", kind="box", x=(k["x0"] + t + g[0]) / 2, z=k["z0"] + wl / 2,
                    w=g[0] - (k["x0"] + t), d=wl, h=wh, yaw=0.0, base=base, colour="stone", solid=True))
    out.append(dict(name="keepWallSouthE", kind="box", x=(g[1] + k["x1"] - t) / 2, z=k["z0"] + wl / 2,
                    w=(k["x1"] - t) - g[1], d=wl, h=wh, yaw=0.0, base=base, colour="stone", solid=True))
    out.append(dict(name="keepWallNorth", kind="box", x=(k["x0"] + k["x1"]) / 2, z=k["z1"] - wl / 2,
                    w=(k["x1"] - k["x0"]) - 2 * t, d=wl, h=wh, yaw=0.0, base=base, colour="stone", solid=True))
    out.append(dict(name="keepWallWest", kind="box", x=k["x0"] + wl / 2, z=(k["z0"] + k["z1"]) / 2,
                    w=wl, d=(k["z1"] - k["z0"]) - 2 * t, h=wh, yaw=0.0, base=base, colour="stone", solid=True))
    out.append(dict(name="keepWallEast", kind="box", x=k["x1"] - wl / 2, z=(k["z0"] + k["z1"]) / 2,
                    w=wl, d=(k["z1"] - k["z0"]) - 2 * t, h=wh, yaw=0.0, base=base, colour="stone", solid=True))
    for name, cx, cz in (("keepTowerSW", k["x0"] + t / 2, k["z0"] + t / 2), ("keepTowerSE", k["x1"] - t / 2, k["z0"] + t / 2),
                         ("keepTowerNW", k["x0"] + t / 2, k["z1"] - t / 2), ("keepTowerNE", k["x1"] - t / 2, k["z1"] - t / 2)):
        out.append(dict(name=name, kind="box", x=cx, z=cz, w=t, d=t, h=wh + k["towerRise"], yaw=0.0, base=base,
                        colour="darkStone", solid=True))
    # The lintel over the gate joins the two south wall walks; the gateway under it is 3 high.
    out.append(dict(name="keepGateArch", kind="box", x=(g[0] + g[1]) / 2, z=k["z0"] + wl / 2, w=g[1] - g[0], d=wl,
                    h=wh - 3.0, yaw=0.0, base=base + 3.0, colour="darkStone", solid=True))
    out += _house("donjon", 115.0, 119.0, 10.0, 6.0, 8.0, 0.0, "roofSlate", "darkStone")
    # The back-house quarter: two rows of small houses along an east-west alley, a watchtower.
    for i, x in enumerate((102.0, 111.0, 120.0, 129.0)):
        out += _house("backHouseN%d" % (i + 1), x, 43.0, 7.0, 6.0, 3.6, 0.0, "roofBrown", "timber")
    for i, x in enumerate((104.0, 113.0, 122.0, 131.0)):
        out += _house("backHouseS%d" % (i + 1), x, 27.0, 7.0, 6.0, 3.6, 0.0, "roofRed", "timber")
    out.append(dict(name="watchtower", kind="box", x=137.0, z=49.0, w=4.0, d=4.0, h=5.0, yaw=0.0, colour="timber", solid=True))
    # The graveyard: a crypt with a flat roof, a low wall with two openings, rows of stones.
    g = GRAVEYARD
    out.append(dict(name="crypt", kind="box", x=21.0, z=20.0, w=8.0, d=7.0, h=3.5, yaw=0.0, colour="crypt", solid=True))
    fence_h, th = 0.9, 0.4
    x0, z0, x1, z1 = g["x0"], g["z0"], g["x1"], g["z1"]
    gate_n, gate_e = (30.0, 35.5), (22.0, 27.5)  # openings in the north and the east wall
    out.append(dict(name="graveWallNW", kind="box", x=(x0 + gate_n[0]) / 2, z=z1, w=gate_n[0] - x0, d=th, h=fence_h, yaw=0.0, colour="darkStone", solid=True))
    out.append(dict(name="graveWallNE", kind="box", x=(gate_n[1] + x1) / 2, z=z1, w=x1 - gate_n[1], d=th, h=fence_h, yaw=0.0, colour="darkStone", solid=True))
    out.append(dict(name="graveWallES", kind="box", x=x1, z=(z0 + gate_e[0]) / 2, w=th, d=gate_e[0] - z0, h=fence_h, yaw=0.0, colour="darkStone", solid=True))
    out.append(dict(name="graveWallEN", kind="box", x=x1, z=(gate_e[1] + z1) / 2, w=th, d=z1 - gate_e[1], h=fence_h, yaw=0.0, colour="darkStone", solid=True))
    out.append(dict(name="graveWallS", kind="box", x=(x0 + x1) / 2, z=z0, w=x1 - x0, d=th, h=fence_h, yaw=0.0, colour="darkStone", solid=True))
    out.append(dict(name="graveWallW", kind="box", x=x0, z=(z0 + z1) / 2, w=th, d=z1 - z0, h=fence_h, yaw=0.0, colour="darkStone", solid=True))
    n = 0
    for row_z in (24.0, 34.0):
        for col_x in (30.0, 36.0, 42.0, 47.0):
            n += 1
            out.append(dict(name="graveStone%d" % n, kind="box", x=col_x, z=row_z, w=0.9, d=0.3, h=1.1, yaw=0.0,
                            colour="graveStone", solid=True))
    # The helmet's shrine at the jungle's edge: four standing stones round an open floor.
    for i, (dx, dz) in enumerate(((-2.6, -2.6), (2.6, -2.6), (-2.6, 2.6), (2.6, 2.6))):
        out.append(dict(name="shrineStone%d" % (i + 1), kind="cylinder", x=HELMET[0] + dx, z=HELMET[1] + dz, r=0.45,
                        h=2.4, colour="stone", solid=True))
    # Market stalls on the square, clear of the road north and of the recruits' ground.
    out.append(dict(name="stallNorth", kind="box", x=78.0, z=82.5, w=2.4, d=1.6, h=2.2, yaw=20.0, colour="timber",
                    look="stall", solid=True))
    out.append(dict(name="stallEast", kind="box", x=80.5, z=69.0, w=2.4, d=1.6, h=2.2, yaw=-15.0, colour="timber",
                    look="stall", solid=True))
    # Crop rows on the fields south of the square: low enough to walk over.
    for i, z in enumerate((40.0, 42.0, 44.0, 46.0, 48.0)):
        out.append(dict(name="cropWest%d" % (i + 1), kind="box", x=61.0, z=z, w=10.0, d=0.8, h=0.25, yaw=0.0,
                        colour="crops", look="crops", solid=True, low=True))
    for i, z in enumerate((44.0, 46.0, 48.0, 50.0, 52.0)):
        out.append(dict(name="cropEast%d" % (i + 1), kind="box", x=83.0, z=z, w=10.0, d=0.8, h=0.25, yaw=0.0,
                        colour="crops", look="crops", solid=True, low=True))
    # A banner pole on the square by the recruiting barracks.
    out.append(dict(name="bannerPole", kind="cylinder", x=61.0, z=70.5, r=0.2, h=6.0, colour="timber", solid=True))
    return out


HELMET = (55.0, 104.0)  # the helmet shrine (x, z)


# ---------------------------------------------------------------------------------------------
# Trees. Deterministic, from a fixed seed; kept off markers, roads, clearings and buildings.

class Lcg:
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (1664525 * self.s + 1013904223) & 0xFFFFFFFF
        return self.s / 4294967296.0

    def uniform(self, a, b):
        return a + (b - a) * self.next()


ROADS = [  # polylines of (x, z) with a half width; trees keep off them
    (2.5, [(36.0, 74.34), (60.0, 74.0), (84.0, 74.0), (96.0, 72.0), (106.0, 60.0), (110.0, 35.0), (138.0, 35.0)]),
    (2.0, [(72.0, 74.0), (73.0, 92.0), (76.0, 96.0), (100.0, 92.0), (115.0, 92.0), (115.0, 104.0)]),
    (2.0, [(73.0, 92.0), (62.0, 100.0), (HELMET[0], HELMET[1]), (42.0, 112.0), (37.0, 118.0)]),
    (1.8, [(42.0, 112.0), (28.0, 122.0), (20.0, 130.0)]),
    (1.8, [(42.0, 112.0), (47.0, 126.0), (50.0, 136.0)]),
    (2.0, [(72.0, 74.0), (72.0, 50.0), (70.0, 32.0)]),
    (2.0, [(62.0, 64.0), (50.0, 50.0), (38.0, 42.0), (32.7, 38.0)]),
    (1.6, [(50.0, 24.7), (60.0, 24.0)]),
]


def _dist_to_segment(px, pz, ax, az, bx, bz):
    dx, dz = bx - ax, bz - az
    L2 = dx * dx + dz * dz
    t = 0.0 if L2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (pz - az) * dz) / L2))
    return math.hypot(px - (ax + t * dx), pz - (az + t * dz))


def near_road(x, z, margin):
    for half, pts in ROADS:
        for a, b in zip(pts, pts[1:]):
            if _dist_to_segment(x, z, a[0], a[1], b[0], b[1]) < half + margin:
                return True
    return False


def footprint_distance(obj, x, z):
    """Horizontal distance from (x, z) to a solid's footprint (0 inside)."""
    if obj["kind"] in ("cylinder", "tree"):
        return max(0.0, math.hypot(x - obj["x"], z - obj["z"]) - obj["r"])
    yaw = math.radians(obj.get("yaw", 0.0))
    dx, dz = x - obj["x"], z - obj["z"]
    # Into the box's frame: a yaw turns +z toward +x.
    lx = dx * math.cos(yaw) - dz * math.sin(yaw)
    lz = dx * math.sin(yaw) + dz * math.cos(yaw)
    ex = max(0.0, abs(lx) - obj["w"] / 2)
    ez = max(0.0, abs(lz) - obj["d"] / 2)
    return math.hypot(ex, ez)


def trees(solids, markers):
    rng = Lcg(0x7EE5)
    out = []
    points = [(m["x"], m["z"]) for m in markers]
    clear = [(HELMET[0], HELMET[1], 6.0), (KING[0], KING[2], 15.0), (SQUARE[0], SQUARE[1], SQUARE_RADIUS + 6)]
    clearings = [(38.0, 118.0, 7.5), (20.0, 131.0, 7.5), (50.0, 136.0, 7.5)]

    def ok(x, z, r, spacing):
        edge = min(x, z, SIZE - x, SIZE - z)
        if edge < RIM_WIDTH + 1.5:
            return False
        if near_road(x, z, r + 0.8):
            return False
        for cx, cz, cr in clear + clearings:
            if math.hypot(x - cx, z - cz) < cr + r:
                return False
        for px, pz in points:
            if math.hypot(x - px, z - pz) < 3.0 + r:
                return False
        for s in solids:
            if s.get("solid") and footprint_distance(s, x, z) < r + 2.2:
                return False
        for t in out:
            if math.hypot(x - t["x"], z - t["z"]) < spacing:
                return False
        return True

    def scatter(count, x0, z0, x1, z1, rmin, rmax, spacing, leaves, tries=4000):
        made = 0
        for _ in range(tries):
            if made >= count:
                break
            x, z = rng.uniform(x0, x1), rng.uniform(z0, z1)
            r = round(rng.uniform(rmin, rmax), 2)
            if ok(x, z, r, spacing):
                # Trunks stay below the village camera, which hangs 10 above the leader.
                h = round(rng.uniform(3.0, 4.5), 2)
                out.append(dict(name="tree%d" % (len(out) + 1), kind="tree", x=round(x, 2), z=round(z, 2), r=r, h=h,
                                crown=round(rng.uniform(2.2, 3.2), 2), colour="trunk", leaves=leaves, solid=True))
                made += 1

    j = JUNGLE
    scatter(260, j["x0"], j["z0"], j["x1"], j["z1"], 0.35, 0.6, 3.0, "jungleLeaves", tries=12000)
    # Woods and single trees round the rest of the valley.
    scatter(18, 10.0, 40.0, 28.0, 100.0, 0.4, 0.65, 6.0, "leaves")
    scatter(14, 88.0, 100.0, 100.0, 140.0, 0.4, 0.65, 6.0, "leaves")
    scatter(10, 132.0, 60.0, 140.0, 95.0, 0.4, 0.65, 6.0, "leaves")
    scatter(10, 48.0, 10.0, 92.0, 18.0, 0.4, 0.6, 7.0, "leaves")
    scatter(8, 96.0, 60.0, 130.0, 88.0, 0.4, 0.6, 7.0, "leaves")
    return out


# ---------------------------------------------------------------------------------------------
# Markers. Roaming markers carry ids that name their group and post, so a save stays readable.

def _m(mid, role, x, z, yaw, static=False, on=None):
    """A marker at (x, z) facing `yaw`; `on` names the structure whose top it stands on."""
    return dict(id=mid, role=role, x=x, z=z, yaw=yaw, static=static, on=on)


def marker_groups():
    k = KEEP
    wl = k["wall"]
    groups = {
        # The undead of the graveyard: swords among the stones, archers behind, one on the crypt.
        "undeadCapsules": [
            _m("undead-grave-sword-1", "CrowdSword", 27.0, 30.0, 20.0),
            _m("undead-grave-sword-2", "CrowdSword", 33.0, 29.0, 10.0),
            _m("undead-grave-sword-3", "CrowdSword", 39.0, 30.0, 30.0),
            _m("undead-grave-sword-4", "CrowdSword", 45.0, 27.5, 60.0),
            _m("undead-grave-sword-5", "CrowdSword", 28.5, 17.5, 20.0),
            _m("undead-grave-sword-6", "CrowdSword", 40.0, 18.0, 40.0),
            _m("undead-grave-archer-1", "CrowdArcher", 34.0, 20.5, 20.0),
            _m("undead-grave-archer-2", "CrowdArcher", 45.5, 19.5, 70.0),
            _m("undead-crypt-archer", "CrowdArcher", 21.0, 20.0, 30.0, True, on="crypt"),
        ],
        # The keep's garrison: static archers on the wall walks, swords in the yard and at the gate.
        "humanCapsules": [
            _m("human-keep-wall-archer-sw", "CrowdArcher", 108.0, k["z0"] + wl / 2, 180.0, True, on="keepWallSouthW"),
            _m("human-keep-wall-archer-se", "CrowdArcher", 122.0, k["z0"] + wl / 2, 180.0, True, on="keepWallSouthE"),
            _m("human-keep-wall-archer-w", "CrowdArcher", k["x0"] + wl / 2, 112.0, 270.0, True, on="keepWallWest"),
            _m("human-keep-wall-archer-e", "CrowdArcher", k["x1"] - wl / 2, 112.0, 90.0, True, on="keepWallEast"),
            _m("human-keep-wall-archer-nw", "CrowdArcher", 109.0, k["z1"] - wl / 2, 0.0, True, on="keepWallNorth"),
            _m("human-keep-wall-archer-ne", "CrowdArcher", 121.0, k["z1"] - wl / 2, 0.0, True, on="keepWallNorth"),
            _m("human-keep-gate-sword-w", "CrowdSword", 111.5, 93.0, 180.0),
            _m("human-keep-gate-sword-e", "CrowdSword", 118.5, 93.0, 180.0),
            _m("human-keep-yard-sword-1", "CrowdSword", 108.0, 105.0, 180.0),
            _m("human-keep-yard-sword-2", "CrowdSword", 122.0, 105.0, 180.0),
            _m("human-keep-yard-sword-3", "CrowdSword", 109.0, 112.0, 180.0),
            _m("human-keep-yard-sword-4", "CrowdSword", 121.0, 112.0, 180.0),
            _m("human-keep-yard-archer-1", "CrowdArcher", 112.0, 110.0, 180.0),
            _m("human-keep-yard-archer-2", "CrowdArcher", 118.0, 110.0, 180.0),
        ],
        # Three camps in jungle clearings, each two or three swords and an archer.
        "humanJungleCapsules": [
            _m("human-jungle-east-sword-1", "CrowdSword", 36.0, 116.5, 135.0),
            _m("human-jungle-east-sword-2", "CrowdSword", 40.5, 118.5, 150.0),
            _m("human-jungle-east-archer", "CrowdArcher", 38.0, 122.0, 160.0),
            _m("human-jungle-west-sword-1", "CrowdSword", 17.5, 128.5, 120.0),
            _m("human-jungle-west-sword-2", "CrowdSword", 22.5, 131.0, 140.0),
            _m("human-jungle-west-archer", "CrowdArcher", 20.0, 134.5, 150.0),
            _m("human-jungle-north-sword-1", "CrowdSword", 47.0, 134.0, 180.0),
            _m("human-jungle-north-sword-2", "CrowdSword", 53.0, 135.0, 200.0),
            _m("human-jungle-north-sword-3", "CrowdSword", 50.0, 131.5, 190.0),
            _m("human-jungle-north-archer", "CrowdArcher", 50.0, 139.0, 180.0),
        ],
        # The back-house quarter: swords in the alley, archers at its ends, one on the watchtower.
        "humanBackHouseCapsules": [
            _m("human-backhouse-sword-1", "CrowdSword", 101.0, 35.0, 270.0),
            _m("human-backhouse-sword-2", "CrowdSword", 115.5, 35.5, 270.0),
            _m("human-backhouse-sword-3", "CrowdSword", 127.0, 34.5, 270.0),
            _m("human-backhouse-sword-4", "CrowdSword", 116.0, 51.0, 300.0),
            _m("human-backhouse-archer-1", "CrowdArcher", 107.0, 50.5, 300.0),
            _m("human-backhouse-archer-2", "CrowdArcher", 135.5, 21.0, 300.0),
            _m("human-backhouse-tower-archer", "CrowdArcher", 137.0, 49.0, 270.0, True, on="watchtower"),
        ],
        # The commanders who sell soldiers: by the barracks and at the north watch.
        "villageCapsules": [
            _m("commander-barracks", "CrowdCommander", 62.0, 67.5, 45.0),
            _m("commander-north-watch", "CrowdCommander", 70.0, 97.5, 200.0),
        ],
    }
    return groups


PLAYER_START = _m("P1", "CrowdPlayer", 46.0, 74.3, 90.0)  # capsuleColliderCrowd: on the west road
BUY_POINT = (65.5, 75.5)           # warriorCapsule: bought soldiers appear within 4 of it in x and z
BUY_SPREAD = 4.0
KING_TRIGGER = dict(x=36.8, z=74.34, w=3.0, d=6.0, h=3.0)    # CuoeMission CrowdKing: the throne steps
COMMANDER_TRIGGER = dict(x=63.6, z=69.2, w=2.4, d=2.4, h=3.0)  # CuoeMission CrowdCommander: the banner


def marker_height(m, rows, solids):
    """Height of a marker's feet: the top of the structure it stands on, else the ground."""
    if m.get("on"):
        s = next(o for o in solids if o["name"] == m["on"])
        return solid_base(s, rows, solids) + s["h"]
    return grid_height(rows, m["x"], m["z"])


def solid_base(obj, rows, solids=None):
    """Where a solid's box starts: the top of the solid it stands `on`, else the lowest ground under it."""
    if "base" in obj:
        return obj["base"]
    if obj.get("on"):
        below = next(o for o in (solids or buildings()) if o["name"] == obj["on"])
        return solid_base(below, rows, solids) + below["h"]
    if obj["kind"] in ("cylinder", "tree"):
        r = obj["r"]
        pts = [(obj["x"] + dx * r, obj["z"] + dz * r) for dx in (-1, 0, 1) for dz in (-1, 0, 1)]
    else:
        yaw = math.radians(obj.get("yaw", 0.0))
        pts = []
        for fx in (-0.5, 0.0, 0.5):
            for fz in (-0.5, 0.0, 0.5):
                lx, lz = fx * obj["w"], fz * obj["d"]
                pts.append((obj["x"] + lx * math.cos(yaw) + lz * math.sin(yaw),
                            obj["z"] - lx * math.sin(yaw) + lz * math.cos(yaw)))
    return min(grid_height(rows, x, z) for x, z in pts)
