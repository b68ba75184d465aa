#!/usr/bin/env python3
"""Writes the game's content files from the plans in this folder:

  content/scenes/village.json      the village valley, its markers and mission triggers, the village camera
  content/scenes/battlefield.json  the battlefield, its spawn points, the war camera and the intro flight
  content/templates/units.json     the ten unit templates and their arrows
  content/templates/props.json     the coin and the helmet
  content/ui/hud.json              the HUD and its UI templates
  content/audio.json               the music playlist and the effect clips

Run from anywhere: `python3 content/tools/make_content.py` (add `--check` to only verify that the files
on disk are what the plans make, `--readme` to print the generated parts of content/README.md,
`--update-readme` to rewrite them in place).
Python 3 standard library only; the output is the same on every run.
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import battlefield_plan as bp  # noqa: E402
import hud_plan as hp  # noqa: E402
import plan_checks as pc  # noqa: E402
import templates_plan as tp  # noqa: E402
import village_plan as vp  # noqa: E402

CONTENT = os.path.dirname(HERE)


def r3(v):
    return [round(float(c), 3) for c in v]


def colour(name_or_rgb, alpha=1.0):
    c = vp.COLOURS[name_or_rgb] if isinstance(name_or_rgb, str) else name_or_rgb
    return r3(list(c[:3]) + [c[3] if len(c) > 3 else alpha])


def obj(name, position=None, yaw=None, components=None, children=None, active=None, rotation=None, tag=None,
        description=None):
    o = {"name": name}
    if description:
        o["comment"] = description
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = r3(position)
    if rotation is not None:
        o["rotation"] = r3(rotation)
    elif yaw:
        o["rotation"] = [0, round(yaw, 3), 0]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


# Crowd separation pushes agents apart within 12 radii of each other; at the default weight two fighters
# settle about 2 apart, just out of melee reach, and the fight stalls. Obstacle avoidance alone keeps
# walking units apart.
NAVIGATION = {"cellSize": 0.3, "cellHeight": 0.2, "agentRadius": 0.45, "agentHeight": 2.0, "agentMaxClimb": 0.6,
              "agentMaxSlope": 45.0, "crowd": {"separationWeight": 0.0}}

SINK = 0.3  # boxes reach this far below the lowest ground under them, so no gap shows on a slope


# ---------------------------------------------------------------------------------------------
# The village.

def box_object(s, rows, solids):
    """A solid of the plan as a scene object: boxes as StaticBox, round things as StaticCapsule, a tree as
    its trunk with a round crown on top."""
    base = vp.solid_base(s, rows, solids)
    sink = 0.0 if (s.get("on") or "base" in s) else SINK
    height = s["h"] + sink
    kind = s["kind"]
    look = s.get("look") or LOOKS.get(kind, "")
    if kind == "box" and s["colour"] in ("plaster", "timber", "stone", "darkStone", "crypt", "graveStone", "gold"):
        look = s.get("look") or s["colour"]
    if kind in ("cylinder", "tree"):
        shape = {"StaticCapsule": {"radius": s["r"], "height": round(max(height, 2 * s["r"]), 3),
                                   "colour": colour(s["colour"]), "look": look}}
    else:
        shape = {"StaticBox": {"size": r3([s["w"], height, s["d"]]), "center": r3([0, height / 2, 0]),
                               "colour": colour(s["colour"]), "look": look}}
    o = obj(s["name"], (s["x"], base - sink, s["z"]), s.get("yaw", 0.0), shape)
    if kind == "tree":
        c = s["crown"]
        o["children"] = [obj(s["name"] + "Crown", (0, height - 0.2, 0), None,
                             {"StaticCapsule": {"radius": round(c / 2, 3), "height": round(c * 1.1, 3),
                                                "colour": colour(s["leaves"]), "look": "leaves"}})]
    return o


LOOKS = {"box": "wall", "roof": "roof", "cylinder": "stone", "tree": "trunk"}  # looks by shape when none is given


def capsule_marker_components():
    # Markers are inactive objects: the director collects them all the same, and they neither collide nor draw.
    return {"CapsuleCollider": {"radius": 0.5, "height": 2.0, "center": [0, 1, 0], "enabled": False}}


def marker_object(m, rows, solids):
    comps = capsule_marker_components()
    comps["CapsuleWarrior"] = {"warriorType": m["role"], "isStatic": bool(m["static"]), "isNotTransform": False,
                               "uniqId": m["id"]}
    return obj(m["id"], (m["x"], vp.marker_height(m, rows, solids), m["z"]), m["yaw"], comps, active=False)


# The director lives on the HUD's canvas, which another loader makes, so no block here names it: whoever
# puts the scene together hands the director to the mission triggers, and the director to the coins and
# helmets it makes.


def trigger_object(name, t, rows, role, description):
    y = vp.grid_height(rows, t["x"], t["z"])
    return obj(name, (t["x"], y, t["z"]), None, {
        "TriggerVolume": {"shape": "box", "size": r3([t["w"], t["h"], t["d"]]), "center": r3([0, t["h"] / 2, 0])},
        "CuoeMission": {"warriorType": role},
    }, description=description)


def village_scene():
    n, _, rows = vp.height_grid()
    solids = vp.buildings()
    groups = vp.marker_groups()
    everyone = [m for g in groups.values() for m in g] + [vp.PLAYER_START]
    forest = vp.trees(solids, everyone)
    heights = [h for row in rows for h in row]
    children = [
        obj("villageGround", (0, 0, 0), None, {"Terrain": {
            "columns": n, "rows": n, "cellSize": vp.CELL, "colour": colour((0.36, 0.55, 0.29)), "heights": heights,
            # The roads drawn on the ground (only the look: nothing walks or collides differently on them).
            "paths": [{"width": round(2 * half, 3), "points": [[round(x, 3), round(z, 3)] for x, z in pts]}
                      for half, pts in vp.ROADS]}}),
        obj("villageBuildings", children=[box_object(s, rows, solids) for s in solids]),
        obj("villageTrees", children=[box_object(t, rows, solids) for t in forest]),
    ]
    for gname in ("undeadCapsules", "humanCapsules", "humanJungleCapsules", "humanBackHouseCapsules", "villageCapsules"):
        children.append(obj(gname, children=[marker_object(m, rows, solids) for m in groups[gname]]))
    ps = vp.PLAYER_START
    player = marker_object(ps, rows, solids)
    player["name"] = "capsuleColliderCrowd"
    children.append(player)
    bx, bz = vp.BUY_POINT
    children.append(obj("warriorCapsule", (bx, vp.grid_height(rows, bx, bz), bz), None, capsule_marker_components(),
                        active=False))
    hx, hz = vp.HELMET
    # The helmet is placed half a unit below this marker: the marker stands that much above the shrine floor.
    children.append(obj("capsuleColliderHelmet2", (hx, vp.grid_height(rows, hx, hz) + 0.5 + 0.35, hz), None,
                        capsule_marker_components(), active=False))
    children.append(trigger_object("missionKing", vp.KING_TRIGGER, rows, "CrowdKing",
                                   "Walking up the throne steps opens the war panel."))
    children.append(trigger_object("missionCommander", vp.COMMANDER_TRIGGER, rows, "CrowdCommander",
                                   "The recruiting banner by the barracks opens the buy panel."))
    village = obj("village", (0, 0, 0), None, children=children,
                  description="The valley: throne plaza, village square, keep, jungle, back houses, graveyard.")
    # The village camera looks down at 73 degrees; the game keeps it 10 above and 3 behind the leader.
    sx, sz = ps["x"], ps["z"]
    sy = vp.grid_height(rows, sx, sz)
    pitch = math.degrees(math.atan2(10.0, 3.0))
    camera = obj("crowdCamera", (sx, sy + 10.0, sz - 3.0), rotation=[round(pitch, 3), 0, 0],
                 components={"Camera": {"fieldOfView": 60, "nearClip": 0.3, "farClip": 400}})
    return {"comment": "The village valley (150 x 150) with its spawn markers; made by content/tools/make_content.py.",
            "navigation": NAVIGATION,
            "objects": [village, camera]}


# ---------------------------------------------------------------------------------------------
# The battlefield.

def battlefield_scene():
    n, _, rows = bp.height_grid()
    heights = [h for row in rows for h in row]
    friends, enemies = bp.spawn_points(rows, False), bp.spawn_points(rows, True)

    def spawn(prefix, i, p):
        return obj("%s%02d" % (prefix, i), (p[0], p[1], p[2]), p[3], capsule_marker_components(), active=False)

    scenery = []
    for s in bp.scenery(rows):
        base = min(bp.grid_height(rows, s["x"] + dx, s["z"] + dz) for dx in (-1, 0, 1) for dz in (-1, 0, 1))
        if s["kind"] == "rock":
            scenery.append(box_object(dict(s, base=base - SINK, h=s["h"] + SINK, colour="stone", look="rock"), rows, []))
        else:
            scenery.append(box_object(dict(s, base=base - SINK, h=s["h"] + SINK, colour="trunk", leaves="leaves"), rows, []))
    field = obj("terrainForWar", (0, 0, 0), None, active=False, children=[
        obj("warGround", (bp.X0, 0, bp.Z0), None, {"Terrain": {"columns": n, "rows": n, "cellSize": bp.CELL,
                                                             "colour": colour((0.42, 0.58, 0.30)), "heights": heights}}),
        obj("warScenery", children=scenery),
        obj("warT1FriendCapsules", children=[spawn("friendSpawn", i, p) for i, p in enumerate(friends)]),
        obj("warT1EnemyCapsules", children=[spawn("enemySpawn", i, p) for i, p in enumerate(enemies)]),
    ], description="Open ground 300 x 300; the player's army at friend point 0 faces the undead 44 units away.")
    keys = [{"time": t, "position": r3(pos), "rotation": r3(rot)} for t, pos, rot in bp.intro_keys(rows)]
    p0 = friends[0]
    war_camera = obj("warCamera", (p0[0] + bp.CAMERA_ANCHOR[0], p0[1] + bp.CAMERA_ANCHOR[1], p0[2] + bp.CAMERA_ANCHOR[2]),
                     rotation=[bp.WAR_CAMERA_PITCH, 0, 0],
                     components={"Camera": {"enabled": False, "fieldOfView": 60, "nearClip": 0.3, "farClip": 600}})
    intro = obj("cameraAnim1", keys[0]["position"], rotation=keys[0]["rotation"], active=False, components={
        "Camera": {"fieldOfView": 60, "nearClip": 0.3, "farClip": 600},
        "CameraAnimator": {"keys": keys, "smooth": True}})
    return {"comment": "The battlefield (300 x 300) with both armies' spawn points; made by content/tools/make_content.py.",
            "navigation": NAVIGATION,
            "objects": [field, war_camera, intro]}


# ---------------------------------------------------------------------------------------------
# Unit templates.

CLIP_NAMES = {k: k for k in ("idle", "run", "deathA", "deathB", "attackA", "attackB", "damage", "fire", "sitting",
                               "attackF1", "sprint", "flip", "back")}
CLIP_FIELDS = dict(idle="idleAnimName", run="runAnimName", deathA="deathAAnimName", deathB="deathBAnimName",
                   attackA="attackAAnimName", attackB="attackBAnimName", damage="damageAnimName", fire="fireAnimName",
                   sitting="sittingAnimName", attackF1="attackF1AnimName", sprint="sprintingAnimName",
                   flip="flipAnimName", back="backAnimName")


def unit_template(name):
    t = tp.TEMPLATES[name]
    clips = tp.clips_of(name)
    height = 1.8
    unit = {
        "race": t["race"], "energy": t["energy"], "power": t["power"],
        "color": r3(t["colour"]), "leaderName": t["leaderName"],
        "clipDeath": "deathCry", "clipSword": "swordClash",
        "head1": "head1", "head2": "head2",
    }
    for key, field in CLIP_FIELDS.items():
        unit[field] = CLIP_NAMES[key] if key in clips else ""
    comps = {
        "CharacterMover": {"radius": t["radius"], "height": height, "center": [0, height / 2, 0], "stepOffset": 0.35,
                           "slopeLimit": 45},
        "NavAgent": {"radius": t["radius"], "height": height, "speed": t["speed"], "acceleration": 10.0,
                     "turnRate": 540.0},
        "AnimationPlayer": {"clips": [{"name": CLIP_NAMES[k], "length": v[0], "loop": v[1]} for k, v in clips.items()],
                            "play": "sitting" if "sitting" in clips else "idle"},
        # Unit sounds fade with the distance from the camera: full within 12 (the camera over or behind
        # the leader), silent beyond 120.
        "AudioSource": {"volume": 0.8, "spatial": True, "minDistance": 12.0, "maxDistance": 120.0},
    }
    children = [
        obj("head1", (0, 1.6, 0)),
        obj("head2", (0, 1.6, 0), active=False),
    ]
    if t.get("trigger"):
        # The king and the commander notice the leader walking up to them.
        comps["TriggerVolume"] = {"shape": "sphere", "radius": t["trigger"], "center": [0, 0.9, 0]}
    if "forCamera" in t:
        children.append(obj("forCamera", t["forCamera"]))
        unit["forCamera"] = "forCamera"
    if t.get("arrow"):
        children.append(arrow_object())
        unit["arrow"] = "arrow"
    comps["CombatUnit"] = unit
    comps["Model"] = tp.model_block(name)
    position = (0, 0, 0)
    if name in ("elfInfantryPrefab", "elfArcherPrefab"):
        _, _, rows = bp.height_grid()
        mx, mz = bp.MUSTER
        position = (mx + (2.0 if name == "elfArcherPrefab" else 0.0), bp.grid_height(rows, mx, mz), mz)
    # Inactive: a copy wakes only once the director has placed it and set its side and role.
    return obj(name, position, t.get("yaw", 0.0), comps, children, active=False)


def arrow_object():
    """The arrow an archer holds, where it leaves the bow: copied and launched by the archer's shot."""
    # The shot turns the arrow so that its x axis points back at the shooter: its shaft lies along x.
    # It flies straight (no gravity), so a shot at 15 from a wall still lands where it was aimed.
    return obj("arrow", (0.25, 1.45, 0.45), None, {
        "TriggerVolume": {"shape": "box", "size": [0.8, 0.12, 0.12]},
        "PhysicsBody": {"useGravity": False},
        "Arrow": {},
        "Model": {"kind": "arrow"},
    }, active=False)


