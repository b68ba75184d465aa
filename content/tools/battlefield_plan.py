"""The battlefield: open ground with gentle relief, the two sets of spawn points and the intro flight.

It lies apart from the village (x 200 to 500, z 0 to 300) so the two never share ground, colliders or
navigation polygons, whichever of them is shown. +z is the direction the player's army faces.
"""

import math

X0, Z0 = 200.0, 0.0          # south-west corner [world units]
SIZE = 300.0
CELL = 4.0                   # spacing of the ground height grid [world units]
CENTRE = (350.0, 150.0)      # middle of the field, between the armies

FRIEND_FRONT_Z = 128.0       # the player's army stands in rows from here back (toward -z)
ENEMY_FRONT_Z = 172.0        # the undead stand in rows from here back (toward +z)
ROW_SPACING = 8.0            # a squad is a leader with two rows of five 1.2 apart behind him
COLUMN_SPACING = 9.0
COLUMNS = [0, -1, 1, -2, 2, -3, 3, -4, 4]   # centre first, then outward, so small wars stand together
ROWS = 5                     # 9 x 5 = 45 spawn points a side

RIM_WIDTH = 10.0
RIM_RISE = 10.0

# The war camera rides on the player's warrior at this anchor (x right, y up, z forward) with this
# pitch (its scene pitch; the game tips it 10 degrees further down when it mounts it).
CAMERA_ANCHOR = (0.0, 4.2, -6.5)
WAR_CAMERA_PITCH = 12.0
MOUNT_EXTRA_PITCH = 10.0
INTRO_SECONDS = 5.0

# Followers beyond a leader's tenth have no place in his formation and stay where their template stands,
# so the elf soldier and archer templates stand here, 12 behind the player's point: the muster of the
# player's largest armies, from where they join the fight.
MUSTER = (CENTRE[0], FRIEND_FRONT_Z - 12.0)


def smoothstep(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3.0 - 2.0 * t)


def ground_height(x, z):
    """Rolling meadow: a swell of about a metre between the armies, low hills further out, a rim."""
    u, v = x - X0, z - Z0
    h = 2.0
    h += 0.9 * math.sin(u / 23.0 + 0.4) * math.cos(v / 31.0 + 0.9)
    h += 0.5 * math.sin((u - v) / 41.0 + 1.3)
    d = math.hypot(x - CENTRE[0], z - CENTRE[1])
    h += 4.0 * smoothstep(70.0, 130.0, d) * (0.55 + 0.45 * math.sin(u / 37.0) * math.cos(v / 29.0))
    edge = min(u, v, SIZE - u, SIZE - v)
    h += RIM_RISE * smoothstep(RIM_WIDTH, 0.0, edge) ** 1.3
    return h


def height_grid():
    n = int(round(SIZE / CELL)) + 1
    rows = [[round(ground_height(X0 + ix * CELL, Z0 + iz * CELL), 3) for ix in range(n)] for iz in range(n)]
    return n, n, rows


def grid_height(rows, x, z):
    n = len(rows)
    fx = max(0.0, min((n - 1) - 1e-9, (x - X0) / CELL))
    fz = max(0.0, min((n - 1) - 1e-9, (z - Z0) / CELL))
    ix, iz = int(fx), int(fz)
    tx, tz = fx - ix, fz - iz
    h00, h10 = rows[iz][ix], rows[iz][ix + 1]
    h01, h11 = rows[iz + 1][ix], rows[iz + 1][ix + 1]
    if tx + tz <= 1.0:
        return h00 + (h10 - h00) * tx + (h01 - h00) * tz
    return h11 + (h01 - h11) * (1.0 - tx) + (h10 - h11) * (1.0 - tz)


def spawn_points(rows, enemy):
    """Points in the order the game uses them: [(x, y, z, yaw)]; point 0 is the centre of the front row."""
    out = []
    for r in range(ROWS):
        z = ENEMY_FRONT_Z + r * ROW_SPACING if enemy else FRIEND_FRONT_Z - r * ROW_SPACING
        for c in COLUMNS:
            x = CENTRE[0] + c * COLUMN_SPACING
            out.append((x, round(grid_height(rows, x, z), 3), z, 180.0 if enemy else 0.0))
    return out


