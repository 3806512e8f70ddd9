#!/usr/bin/env python3
"""Generates the repeated parts of the stage pictures (tent valance, table planks, track sleepers
and rails, knob scales, confetti stars, stage boards) into the page sources, between the
markers <!-- parts.py: NAME --> and <!-- /parts.py: NAME -->, so that each page source stays
one self-contained SVG for any editor. Everything outside the markers is drawn by hand.
Deterministic: the scatter comes from fixed-seed generators, and an unchanged part leaves the
file unchanged."""

import math
import os
import random
import re
import sys

INK = "#1d3f52"
RED = "#e8322b"
CREAM = "#fff3dc"
GOLD = "#ffc93c"
CYAN = "#2ec7d6"
ORANGE = "#ff8a3d"
BLUE = "#2f6fd6"
PURPLE = "#8b4dff"
PINK = "#ff4f9a"
GREEN = "#3fbf5a"

# The track's centre line (page units); the train runs on it.
TRACK_CX, TRACK_CY, TRACK_A, TRACK_B = 1052.0, 566.0, 452.0, 402.0


def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def fill_blocks(path, blocks):
    """Puts each generated block between its markers in the SVG at path."""
    with open(path) as source:
        text = source.read()
    for name, body in blocks.items():
        pattern = re.compile(r"(?P<indent>[ ]*)(?P<open><!-- parts\.py: %s .*?-->\n)(?P<old>.*?)(?P=indent)(?P<close><!-- /parts\.py: %s -->)"
                             % (re.escape(name), re.escape(name)), re.S)
        match = pattern.search(text)
        if match is None:
            sys.exit("parts.py: no block '%s' in %s" % (name, path))
        indent = match.group("indent")
        lines = "".join(indent + line + "\n" for line in body.split("\n"))
        text = text[:match.start()] + indent + match.group("open") + lines + indent + match.group("close") + text[match.end():]
    with open(path, "w") as out:
        out.write(text)


def star_path(cx, cy, r_out, r_in, turn=0.0, points=5):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = -math.pi / 2 + turn + i * math.pi / points
        pts.append("%s,%s" % (f(cx + r * math.cos(a)), f(cy + r * math.sin(a))))
    return "M" + " L".join(pts) + "Z"


def valance(width, depth, scallop):
    """A circus tent valance: red and cream panels ending in scallops, a gold cord and tassels."""
    n = int(round(width / scallop))
    step = width / n
    parts = ['<g id="valance">']
    rx, ry = step / 2, step * 0.42
    # a soft shadow on the table below the hem
    for i in range(n):
        x0 = i * step
        parts.append('<path d="M%s,-10 L%s,%s A%s,%s 0 0 0 %s,%s L%s,-10Z" fill="#1a0d10" fill-opacity="0.22"/>' % (
            f(x0), f(x0), f(depth + 12), f(rx), f(ry), f(x0 + step), f(depth + 12), f(x0 + step)))
    for i in range(n):
        x0 = i * step
        colour = RED if i % 2 == 0 else CREAM
        panel = "M%s,-10 L%s,%s A%s,%s 0 0 0 %s,%s L%s,-10Z" % (
            f(x0), f(x0), f(depth), f(rx), f(ry), f(x0 + step), f(depth), f(x0 + step))
        parts.append('<path d="%s" fill="%s"/>' % (panel, colour))
        # one layer of soft shading down the fold: the panel's right third, following its hem
        xs = x0 + step * 0.68
        ys = depth + ry * math.sqrt(1 - ((xs - x0 - rx) / rx) ** 2)
        fold = "M%s,-10 L%s,%s A%s,%s 0 0 0 %s,%s L%s,-10Z" % (
            f(xs), f(xs), f(ys), f(rx), f(ry), f(x0 + step), f(depth), f(x0 + step))
        parts.append('<path d="%s" fill="#000" fill-opacity="0.1"/>' % fold)
        parts.append('<path d="%s" fill="none" stroke="%s" stroke-width="6" stroke-linejoin="round"/>' % (panel, INK))
    parts.append('<path d="M0,%s H%s" stroke="%s" stroke-width="14" stroke-linecap="round"/>'
                 % (f(depth * 0.55), f(width), INK))
    parts.append('<path d="M0,%s H%s" stroke="%s" stroke-width="8" stroke-linecap="round"/>'
                 % (f(depth * 0.55), f(width), GOLD))
    for i in range(1, n):
        x = i * step
        y = depth * 0.55
        parts.append('<path d="M%s,%s l-7,24 h14z" fill="%s" stroke="%s" stroke-width="4" stroke-linejoin="round"/>'
                     % (f(x), f(y), GOLD, INK))
        parts.append('<circle cx="%s" cy="%s" r="7" fill="%s" stroke="%s" stroke-width="4"/>'
                     % (f(x), f(y), GOLD, INK))
    parts.append("</g>")
    return "\n".join(parts)