def units_file():
    return {"comment": "The ten unit templates; their numbers and the reasons are in content/README.md, section Balance.",
            "templates": [unit_template(name) for name in tp.TEMPLATES]}


def props_file():
    coin = obj("goldCoinW", components={
        "TriggerVolume": {"shape": "sphere", "radius": 0.9, "center": [0, 0.6, 0]},
        "GoldCoinW": {"gold": 10},
    }, children=[obj("coinDisc", (0, 0.6, 0), components={"Model": {"kind": "coin"}})])
    helmet = obj("helmet2Prefab", components={
        "TriggerVolume": {"shape": "sphere", "radius": 1.0, "center": [0, 0.5, 0]},
        "Helmet": {},
    }, children=[obj("helmetModel", (0, 0.5, 0), components={"Model": {"kind": "helmet"}})])
    return {"comment": "Pick-ups: the coin fallen village enemies drop and the helmet of the shrine.",
            "templates": [coin, helmet]}


def audio_file():
    return {"comment": "Music and interface sounds: the synthesised clips of platform/audio/SynthClips.h.",
            "objects": [obj("audioManager", components={
                "AudioSource": {"volume": 0.55, "loop": False},
                "AudioManager": {"clips": ["music0", "music1", "music2", "music3"], "clipGood": "rewardChime",
                                 "clipFireMan": "recruitFanfare", "clipHorn": "horn",
                                 "audioSource": "audioManager", "audioSourceEffect": "audioSourceEffect"}},
                children=[obj("audioSourceEffect", components={"AudioSource": {"volume": 0.9}})])]}


