"""Checks of the village and battlefield plans, and the ASCII plan of the village for the README.

The checks are the ones a level designer would make by eye: every marker on open, gentle ground and
clear of walls, the buy area empty, the king's plaza at the king's height, enemy posts far enough from
the king, the commanders and the player's start that no guard wanders in by itself.
"""

import math

import village_plan as vp

MARKER_CLEARANCE = 1.2     # open ground round a marker on the ground [world units]
TOP_EDGE_CLEARANCE = 0.9   # margin from the edge of the structure a static archer stands on
MAX_MARKER_SLOPE = 15.0    # steepest ground a marker may stand on [degrees]
SAFE_DISTANCE = 35.0       # from the king, the commanders and the start to every roaming enemy post
SAFE_DISTANCE_STATIC = 22.0  # the same for static archers, who shoot from 15 and never chase
AGENT_RADIUS = 0.5         # the widest navigation agent


def slope_at(rows, x, z):
    e = 0.5
    hx = vp.grid_height(rows, x + e, z) - vp.grid_height(rows, x - e, z)
    hz = vp.grid_height(rows, x, z + e) - vp.grid_height(rows, x, z - e)
    return math.degrees(math.atan(math.hypot(hx, hz) / (2 * e)))


def top_margin(solid, x, z):
    """How far (x, z) lies inside the top of a box (negative outside)."""
    yaw = math.radians(solid.get("yaw", 0.0))
    dx, dz = x - solid["x"], z - solid["z"]
    lx = dx * math.cos(yaw) - dz * math.sin(yaw)
    lz = dx * math.sin(yaw) + dz * math.cos(yaw)
    return min(solid["w"] / 2 - abs(lx), solid["d"] / 2 - abs(lz))


def check_village():
    """Returns a list of problems (empty when the plan is sound)."""
    problems = []
    n, _, rows = vp.height_grid()
    solids = vp.buildings()
    groups = vp.marker_groups()
    roaming = [m for g in ("undeadCapsules", "humanCapsules", "humanJungleCapsules", "humanBackHouseCapsules")
               for m in groups[g]]
    everyone = [m for g in groups.values() for m in g] + [vp.PLAYER_START]
    ids = [m["id"] for m in everyone]
    for i in ids:
        if not i:
            problems.append("a marker has an empty id")
        if ids.count(i) > 1:
            problems.append("id %s is used %d times" % (i, ids.count(i)))
    if "K1" in ids:
        problems.append("the id K1 belongs to the king")
    forest = vp.trees(solids, everyone)
    allsolid = [s for s in solids + forest if s.get("solid") and not s.get("low")]

    for m in everyone:
        if m.get("on"):
            s = next((o for o in solids if o["name"] == m["on"]), None)
            if s is None:
                problems.append("%s stands on unknown %s" % (m["id"], m["on"]))
                continue
            if top_margin(s, m["x"], m["z"]) < TOP_EDGE_CLEARANCE:
                problems.append("%s is too near the edge of %s" % (m["id"], s["name"]))
            continue
        for s in allsolid:
            d = vp.footprint_distance(s, m["x"], m["z"])
            if d < MARKER_CLEARANCE:
                problems.append("%s is %.2f from %s" % (m["id"], d, s["name"]))
        sl = slope_at(rows, m["x"], m["z"])
        if sl > MAX_MARKER_SLOPE:
            problems.append("%s stands on a %.1f degree slope" % (m["id"], sl))

    # The buy area: bought followers land anywhere in the square of half side BUY_SPREAD.
    bx, bz = vp.BUY_POINT
    for s in allsolid:
        for fx in (-1, -0.5, 0, 0.5, 1):
            for fz in (-1, -0.5, 0, 0.5, 1):
                x, z = bx + fx * vp.BUY_SPREAD, bz + fz * vp.BUY_SPREAD
                if vp.footprint_distance(s, x, z) < AGENT_RADIUS + 0.3:
                    problems.append("the buy area touches %s at (%.1f, %.1f)" % (s["name"], x, z))
    for fx in (-1, 0, 1):
        for fz in (-1, 0, 1):
            sl = slope_at(rows, bx + fx * vp.BUY_SPREAD, bz + fz * vp.BUY_SPREAD)
            if sl > MAX_MARKER_SLOPE:
                problems.append("the buy area is steep (%.1f degrees)" % sl)

    # The king's point lies on the ground at his height, on a flat plaza, clear of every solid.
    kh = vp.grid_height(rows, vp.KING[0], vp.KING[2])
    if abs(kh - vp.KING[1]) > 1e-6:
        problems.append("the ground at the king is %.4f, not %.2f" % (kh, vp.KING[1]))
    for s in allsolid:
        if vp.footprint_distance(s, vp.KING[0], vp.KING[2]) < MARKER_CLEARANCE:
            problems.append("the king stands too near %s" % s["name"])
    for s in allsolid:
        if vp.footprint_distance(s, vp.HELMET[0], vp.HELMET[1]) < MARKER_CLEARANCE:
            problems.append("the helmet lies too near %s" % s["name"])

    # Friends and the start are out of reach of every guard standing at its post.
    friends = [("the king", vp.KING[0], vp.KING[2]), ("the start", vp.PLAYER_START["x"], vp.PLAYER_START["z"])]
    friends += [(m["id"], m["x"], m["z"]) for m in groups["villageCapsules"]]
    for name, fx, fz in friends:
        for m in roaming:
            d = math.hypot(m["x"] - fx, m["z"] - fz)
            if d < (SAFE_DISTANCE_STATIC if m["static"] else SAFE_DISTANCE):
                problems.append("%s is only %.1f from %s" % (name, d, m["id"]))
    return problems


