"""The HUD for a 1920 x 1080 reference screen: every panel, button, label, bar and pad the director
names, and the UI templates (floating bars, the unit indicator).

Sizes: a 1920-pixel-wide reference on a phone held sideways is about 14 cm, so 1 mm is about 14
reference pixels. Thumb buttons are 160 (11 mm), the main strike 230, dialog buttons 130 high; no text
is smaller than 36. Elements that sit in a corner are anchored to it, so wider or narrower screens
keep them at the edges.

The village steers with drags on the right half, so the village's action buttons stand on the left
(their names end in CL, "crowd left") and only the horn on the right (CR). In war both halves hold a
pad and a group of five buttons, mirrored; the group on the side of a held pad hides.
"""

import math

WHITE = "#FFFFFF"
INK = "#1E1A16"
GOLD = "#F2C544"
RED = "#E0483C"
PANEL = [0.08, 0.10, 0.09, 0.88]
DIM = [0.0, 0.0, 0.0, 0.55]
BUTTON = [0.18, 0.36, 0.22, 0.92]
BUTTON_WAR = [0.45, 0.14, 0.12, 0.92]
BUTTON_SPECIAL = [0.16, 0.27, 0.52, 0.90]
BUTTON_QUIET = [0.30, 0.30, 0.30, 0.90]

THUMB = 160
MAIN = 230
ARC = 400  # distance of the four small buttons from the main one
ARC_ANGLES = (0.0, 25.0, 65.0, 90.0)  # their square hit areas clear each other by 9 or more


