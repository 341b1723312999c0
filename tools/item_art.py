#!/usr/bin/env python3
"""Writes the art of the things dolls wear, eat, drink and fill: hats, glasses and beards;
food, glasses, bottles, the pizza box and its slices, the candy dispenser, the hob and the
pan, plates; the toy box, the washing machine, the shop trolley, the tray and the shop bag.

Drawn in the house style: flat colours, a dark brown outline with round joins, a white
highlight; 100 px to a world unit. Liquids and the glass's contents are drawn in
near-white so a renderer's colour tints them.

Run from the repository root: python3 tools/item_art.py
"""
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "content", "art")
INK = "#4a3b35"
LINE = f'stroke="{INK}" stroke-width="4" stroke-linejoin="round" stroke-linecap="round"'
THIN = f'stroke="{INK}" stroke-width="2.5" stroke-linejoin="round" stroke-linecap="round"'
SHINE = 'fill="none" stroke="#ffffff" stroke-width="3.5" stroke-linecap="round" opacity="0.8"'


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')


def star(cx, cy, r, fill, extra=THIN):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append(f"{cx + rr * math.cos(a):.1f},{cy + rr * math.sin(a):.1f}")
    return f'<polygon points="{" ".join(pts)}" fill="{fill}" {extra}/>'


# ---- Worn on the head and face --------------------------------------------------------

def hats():
    return {
        "hat_party": svg(60, 64, f'<path d="M30,4 L52,56 Q30,64 8,56 Z" fill="#6fc3f0" {LINE}/>'
                     f'<path d="M22,24 L40,28 M16,40 L46,46" stroke="#ffe27a" stroke-width="5" stroke-linecap="round"/>'
                     f'<circle cx="30" cy="6" r="6" fill="#f0605d" {THIN}/>'),
        "hat_crown": svg(70, 48, f'<path d="M6,42 L6,10 L20,24 L35,6 L50,24 L64,10 L64,42 Z" fill="#ffd24a" {LINE}/>'
                     f'<circle cx="20" cy="34" r="4" fill="#f0605d" {THIN}/><circle cx="35" cy="32" r="5" fill="#6fc3f0" {THIN}/>'
                     f'<circle cx="50" cy="34" r="4" fill="#7cc46a" {THIN}/>'),
        "hat_sun": svg(96, 46, f'<ellipse cx="48" cy="36" rx="44" ry="8" fill="#f4d48a" {LINE}/>'
                   f'<path d="M24,36 C24,10 72,10 72,36 Z" fill="#f4d48a" {LINE}/>'
                   f'<path d="M25,30 Q48,36 71,30" fill="none" stroke="#f0605d" stroke-width="6"/>'
                   f'<circle cx="64" cy="28" r="5" fill="#ffffff" {THIN}/>'),
        "headband": svg(76, 36, f'<path d="M8,32 C10,6 66,6 68,32" fill="none" stroke="{INK}" stroke-width="10" stroke-linecap="round"/>'
                    f'<path d="M8,32 C10,6 66,6 68,32" fill="none" stroke="#f7a3c6" stroke-width="5" stroke-linecap="round"/>'
                    f'<path d="M38,12 L24,4 L24,20 Z M38,12 L52,4 L52,20 Z" fill="#f0605d" {THIN}/>'
                    f'<circle cx="38" cy="12" r="4.5" fill="#f0605d" {THIN}/>'),
    }


def glasses():
    def pair(lens, rim, shape):
        return svg(70, 30, f'<path d="M27,14 Q35,8 43,14" fill="none" stroke="{rim}" stroke-width="4"/>' + shape(lens, rim))
    def round_(lens, rim):
        return (f'<circle cx="16" cy="15" r="11" fill="{lens}" fill-opacity="0.55" stroke="{rim}" stroke-width="4"/>'
                f'<circle cx="54" cy="15" r="11" fill="{lens}" fill-opacity="0.55" stroke="{rim}" stroke-width="4"/>'
                f'<path d="M10,12 Q13,8 17,8 M48,12 Q51,8 55,8" {SHINE}/>')
    def stars(lens, rim):
        return (star(16, 16, 14, lens, f'stroke="{rim}" stroke-width="3.5" stroke-linejoin="round"')
                + star(54, 16, 14, lens, f'stroke="{rim}" stroke-width="3.5" stroke-linejoin="round"'))
    return {"glasses_round": pair("#bfe8ff", INK, round_),
            "glasses_star": pair("#ffd6ec", "#e0489a", stars)}


