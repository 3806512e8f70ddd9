#!/usr/bin/env python3
"""Renders the amp group's pictures from their SVG sources.

Variants are never drawn twice: each picture is one of the sources with some of its layers
(groups with id="layer-...") hidden, its colours swapped or its view box cropped. Output PNGs
lose every ancillary chunk (text, time, physical size), so a re-run gives identical bytes.

Usage: variants.py <repo root> <work dir>
"""
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

SVG = "http://www.w3.org/2000/svg"
XLINK = "http://www.w3.org/1999/xlink"
ET.register_namespace("", SVG)
ET.register_namespace("xlink", XLINK)

HERE = os.path.dirname(os.path.abspath(__file__))

# The mouth box in head pixels: mouth_lit.png (u, v) is head (593.75 + u, 703.125 + v).
MOUTH_BOX = (593.75, 703.125, 1211, 258)

DIAL_COLOURS = {
    # base, light, dark
    "red": ("#e8322b", "#ff7a60", "#a81a1c"),
    "blue": ("#2f6fd6", "#78a8ff", "#1c4596"),
    "yellow": ("#ffc93c", "#fff08a", "#d98f12"),
    "green": ("#3fbf5a", "#8ef07a", "#22843a"),
}

BALLOON_GREEN = {"#e8322b": "#3fbf5a", "#ff7a60": "#9af28a", "#a81a1c": "#22843a"}


def load(name):
    return ET.parse(os.path.join(HERE, name))


def element_by_id(tree, ident):
    for element in tree.iter():
        if element.get("id") == ident:
            return element
    raise KeyError(ident)


def show_only_layers(tree, visible):
    """Hides every layer-* group not named in visible."""
    for element in tree.iter():
        ident = element.get("id", "")
        if ident.startswith("layer-"):
            element.set("display", "inline" if ident[len("layer-"):] in visible else "none")


def swap_colours(tree, mapping):
    """Replaces colours in fills, strokes and gradient stops (lower-case #rrggbb)."""
    for element in tree.iter():
        for attribute in ("fill", "stroke", "stop-color"):
            value = element.get(attribute)
            if value is not None and value.lower() in mapping:
                element.set(attribute, mapping[value.lower()])


def strip_png(path):
    """Keeps only the critical chunks, so the bytes depend on the pixels alone."""
    with open(path, "rb") as f:
        data = f.read()
    signature, rest = data[:8], data[8:]
    assert signature == b"\x89PNG\r\n\x1a\n", path
    out = [signature]
    position = 0
    while position < len(rest):
        (length,) = struct.unpack(">I", rest[position:position + 4])
        kind = rest[position + 4:position + 8]
        chunk = rest[position:position + 12 + length]
        if kind in (b"IHDR", b"PLTE", b"tRNS", b"IDAT", b"IEND"):
            out.append(chunk)
        position += 12 + length
    with open(path, "wb") as f:
        f.write(b"".join(out))


def check_png(path, width, height, colour_type):
    with open(path, "rb") as f:
        header = f.read(33)
    w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header[16:29])
    assert (w, h, depth, colour, interlace) == (width, height, 8, colour_type, 0), (path, w, h, depth, colour)


def render(tree, out_png, width, height, work, opaque=False):
    """Writes the tree as SVG beside the work files and renders it at width x height."""
    root = tree.getroot()
    root.set("width", str(width))
    root.set("height", str(height))
    svg_path = os.path.join(work, os.path.basename(out_png) + ".svg")
    tree.write(svg_path, xml_declaration=True, encoding="UTF-8")
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", out_png, svg_path], check=True)
    strip_png(out_png)
    # cairo writes RGB for an opaque picture (a JPEG's source) and 8-bit RGBA otherwise
    check_png(out_png, width, height, 2 if opaque else 6)