# ---------------------------------------------------------------------------------------------
# The ASCII plan: one character is 2 units of x and 4 units of z, north at the top.

LEGEND = [
    ("^", "valley wall (too steep to walk)"), ("#", "building or wall"), ("T", "tree"),
    ("=", "road or path"), ("~", "crop rows (low enough to walk over)"), ("+", "grave stone"), ("o", "well, mill, pillar, shrine stone"),
    ("S", "enemy sword post"), ("A", "enemy archer post"), ("a", "static archer (on a wall, roof or tower)"),
    ("K", "the king (32.28, 1.77, 74.34)"), ("k", "king's mission trigger"), ("C", "commander"),
    ("c", "commander's mission trigger"), ("P", "the player's start (capsuleColliderCrowd)"),
    ("B", "where bought soldiers appear (warriorCapsule)"), ("H", "the helmet (capsuleColliderHelmet2)"),
]


def ascii_plan():
    n, _, rows = vp.height_grid()
    solids = vp.buildings()
    groups = vp.marker_groups()
    everyone = [m for g in groups.values() for m in g] + [vp.PLAYER_START]
    forest = vp.trees(solids, everyone)
    cols, lines = 75, 38
    grid = [["." for _ in range(cols)] for _ in range(lines)]

    def cell(x, z):
        c = int(x / 2.0)
        r = lines - 1 - int(z / 4.0)
        return max(0, min(lines - 1, r)), max(0, min(cols - 1, c))

    def put(x, z, ch):
        r, c = cell(x, z)
        grid[r][c] = ch

    for r in range(lines):
        for c in range(cols):
            x, z = c * 2.0 + 1.0, (lines - 1 - r) * 4.0 + 2.0
            if slope_at(rows, x, z) > 40.0:
                grid[r][c] = "^"
            elif vp.near_road(x, z, 0.0):
                grid[r][c] = "="
    for s in solids:
        if s["kind"] == "roof" or not s.get("solid"):
            continue
        ch = "#" if s["kind"] == "box" else "o"
        if s["name"].startswith("graveStone"):
            ch = "+"
        if s.get("low"):
            ch = "~"
        if s["kind"] == "box":
            steps = max(12, int(2 * max(s["w"], s["d"])))
            for i in range(steps + 1):
                for j in range(steps + 1):
                    lx = (i / steps - 0.5) * s["w"]
                    lz = (j / steps - 0.5) * s["d"]
                    yaw = math.radians(s.get("yaw", 0.0))
                    put(s["x"] + lx * math.cos(yaw) + lz * math.sin(yaw), s["z"] - lx * math.sin(yaw) + lz * math.cos(yaw), ch)
        else:
            put(s["x"], s["z"], ch)
    for t in forest:
        put(t["x"], t["z"], "T")
    for k in (vp.KING_TRIGGER, vp.COMMANDER_TRIGGER):
        put(k["x"], k["z"], "k" if k is vp.KING_TRIGGER else "c")
    for g in ("undeadCapsules", "humanCapsules", "humanJungleCapsules", "humanBackHouseCapsules"):
        for m in groups[g]:
            put(m["x"], m["z"], "a" if m["static"] else ("S" if m["role"] == "CrowdSword" else "A"))
    for m in groups["villageCapsules"]:
        put(m["x"], m["z"], "C")
    put(vp.PLAYER_START["x"], vp.PLAYER_START["z"], "P")
    put(vp.BUY_POINT[0], vp.BUY_POINT[1], "B")
    put(vp.HELMET[0], vp.HELMET[1], "H")
    put(vp.KING[0], vp.KING[2], "K")
    out = ["z=150 (north)"]
    out += ["".join(row) for row in grid]
    out.append("z=0   x=0 (west) ... x=150 (east); one character is 2 x 4 units")
    return "\n".join(out)


if __name__ == "__main__":
    import sys
    problems = check_village()
    for p in problems:
        print("problem:", p)
    if "--map" in sys.argv:
        print(ascii_plan())
    sys.exit(1 if problems else 0)
