#!/usr/bin/env python3
"""Draws the installer's pictures with the plug-in's icon toolkit (../icons/make_icons.py).

    make_pictures.py [--out DIR]

writes DIR/1-<size>.png (the About box's icon: the product tile over an open box, an arrow
going in), DIR/2-<size>.png (the component's icon: the plug-in's product tile) and
DIR/banner.png (the main window's 490x49 banner). DIR defaults to png/ beside this script.
The PNGs are committed, so building needs no Python.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "icons"))
import make_icons as mi  # noqa: E402


def icon_installer(c):
    box = mi.polygon([(16, 70), (112, 70), (104, 120), (24, 120)])
    c.shadow(box)
    mi.outlined(c, box, mi.vgrad(mi.STEEL_LIGHT, mi.STEEL, 70, 120))
    c.push(30, 4, 0.52)
    mi.icon_product(c)
    c.pop()
    w = 12 if not c.small else 16
    c.fill(mi.line(64, 74, 64, 100, w), mi.BLUE)
    c.fill(mi.arrow_head(64, 98, 0, 1, 40, 20), mi.BLUE)


def banner(width=490, height=49):
    """A brand gradient with the product tile and a row of menu-like bars."""
    tile = mi.Canvas(32)
    mi.icon_product(tile)
    tile_rows = tile.rgba_rows()
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            t = x / (width - 1)
            r, g, b = mi.mix(mi.BRAND_TOP, mi.BRAND_BOTTOM, t)
            # A lighter band through the middle, where the bars sit.
            if 18 <= y < 31 and 60 <= x < 460 and (x - 60) % 80 < 64:
                r, g, b = mi.mix((r, g, b), mi.WHITE, 0.55)
            tx, ty = x - 12, y - 8
            if 0 <= tx < 32 and 0 <= ty < 32:
                k = tx * 4
                tr, tg, tb, ta = tile_rows[ty][k:k + 4]
                a = ta / 255
                r, g, b = (int(tr * a + r * (1 - a)), int(tg * a + g * (1 - a)),
                           int(tb * a + b * (1 - a)))
            row += bytes((int(r), int(g), int(b), 255))
        rows.append(bytes(row))
    return rows


def main():
    ap = argparse.ArgumentParser(description="Draw the installer's pictures as PNG files.")
    ap.add_argument("--out", default=os.path.join(HERE, "png"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for icon_id, draw in ((1, icon_installer), (2, mi.icon_product)):
        for size in mi.SIZES:
            c = mi.Canvas(size)
            draw(c)
            mi.write_png(os.path.join(args.out, "%d-%d.png" % (icon_id, size)), c.rgba_rows(),
                         size, size)
    mi.write_png(os.path.join(args.out, "banner.png"), banner(), 490, 49)


if __name__ == "__main__":
    main()
