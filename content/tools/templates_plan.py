"""The ten unit templates: race, energy, power, speeds, clips and looks, with the balance estimate
that chose the numbers (printed by `python3 templates_plan.py`).

Fixed by the game's rules, not by the templates: a strike does 0.7 to 1 times `power` at the clip's
half-way point; a leader's spin strike does five times `power`; war arrows do 1.4 to 2 and village
arrows 3.5 to 5; the player's war spin does 30 to 50 to everyone within 2 and costs 10 of his 100 mana
(mana comes back at 0.5 a second); the village spin does 35 to 55, the plain village strike 20 to 30
within 2.5; energy regenerates at 0.25 a second below 100; village units walk at 4.5 whatever the
template says, the village leader runs at 4.
"""

# Archers carry a stab clip (attackA) as a safeguard only: their behaviours always shoot.
# Clip lengths [s]. A hit lands at the clip's half-way point, so the clip length is the swing time.
# The hit reaction stops a unit until it ends: kept short so that a unit under arrows still fights.
HUMANOID_CLIPS = dict(idle=(2.0, True), run=(0.8, True), deathA=(1.6, False), deathB=(1.9, False),
                      damage=(0.4, False))

TEMPLATES = {
    "elfSpearmanPrefab": dict(
        why="the player and the allied captains; 100 is the HUD bars' scale",
        race="Elf", energy=100, power=10, speed=3.8, radius=0.5, colour=(0.25, 0.55, 1.0, 1.0),
        leaderName="Elf Captain", look="elfSpearman",
        clips=dict(attackA=(1.0, False), attackB=(1.2, False), attackF1=(1.0, False), sprint=(0.8, False),
                   flip=(1.0, False), back=(0.6, False), damage=(0.35, False)),
        forCamera=(0.0, 4.2, -6.5)),
    "elfInfantryPrefab": dict(
        why="the bought soldier: even with an undead sword in damage, less energy, faster",
        race="Elf", energy=100, power=10, speed=4.8, radius=0.45, colour=(0.30, 0.65, 1.0, 1.0),
        leaderName="Elf Soldier", look="elfInfantry",
        clips=dict(attackA=(1.0, False), attackB=(1.2, False))),
    "elfArcherPrefab": dict(
        why="the bought archer: shoots from 8, the only answer to static archers",
        race="Elf", energy=70, power=4, speed=4.8, radius=0.4, colour=(0.35, 0.75, 0.95, 1.0),
        leaderName="Elf Archer", look="elfArcher",
        clips=dict(attackA=(1.0, False), fire=(1.2, False)), arrow=True),
    "elfMagePrefab": dict(
        why="the king: never fights, survives what the player drags to him",
        race="Elf", energy=1000, power=5, speed=3.0, radius=0.5, colour=(1.0, 0.82, 0.25, 1.0),
        leaderName="King", look="elfMage", yaw=90.0, trigger=1.6,
        clips=dict(sitting=(3.0, True))),
    "undeadSpearmanPrefab": dict(
        why="the warlord of every enemy squad: tougher than an elf captain; its spin hits 28 to 40",
        race="Undead", energy=130, power=8, speed=3.2, radius=0.5, colour=(0.85, 0.18, 0.22, 1.0),
        leaderName="Undead Warlord", look="undeadSpearman",
        clips=dict(attackA=(1.1, False), attackB=(1.3, False), attackF1=(1.2, False), sprint=(0.8, False),
                   flip=(1.0, False), back=(0.6, False))),
    "undeadInfantryPrefab": dict(
        why="the backbone of the undead: an elf's match, a little tougher and slower",
        race="Undead", energy=105, power=10, speed=3.6, radius=0.45, colour=(0.70, 0.25, 0.30, 1.0),
        leaderName="Undead", look="undeadInfantry",
        clips=dict(attackA=(1.1, False), attackB=(1.3, False))),
    "undeadArcherPrefab": dict(
        why="undead archers, the graveyard's and the wars'",
        race="Undead", energy=70, power=4, speed=3.6, radius=0.4, colour=(0.65, 0.30, 0.40, 1.0),
        leaderName="Undead Archer", look="undeadArcher",
        clips=dict(attackA=(1.1, False), fire=(1.3, False)), arrow=True),
    "humanSwordPrefab": dict(
        why="keep guards and camp fighters: the easier village enemy",
        race="Human", energy=90, power=9, speed=4.5, radius=0.45, colour=(0.85, 0.55, 0.20, 1.0),
        leaderName="Keep Guard", look="humanSword",
        clips=dict(attackA=(1.0, False), attackB=(1.2, False))),
    "humanArcherPrefab": dict(
        why="village archers; six stand static on the keep's walls",
        race="Human", energy=60, power=4, speed=4.5, radius=0.4, colour=(0.85, 0.65, 0.30, 1.0),
        leaderName="Keep Archer", look="humanArcher",
        clips=dict(attackA=(1.0, False), fire=(1.2, False)), arrow=True),
    "humanPirestPrefab": dict(
        why="the commander who sells soldiers; never fights",
        race="Human", energy=1000, power=5, speed=3.0, radius=0.5, colour=(0.35, 0.80, 0.35, 1.0),
        leaderName="Commander", look="humanPriest", trigger=1.6,
        clips=dict()),
}


def clips_of(name):
    """Every clip of a template as {clip name: (length, loop)}; the template's own override the common ones."""
    c = dict(HUMANOID_CLIPS)
    c.update(TEMPLATES[name]["clips"])
    return c