def table(width, height, plank):
    """A warm wooden tabletop: horizontal planks with seams, grain and nail heads."""
    rng = random.Random(7)
    parts = ['<g id="table">', '<rect width="%d" height="%d" fill="#c77a3c"/>' % (width, height)]
    y = 0.0
    row = 0
    while y < height:
        shade = ["#c77a3c", "#bf7236", "#cc8142"][row % 3]
        parts.append('<rect y="%s" width="%d" height="%s" fill="%s"/>' % (f(y), width, f(plank), shade))
        for _ in range(7):
            gx = rng.uniform(0, width)
            gy = y + rng.uniform(plank * 0.25, plank * 0.75)
            length = rng.uniform(160, 420)
            bend = rng.uniform(-10, 10)
            parts.append('<path d="M%s,%s q%s,%s %s,0" fill="none" stroke="#a55e2a" stroke-width="4" '
                         'stroke-linecap="round" stroke-opacity="0.55"/>'
                         % (f(gx), f(gy), f(length / 2), f(bend), f(length)))
        offset = (row * 397) % 700
        for x in range(-offset, width, 700):
            parts.append('<path d="M%d,%s v%s" stroke="#8d4a1f" stroke-width="5"/>' % (x, f(y), f(plank)))
        parts.append('<path d="M0,%s H%d" stroke="#8d4a1f" stroke-width="6"/>' % (f(y + plank), width))
        parts.append('<path d="M0,%s H%d" stroke="#e39a5c" stroke-width="3" stroke-opacity="0.7"/>' % (f(y + 5), width))
        y += plank
        row += 1
    parts.append("</g>")
    return "\n".join(parts)


def ellipse_point(theta, grow=0.0):
    """A point at angle theta on the track ellipse grown outward by `grow` along its normal."""
    x = TRACK_A * math.cos(theta)
    y = TRACK_B * math.sin(theta)
    nx = TRACK_B * math.cos(theta)
    ny = TRACK_A * math.sin(theta)
    n = math.hypot(nx, ny)
    return TRACK_CX + x + grow * nx / n, TRACK_CY + y + grow * ny / n


def offset_path(grow, steps=360):
    pts = [ellipse_point(2 * math.pi * i / steps, grow) for i in range(steps)]
    return "M" + " L".join("%s,%s" % (f(x), f(y)) for x, y in pts) + "Z"


def track():
    """Sleepers at even arc length, two rails on the centre line's offsets, and a ballast bed."""
    steps = 4000
    pts = [ellipse_point(2 * math.pi * i / steps) for i in range(steps + 1)]
    arc = [0.0]
    for i in range(1, len(pts)):
        arc.append(arc[-1] + math.hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1]))
    total = arc[-1]
    count = 58
    sleepers = ['<g id="sleepers">']
    j = 0
    for k in range(count):
        target = total * k / count
        while arc[j + 1] < target:
            j += 1
        theta = 2 * math.pi * j / steps
        cx, cy = ellipse_point(theta)
        angle = math.degrees(math.atan2(TRACK_A * math.sin(theta), TRACK_B * math.cos(theta)))
        sleepers.append('<rect x="-44" y="-11" width="88" height="22" rx="5" transform="translate(%s,%s) rotate(%s)" '
                        'fill="#8a5230" stroke="%s" stroke-width="5"/>' % (f(cx), f(cy), f(angle), INK))
        sleepers.append('<rect x="-38" y="-8" width="76" height="6" rx="3" transform="translate(%s,%s) rotate(%s)" '
                        'fill="#b07448"/>' % (f(cx), f(cy), f(angle)))
    sleepers.append("</g>")
    bed = ('<g id="ballast"><path d="%s %s" fill="#c9955a" fill-rule="evenodd" stroke="%s" stroke-width="5" '
           'stroke-opacity="0.35"/></g>' % (offset_path(50), offset_path(-50), "#8a5230"))
    rails = ['<g id="rails">']
    for grow in (-22, 22):
        rails.append('<path d="%s" fill="none" stroke="%s" stroke-width="16"/>' % (offset_path(grow), INK))
        rails.append('<path d="%s" fill="none" stroke="#c9d4da" stroke-width="8"/>' % offset_path(grow))
        rails.append('<path d="%s" fill="none" stroke="#ffffff" stroke-width="3" stroke-opacity="0.8"/>'
                     % offset_path(grow - 1.5))
    rails.append("</g>")
    return bed + "\n" + "\n".join(sleepers) + "\n" + "\n".join(rails)


