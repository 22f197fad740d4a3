#!/usr/bin/env python3
"""Draws the home screen's haptics toggle icons (white on transparent, 160 px):
a phone buzzing (haptics on) and a phone with a slash (haptics off).
Run from the repository root: tools/make_haptic_icons.py"""
import math
import struct
import zlib

SIZE = 160


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def rounded_box(x, y, cx, cy, hw, hh, r):
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def segment(x, y, ax, ay, bx, by):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t)


def arc(x, y, cx, cy, radius, start, end):
    a = math.atan2(y - cy, x - cx)
    mid = (start + end) / 2
    a = mid + math.remainder(a - mid, 2 * math.pi)
    if start <= a <= end:
        return abs(math.hypot(x - cx, y - cy) - radius)
    ends = [(cx + radius * math.cos(t), cy + radius * math.sin(t)) for t in (start, end)]
    return min(math.hypot(x - ex, y - ey) for ex, ey in ends)


def icon(on):
    c = SIZE / 2
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            x, y = i + 0.5, j + 0.5
            outline = abs(rounded_box(x, y, c, c, 28, 46, 12)) - 5  # phone body, a 10 px ring
            d = outline
            d = min(d, segment(x, y, c - 8, c + 32, c + 8, c + 32) - 4)  # home button
            if on:
                for a0 in (0.0, math.pi):  # waves either side of the phone
                    for r in (48, 64):
                        d = min(d, arc(x, y, c, c, r, a0 - 0.5, a0 + 0.5) - 4.5)
            else:
                d = min(d, segment(x, y, c - 46, c + 50, c + 46, c - 50) - 6)
            alpha = max(0.0, min(1.0, 0.5 - d))
            row += [255, 255, 255, int(round(alpha * 255))]
        rows.append(row)
    return rows


if __name__ == "__main__":
    png("assets/Textures/UI/Haptics On.png", icon(True))
    png("assets/Textures/UI/Haptics Off.png", icon(False))
