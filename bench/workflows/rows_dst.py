#!/usr/bin/env python3
"""Writes a DST of rows of 2.5 mm stitches, 0.4 mm apart, sewn back and forth
across a 150 mm square (the benchmarks' large hand-placed design), for the
pan-and-zoom workflow: rows_dst.py STITCHES OUT.dst"""
import sys

SIDE, STEP, GAP = 1500, 25, 4  # tenths of a millimetre
DIGITS = (1, 3, 9, 27, 81)
# The bits of each balanced-ternary digit, (byte, plus bit, minus bit) for x and y.
X_BITS = ((0, 0x01, 0x02), (1, 0x01, 0x02), (0, 0x04, 0x08), (1, 0x04, 0x08), (2, 0x04, 0x08))
Y_BITS = ((0, 0x80, 0x40), (1, 0x80, 0x40), (0, 0x20, 0x10), (1, 0x20, 0x10), (2, 0x20, 0x10))


def ternary(v):
    out = []
    for _ in DIGITS:
        r = ((v + 1) % 3) - 1
        out.append(r)
        v = (v - r) // 3
    assert v == 0, "step too long"
    return out


def record(dx, dy, jump=False):
    b = [0, 0, 0x03 | (0x80 if jump else 0)]
    for digits, bits in ((ternary(dx), X_BITS), (ternary(-dy), Y_BITS)):
        for d, (i, plus, minus) in zip(digits, bits):
            if d:
                b[i] |= plus if d > 0 else minus
    return bytes(b)


def main():
    n, path = int(sys.argv[1]), sys.argv[2]
    per_row = SIDE // STEP
    points = []
    for i in range(n):
        row, col = divmod(i, per_row)
        x = (col if row % 2 == 0 else per_row - 1 - col) * STEP - SIDE // 2
        y = (row * GAP) % SIDE - SIDE // 2
        points.append((x, y))
    body = bytearray()
    px, py = 0, 0
    for x, y in points:
        dx, dy = x - px, y - py
        while abs(dx) > 121 or abs(dy) > 121:  # longer moves go as jumps
            sx, sy = max(-121, min(121, dx)), max(-121, min(121, dy))
            body += record(sx, sy, True)
            dx, dy = dx - sx, dy - sy
        body += record(dx, dy)
        px, py = x, y
    body += bytes((0, 0, 0xF3))
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    head = (f"LA:rows{n:<16}\r" f"ST:{n:7d}\r" "CO:  0\r" f"+X:{max(xs):5d}\r" f"-X:{-min(xs):5d}\r"
            f"+Y:{max(ys):5d}\r" f"-Y:{-min(ys):5d}\r" "AX:+    0\rAY:+    0\rMX:+    0\rMY:+    0\rPD:******\r\x1a")
    with open(path, "wb") as f:
        f.write(head.encode("ascii").ljust(512, b" ") + body)


main()