def to_jpeg(png, jpg):
    """Baseline JPEG, quality 90, no chroma subsampling (sharp ink on red edges)."""
    ppm = png + ".ppm"
    subprocess.run(["/usr/bin/convert", png, "-alpha", "off", "-depth", "8", "ppm:" + ppm], check=True)
    subprocess.run(["cjpeg", "-quality", "90", "-sample", "1x1", "-optimize", "-outfile", jpg, ppm], check=True)


def render_head(images, work):
    for name, layers in (("head_on", {"eyes-open", "switch-on", "mouth-dark"}),
                         ("head_standby", {"eyes-closed", "switch-standby", "mouth-dark"})):
        tree = load("head.svg")
        show_only_layers(tree, layers)
        png = os.path.join(work, name + ".png")
        render(tree, png, 2400, 1600, work, opaque=True)
        to_jpeg(png, os.path.join(images, name + ".jpg"))

    tree = load("head.svg")
    show_only_layers(tree, {"mouth-lit"})
    root = tree.getroot()
    for child in list(root):
        if child.get("id") in ("background", "stage"):
            root.remove(child)
    head = element_by_id(tree, "head")
    for child in list(head):
        if child.get("id") != "layer-mouth-lit":
            head.remove(child)
    # The lit mouth never covers the nose or the eyes: a mask cuts them out with a margin
    # for antialiasing.
    defs = root.find("{%s}defs" % SVG)
    mask = ET.SubElement(defs, "{%s}mask" % SVG, {"id": "litMask", "maskUnits": "userSpaceOnUse",
                                                   "x": "0", "y": "0", "width": "2400", "height": "1600"})
    ET.SubElement(mask, "{%s}rect" % SVG, {"width": "2400", "height": "1600", "fill": "#ffffff"})
    ET.SubElement(mask, "{%s}circle" % SVG, {"cx": "1201.2", "cy": "748", "r": "136.5", "fill": "#000000"})
    for cx in (975.8, 1425.8):
        ET.SubElement(mask, "{%s}ellipse" % SVG, {"cx": str(cx), "cy": "642.2", "rx": "117.5",
                                                 "ry": "123.3", "fill": "#000000"})
    # ... and leaves the ink outline of the mouth to the head picture.
    ET.SubElement(mask, "{%s}use" % SVG, {"{%s}href" % XLINK: "#mouthInside", "fill": "none",
                                         "stroke": "#000000", "stroke-width": "12"})
    head.set("mask", "url(#litMask)")
    x, y, w, h = MOUTH_BOX
    root.set("viewBox", "%g %g %d %d" % (x, y, w, h))
    out = os.path.join(images, "mouth_lit.png")
    render(tree, out, w, h, work)


def render_dials(images, work):
    for name, (base, light, dark) in DIAL_COLOURS.items():
        tree = load("dial.svg")
        swap_colours(tree, {"#e8322b": base, "#ff7a60": light, "#a81a1c": dark})
        render(tree, os.path.join(images, "dial_%s.png" % name), 320, 320, work)


def render_balloons(images, work):
    tree = load("balloon.svg")
    render(tree, os.path.join(images, "balloon_red.png"), 214, 360, work)
    # The green balloon is the red one recoloured and widened to its body ellipse.
    tree = load("balloon.svg")
    swap_colours(tree, BALLOON_GREEN)
    tree.getroot().set("preserveAspectRatio", "none")
    render(tree, os.path.join(images, "balloon_green.png"), 219, 360, work)
    render(load("tnt.svg"), os.path.join(images, "balloon_tnt.png"), 360, 289, work)


def render_icons(images, work):
    for name, (w, h) in (("icon_amp", (360, 244)), ("icon_pre", (360, 338)), ("icon_post", (360, 303))):
        render(load(name + ".svg"), os.path.join(images, name + ".png"), w, h, work)


# ---------------------------------------------------------------- contact sheets
# Each picture with every hit area the code places on it outlined, to check the fit at a glance.