def strike_seconds(t):
    c = t["clips"]
    picks = [c[k][0] for k in ("attackA", "attackB") if k in c]
    return sum(picks) / len(picks) if picks else float("inf")


def dps(name, war=True):
    """Average damage per second of a template's unit fighting in its usual role."""
    t = TEMPLATES[name]
    c = t["clips"]
    if t.get("arrow"):
        arrow = 1.7 if war else 4.25
        return arrow / c["fire"][0]
    if "attackF1" in c and name.endswith("SpearmanPrefab"):
        # A war leader picks A, B or the spin (five times the power) with equal chance.
        times = [c["attackA"][0], c["attackB"][0], c["attackF1"][0]]
        return 0.85 * t["power"] * (1 + 1 + 5) / 3 / (sum(times) / 3)
    return 0.85 * t["power"] / strike_seconds(t)


def squad(level, enemy):
    n = min(level + 1, 10)
    swords, archers = int(n * 0.6), int(n * 0.4)
    lead, sword, archer = (("undeadSpearmanPrefab", "undeadInfantryPrefab", "undeadArcherPrefab") if enemy else
                           ("elfSpearmanPrefab", "elfInfantryPrefab", "elfArcherPrefab"))
    units = [lead] + [sword] * swords + [archer] * archers
    return units


def army(level, followers):
    """(enemy units, allied units) of a war at `level` with `followers` bought soldiers, player excluded."""
    enemy = [u for _ in range(level // 5 + 1) for u in squad(level, True)]
    allies = [u for _ in range(level // 5 if level >= 5 else 0) for u in squad(level, False)]
    allies += ["elfInfantryPrefab"] * followers
    return enemy, allies


def balance_table():
    """(level, enemy units, allied units) of the wars the measurements cover."""
    return [(level,) + tuple(len(a) for a in army(level, 0)) for level, _ in MEASURED]


# Headless wars of the game's own units on content/scenes/battlefield.json with these templates, with a
# scripted player: he steps back behind his army, spins (10 mana) when an enemy is within 2, backs away
# when hurt or out of mana and runs down archers. Each entry: (bought soldiers, wars won, wars fought),
# one war per seed from 1 on.
MEASURED = [
    (1, [(0, 4, 4), (2, 4, 4)]),
    (2, [(2, 4, 4)]),
    (3, [(3, 3, 4)]),
    (4, [(2, 0, 4), (4, 3, 4)]),
    (5, [(4, 0, 4), (6, 4, 8), (8, 2, 4)]),
    (7, [(6, 1, 4), (8, 4, 4), (10, 4, 4)]),
    (9, [(10, 2, 4), (14, 3, 4)]),
    (10, [(8, 0, 8), (12, 5, 8), (16, 2, 4), (20, 4, 4)]),
    (15, [(12, 1, 8), (20, 2, 8), (28, 4, 8)]),
    (20, [(20, 3, 8)]),
]


def readme_tables():
    """The template and level tables of content/README.md, as Markdown rows."""
    rows = []
    for name, t in TEMPLATES.items():
        c = t["clips"]
        keys = ("fire",) if t.get("arrow") else ("attackA", "attackB", "attackF1")
        strikes = ", ".join("%s %.1f" % (k, c[k][0]) for k in keys if k in c) or "none"
        d = dps(name)
        rows.append("| `%s` | %s | %d | %d | %.1f | %.2f | %s | %s | %s |" % (
            name, t["race"], t["energy"], t["power"], t["speed"], t["radius"], strikes,
            "%.1f" % d if d else "none", t["why"]))
    levels = []
    for (level, enemies, allies), (_, runs) in zip(balance_table(), MEASURED):
        levels.append("| %d | %d | %d | %s |" % (level, enemies, allies,
                                                 ", ".join("%d soldiers: %d of %d" % r for r in runs)))
    return "\n".join(rows), "\n".join(levels)


if __name__ == "__main__":
    print("template            dps(war) dps(village) energy")
    for name in TEMPLATES:
        print("%-22s %6.1f %8.1f %8d" % (name, dps(name), dps(name, war=False), TEMPLATES[name]["energy"]))
    table, levels = readme_tables()
    print(levels)


# How each template looks in the window: the model the renderer builds (by role) and the race's palette.
MODEL_KINDS = dict(elfSpearman="spearman", elfInfantry="infantry", elfArcher="archer", elfMage="king",
                   undeadSpearman="spearman", undeadInfantry="infantry", undeadArcher="archer",
                   humanSword="infantry", humanArcher="archer", humanPriest="commander")
RACE_PALETTES = dict(
    Elf=dict(body=(0.16, 0.46, 0.22), trim=(0.92, 0.74, 0.24), skin=(0.96, 0.80, 0.64), metal=(0.88, 0.82, 0.58)),
    Human=dict(body=(0.18, 0.30, 0.68), trim=(0.72, 0.74, 0.80), skin=(0.90, 0.71, 0.56), metal=(0.78, 0.80, 0.86)),
    Undead=dict(body=(0.36, 0.20, 0.50), trim=(0.20, 0.12, 0.28), skin=(0.88, 0.86, 0.74), metal=(0.52, 0.50, 0.47)),
)


def model_block(name):
    """The template's Model block: its role's model in its race's colours; head1 shows the head, head2 the helmet."""
    t = TEMPLATES[name]
    block = dict(kind=MODEL_KINDS[t["look"]], style=t["race"].lower())
    for key, rgb in RACE_PALETTES[t["race"]].items():
        block[key] = [round(c, 3) for c in rgb]
    block["partsByChild"] = dict(head="head1", helmet="head2")
    return block
