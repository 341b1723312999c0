#!/usr/bin/env python3
"""Writes the costume art: content/art/costume_<name>_{standing,sitting,sleeve_straight,
sleeve_bent}.svg and, for caped costumes, costume_<name>_cape.svg.

One drawing per costume serves all four species. The body drawings share the canvas and
pivot of the adult fur bodies (110x120); the sleeves share those of the adult arms
(straight 36x66, bent 98x142 with the same shoulder point), following the same arm lines; the capes are 140x120 with
the body's centre. Kittens and bunny children wear the same art at 80 % (their templates
size or scale the costume renderers). Shapes are a little wider than both the cat and the
bunny torso, so either fits.

The costume props use costume_<name>_folded.svg (a folded pile, 100x56) and, when they
crumple, the one costume_crumpled.svg, tinted with the costume's colour.

Run from the repository root: python3 tools/costume_art.py
"""
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "content", "art")
INK = "#4a3b35"
LINE = f'stroke="{INK}" stroke-width="5" stroke-linejoin="round" stroke-linecap="round"'
THIN = f'stroke="{INK}" stroke-width="2.5" stroke-linejoin="round" stroke-linecap="round"'

# ---- Body shapes (110x120 canvas, y down) ----------------------------------------------

SHIRT_STANDING = ("M55,3 C79,3 90,28 93,58 C95,72 96,83 94,90 Q55,98 16,90 "
                  "C14,83 15,72 17,58 C20,28 31,3 55,3Z")
SHIRT_SITTING = ("M55,3 C79,3 91,28 94,60 C96,72 96,80 95,86 Q55,94 15,86 "
                 "C14,80 14,72 16,60 C19,28 31,3 55,3Z")
# Whole torso, down to the seat (onesies and dresses)
TORSO_STANDING = ("M55,3 C79,3 90,28 93,58 C97,88 84,102 55,102 C26,102 13,88 17,58 "
                  "C20,28 31,3 55,3Z")
TORSO_SITTING = ("M55,3 C79,3 91,28 94,62 C97,94 86,111 55,111 C24,111 13,94 16,62 "
                 "C19,28 31,3 55,3Z")
NECK = "M38,30 Q55,40 72,30"  # the neckline just under the chin


def legs_standing(fill, top=72, bottom=112):
    """Two trouser legs over the fur legs (x 27..51 and 59..83)."""
    return (f'<rect x="24" y="{top}" width="30" height="{bottom - top}" rx="13" fill="{fill}" {LINE}/>'
            f'<rect x="56" y="{top}" width="30" height="{bottom - top}" rx="13" fill="{fill}" {LINE}/>')


def cuffs_sitting(fill):
    """Trouser legs seen end on: a ring round each forward paw (centres 35,101 and 75,101)."""
    ring = ""
    for cx in (35, 75):
        ring += (f'<ellipse cx="{cx}" cy="101" rx="21" ry="19" fill="none" stroke="{INK}" stroke-width="12"/>'
                 f'<ellipse cx="{cx}" cy="101" rx="21" ry="19" fill="none" stroke="{fill}" stroke-width="6.5"/>')
    return ring


def svg(w, h, body, defs="", x0=0):
    d = f"<defs>{defs}</defs>\n" if defs else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="{x0} 0 {w} {h}">\n{d}{body}\n</svg>\n')


def clipped(clip_id, shape, inner):
    """Decoration kept inside a garment shape."""
    return f'<clipPath id="{clip_id}"><path d="{shape}"/></clipPath>', f'<g clip-path="url(#{clip_id})">{inner}</g>'


def star(cx, cy, r, fill, extra=""):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append(f"{cx + rr * math.cos(a):.1f},{cy + rr * math.sin(a):.1f}")
    return f'<polygon points="{" ".join(pts)}" fill="{fill}" {extra}/>'


def stripes(y0, y1, step, colour, width):
    return "".join(f'<rect x="0" y="{y}" width="110" height="{width}" fill="{colour}"/>'
                   for y in range(y0, y1, step))


def dots(spots, colour, r=3.2):
    return "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{colour}"/>' for x, y in spots)


# ---- Sleeves, along the arm lines of the fur arms ----------------------------------------