NOSE = (1201.2, 748.0, 134.8)
EYES = ((975.8, 642.2), (1425.8, 642.2))
EYE_AXES = (116.0, 121.8)
KNOB_X = (588.7, 802.3, 1015.6, 1223.7, 1436.9, 1653.0)
KNOB_Y, KNOB_SIDE = 1114.3, 139.1
SWITCH_BOX = (1976.6, 1015.6, 2125.0, 1218.8)
LAMP = (1880.6, 1124.2, 29.5)
HANDLE = "M768,312 Q1200,48 1632,312"
BRACKETS = ((702, 272, 168, 72), (1530, 272, 168, 72))

LINE = 'fill="none" stroke="%s" stroke-width="%g"'


def head_areas():
    """The head's hit areas as SVG, in head pixels."""
    cyan, magenta, lime, gold = "#00e5ff", "#ff2bd6", "#7dff2b", "#ffe600"
    out = []
    x, y, r = NOSE
    out.append('<circle cx="%g" cy="%g" r="%g" %s/>' % (x, y, r, LINE % (lime, 4)))
    for cx, cy in EYES:
        out.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" %s/>' % (cx, cy, EYE_AXES[0], EYE_AXES[1], LINE % (lime, 4)))
        out.append('<circle cx="%g" cy="%g" r="100" %s stroke-dasharray="12 10"/>' % (cx, cy, LINE % (gold, 3)))
    for kx in KNOB_X:
        h = KNOB_SIDE / 2
        out.append('<rect x="%g" y="%g" width="%g" height="%g" %s/>' % (kx - h, KNOB_Y - h, KNOB_SIDE, KNOB_SIDE, LINE % (magenta, 4)))
    x0, y0, x1, y1 = SWITCH_BOX
    out.append('<rect x="%g" y="%g" width="%g" height="%g" %s/>' % (x0, y0, x1 - x0, y1 - y0, LINE % (magenta, 4)))
    x, y, r = LAMP
    out.append('<circle cx="%g" cy="%g" r="%g" %s/>' % (x, y, r, LINE % (magenta, 4)))
    mx, my, mw, mh = MOUTH_BOX
    out.append('<rect x="%g" y="%g" width="%g" height="%g" %s/>' % (mx, my, mw, mh, LINE % (gold, 4)))
    # the silhouette zone: its outline is the boundary of the union, drawn through a mask
    zone = ['<rect x="120" y="336" width="2166" height="1002"/>', '<rect x="0" y="1314" width="2400" height="300"/>',
            '<path d="%s" fill="none" stroke-width="38" stroke-linecap="round"/>' % HANDLE]
    zone += ['<rect x="%d" y="%d" width="%d" height="%d" rx="16"/>' % b for b in BRACKETS]
    out.append('<mask id="zoneEdge" maskUnits="userSpaceOnUse" x="-10" y="-10" width="2420" height="1620">'
               '<g fill="#fff" stroke="#fff" stroke-width="6">%s</g><g fill="#000" stroke="#000">%s</g></mask>'
               % ("".join(z.replace('stroke-width="38"', 'stroke-width="44"') for z in zone),
                  "".join(z.replace('stroke-width="38"', 'stroke-width="32"') for z in zone)))
    out.append('<rect width="2400" height="1600" fill="%s" mask="url(#zoneEdge)"/>' % cyan)
    return "\n".join(out)


def write_sheet(work, out_png, width, height, scale, layers, areas):
    """Draws the pictures (file, x, y, w, h) and the outlined areas, scaled, into out_png."""
    images = "".join('<image x="%g" y="%g" width="%g" height="%g" xlink:href="%s"/>' % (x, y, w, h, os.path.basename(f))
                     for f, x, y, w, h in layers)
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           'width="%d" height="%d" viewBox="0 0 %g %g">%s%s</svg>'
           % (round(width * scale), round(height * scale), width, height, images, areas))
    svg_path = os.path.join(work, os.path.basename(out_png) + ".svg")
    with open(svg_path, "w") as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "-o", out_png, svg_path], check=True)
    # a 256-colour sheet is small enough to commit and still shows every edge
    subprocess.run(["/usr/bin/convert", out_png, "+dither", "-colors", "256", "-define", "png:exclude-chunks=date,time",
                    "-strip", out_png], check=True)