def knob_scale():
    """Scale marks around a knob socket: eleven ticks over the knob's 270-degree sweep."""
    parts = ['<g id="scale">']
    for i in range(11):
        a = math.radians(-225 + 27 * i)
        r0, r1 = (57, 68) if i in (0, 5, 10) else (58, 64)
        parts.append('<path d="M%s,%s L%s,%s" stroke="%s" stroke-width="%d" stroke-linecap="round"/>'
                     % (f(r0 * math.cos(a)), f(r0 * math.sin(a)), f(r1 * math.cos(a)), f(r1 * math.sin(a)),
                        INK, 6 if i in (0, 5, 10) else 4))
    parts.append("</g>")
    return "\n".join(parts)


def scatter(name, seed, count, width, height, keep_out, sizes):
    """Confetti stars and dots, away from the rectangles in keep_out."""
    rng = random.Random(seed)
    colours = [GOLD, CREAM, PINK, CYAN, ORANGE, PURPLE]
    parts = ['<g id="%s">' % name]
    placed = 0
    tries = 0
    while placed < count and tries < 20000:
        tries += 1
        x = rng.uniform(20, width - 20)
        y = rng.uniform(20, height - 20)
        if any(x0 <= x <= x1 and y0 <= y <= y1 for x0, y0, x1, y1 in keep_out):
            continue
        size = rng.uniform(*sizes)
        colour = rng.choice(colours)
        if rng.random() < 0.55:
            parts.append('<path d="%s" fill="%s" stroke="%s" stroke-width="4" stroke-linejoin="round"/>'
                         % (star_path(x, y, size, size * 0.45, rng.uniform(-0.4, 0.4)), colour, INK))
        else:
            parts.append('<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="3"/>'
                         % (f(x), f(y), f(size * 0.4), colour, INK))
        placed += 1
    parts.append("</g>")
    return "\n".join(parts)


def stage_floor(width, height, board):
    """Stage boards seen from above, running up the page, with a darker seam between boards."""
    rng = random.Random(3)
    parts = ['<g id="floor">', '<rect width="%d" height="%d" fill="#b56d37"/>' % (width, height)]
    x = 0.0
    col = 0
    while x < width:
        shade = ["#b56d37", "#bd763d", "#ad6633"][col % 3]
        parts.append('<rect x="%s" width="%s" height="%d" fill="%s"/>' % (f(x), f(board), height, shade))
        for _ in range(4):
            gy = rng.uniform(0, height)
            gx = x + rng.uniform(board * 0.25, board * 0.75)
            length = rng.uniform(120, 300)
            parts.append('<path d="M%s,%s q%s,%s 0,%s" fill="none" stroke="#8d4a1f" stroke-width="3" '
                         'stroke-linecap="round" stroke-opacity="0.6"/>'
                         % (f(gx), f(gy), f(rng.uniform(-8, 8)), f(length / 2), f(length)))
        offset = (col * 331) % 620
        for y in range(-offset, height, 620):
            parts.append('<path d="M%s,%d h%s" stroke="#74391a" stroke-width="4"/>' % (f(x), y, f(board)))
        parts.append('<path d="M%s,0 V%d" stroke="#74391a" stroke-width="5"/>' % (f(x + board), height))
        parts.append('<path d="M%s,0 V%d" stroke="#dd9a5e" stroke-width="3" stroke-opacity="0.6"/>' % (f(x + 4), height))
        x += board
        col += 1
    parts.append("</g>")
    return "\n".join(parts)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    fill_blocks(os.path.join(folder, "page_post.svg"), {
        "table": table(2400, 1600, 118),
        "confetti": scatter("confetti", 11, 26, 2400, 1380,
                            [(0, 0, 2400, 150), (20, 360, 440, 910), (520, 110, 1590, 1030),
                             (1630, 60, 2400, 1080), (780, 0, 1620, 110), (100, 120, 330, 350),
                             (1010, 1030, 1350, 1380), (1890, 1090, 2090, 1350), (530, 1160, 700, 1300),
                             (140, 1010, 360, 1180)], (14, 26)),
        "track": track(),
        "valance": valance(2400, 62, 120),
    })
    fill_blocks(os.path.join(folder, "page_pre.svg"), {
        "scale": knob_scale(),
        "floor": stage_floor(1536, 1024, 96),
        "stars": scatter("stars", 5, 16, 1536, 1024,
                         [(0, 0, 1536, 70), (126, 66, 702, 942), (831, 66, 1411, 942), (1440, 60, 1536, 150),
                          (0, 940, 1536, 1024)], (12, 22)),
    })


if __name__ == "__main__":
    main()
