#!/usr/bin/python3
"""Makes the interface cut of Atkinson Hyperlegible Next from the packaged
Regular and SemiBold faces: the digits map to the faces' own tabular figures
(the ".tf" glyphs), the zero loses its slash, its counter drawn whole as the
outer contour scaled into the counter's box, and the arrows the interface
writes (U+2190-2193, and U+25B8 of menu paths), which the faces lack, are drawn
with the stroke of the face's minus sign. The family is renamed
"Atkinson Hyperlegible Next Tabular" so the cut is never taken for the
original. Run by hand with Debian's python3-fonttools from the repository
root; the output is committed and the build never runs this.

    /usr/bin/python3 tools/cut_interface_font.py
"""
import os
import sys

import math

from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram

FOLDER = "assets/fonts/atkinson-hyperlegible-next"
FACES = {
    "AtkinsonHyperlegibleNext_400Regular.ttf": "AtkinsonHyperlegibleNextTabular_400Regular.ttf",
    "AtkinsonHyperlegibleNext_600SemiBold.ttf": "AtkinsonHyperlegibleNextTabular_600SemiBold.ttf",
}
DIGITS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
FAMILY, FAMILY_CUT = "Atkinson Hyperlegible Next", "Atkinson Hyperlegible Next Tabular"
POSTSCRIPT, POSTSCRIPT_CUT = "AtkinsonHyperlegibleNext", "AtkinsonHyperlegibleNextTabular"
# Names that carry the family: family, unique id, full name, PostScript name, typographic family.
FAMILY_NAME_IDS = (1, 3, 4, 6, 16)


def contours(glyph, glyf):
    coords, ends, flags = glyph.getCoordinates(glyf)
    out, start = [], 0
    for end in ends:
        out.append([(tuple(coords[i]), flags[i] & 1) for i in range(start, end + 1)])
        start = end + 1
    return out