def checker(work, name, width, height):
    """A light checkerboard behind transparent pictures."""
    path = os.path.join(work, name)
    subprocess.run(["/usr/bin/convert", "-size", "%dx%d" % (width, height), "pattern:checkerboard",
                    "-fill", "#9fd3e6", "-opaque", "white", path], check=True)
    return path


def render_sheets(images, work):
    sheets = os.path.join(HERE, "sheets")
    os.makedirs(sheets, exist_ok=True)
    decoded = {}
    for name in ("head_on", "head_standby"):
        decoded[name] = os.path.join(work, name + "_decoded.png")
        subprocess.run(["/usr/bin/convert", os.path.join(images, name + ".jpg"), decoded[name]], check=True)
    lit = os.path.join(work, "mouth_lit.png")
    subprocess.run(["cp", os.path.join(images, "mouth_lit.png"), lit], check=True)
    write_sheet(work, os.path.join(sheets, "head_on.png"), 2400, 1600, 0.5,
                [(decoded["head_on"], 0, 0, 2400, 1600)], head_areas())
    write_sheet(work, os.path.join(sheets, "head_standby.png"), 2400, 1600, 0.5,
                [(decoded["head_standby"], 0, 0, 2400, 1600)], head_areas())
    mx, my, mw, mh = MOUTH_BOX
    write_sheet(work, os.path.join(sheets, "mouth_lit.png"), 2400, 1600, 0.5,
                [(decoded["head_on"], 0, 0, 2400, 1600), (lit, mx, my, mw, mh)], head_areas())

    for colour in DIAL_COLOURS:
        name = "dial_%s.png" % colour
        local = os.path.join(work, name)
        subprocess.run(["cp", os.path.join(images, name), local], check=True)
        back = checker(work, "dial_back.png", 320, 320)
        areas = ('<circle cx="160" cy="160" r="145" %s/><circle cx="160" cy="160" r="160" %s/>'
                 '<path d="M150,160 H170 M160,150 V170" %s/>'
                 % (LINE % ("#ff2bd6", 1.5), LINE % ("#00e5ff", 1.5), LINE % ("#7dff2b", 2)))
        write_sheet(work, os.path.join(sheets, name), 320, 320, 1, [(back, 0, 0, 320, 320), (local, 0, 0, 320, 320)], areas)

    for name, w, h, areas in (
            ("balloon_red.png", 214, 360, '<ellipse cx="107" cy="108" rx="107" ry="108" %s/>' % (LINE % ("#00e5ff", 2))),
            ("balloon_green.png", 219, 360, '<ellipse cx="109.5" cy="108" rx="109.5" ry="108" %s/>' % (LINE % ("#ff2bd6", 2))),
            ("balloon_tnt.png", 360, 289, '<ellipse cx="180" cy="144.5" rx="180" ry="144.5" %s/>'
             '<circle cx="334.8" cy="49.1" r="6" %s/>' % (LINE % ("#00e5ff", 2), LINE % ("#7dff2b", 2)))):
        local = os.path.join(work, name)
        subprocess.run(["cp", os.path.join(images, name), local], check=True)
        back = checker(work, "back_%s" % name, w, h)
        write_sheet(work, os.path.join(sheets, name), w, h, 1, [(back, 0, 0, w, h), (local, 0, 0, w, h)], areas)


def main():
    root, work = sys.argv[1], sys.argv[2]
    images = os.path.join(root, "resources", "images")
    os.makedirs(images, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    only = set(sys.argv[3:])
    steps = {"head": render_head, "dials": render_dials, "balloons": render_balloons, "icons": render_icons,
             "sheets": render_sheets}
    for key, step in steps.items():
        if not only or key in only:
            step(images, work)


if __name__ == "__main__":
    main()
