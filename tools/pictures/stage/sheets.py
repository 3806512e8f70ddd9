#!/usr/bin/env python3
"""Writes the contact-sheet sources: each rendered stage picture with the hit areas and places
that the code puts over it outlined, so that a look shows whether every feature lies on its
area. Usage: sheets.py WORKDIR (which holds post.png, pre.png and train.png)."""

import math
import os
import sys

LINE = "#00f0ff"       # hit areas
KEEP = "#ff2fd0"       # places to keep plain, or never shown
MARK = "#b6ff00"       # points and directions


def outline(shape, colour=LINE, width=4, dash=None):
    """One shape drawn twice: a dark under-stroke so that the line reads on any colour."""
    dashing = ' stroke-dasharray="%s"' % dash if dash else ""
    under = shape.replace("/>", ' fill="none" stroke="#000" stroke-opacity="0.6" stroke-width="%g"/>' % (width + 3))
    over = shape.replace("/>", ' fill="none" stroke="%s" stroke-width="%g"%s/>' % (colour, width, dashing))
    return under + "\n" + over


def rect(x, y, w, h, r=0, **kw):
    return outline('<rect x="%g" y="%g" width="%g" height="%g" rx="%g"/>' % (x, y, w, h, r), **kw)


def circle(cx, cy, r, **kw):
    return outline('<circle cx="%g" cy="%g" r="%g"/>' % (cx, cy, r), **kw)


def ellipse(cx, cy, rx, ry, **kw):
    return outline('<ellipse cx="%g" cy="%g" rx="%g" ry="%g"/>' % (cx, cy, rx, ry), **kw)


def cross(x, y, size=14):
    return outline('<path d="M%g,%g h%g M%g,%g v%g"/>' % (x - size, y, 2 * size, x, y - size, 2 * size), colour=MARK)


def square(cx, cy, side, **kw):
    return rect(cx - side / 2, cy - side / 2, side, side, **kw)


def label(x, y, text, size=22):
    return ('<text x="%g" y="%g" font-family="Montserrat" font-weight="600" font-size="%g" fill="#fff" '
            'stroke="#000" stroke-width="4" paint-order="stroke">%s</text>' % (x, y, size, text))


def sheet(image, w, h, shapes, scale=1.0):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '<image href="%s" width="%d" height="%d"/>\n%s\n</svg>\n'
            % (w * scale, h * scale, w, h, image, w, h, "\n".join(shapes)))


def post_shapes():
    s = []
    s.append(rect(800, 16, 800, 80, colour=KEEP, dash="12 8"))
    s.append(rect(2288, 12, 96, 96, colour=KEEP, dash="12 8"))
    s.append(outline('<path d="M0,1380 H2400"/>', colour=KEEP, dash="12 8"))
    s.append(rect(30, 375, 382, 520, 30))
    for cx in (130, 300):
        s.append(square(cx, 434, 80))
    s.append(circle(215, 420, 11))
    s.append(circle(223, 816, 48))
    s.append(ellipse(1052, 566, 452, 402))
    s.append(rect(540, 600, 280, 280, colour=KEEP))
    s.append(rect(652, 526, 800, 80, colour=KEEP))
    s.append(label(660, 516, "calm: STEP ON THE PEDAL!"))
    for cx, cy, r in ((2017, 495, 58), (2153, 530, 62), (2295, 565, 62), (1805, 642, 62),
                      (1973, 675, 68), (2127, 713, 68), (2278, 748, 66)):
        s.append(circle(cx, cy, r))
        s.append(circle(cx, cy, 1.04 * r, colour=MARK, width=2, dash="6 6"))
    s.append(cross(1818, 473))
    s.append(circle(1818, 473, 85, colour=MARK, width=3, dash="10 6"))
    turn = math.degrees(0.27)
    for cx, cy in ((1705, 780), (1798, 805), (1885, 835), (1975, 855), (2060, 880), (2145, 905), (2235, 930)):
        s.append(outline('<rect x="-48" y="-75" width="96" height="150" rx="10" transform="translate(%g,%g) rotate(%g)"/>'
                         % (cx, cy, turn)))
    s.append(rect(2040, 80, 190, 265))
    s.append(ellipse(2140, 215, 60, 111, colour=MARK, width=3, dash="10 6"))
    s.append(cross(2140, 322, 10))
    s.append(ellipse(2140, 308, 54, 19, colour=KEEP, width=2, dash="6 6"))
    return s


def pre_shapes():
    s = []
    s.append('<rect width="1536" height="64" fill="#000" fill-opacity="0.55"/>')
    s.append(label(12, 44, "rows 0-63: never shown", 26))
    s.append(rect(512, 74, 512, 51, colour=KEEP, dash="12 8"))
    s.append(rect(1464, 72, 62, 61, colour=KEEP, dash="12 8"))
    s.append(outline('<path d="M0,947 H1536"/>', colour=KEEP, dash="12 8"))
    s.append(rect(146, 86, 536, 836, 28))
    s.append(rect(851, 86, 540, 836, 28))
    for cx in (252, 412, 572, 957, 1121, 1284):
        s.append(square(cx, 213, 92))
    for cx in (412, 1121):
        s.append(circle(cx, 744, 17))
        s.append(circle(cx, 831, 66))
    s.append(rect(170, 420, 490, 330, colour=MARK, dash="12 8"))
    s.append(rect(880, 450, 480, 300, colour=MARK, dash="12 8"))
    return s


def train_shapes():
    s = []
    s.append(rect(0, 0, 420, 282, colour=KEEP, width=2))
    s.append(cross(340, 110, 10))
    s.append(circle(340, 110, 4, colour=MARK, width=2))
    cx, cy = 210, 141
    dx, dy = math.cos(0.44), math.sin(0.44)
    s.append(outline('<path d="M%g,%g L%g,%g"/>' % (cx - 150 * dx, cy - 150 * dy, cx + 150 * dx, cy + 150 * dy),
                     colour=MARK, width=2))
    tip = (cx + 170 * dx, cy + 170 * dy)
    s.append(outline('<path d="M%g,%g L%g,%g L%g,%g Z"/>'
                     % (tip[0], tip[1], tip[0] - 20 * dx + 9 * dy, tip[1] - 20 * dy - 9 * dx,
                        tip[0] - 20 * dx - 9 * dy, tip[1] - 20 * dy + 9 * dx), colour=MARK, width=2))
    s.append(cross(cx, cy, 6))
    return s


def main():
    work = sys.argv[1]
    for name, image, w, h, shapes, scale in (("sheet_post.svg", "post.png", 2400, 1600, post_shapes(), 0.5),
                                             ("sheet_pre.svg", "pre.png", 1536, 1024, pre_shapes(), 1.0),
                                             ("sheet_train.svg", "train-on-table.png", 420, 282, train_shapes(), 2.0)):
        with open(os.path.join(work, name), "w") as out:
            out.write(sheet(image, w, h, shapes, scale))


if __name__ == "__main__":
    main()