# ---------------------------------------------------------------------------------------------

def game_file():
    return {"comment": "Everything the game scene loads in one go: templates, sounds, the village and the battlefield.",
            "include": ["templates/units.json", "templates/props.json", "audio.json", "scenes/village.json",
                        "scenes/battlefield.json"],
            "navigation": NAVIGATION}


def outputs():
    return {
        "game.json": game_file(),
        "scenes/village.json": village_scene(),
        "scenes/battlefield.json": battlefield_scene(),
        "templates/units.json": units_file(),
        "templates/props.json": props_file(),
        "ui/hud.json": hp.layout(),
        "audio.json": audio_file(),
    }


def dump(data):
    """Readable JSON: one member per line, short arrays of numbers on one line, terrain heights one grid
    row to a line."""
    out = []

    def scalar(v):
        return json.dumps(v, ensure_ascii=False)

    def write(v, indent, row=None):
        pad = "  " * indent
        if isinstance(v, dict):
            if not v:
                return "{}"
            parts = []
            for k, x in v.items():
                parts.append(pad + "  " + scalar(k) + ": " + write(x, indent + 1, v.get("columns") if k == "heights" else None))
            return "{\n" + ",\n".join(parts) + "\n" + pad + "}"
        if isinstance(v, list):
            if all(not isinstance(x, (dict, list)) for x in v):
                if row:
                    lines = [", ".join(scalar(x) for x in v[i:i + row]) for i in range(0, len(v), row)]
                    return "[\n" + ",\n".join(pad + "  " + line for line in lines) + "\n" + pad + "]"
                return "[" + ", ".join(scalar(x) for x in v) + "]"
            return "[\n" + ",\n".join(pad + "  " + write(x, indent + 1) for x in v) + "\n" + pad + "]"
        return scalar(v)

    out.append(write(data, 0))
    return "".join(out) + "\n"