def beards():
    def beard(fill, shade):
        return svg(64, 52, f'<path d="M6,8 C4,30 16,48 32,50 C48,48 60,30 58,8 C50,18 40,20 32,14 C24,20 14,18 6,8 Z" fill="{fill}" {LINE}/>'
                   f'<path d="M20,26 Q24,34 22,40 M32,28 Q34,38 32,44 M44,26 Q40,34 42,40" fill="none" stroke="{shade}" stroke-width="3" stroke-linecap="round"/>'
                   f'<path d="M18,10 Q32,20 46,10" fill="none" stroke="{INK}" stroke-width="3" stroke-linecap="round"/>')
    return {"beard_white": beard("#f7f4ef", "#d8d0c6"), "beard_brown": beard("#9a6a44", "#7a4f30")}


# ---- Food and drink -------------------------------------------------------------------

def food():
    return {
        "sandwich": svg(64, 50, f'<path d="M6,40 L32,8 L58,40 Z" fill="#f6d9a0" {LINE}/>'
                    f'<path d="M10,38 L54,38" stroke="#7cc46a" stroke-width="6"/>'
                    f'<path d="M6,44 L58,44 L58,46 Q32,50 6,46 Z" fill="#e9b96b" {LINE}/>'
                    f'<circle cx="30" cy="30" r="4" fill="#f0605d"/>'),
        "carrot": svg(70, 32, f'<path d="M8,16 C8,8 20,6 52,12 C56,14 56,18 52,20 C20,26 8,24 8,16 Z" fill="#f59a3c" {LINE}/>'
                  f'<path d="M52,16 L64,6 M52,16 L66,16 M52,16 L64,26" stroke="#7cc46a" stroke-width="5" stroke-linecap="round"/>'
                  f'<path d="M22,12 L24,18 M34,12 L36,19" stroke="{INK}" stroke-width="2"/>'),
        "cheese": svg(60, 44, f'<path d="M6,38 L6,20 L54,6 L54,38 Z" fill="#ffd24a" {LINE}/>'
                  f'<path d="M6,20 L54,20" stroke="{INK}" stroke-width="2.5"/>'
                  f'<circle cx="20" cy="30" r="4" fill="#e9b43a"/><circle cx="40" cy="28" r="5" fill="#e9b43a"/>'),
        "cookie": svg(54, 54, f'<circle cx="27" cy="27" r="22" fill="#d9a567" {LINE}/>'
                  + "".join(f'<circle cx="{x}" cy="{y}" r="3.5" fill="#6b4430"/>' for x, y in ((18, 20), (32, 16), (36, 32), (20, 36), (28, 28)))),
        "pizza_slice": svg(60, 60, f'<path d="M30,56 L6,10 Q30,0 54,10 Z" fill="#ffd36b" {LINE}/>'
                       f'<path d="M8,12 Q30,2 52,12" fill="none" stroke="#d9904a" stroke-width="7" stroke-linecap="round"/>'
                       f'<circle cx="26" cy="24" r="5" fill="#e8534f"/><circle cx="36" cy="34" r="4.5" fill="#e8534f"/>'
                       f'<circle cx="29" cy="42" r="3.5" fill="#e8534f"/>'),
        "candy": svg(44, 28, f'<path d="M4,4 L12,14 L4,24 Z M40,4 L32,14 L40,24 Z" fill="#f7a3c6" {THIN}/>'
                 f'<circle cx="22" cy="14" r="11" fill="#f0605d" {LINE}/>'
                 f'<path d="M16,10 Q22,20 28,10" fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round"/>'),
    }


def pizza_boxes():
    """The open box from the front: the lid up behind, the pizza with n slices left."""
    out = {}
    for n in range(0, 7):
        slices = ""
        for i in range(n):
            a0 = -math.pi / 2 + i * math.pi / 3
            a1 = a0 + math.pi / 3
            x0, y0 = 60 + 40 * math.cos(a0), 58 + 16 * math.sin(a0)
            x1, y1 = 60 + 40 * math.cos(a1), 58 + 16 * math.sin(a1)
            slices += (f'<path d="M60,58 L{x0:.1f},{y0:.1f} A40,16 0 0,1 {x1:.1f},{y1:.1f} Z" fill="#ffd36b" {THIN}/>'
                       f'<circle cx="{(60 + x0 + x1) / 3:.1f}" cy="{(58 + y0 + y1) / 3:.1f}" r="3.5" fill="#e8534f"/>')
        body = (f'<path d="M14,10 L106,10 L112,50 L8,50 Z" fill="#e9c48f" {LINE}/>'
                f'<text x="60" y="38" font-family="sans-serif" font-size="18" font-weight="bold" fill="#e8534f" text-anchor="middle">PIZZA</text>'
                f'<path d="M4,52 L116,52 L110,76 L10,76 Z" fill="#f2d6a8" {LINE}/>'
                f'<ellipse cx="60" cy="58" rx="44" ry="18" fill="#d9904a" {THIN}/>' + slices)
        name = "pizza_box" if n == 6 else f"pizza_portions0{n}" if n else "pizza_box_empty"
        out[name] = svg(120, 80, body)
    return out


