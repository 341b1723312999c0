#!/usr/bin/env python3
"""Writes the drawer's four tab buttons and four backgrounds into content/art from the
plain drawer_tab.svg and drawer_panel.svg: tab n gets its own colour and n pips on its
handle, and the background of tab n the same colour on its rim."""
import pathlib

ART = pathlib.Path(__file__).resolve().parent.parent / "content" / "art"
COLOURS = {1: ("#f7a3b5", "#e27d93"), 2: ("#9fd4f2", "#6fb2dd"),
           3: ("#b8e39a", "#8cc46b"), 4: ("#ffd98a", "#e9b85a")}
HANDLE = '<rect x="52" y="40" width="96" height="24" rx="12" fill="#b9825a"'
GRAIN = '<path d="M66,47 L134,47" stroke="#d39c69" stroke-width="4" stroke-linecap="round"/>'
RIM = '<rect x="8" y="22" width="1984" height="44" rx="20" fill="#f1c896"/>'


def main():
    tab = (ART / "drawer_tab.svg").read_text()
    panel = (ART / "drawer_panel.svg").read_text()
    for n, (fill, dark) in COLOURS.items():
        s = tab.replace(HANDLE, HANDLE.replace("#b9825a", fill)).replace(GRAIN, "")
        xs = [100 - 12 * (n - 1) + 24 * i for i in range(n)]
        pips = "".join('<circle cx="%d" cy="52" r="6" fill="#fff8ef" stroke="#4a3b35" '
                       'stroke-width="2.5"/>' % x for x in xs)
        (ART / ("drawer_tab_%d.svg" % n)).write_text(s.replace("</svg>", pips + "\n</svg>"))
        p = panel.replace('fill="#f6b3c0"', 'fill="%s"' % dark)
        p = p.replace(RIM, RIM.replace("#f1c896", fill))
        (ART / ("drawer_panel_%d.svg" % n)).write_text(p)


if __name__ == "__main__":
    main()