def update_readme():
    """Rewrites the generated parts of content/README.md (the village plan, its legend, the balance
    tables) in place; the text round them is left as it is."""
    import re
    path = os.path.join(CONTENT, "README.md")
    text = open(path, encoding="utf-8").read()
    table, levels = tp.readme_tables()
    legend = "Legend: " + " ".join("`%s` %s;" % (ch, what) for ch, what in pc.LEGEND).rstrip(";") + "."
    text, n1 = re.subn(r"```\nz=150 \(north\)\n.*?\n```", lambda m: "```\n" + pc.ascii_plan() + "\n```", text, flags=re.S)
    text, n2 = re.subn(r"^Legend: .*$", lambda m: legend, text, flags=re.M)
    text, n3 = re.subn(r"(\| template \| race \|[^\n]*\n\|[-| ]+\|\n)(?:\|[^\n]*\n)+", lambda m: m.group(1) + table + "\n", text)
    text, n4 = re.subn(r"(\| level \| enemy units \|[^\n]*\n\|[-| ]+\|\n)(?:\|[^\n]*\n)+", lambda m: m.group(1) + levels + "\n", text)
    if (n1, n2, n3, n4) != (1, 1, 1, 1):
        print("README.md: the generated parts were not all found", file=sys.stderr)
        return 1
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


def main(argv):
    problems = pc.check_village() + bp.check() + hp.check()
    for p in problems:
        print("problem:", p, file=sys.stderr)
    if problems:
        return 1
    if "--update-readme" in argv:
        return update_readme()
    if "--readme" in argv:
        table, levels = tp.readme_tables()
        print(pc.ascii_plan())
        print()
        print("\n".join("`%s` %s;" % (ch, what) for ch, what in pc.LEGEND))
        print()
        print(table)
        print()
        print(levels)
        return 0
    stale = []
    for rel, data in outputs().items():
        path = os.path.join(CONTENT, rel)
        text = dump(data)
        if "--check" in argv:
            if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
                stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    for rel in stale:
        print("out of date:", rel, file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
