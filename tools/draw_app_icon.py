#!/usr/bin/env python3
"""Draws the application icon (1024 x 1024 RGBA PNG): an embroidery hoop on a
dark rounded tile, with a satin column and a running stitch on the fabric.
Run once; the PNG is committed under assets/ and embedded at build time.
Usage: draw_app_icon.py OUT.png"""
import math
import struct
import sys
import zlib

SIZE = 1024
buf = [[0.0, 0.0, 0.0, 0.0] for _ in range(SIZE * SIZE)]  # premultiplied RGBA, 0..1


def hexc(h):
    return tuple(int(h[i:i + 2], 16) / 255 for i in (1, 3, 5))


def over(i, rgb, a):
    if a <= 0:
        return
    p = buf[i]
    k = 1 - a
    p[0] = rgb[0] * a + p[0] * k
    p[1] = rgb[1] * a + p[1] * k
    p[2] = rgb[2] * a + p[2] * k
    p[3] = a + p[3] * k


def cover(d):
    """Coverage of a pixel whose centre is at signed distance d (negative inside)."""
    return max(0.0, min(1.0, 0.5 - d))


def rounded_box(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    out = math.hypot(max(qx, 0), max(qy, 0))
    return out + min(max(qx, qy), 0) - r


def paint(x0, y0, x1, y1, shade):
    """shade(px, py) -> (rgb, alpha) for every pixel centre in the box."""
    for y in range(max(0, int(y0)), min(SIZE, int(y1) + 1)):
        py = y + 0.5
        row = y * SIZE
        for x in range(max(0, int(x0)), min(SIZE, int(x1) + 1)):
            rgb, a = shade(x + 0.5, py)
            over(row + x, rgb, a)


def capsule(ax, ay, bx, by, r, rgb, alpha=1.0):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy or 1e-9

    def shade(px, py):
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
        d = math.hypot(px - ax - t * dx, py - ay - t * dy) - r
        return rgb, cover(d) * alpha

    paint(min(ax, bx) - r - 2, min(ay, by) - r - 2, max(ax, bx) + r + 2, max(ay, by) + r + 2, shade)


# Tile: the rounded square with a soft shadow and a vertical gradient.
TILE_C, TILE_HALF, TILE_R = 512, 412, 184
top, bottom = hexc("#2e3a50"), hexc("#151a24")


def shadow(px, py):
    d = rounded_box(px, py, TILE_C, TILE_C + 14, TILE_HALF, TILE_HALF, TILE_R)
    return (0, 0, 0), 0.35 * max(0.0, min(1.0, 1 - (d + 6) / 26))


def tile(px, py):
    d = rounded_box(px, py, TILE_C, TILE_C, TILE_HALF, TILE_HALF, TILE_R)
    t = (py - (TILE_C - TILE_HALF)) / (2 * TILE_HALF)
    rgb = tuple(top[i] * (1 - t) + bottom[i] * t for i in range(3))
    return rgb, cover(d)


paint(0, 0, SIZE - 1, SIZE - 1, shadow)
paint(0, 0, SIZE - 1, SIZE - 1, tile)

# Hoop: fabric disk inside an amber wooden ring with a screw clamp on top.
HX, HY, FABRIC_R, RING_W = 512, 540, 286, 34
fab_hi, fab_lo = hexc("#f4efe4"), hexc("#e2dac9")
ring_hi, ring_lo = hexc("#e7b75a"), hexc("#a9701c")


def fabric(px, py):
    d = math.hypot(px - HX, py - HY) - FABRIC_R
    t = (py - (HY - FABRIC_R)) / (2 * FABRIC_R)
    rgb = tuple(fab_hi[i] * (1 - t) + fab_lo[i] * t for i in range(3))
    return rgb, cover(d)


def ring(px, py):
    r = math.hypot(px - HX, py - HY)
    d = abs(r - (FABRIC_R + RING_W / 2)) - RING_W / 2
    t = max(0.0, min(1.0, (py - (HY - FABRIC_R - RING_W)) / (2 * (FABRIC_R + RING_W))))
    rgb = tuple(ring_hi[i] * (1 - t) + ring_lo[i] * t for i in range(3))
    return rgb, cover(d)


E = FABRIC_R + RING_W + 4
paint(HX - E, HY - E - 60, HX + E, HY + E, fabric)
paint(HX - E, HY - E, HX + E, HY + E, ring)


def clamp_block(px, py):
    d = rounded_box(px, py, HX, HY - FABRIC_R - RING_W - 10, 46, 30, 12)
    return hexc("#c48a2c"), cover(d)


paint(HX - 60, HY - FABRIC_R - RING_W - 50, HX + 60, HY - FABRIC_R - RING_W + 30, clamp_block)
capsule(HX - 26, HY - FABRIC_R - RING_W - 10, HX + 26, HY - FABRIC_R - RING_W - 10, 6, hexc("#7d5312"))

# Satin column: a bowed diagonal band of tight zigzag stitches in coral.
coral, coral_dark = hexc("#e0664f"), hexc("#b8452f")
STITCHES = 46
for k in range(STITCHES):
    t = k / (STITCHES - 1)
    # Centre line from lower left to upper right, bowed.
    cx = HX - 170 + 340 * t + 40 * math.sin(math.pi * t)
    cy = HY + 150 - 300 * t + 50 * math.sin(math.pi * t)
    nx, ny = 0.78, 0.62  # across the column
    half = 46 + 10 * math.sin(math.pi * t)
    if k % 2 == 0:
        a = (cx - nx * half, cy - ny * half)
        b = (cx + nx * half + 6, cy + ny * half - 6)
    else:
        a = (cx + nx * half + 6, cy + ny * half - 6)
        b = (cx - nx * half + 12, cy - ny * half - 8)
    capsule(a[0], a[1], b[0], b[1], 4.2, coral if k % 2 == 0 else coral_dark)

# Running stitch: a dashed navy curve sweeping under the satin column.
navy = hexc("#2f4a6e")
pts = []
for i in range(0, 61):
    t = i / 60
    pts.append((HX - 220 + 440 * t, HY + 40 + 150 * math.sin(math.pi * (t + 0.15)) - 120 * t))
for i in range(0, len(pts) - 1, 2):
    (ax, ay), (bx, by) = pts[i], pts[i + 1]
    if math.hypot(ax - HX, ay - HY) < FABRIC_R - 24 and math.hypot(bx - HX, by - HY) < FABRIC_R - 24:
        capsule(ax, ay, bx, by, 5.5, navy)

# Encode.
raw = bytearray()
for y in range(SIZE):
    raw.append(0)
    for x in range(SIZE):
        r, g, b, a = buf[y * SIZE + x]
        if a > 0:
            r, g, b = r / a, g / a, b / a
        raw += bytes((round(min(1, r) * 255), round(min(1, g) * 255), round(min(1, b) * 255), round(a * 255)))


def chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
with open(sys.argv[1], "wb") as f:
    f.write(png)