def look(frm, to):
    """(pitch, yaw) in degrees of a camera at `frm` looking at `to`: yaw turns +z toward +x, pitch down."""
    dx, dy, dz = to[0] - frm[0], to[1] - frm[1], to[2] - frm[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return round(pitch, 3), round(yaw, 3)


def intro_keys(rows):
    """The intro flight: from high over the undead host, round the flank, down behind the player.
    Each key is (time, (x, y, z), (pitch, yaw, roll)); the last is exactly the mounted war camera."""
    px, py, pz, _ = spawn_points(rows, False)[0]
    ex, ey, ez, _ = spawn_points(rows, True)[0]
    end_pos = (px + CAMERA_ANCHOR[0], py + CAMERA_ANCHOR[1], pz + CAMERA_ANCHOR[2])
    keys = []

    def key(t, pos, target):
        p, y = look(pos, target)
        keys.append((t, tuple(round(c, 3) for c in pos), (p, y, 0.0)))

    key(0.0, (ex + 42.0, ey + 30.0, ez + 62.0), (ex, ey, ez + 14.0))
    key(1.6, (px + 58.0, py + 19.0, (pz + ez) / 2 + 4.0), (ex - 4.0, ey, ez + 4.0))
    key(3.2, (px + 26.0, py + 10.0, pz - 18.0), (px, py + 1.0, pz + 12.0))
    key(4.3, (px + 5.0, py + 6.0, pz - 10.0), (px, py + 1.0, pz + 9.0))
    keys.append((INTRO_SECONDS, tuple(round(c, 3) for c in end_pos), (WAR_CAMERA_PITCH + MOUNT_EXTRA_PITCH, 0.0, 0.0)))
    return keys


def scenery(rows):
    """Rocks and trees out on the hills, none near the armies' ground."""
    out = []
    s = 0x5EED

    def rnd():
        nonlocal s
        s = (1664525 * s + 1013904223) & 0xFFFFFFFF
        return s / 4294967296.0

    tries = 0
    while len(out) < 70 and tries < 5000:
        tries += 1
        x, z = X0 + 14 + rnd() * (SIZE - 28), Z0 + 14 + rnd() * (SIZE - 28)
        if math.hypot(x - CENTRE[0], z - CENTRE[1]) < 100.0:
            continue
        if any(math.hypot(x - o["x"], z - o["z"]) < 9.0 for o in out):
            continue
        if rnd() < 0.45:
            w, d, h = 1.5 + rnd() * 3.0, 1.5 + rnd() * 3.0, 0.8 + rnd() * 2.0
            out.append(dict(name="rock%d" % (len(out) + 1), kind="rock", x=round(x, 2), z=round(z, 2), w=round(w, 2),
                            d=round(d, 2), h=round(h, 2), yaw=round(rnd() * 90.0, 1)))
        else:
            r = 0.4 + rnd() * 0.3
            out.append(dict(name="tree%d" % (len(out) + 1), kind="tree", x=round(x, 2), z=round(z, 2), r=round(r, 2),
                            h=round(5.0 + rnd() * 4.0, 2), crown=round(r * 4.0, 2)))
    return out


def check():
    problems = []
    _, _, rows = height_grid()
    friends, enemies = spawn_points(rows, False), spawn_points(rows, True)
    if len(friends) < 41 or len(enemies) < 41:
        problems.append("fewer than 41 spawn points a side")
    gap = ENEMY_FRONT_Z - FRIEND_FRONT_Z
    march = (gap - 4.0) / 3.2  # the undead leader walks at 3.2 toward the waiting player
    if not 8.0 <= march <= 16.0:
        problems.append("the march takes %.1f s" % march)
    e = 1.0
    for (x, y, z, _) in friends + enemies:
        hx = grid_height(rows, x + e, z) - grid_height(rows, x - e, z)
        hz = grid_height(rows, x, z + e) - grid_height(rows, x, z - e)
        sl = math.degrees(math.atan(math.hypot(hx, hz) / (2 * e)))
        if sl > 8.0:
            problems.append("spawn point (%.0f, %.0f) stands on a %.1f degree slope" % (x, z, sl))
    for o in scenery(rows):
        for (x, y, z, _) in friends + enemies:
            if math.hypot(o["x"] - x, o["z"] - z) < 20.0:
                problems.append("%s stands among the armies" % o["name"])
    keys = intro_keys(rows)
    if not 4.0 <= keys[-1][0] <= 6.0:
        problems.append("the intro lasts %.1f s" % keys[-1][0])
    return problems


if __name__ == "__main__":
    for p in check():
        print("problem:", p)
    _, _, rows = height_grid()
    for k in intro_keys(rows):
        print(k)