def drinks():
    glass = (f'<path d="M6,6 L34,6 L30,52 Q20,56 10,52 Z" fill="#e8f6ff" fill-opacity="0.6" {LINE}/>'
             f'<path d="M12,14 L12,40" {SHINE}/>')
    liquid = '<path d="M9,20 L31,20 L28,50 Q20,53 12,50 Z" fill="#f8f8f8"/>'
    out = {"glass": svg(40, 58, glass), "glass_liquid": svg(40, 58, liquid)}
    bottle = (f'<path d="M14,4 L26,4 L26,20 C36,26 36,34 36,40 L36,84 Q20,90 4,84 L4,40 C4,34 4,26 14,20 Z" '
              f'fill="#e8f6ff" fill-opacity="0.45" {LINE}/><rect x="12" y="2" width="16" height="8" rx="2" fill="#f0605d" {THIN}/>'
              f'<path d="M10,44 L10,76" {SHINE}/>')
    out["bottle"] = svg(40, 92, bottle)
    for name, colour in (("juice", "#ffa63a"), ("lemonade", "#f5ec7a")):
        out[f"bottle_{name}_full"] = svg(40, 92, f'<path d="M7,30 C8,28 32,28 33,30 L33,82 Q20,87 7,82 Z" fill="{colour}"/>'
                                         f'<rect x="7" y="50" width="26" height="16" fill="#ffffff" opacity="0.7"/>')
        out[f"bottle_{name}_half"] = svg(40, 92, f'<path d="M7,58 L33,58 L33,82 Q20,87 7,82 Z" fill="{colour}"/>')
    return out


def kitchen():
    return {
        "frying_pan": svg(100, 34, f'<path d="M62,14 L96,10" stroke="{INK}" stroke-width="9" stroke-linecap="round"/>'
                      f'<path d="M62,14 L96,10" stroke="#8a5a3c" stroke-width="4" stroke-linecap="round"/>'
                      f'<path d="M4,10 L66,10 Q62,30 35,30 Q8,30 4,10 Z" fill="#5d6470" {LINE}/>'
                      f'<ellipse cx="35" cy="10" rx="20" ry="4" fill="#ffffff" {THIN}/><circle cx="35" cy="10" r="4" fill="#ffc83a"/>'),
        "hob": svg(150, 40, f'<rect x="4" y="6" width="142" height="30" rx="6" fill="#eceff3" {LINE}/>'
               f'<ellipse cx="44" cy="14" rx="26" ry="5" fill="#444b55" {THIN}/><ellipse cx="106" cy="14" rx="26" ry="5" fill="#444b55" {THIN}/>'
               + "".join(f'<circle cx="{x}" cy="28" r="4" fill="#f0605d" {THIN}/>' for x in (60, 75, 90))),
        "hob_flame": svg(60, 20, "".join(
            f'<path d="M{x},18 C{x - 6},10 {x},6 {x},2 C{x + 6},8 {x + 6},12 {x},18 Z" fill="#5aa7ff" stroke="#2f6fd0" stroke-width="1.5"/>'
            for x in (10, 22, 34, 46))),
        "plate_clean": svg(90, 30, f'<ellipse cx="45" cy="14" rx="40" ry="10" fill="#ffffff" {LINE}/>'
                       f'<ellipse cx="45" cy="13" rx="24" ry="5" fill="none" stroke="#9fd8c4" stroke-width="3"/>'),
        "plate_dirty": svg(90, 30, f'<ellipse cx="45" cy="14" rx="40" ry="10" fill="#f3ecdf" {LINE}/>'
                       f'<path d="M28,12 Q34,8 40,13 Q46,17 52,12" fill="none" stroke="#c98a3e" stroke-width="4" stroke-linecap="round"/>'
                       f'<circle cx="60" cy="14" r="3" fill="#e8534f"/><circle cx="32" cy="17" r="2.5" fill="#7cc46a"/>'),
        "candy_dispenser": svg(80, 150, f'<rect x="22" y="100" width="36" height="44" rx="6" fill="#f0605d" {LINE}/>'
                           f'<circle cx="40" cy="54" r="34" fill="#e8f6ff" fill-opacity="0.7" {LINE}/>'
                           + "".join(f'<circle cx="{x}" cy="{y}" r="6" fill="{c}" {THIN}/>' for x, y, c in
                                     ((28, 60, "#ffd24a"), (44, 66, "#7cc46a"), (54, 50, "#6fc3f0"), (34, 42, "#f7a3c6"), (44, 30, "#f0605d"), (24, 76, "#9b7fd9"), (52, 78, "#ffa63a")))
                           + f'<rect x="30" y="118" width="20" height="14" rx="3" fill="#4a3b35"/>'
                           f'<path d="M18,44 Q22,30 32,24" {SHINE}/>'),
    }