def _offset(p, d, w):
    """p moved w along the left-hand normal of direction d (y down)."""
    n = (-d[1], d[0])
    return (p[0] + n[0] * w, p[1] + n[1] * w)


def _unit(a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    ln = math.hypot(dx, dy)
    return (dx / ln, dy / ln)


def _meet(p, d, q, e):
    """Where the line p + t d meets the line q + s e."""
    den = d[0] * e[1] - d[1] * e[0]
    t = ((q[0] - p[0]) * e[1] - (q[1] - p[1]) * e[0]) / den
    return (p[0] + d[0] * t, p[1] + d[1] * t)


def sleeve_path(points, length, half):
    """A sleeve round the first `length` px of a polyline arm: a round shoulder, straight
    sides (mitred at the elbow) and a straight cuff."""
    # Cut the polyline at `length`.
    line, left = [points[0]], length
    for a, b in zip(points, points[1:]):
        seg = math.dist(a, b)
        if left <= seg:
            u = _unit(a, b)
            line.append((a[0] + u[0] * left, a[1] + u[1] * left))
            break
        line.append(b)
        left -= seg
    dirs = [_unit(a, b) for a, b in zip(line, line[1:])]
    side = {}
    for sgn in (1, -1):
        pts = [_offset(line[0], dirs[0], sgn * half)]
        for i in range(1, len(line) - 1):
            pts.append(_meet(_offset(line[i], dirs[i - 1], sgn * half), dirs[i - 1],
                             _offset(line[i], dirs[i], sgn * half), dirs[i]))
        pts.append(_offset(line[-1], dirs[-1], sgn * half))
        side[sgn] = pts
    f = lambda p: f"{p[0]:.1f},{p[1]:.1f}"
    a, b = side[1][0], side[-1][0]
    d = f"M{f(b)} A{half},{half} 0 0,0 {f(a)} "
    d += " ".join("L" + f(p) for p in side[1][1:])
    d += " " + " ".join("L" + f(p) for p in reversed(side[-1][1:])) + " Z"
    return d, line


STRAIGHT_ARM = [(15, 12), (20, 46)]
BENT_ARM = [(12, 50), (36, 55), (45, 26)]


def sleeve(pose, length, fill, cuff=None, deco="", puff=False, clip_id="s"):
    # The bent canvas keeps the shoulder where the straight one has it, so the pose swaps
    # in place: 98x142 seen from x = -34.
    arm, (w, h, x0) = (STRAIGHT_ARM, (36, 66, 0)) if pose == "straight" else (BENT_ARM, (98, 142, -34))
    half = 15 if puff else 12
    d, line = sleeve_path(arm, length, half)
    body = f'<path d="{d}" fill="{fill}" {LINE}/>'
    defs = ""
    if deco:
        defs, g = clipped(clip_id, d, deco)
        body += g + f'<path d="{d}" fill="none" {LINE}/>'
    if cuff:
        end, before = line[-1], line[-2]
        u = _unit(before, end)
        c0 = (end[0] - u[0] * 4, end[1] - u[1] * 4)
        p, q = _offset(c0, u, half - 1), _offset(c0, u, -half + 1)
        body += f'<path d="M{p[0]:.1f},{p[1]:.1f} L{q[0]:.1f},{q[1]:.1f}" stroke="{cuff}" stroke-width="6" stroke-linecap="round"/>'
    return svg(w, h, body, defs, x0)


# ---- Folded on a pile, and crumpled ----------------------------------------------------

def folded(fill, trim, motif=""):
    """A folded garment seen from the front: a soft block with a collar and a fold."""
    body = (f'<rect x="6" y="10" width="88" height="42" rx="10" fill="{fill}" {LINE}/>'
            f'<path d="M36,12 Q50,26 64,12" fill="{trim}" {THIN}/>'
            f'<path d="M14,40 Q50,46 86,40" fill="none" stroke="{INK}" stroke-width="2" stroke-opacity="0.5"/>'
            + motif)
    return svg(100, 56, body)


def crumpled():
    """A crumpled heap of cloth in near-white, for tinting."""
    body = (f'<path d="M8,46 C4,34 14,26 22,28 C24,16 40,10 50,18 C58,8 76,12 78,24 C90,22 98,34 92,44 '
            f'C94,52 82,54 74,50 C64,56 50,54 44,50 C32,56 14,56 8,46Z" fill="#f6f2ee" {LINE}/>'
            f'<path d="M24,36 Q34,30 40,38 M54,26 Q62,34 70,30 M46,44 Q56,40 62,46" fill="none" '
            f'stroke="#d9d0c8" stroke-width="3" stroke-linecap="round"/>')
    return svg(100, 60, body)


# ---- The costumes ------------------------------------------------------------------------

def tshirt():
    red, white = "#ef6b6b", "#fff4e8"
    def body(shape):
        return (f'<path d="{shape}" fill="{red}" {LINE}/>'
                f'<path d="{NECK}" fill="none" stroke="{white}" stroke-width="4" stroke-linecap="round"/>'
                + star(55, 60, 15, white, THIN))
    return {
        "standing": svg(110, 120, body(SHIRT_STANDING)),
        "sitting": svg(110, 120, body(SHIRT_SITTING)),
        "sleeve_straight": sleeve("straight", 16, red, cuff=white),
        "sleeve_bent": sleeve("bent", 14, red, cuff=white),
        "folded": folded(red, white, star(50, 32, 10, white, THIN)),
    }


def dungarees():
    yellow, white, denim, button = "#ffd66b", "#fff8e6", "#6f9fe0", "#ffcf4a"
    def tee(shape, cid):
        defs, g = clipped(cid, shape, stripes(8, 100, 12, white, 5))
        return defs, f'<path d="{shape}" fill="{yellow}" {LINE}/>' + g + f'<path d="{shape}" fill="none" {LINE}/>'
    bib = (f'<path d="M30,44 L80,44 L84,90 Q55,97 26,90 Z" fill="{denim}" {LINE}/>'
           f'<path d="M33,46 L26,24 M77,46 L84,24" stroke="{INK}" stroke-width="11" stroke-linecap="round"/>'
           f'<path d="M33,46 L26,24 M77,46 L84,24" stroke="{denim}" stroke-width="6" stroke-linecap="round"/>'
           f'<rect x="43" y="56" width="24" height="16" rx="4" fill="#8fb6ec" {THIN}/>'
           f'<circle cx="35" cy="50" r="4" fill="{button}" {THIN}/><circle cx="75" cy="50" r="4" fill="{button}" {THIN}/>')
    d1, t1 = tee(SHIRT_STANDING, "tee1")
    d2, t2 = tee(SHIRT_SITTING, "tee2")
    stand = legs_standing(denim, 74, 112) + t1 + bib + f'<path d="M55,90 L55,108" stroke="{INK}" stroke-width="2.5"/>'
    sit = t2 + bib + cuffs_sitting(denim)
    sl = stripes(0, 70, 10, white, 4)
    return {
        "standing": svg(110, 120, stand, d1),
        "sitting": svg(110, 120, sit, d2),
        "sleeve_straight": sleeve("straight", 16, yellow, deco=sl, clip_id="ds"),
        "sleeve_bent": sleeve("bent", 14, yellow, deco=sl, clip_id="db"),
        "folded": folded(denim, yellow, f'<rect x="38" y="24" width="24" height="14" rx="4" fill="#8fb6ec" {THIN}/>'
                         f'<circle cx="30" cy="22" r="4" fill="{button}" {THIN}/><circle cx="70" cy="22" r="4" fill="{button}" {THIN}/>'),
    }


def hero():
    blue, yellow, red, white = "#5b7fe0", "#ffd24a", "#e85a5a", "#ffffff"
    def body(shape):
        return (f'<path d="{shape}" fill="{blue}" {LINE}/>'
                f'<path d="M28,34 Q55,48 82,34" fill="none" stroke="{red}" stroke-width="7" stroke-linecap="round"/>'
                f'<circle cx="55" cy="60" r="15" fill="{white}" {THIN}/>'
                f'<path d="M58,48 L47,62 L55,62 L51,73 L63,57 L55,57 Z" fill="{yellow}" {THIN}/>'
                f'<path d="M19,84 Q55,92 91,84" fill="none" stroke="{red}" stroke-width="7"/>')
    cape = (f'<path d="M46,16 Q70,6 94,16 C112,40 128,80 136,112 Q122,119 108,112 Q96,119 84,112 '
            f'Q70,119 56,112 Q44,119 32,112 Q18,119 4,112 C12,80 28,40 46,16 Z" fill="{red}" {LINE}/>'
            f'<path d="M56,22 C44,50 30,84 22,108 M84,22 C96,50 110,84 118,108" fill="none" '
            f'stroke="#c84444" stroke-width="3" stroke-linecap="round"/>'
            + star(20, 96, 7, yellow, THIN) + star(120, 96, 7, yellow, THIN))
    return {
        "standing": svg(110, 120, body(SHIRT_STANDING)),
        "sitting": svg(110, 120, body(SHIRT_SITTING)),
        "sleeve_straight": sleeve("straight", 30, blue, cuff=yellow),
        "sleeve_bent": sleeve("bent", 44, blue, cuff=yellow),
        "cape": svg(140, 120, cape),
        "folded": folded(blue, red, f'<circle cx="50" cy="32" r="11" fill="{white}" {THIN}/>'
                         f'<path d="M52,23 L44,33 L50,33 L47,41 L56,30 L50,30 Z" fill="{yellow}" {THIN}/>'),
    }


def dino():
    green, belly, spike, spot = "#8fd16a", "#dff5bf", "#ffb347", "#6fb24c"
    tail_stand = (f'<path d="M78,70 C96,76 104,92 108,114 C96,108 86,100 74,96 Z" fill="{green}" {LINE}/>'
                  + "".join(f'<path d="M{x},{y} l5,-9 l5,7 Z" fill="{spike}" {THIN}/>' for x, y in
                            ((88, 80), (96, 90), (101, 101))))
    tail_sit = (f'<path d="M80,92 C98,94 106,104 108,118 C96,116 86,112 76,108 Z" fill="{green}" {LINE}/>'
                + "".join(f'<path d="M{x},{y} l6,-8 l4,8 Z" fill="{spike}" {THIN}/>' for x, y in
                          ((90, 96), (99, 103))))
    spots = dots(((30, 40), (80, 44), (26, 70), (84, 74), (40, 24), (70, 22)), spot, 4)
    def body(torso, cid, tail, belly_box, extra):
        defs, g = clipped(cid, torso, spots)
        return defs, (tail + extra + f'<path d="{torso}" fill="{green}" {LINE}/>' + g
                      + f'<path d="{torso}" fill="none" {LINE}/>'
                      + f'<ellipse cx="55" cy="{belly_box[0]}" rx="22" ry="{belly_box[1]}" fill="{belly}" {THIN}/>'
                      + "".join(f'<path d="M40,{y} Q55,{y + 4} 70,{y}" fill="none" stroke="#b9dd92" stroke-width="2.5"/>'
                                for y in (belly_box[0] - 8, belly_box[0], belly_box[0] + 8)))
    d1, stand = body(TORSO_STANDING, "dn1", tail_stand, (66, 24), legs_standing(green, 66, 114))
    feet = ""
    for cx in (35, 75):
        feet += (f'<ellipse cx="{cx}" cy="101" rx="19" ry="17" fill="{green}" {LINE}/>'
                 f'<ellipse cx="{cx}" cy="104" rx="9" ry="7" fill="{belly}"/>'
                 + "".join(f'<circle cx="{cx + dx}" cy="{92 + abs(dx) // 4}" r="3.4" fill="#ffffff" {THIN}/>'
                           for dx in (-9, 0, 9)))
    d2, sit = body(TORSO_SITTING, "dn2", tail_sit, (62, 22), "")
    return {
        "standing": svg(110, 120, stand, d1),
        "sitting": svg(110, 120, sit + feet, d2),
        "sleeve_straight": sleeve("straight", 30, green, cuff=spot),
        "sleeve_bent": sleeve("bent", 44, green, cuff=spot),
        "folded": folded(green, belly, "".join(f'<path d="M{x},10 l6,-8 l6,8 Z" fill="{spike}" {THIN}/>'
                                               for x in (20, 34, 62, 76))
                         + dots(((26, 30), (74, 32), (50, 38)), spot, 4)),
    }


def dress():
    pink, light, white, bow = "#f7a3c6", "#fcd3e4", "#ffffff", "#c86fd6"
    bodice = ("M55,3 C79,3 90,28 92,56 L18,56 C20,28 31,3 55,3Z")
    skirt_stand = "M24,52 L86,52 C96,70 104,90 106,106 Q80,114 55,110 Q30,114 4,106 C6,90 14,70 24,52Z"
    skirt_sit = "M24,54 L86,54 C98,68 108,84 108,96 Q82,104 55,100 Q28,104 2,96 C2,84 12,68 24,54Z"
    def body(skirt, cid, hem):
        sd = dots(((20, 80), (40, 70), (62, 86), (84, 72), (30, 98), (76, 98), (52, 64), (96, 92), (12, 94)), white, 3)
        defs, g = clipped(cid, skirt, sd)
        return defs, (f'<path d="{skirt}" fill="{pink}" {LINE}/>' + g + f'<path d="{skirt}" fill="none" {LINE}/>'
                      + f'<path d="M8,{hem} Q30,{hem + 6} 55,{hem + 2} Q80,{hem + 6} 102,{hem}" fill="none" stroke="{light}" stroke-width="4"/>'
                      + f'<path d="{bodice}" fill="{pink}" {LINE}/>'
                      + f'<path d="{NECK}" fill="none" stroke="{white}" stroke-width="4" stroke-linecap="round"/>'
                      + f'<path d="M55,50 L40,42 L40,58 Z M55,50 L70,42 L70,58 Z" fill="{bow}" {THIN}/>'
                      + f'<circle cx="55" cy="50" r="5" fill="{bow}" {THIN}/>')
    d1, stand = body(skirt_stand, "dr1", 100)
    d2, sit = body(skirt_sit, "dr2", 90)
    puff = dots(((10, 14), (22, 10), (18, 24), (30, 20), (8, 28), (24, 34), (40, 50), (30, 56), (50, 58)), white, 2.6)
    return {
        "standing": svg(110, 120, stand, d1),
        "sitting": svg(110, 120, sit, d2),
        "sleeve_straight": sleeve("straight", 14, pink, cuff=light, deco=puff, puff=True, clip_id="ps"),
        "sleeve_bent": sleeve("bent", 14, pink, cuff=light, deco=puff, puff=True, clip_id="pb"),
        "folded": folded(pink, light, dots(((20, 24), (36, 40), (64, 40), (80, 24), (22, 44), (78, 44)), white, 3)
                         + f'<path d="M50,30 L38,23 L38,37 Z M50,30 L62,23 L62,37 Z" fill="{bow}" {THIN}/>'
                         + f'<circle cx="50" cy="30" r="4.5" fill="{bow}" {THIN}/>'),
    }


def pyjamas():
    blue, yellow, button = "#a9d3f5", "#ffe27a", "#ffffff"
    print_ = "".join(star(x, y, 5, yellow) for x, y in ((28, 42), (80, 40), (40, 76), (72, 70), (56, 22), (24, 64), (88, 62)))
    def top(shape, cid):
        defs, g = clipped(cid, shape, print_)
        return defs, (f'<path d="{shape}" fill="{blue}" {LINE}/>' + g + f'<path d="{shape}" fill="none" {LINE}/>'
                      + f'<path d="M55,32 L55,90" stroke="{INK}" stroke-width="2.5"/>'
                      + "".join(f'<circle cx="60" cy="{y}" r="3" fill="{button}" {THIN}/>' for y in (44, 60, 76)))
    legs = legs_standing(blue, 74, 112) + "".join(star(x, y, 4.5, yellow) for x, y in ((38, 90), (70, 96), (34, 104), (72, 82)))
    d1, t1 = top(SHIRT_STANDING, "pj1")
    d2, t2 = top(SHIRT_SITTING, "pj2")
    sl = "".join(star(x, y, 4.5, yellow) for x, y in ((14, 14), (22, 32), (10, 40), (30, 52), (44, 48), (52, 30), (20, 56)))
    return {
        "standing": svg(110, 120, legs + t1, d1),
        "sitting": svg(110, 120, t2 + cuffs_sitting(blue), d2),
        "sleeve_straight": sleeve("straight", 30, blue, cuff=yellow, deco=sl, clip_id="js"),
        "sleeve_bent": sleeve("bent", 44, blue, cuff=yellow, deco=sl, clip_id="jb"),
        "folded": folded(blue, yellow, "".join(star(x, y, 5, yellow) for x, y in ((24, 26), (50, 36), (76, 26), (36, 44), (66, 44)))),
    }


def wizard():
    purple, gold, night, white = "#9b7fd9", "#ffd24a", "#4f5fb8", "#fff6d6"
    robe = ("M55,3 C79,3 90,28 93,58 C96,80 100,98 102,110 Q55,118 8,110 C10,98 14,80 17,58 "
            "C20,28 31,3 55,3Z")
    moon = f'<path d="M62,47 A13,13 0 1,0 62,73 A16,16 0 0,1 62,47Z" fill="{gold}" {THIN}/>'
    sky = "".join(star(x, y, 4.5, gold) for x, y in ((30, 40), (80, 44), (26, 84), (84, 90), (50, 96), (70, 104), (36, 104)))
    def body(shape, cid, extra=""):
        defs, g = clipped(cid, shape, sky)
        return defs, (f'<path d="{shape}" fill="{purple}" {LINE}/>' + g + f'<path d="{shape}" fill="none" {LINE}/>'
                      + f'<path d="{NECK}" fill="none" stroke="{gold}" stroke-width="4" stroke-linecap="round"/>'
                      + moon + extra)
    d1, stand = body(robe, "wz1")
    d2, sit = body(TORSO_SITTING, "wz2")
    cape = (f'<path d="M46,16 Q70,6 94,16 C110,44 124,84 130,114 Q70,122 10,114 C16,84 30,44 46,16 Z" '
            f'fill="{night}" {LINE}/>'
            + "".join(star(x, y, 5, white) for x, y in ((24, 98), (116, 98), (30, 70), (110, 70), (40, 106), (100, 106))))
    sl = "".join(star(x, y, 4, gold) for x, y in ((14, 16), (24, 36), (40, 50), (50, 30), (20, 56)))
    return {
        "standing": svg(110, 120, stand, d1),
        "sitting": svg(110, 120, sit + cuffs_sitting(purple), d2),
        "sleeve_straight": sleeve("straight", 30, purple, cuff=gold, deco=sl, puff=True, clip_id="ws"),
        "sleeve_bent": sleeve("bent", 44, purple, cuff=gold, deco=sl, puff=True, clip_id="wb"),
        "cape": svg(140, 120, cape),
        "folded": folded(purple, gold, moon.replace("62,47", "54,19").replace("62,73", "54,45")
                         + star(30, 30, 5, gold) + star(72, 34, 5, gold)),
    }


def sailor():
    white, navy, red = "#f7f9ff", "#35508f", "#e8534f"
    band = stripes(20, 100, 14, navy, 5)
    def top(shape, cid):
        defs, g = clipped(cid, shape, band)
        return defs, (f'<path d="{shape}" fill="{white}" {LINE}/>' + g + f'<path d="{shape}" fill="none" {LINE}/>'
                      + f'<path d="M30,14 L55,44 L80,14 L92,34 L55,52 L18,34 Z" fill="{navy}" {THIN}/>'
                      + f'<path d="M48,44 L55,58 L62,44 Z" fill="{red}" {THIN}/>')
    d1, t1 = top(SHIRT_STANDING, "sa1")
    d2, t2 = top(SHIRT_SITTING, "sa2")
    return {
        "standing": svg(110, 120, legs_standing(navy, 74, 112) + t1, d1),
        "sitting": svg(110, 120, t2 + cuffs_sitting(navy), d2),
        "sleeve_straight": sleeve("straight", 30, white, cuff=navy),
        "sleeve_bent": sleeve("bent", 44, white, cuff=navy),
        "folded": folded(white, navy, stripes(24, 50, 10, navy, 4)
                         + f'<path d="M44,30 L50,40 L56,30 Z" fill="{red}" {THIN}/>'),
    }


COSTUMES = [("tshirt", tshirt), ("dungarees", dungarees), ("hero", hero), ("dino", dino),
            ("dress", dress), ("pyjamas", pyjamas), ("wizard", wizard), ("sailor", sailor)]

if __name__ == "__main__":
    with open(os.path.join(OUT, "costume_crumpled.svg"), "w") as f:
        f.write(crumpled())
    for name, make in COSTUMES:
        for part, text in make().items():
            with open(os.path.join(OUT, f"costume_{name}_{part}.svg"), "w") as f:
                f.write(text)