def box(points):
    xs = [p[0][0] for p in points]
    ys = [p[0][1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def unslash_zero(font):
    """The slashed zero is an outer contour and two counter halves cut by the
    slash; the unslashed one keeps the outer contour and draws the counter as
    that contour scaled into the halves' common box, running the other way."""
    glyf = font["glyf"]
    zero = glyf["zero"]
    parts = contours(zero, glyf)
    if len(parts) != 3:
        sys.exit("the zero has %d contours; expected an outer contour and two counter halves" % len(parts))
    outer = max(parts, key=lambda c: (box(c)[2] - box(c)[0]) * (box(c)[3] - box(c)[1]))
    halves = [c for c in parts if c is not outer]
    ox0, oy0, ox1, oy1 = box(outer)
    ix0 = min(box(c)[0] for c in halves)
    iy0 = min(box(c)[1] for c in halves)
    ix1 = max(box(c)[2] for c in halves)
    iy1 = max(box(c)[3] for c in halves)
    sx, sy = (ix1 - ix0) / (ox1 - ox0), (iy1 - iy0) / (oy1 - oy0)
    counter = [((round(ix0 + (x - ox0) * sx), round(iy0 + (y - oy0) * sy)), on) for (x, y), on in reversed(outer)]
    points = outer + counter
    zero.coordinates = type(zero.coordinates)([p for p, _ in points])
    zero.flags = bytearray(on for _, on in points)
    zero.endPtsOfContours = [len(outer) - 1, len(points) - 1]
    zero.numberOfContours = 2
    zero.program = ttProgram.Program()  # point numbers changed: no instructions
    zero.program.fromBytecode(b"")
    zero.recalcBounds(glyf)


def tabular_digits(font):
    order = set(font.getGlyphOrder())
    for name in DIGITS:
        if name + ".tf" not in order:
            sys.exit("the face has no tabular figure %s.tf" % name)
    for table in font["cmap"].tables:
        for i, name in enumerate(DIGITS):
            if ord("0") + i in table.cmap:
                table.cmap[ord("0") + i] = name + ".tf"


# Arrows in font units (1000 to the em): the shaft's length, how far each arm of
# the head reaches back and out from the tip, and the side bearings.
ARROW_SHAFT, ARROW_ARM, ARROW_SIDE = 700, 190, 60
# The small triangle of menu paths: its length, its height and side bearings.
TRIANGLE_LENGTH, TRIANGLE_HEIGHT, TRIANGLE_SIDE = 300, 340, 80


def arrow_outline(stroke):
    """A right arrow with an open head, tip at (ARROW_SHAFT, 0) and the shaft
    along v = 0, as (u, v) points running clockwise."""
    h, tip, a = stroke / 2, ARROW_SHAFT, ARROW_ARM
    d = stroke * math.sqrt(2)  # the head's arms, measured along the shaft
    e = stroke / math.sqrt(2)  # an arm's end, square to the arm
    return [(0, -h), (0, h), (tip - d - h, h), (tip - a - e, a - e), (tip - a, a), (tip, 0),
            (tip - a, -a), (tip - a - e, -a + e), (tip - d - h, -h)]


def add_glyph(font, name, codepoint, points, advance):
    pen = TTGlyphPen(None)
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()
    glyph = pen.glyph()
    font["glyf"][name] = glyph
    glyph.recalcBounds(font["glyf"])
    font["hmtx"][name] = (advance, glyph.xMin)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[codepoint] = name


def add_arrows(font):
    glyf = font["glyf"]
    minus = glyf["minus"]
    minus.recalcBounds(glyf)
    stroke = minus.yMax - minus.yMin
    axis = (minus.yMin + minus.yMax) / 2
    order = font.getGlyphOrder()
    names = ["arrowleft", "arrowup", "arrowright", "arrowdown", "uni25B8"]
    if any(n in order for n in names) or any(0x2190 + i in font.getBestCmap() for i in range(4)):
        sys.exit("the face already has arrows")
    font.setGlyphOrder(order + names)
    outline = arrow_outline(stroke)
    across = 2 * (ARROW_ARM + stroke)  # an upright arrow's width
    wide = ARROW_SHAFT + 2 * ARROW_SIDE
    # Each arrow is the right arrow turned; turning keeps the contour clockwise.
    turns = {
        "arrowright": (0x2192, wide, lambda u, v: (ARROW_SIDE + u, axis + v)),
        "arrowleft": (0x2190, wide, lambda u, v: (ARROW_SIDE + ARROW_SHAFT - u, axis - v)),
        "arrowup": (0x2191, across, lambda u, v: (across / 2 - v, axis - ARROW_SHAFT / 2 + u)),
        "arrowdown": (0x2193, across, lambda u, v: (across / 2 + v, axis + ARROW_SHAFT / 2 - u)),
    }
    for name, (codepoint, advance, turn) in turns.items():
        add_glyph(font, name, codepoint, [tuple(round(c) for c in turn(u, v)) for u, v in outline], advance)
    half = TRIANGLE_HEIGHT / 2
    triangle = [(TRIANGLE_SIDE, axis - half), (TRIANGLE_SIDE, axis + half), (TRIANGLE_SIDE + TRIANGLE_LENGTH, axis)]
    add_glyph(font, "uni25B8", 0x25B8, [tuple(round(c) for c in p) for p in triangle],
              TRIANGLE_LENGTH + 2 * TRIANGLE_SIDE)


def rename(font):
    for record in font["name"].names:
        if record.nameID in FAMILY_NAME_IDS:
            text = record.toUnicode()
            text = text.replace(POSTSCRIPT, POSTSCRIPT_CUT).replace(FAMILY, FAMILY_CUT)
            record.string = text


def main():
    for source, target in FACES.items():
        font = TTFont(os.path.join(FOLDER, source), recalcTimestamp=False)
        unslash_zero(font)
        tabular_digits(font)
        add_arrows(font)
        rename(font)
        font.save(os.path.join(FOLDER, target))
        print("wrote", os.path.join(FOLDER, target))


if __name__ == "__main__":
    main()