# ---- Containers and carriers ----------------------------------------------------------

def carriers():
    return {
        "toy_box": svg(140, 90, f'<rect x="6" y="20" width="128" height="64" rx="8" fill="#6fc3f0" {LINE}/>'
                   f'<rect x="2" y="10" width="136" height="16" rx="6" fill="#4a9ad8" {LINE}/>'
                   + star(40, 54, 14, "#ffd24a") + star(100, 54, 14, "#f7a3c6")
                   + f'<text x="70" y="64" font-family="sans-serif" font-size="22" font-weight="bold" fill="#ffffff" text-anchor="middle" stroke="{INK}" stroke-width="1.5">TOYS</text>'),
        "washing_machine": svg(160, 180, f'<rect x="6" y="6" width="148" height="168" rx="12" fill="#f4f6f8" {LINE}/>'
                           f'<path d="M6,40 L154,40" stroke="{INK}" stroke-width="3"/>'
                           f'<rect x="16" y="14" width="50" height="18" rx="4" fill="#9fd8c4" {THIN}/>'
                           f'<circle cx="112" cy="23" r="9" fill="#f0605d" {THIN}/><circle cx="136" cy="23" r="6" fill="#6fc3f0" {THIN}/>'
                           f'<circle cx="80" cy="106" r="54" fill="#c9ccd3" {LINE}/>'
                           f'<circle cx="80" cy="106" r="42" fill="#bfe8ff" fill-opacity="0.55" {THIN}/>'
                           f'<path d="M56,90 Q64,76 80,72" {SHINE}/>'),
        "trolley": svg(130, 100, f'<path d="M18,8 L118,8 L108,62 L28,62 Z" fill="#bfe8ff" fill-opacity="0.5" {LINE}/>'
                   + "".join(f'<path d="M{x},10 L{x - 4},60" stroke="{INK}" stroke-width="2.5"/>' for x in (42, 62, 82, 102))
                   + f'<path d="M22,30 L114,30 M26,46 L110,46" stroke="{INK}" stroke-width="2.5"/>'
                   f'<path d="M28,62 L34,82 L110,82" fill="none" {LINE}/>'
                   f'<circle cx="40" cy="90" r="8" fill="#5d6470" {THIN}/><circle cx="102" cy="90" r="8" fill="#5d6470" {THIN}/>'),
        "trolley_handle": svg(40, 70, f'<path d="M34,64 L10,10" stroke="{INK}" stroke-width="6" stroke-linecap="round"/>'
                          f'<rect x="2" y="2" width="20" height="14" rx="6" fill="#f0605d" {LINE}/>'),
        "trolley_handle_held": svg(40, 70, f'<path d="M34,64 L10,10" stroke="{INK}" stroke-width="6" stroke-linecap="round"/>'
                               f'<rect x="2" y="2" width="20" height="14" rx="6" fill="#7cc46a" {LINE}/>'),
        "tray": svg(120, 26, f'<path d="M4,6 L116,6 L108,22 L12,22 Z" fill="#d9a567" {LINE}/>'
                f'<path d="M16,12 L104,12" stroke="#f2cf9a" stroke-width="3" stroke-linecap="round"/>'),
        "shop_bag": svg(80, 96, f'<path d="M26,30 C26,6 54,6 54,30" fill="none" stroke="{INK}" stroke-width="5"/>'
                    f'<path d="M8,30 L72,30 L66,90 L14,90 Z" fill="#9fd8c4" {LINE}/>'
                    + star(40, 60, 12, "#ffffff")),
        "shop_bag_full": svg(80, 96, f'<path d="M26,30 C26,6 54,6 54,30" fill="none" stroke="{INK}" stroke-width="5"/>'
                         f'<circle cx="28" cy="28" r="10" fill="#f0605d" {THIN}/><path d="M44,30 L50,10 L58,30 Z" fill="#7cc46a" {THIN}/>'
                         f'<path d="M8,30 L72,30 L66,90 L14,90 Z" fill="#9fd8c4" {LINE}/>' + star(40, 60, 12, "#ffd24a")),
        "shop_bag_back": svg(80, 96, f'<path d="M10,30 L70,30 L66,40 L14,40 Z" fill="#6fb8a2" {THIN}/>'),
    }


if __name__ == "__main__":
    for group in (hats, glasses, beards, food, pizza_boxes, drinks, kitchen, carriers):
        for name, text in group().items():
            with open(os.path.join(OUT, f"{name}.svg"), "w") as f:
                f.write(text)