def rect(anchor, position, size, pivot=None):
    r = {"anchor": anchor, "position": [round(position[0], 1), round(position[1], 1)], "size": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def stretch():
    return {"anchor": "stretch", "size": [0, 0]}


def text(name, anchor, position, size, words, font=44, colour=WHITE, align="center", active=True):
    e = {"name": name, "kind": "text", "rect": rect(anchor, position, size), "text": words, "fontSize": font,
         "colour": colour, "alignment": align}
    if not active:
        e["active"] = False
    return e


def button(name, anchor, position, size, caption, colour=BUTTON, font=44, sprite=None):
    e = {"name": name, "kind": "button", "rect": rect(anchor, position, size), "colour": colour,
         "caption": {"text": caption, "colour": WHITE, "fontSize": font}}
    if sprite:
        e["sprite"] = sprite
    return e


def bar(name, anchor, position, size, fill, value=100):
    return {"name": name, "kind": "bar", "rect": rect(anchor, position, size), "value": value, "maxValue": 100,
            "colour": fill, "backgroundColour": [0.05, 0.05, 0.05, 0.7]}


def pad(name, anchor, position, size=280, knob=120):
    return {"name": name, "kind": "pad", "rect": rect(anchor, position, [size, size]), "sprite": "pad-ring",
            "colour": [1, 1, 1, 0.30], "knob": {"name": "imgMove", "size": [knob, knob], "sprite": "pad-knob", "colour": [1, 1, 1, 0.65]}}


def blocker(owner):
    """A full-screen backdrop that takes every press on a dialog, so a tap beside the dialog's buttons
    does not steer the leader behind it."""
    return {"name": owner + "Blocker", "kind": "button", "rect": stretch(), "colour": DIM, "interactable": False}


def dialog(name, size, children, active=False, group=None):
    box = {"name": name + "Box", "kind": "image", "rect": rect("center", (0, 0), size), "sprite": "panel-rounded",
           "colour": PANEL, "children": children}
    p = {"name": name, "kind": "panel", "active": active, "rect": stretch(), "children": [blocker(name), box]}
    if group:
        p["canvasGroup"] = group
    return p


def arc_group(names_captions, corner, mirror, war):
    """A main button in a bottom corner and four smaller ones on a quarter circle round it."""
    sx = -1 if mirror else 1
    anchor = "bottomRight" if mirror else "bottomLeft"
    cx, cy = corner
    main_name, main_caption = names_captions[0]
    out = [button(main_name, anchor, (sx * cx, cy), [MAIN, MAIN], main_caption, BUTTON_WAR if war else BUTTON, 52,
                  "round-button")]
    for i, (name, caption) in enumerate(names_captions[1:]):
        a = math.radians(ARC_ANGLES[i])
        x = cx + ARC * math.cos(a)
        y = cy + ARC * math.sin(a)
        colour = BUTTON_QUIET if caption in ("Call", "Wait") else BUTTON_SPECIAL
        out.append(button(name, anchor, (sx * x, y), [THUMB, THUMB], caption, colour, 40, "round-button"))
    return out


def main_panel():
    return {"name": "pnlMain", "kind": "panel", "rect": stretch(), "colour": [0.07, 0.16, 0.11, 1.0],
            "sprite": "title-backdrop", "children": [
                text("lblTitle", "center", (0, 260), [1400, 220], "HORNFALL", 168, GOLD),
                text("lblSubtitle", "center", (0, 120), [1400, 80], "Lead the elves. Break the undead.", 52, WHITE),
                button("btPlay", "center", (0, -80), [520, 170], "PLAY", BUTTON_WAR, 80),
                button("btShare", "center", (-330, -300), [340, 130], "Share", BUTTON, 48),
                button("btRateUsPanel", "center", (330, -300), [340, 130], "Rate us", BUTTON, 48),
                {"name": "imgStore", "kind": "image", "rect": rect("bottomRight", (-130, 130), [180, 180]),
                 "sprite": "store-google", "colour": [1, 1, 1, 1]},
            ]}


def loading_panel():
    return {"name": "pnlLoading", "kind": "panel", "active": False, "rect": stretch(), "colour": [0.03, 0.05, 0.04, 1.0],
            "children": [blocker("pnlLoading"),
                         text("lblLoading", "center", (0, 0), [1200, 120], "Loading...", 72, WHITE)]}


def crowd_panel():
    village_buttons = arc_group([("btACL", "Strike"), ("btAtkCL", "Spin"), ("btBackCL", "Back"),
                                 ("btFlpCL", "Flip"), ("btSprCL", "Dash")], (190, 190), False, False)
    return {"name": "pnlCrowd", "kind": "panel", "active": False, "rect": stretch(), "children": [
        {"name": "imgGold", "kind": "image", "rect": rect("topLeft", (75, -70), [90, 90]), "sprite": "coin",
         "colour": [1, 1, 1, 1]},
        text("lblGoldCrowd", "topLeft", (270, -70), [280, 90], "300", 64, GOLD, "left"),
        text("lblEnergyCrowd", "topLeft", (85, -150), [120, 44], "Life", 36, WHITE, "left"),
        bar("energyBarCrowd", "topLeft", (420, -150), [460, 40], [0.85, 0.22, 0.18, 1]),
        text("lblManaCrowd", "topLeft", (85, -205), [120, 44], "Mana", 36, WHITE, "left"),
        bar("manaBarCrowd", "topLeft", (420, -205), [460, 32], [0.25, 0.50, 0.95, 1]),
        button("btVideoCrowd", "topRight", (-200, -80), [340, 120], "+60 Gold", BUTTON_SPECIAL, 46, "video-button"),
        button("btHornCR", "right", (-120, 120), [THUMB, THUMB], "Horn", BUTTON_QUIET, 40, "round-button"),
        button("btCallCL", "left", (130, 230), [220, 120], "Call", BUTTON_QUIET, 46),
    ] + village_buttons + [
        pad("imgPlayerRotateCrowd", "bottomRight", (-330, 320)),
    ]}


def game_panel():
    right = arc_group([("btAtk", "Spin"), ("btSpr", "Dash"), ("btFlp", "Flip"), ("btBack", "Back"),
                       ("btCall", "Call")], (190, 190), True, True)
    left = arc_group([("btAtkL", "Spin"), ("btSprL", "Dash"), ("btFlpL", "Flip"), ("btBackL", "Back"),
                      ("btCallL", "Call")], (190, 190), False, True)
    return {"name": "pnlGame", "kind": "panel", "active": False, "rect": stretch(), "children": [
        text("lblEnergyWar", "top", (-420, -60), [140, 44], "Life", 36, WHITE, "left"),
        bar("energyBar", "top", (0, -60), [640, 44], [0.85, 0.22, 0.18, 1]),
        text("lblManaWar", "top", (-420, -115), [140, 44], "Mana", 36, WHITE, "left"),
        bar("manaBar", "top", (0, -115), [640, 34], [0.25, 0.50, 0.95, 1]),
        pad("imgPlayerMove", "bottomLeft", (810, 430)),
        pad("imgPlayerRotate", "bottomRight", (-810, 430)),
    ] + right + left}


def war_panel():
    return dialog("pnlWar", [900, 600], [
        text("lblWarTitle", "center", (0, 200), [800, 110], "To war!", 84, GOLD),
        text("lblWarLevel", "center", (0, 80), [800, 90], "Level 1", 64, WHITE),
        text("lblWarHint", "center", (0, -20), [820, 70], "The undead host is waiting.", 40, WHITE),
        button("btWar", "center", (-190, -190), [330, 140], "WAR", BUTTON_WAR, 64),
        button("btCloseWar", "center", (190, -190), [330, 140], "Close", BUTTON_QUIET, 52),
    ])


def buy_panel():
    return dialog("pnlBuySoldier", [1160, 780], [
        text("lblBuyTitle", "center", (0, 320), [1000, 100], "Recruit", 80, GOLD),
        {"name": "imgGoldBuy", "kind": "image", "rect": rect("center", (-110, 225), [70, 70]), "sprite": "coin",
         "colour": [1, 1, 1, 1]},
        text("lblGoldCrowdBuyPanel", "center", (60, 225), [260, 80], "300", 60, GOLD, "left"),
        text("lblWarningBuyPanel", "center", (0, 145), [1000, 70], "Not enough gold!", 48, RED, active=False),
        {"name": "imgSoldier", "kind": "image", "rect": rect("center", (-270, 30), [150, 150]), "sprite": "elf-soldier",
         "colour": [1, 1, 1, 1]},
        text("lblPriceSoldier", "center", (-270, -90), [460, 70], "Soldier  100 gold", 42, WHITE),
        button("btBuySoldier", "center", (-270, -210), [360, 130], "Buy", BUTTON, 54),
        {"name": "imgArcher", "kind": "image", "rect": rect("center", (270, 30), [150, 150]), "sprite": "elf-archer",
         "colour": [1, 1, 1, 1]},
        text("lblPriceArcher", "center", (270, -90), [460, 70], "Archer  120 gold", 42, WHITE),
        button("btBuyArcher", "center", (270, -210), [360, 130], "Buy", BUTTON, 54),
        button("btCloseBuySoldier", "center", (0, -330), [300, 110], "Close", BUTTON_QUIET, 48),
    ])


def result_panel():
    return dialog("pnlResult", [820, 600], [
        text("lblResult", "center", (0, 170), [760, 150], "WIN", 120, [0, 0, 1, 1]),
        text("lblWinGold", "center", (0, 20), [760, 90], "+ 60 Gold", 64, GOLD),
        button("btOk", "center", (0, -180), [340, 140], "OK", BUTTON, 64),
    ])


def rate_panel():
    return dialog("pnlRateUs", [920, 540], [
        text("lblRateUs", "center", (0, 160), [860, 100], "Enjoying Hornfall?", 64, GOLD),
        text("lblRateHint", "center", (0, 50), [860, 70], "A rating in the store helps a lot.", 40, WHITE),
        button("btRateUs", "center", (-190, -140), [330, 130], "Rate", BUTTON, 54),
        button("btLaterRate", "center", (190, -140), [330, 130], "Later", BUTTON_QUIET, 50),
    ], group={"alpha": 1})


def warning_label():
    # One warning label serves both HUDs, so it sits on the canvas itself and shows in either mode.
    return text("lblWarning", "top", (0, -300), [1100, 90], "Not enough mana!", 56, RED, active=False)


def templates():
    def floating_bar(name, fill):
        # The bar widget is the template's root; the game keeps it over its unit's head.
        e = bar(name, "bottomLeft", (0, 0), [100, 14], fill)
        e["active"] = False
        e["backgroundColour"] = [0, 0, 0, 0.6]
        return e

    indicator = {"name": "indicatorPrefab", "kind": "panel", "rect": rect("bottomLeft", (0, 0), [0, 0]), "children": [
        {"name": "UiStational", "kind": "panel", "rect": rect("bottomLeft", (0, 0), [170, 84]), "children": [
            {"name": "imgIndicatorBack", "kind": "image", "rect": stretch(), "sprite": "indicator-back",
             "colour": [1, 1, 1, 0.9]},
            {"name": "onScreenText", "kind": "text", "rect": rect("left", (34, 0), [60, 60]), "text": "1",
             "fontSize": 40, "colour": WHITE, "alignment": "center"},
            {"name": "onScreenName", "kind": "text", "rect": rect("right", (-56, 0), [104, 50]), "text": "",
             "fontSize": 30, "colour": WHITE, "alignment": "left"},
        ]},
        {"name": "UiRotational", "kind": "panel", "rect": rect("bottomLeft", (0, 0), [60, 60]), "children": [
            {"name": "imgIndicatorArrow", "kind": "image", "rect": rect("top", (0, 10), [40, 40]),
             "sprite": "indicator-arrow", "colour": [1, 1, 1, 1]},
        ]},
    ]}
    return [floating_bar("simpleBarSBluePrefab", [0.25, 0.55, 1.0, 1]),
            floating_bar("simpleBarSGreenPrefab", [0.30, 0.85, 0.30, 1]),
            indicator]


SPRITES = {
    "spriteGoogle": "store-google",
    "spriteAmazon": "store-amazon",
    "spriteSamsung": "store-samsung",
}


def layout():
    return {
        "comment": "The HUD: main menu, village and war HUDs, dialogs; made by content/tools/make_content.py.",
        "canvas": {"name": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5},
        "sprites": SPRITES,
        "children": [crowd_panel(), game_panel(), warning_label(), main_panel(), war_panel(), buy_panel(),
                     result_panel(), rate_panel(), loading_panel()],
        "templates": templates(),
    }


def names(elements):
    out = []
    for e in elements:
        out.append(e["name"])
        out += names(e.get("children", []))
    return out


ANCHORS = {"topLeft": (0, 1), "top": (0.5, 1), "topRight": (1, 1), "left": (0, 0.5), "center": (0.5, 0.5),
           "right": (1, 0.5), "bottomLeft": (0, 0), "bottom": (0.5, 0), "bottomRight": (1, 0)}


def placed(elements, parent=(0.0, 0.0, 1920.0, 1080.0), owner=""):
    """(owner panel, element, (x0, y0, x1, y1)) of every element on the reference screen."""
    out = []
    for e in elements:
        r = e.get("rect", {"anchor": "center", "size": [100, 100]})
        if r.get("anchor") == "stretch":
            box = parent
        else:
            ax, ay = ANCHORS[r["anchor"]]
            px = parent[0] + ax * (parent[2] - parent[0]) + r.get("position", [0, 0])[0]
            py = parent[1] + ay * (parent[3] - parent[1]) + r.get("position", [0, 0])[1]
            w, h = r["size"]
            box = (px - w / 2, py - h / 2, px + w / 2, py + h / 2)
        top = owner or e["name"]
        out.append((top, e, box))
        out += placed(e.get("children", []), box, top)
    return out


def check():
    problems = []
    items = placed(layout()["children"])
    for owner, e, b in items:
        if b[0] < -0.01 or b[1] < -0.01 or b[2] > 1920.01 or b[3] > 1080.01:
            problems.append("%s leaves the screen" % e["name"])
        if e["kind"] == "button" and not e["name"].endswith("Blocker") and min(b[2] - b[0], b[3] - b[1]) < 110:
            problems.append("%s is too small for a thumb" % e["name"])
        font = e.get("fontSize") or e.get("caption", {}).get("fontSize")
        if font is not None and font < 36:
            problems.append("%s has a font of %d" % (e["name"], font))
    solid = [(o, e, b) for o, e, b in items if e["kind"] in ("button", "pad", "bar") and not e["name"].endswith("Blocker")]
    for i, (o1, e1, b1) in enumerate(solid):
        for o2, e2, b2 in solid[i + 1:]:
            if o1 != o2:
                continue
            if b1[0] < b2[2] and b2[0] < b1[2] and b1[1] < b2[3] and b2[1] < b1[3]:
                problems.append("%s overlaps %s" % (e1["name"], e2["name"]))
    return problems


if __name__ == "__main__":
    for p in check():
        print("problem:", p)
