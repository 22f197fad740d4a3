#!/usr/bin/env python3
"""Writes the level's scenery models into assets/Meshes/Scenery/: floor props
(trees, a bush, rocks, houses, a hill, a snow-capped peak, trees in autumn
leaf), a cloud, a ridge of far hills for the
background ring and a bird. Every model is low-poly and flat-shaded (one
normal per face) and carries its colours as vertex colours, so one white
material draws them all and a theme can tint them. Each file holds one mesh
with its buffer embedded, so a model is one file.

Shapes are seeded, so running the script again writes the same files.

Usage: tools/make_scenery_gltf.py [output folder]
"""
import json
import math
import os
import random
import sys

from gltf_buffer import GltfBuffer


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def cross(u, v):
    return [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]


def normalize(n):
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return [x / length for x in n]


def shade(color, amount):
    return tuple(min(1.0, max(0.0, c * amount)) for c in color[:3]) + (1.0,)


class MeshData:
    def __init__(self):
        self.pos, self.nrm, self.col, self.idx = [], [], [], []

    def tri(self, a, b, c, color):
        # Front faces wind counter-clockwise seen from outside.
        n = normalize(cross(sub(b, a), sub(c, a)))
        base = len(self.pos)
        for p in (a, b, c):
            self.pos.append(list(p))
            self.nrm.append(n)
            self.col.append(color)
        self.idx += [base, base + 1, base + 2]

    def quad(self, a, b, c, d, color):
        self.tri(a, b, c, color)
        self.tri(a, c, d, color)


def ring(radius, y, sides, phase=0.0, cx=0.0, cz=0.0, jitter=0.0, rng=None):
    pts = []
    for i in range(sides):
        r = radius * (1.0 + (rng.uniform(-jitter, jitter) if rng else 0.0))
        a = phase + 2 * math.pi * i / sides
        pts.append((cx + r * math.cos(a), y, cz - r * math.sin(a)))
    return pts


def frustum(m, r0, r1, y0, y1, sides, color, cx=0.0, cz=0.0, phase=0.0, cap=True):
    lo = ring(r0, y0, sides, phase, cx, cz)
    hi = ring(r1, y1, sides, phase, cx, cz)
    for i in range(sides):
        j = (i + 1) % sides
        m.quad(lo[i], lo[j], hi[j], hi[i], color)
    if cap and r1 > 0:
        top = (cx, y1, cz)
        for i in range(sides):
            m.tri(hi[i], hi[(i + 1) % sides], top, shade(color, 1.08))


def cone(m, r, y0, h, sides, color, cx=0.0, cz=0.0, phase=0.0, tip_color=None):
    base = ring(r, y0, sides, phase, cx, cz)
    tip = (cx, y0 + h, cz)
    for i in range(sides):
        j = (i + 1) % sides
        m.tri(base[i], base[j], tip, color if tip_color is None or i % 2 else tip_color)
    center = (cx, y0, cz)
    for i in range(sides):
        m.tri(center, base[(i + 1) % sides], base[i], shade(color, 0.7))


def box(m, x0, x1, y0, y1, z0, z1, color, top=None):
    c = [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1),
         (x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)]
    m.quad(c[0], c[1], c[5], c[4], shade(color, 0.92))  # -z
    m.quad(c[1], c[2], c[6], c[5], color)               # +x
    m.quad(c[2], c[3], c[7], c[6], shade(color, 0.92))  # +z
    m.quad(c[3], c[0], c[4], c[7], shade(color, 0.85))  # -x
    m.quad(c[4], c[5], c[6], c[7], top or shade(color, 1.05))  # top
    m.quad(c[3], c[2], c[1], c[0], shade(color, 0.6))   # bottom


def roof(m, x0, x1, y0, y1, z0, z1, color, overhang=0.3):
    # A gable along x: two slopes and two gable ends.
    x0, x1, z0, z1 = x0 - overhang, x1 + overhang, z0 - overhang, z1 + overhang
    zm = (z0 + z1) * 0.5
    m.quad((x0, y0, z0), (x1, y0, z0), (x1, y1, zm), (x0, y1, zm), color)
    m.quad((x1, y0, z1), (x0, y0, z1), (x0, y1, zm), (x1, y1, zm), shade(color, 0.85))
    m.tri((x0, y0, z1), (x0, y0, z0), (x0, y1, zm), shade(color, 0.75))
    m.tri((x1, y0, z0), (x1, y0, z1), (x1, y1, zm), shade(color, 0.75))
    m.quad((x0, y0, z0), (x0, y0, z1), (x1, y0, z1), (x1, y0, z0), shade(color, 0.5))


def blob(m, radius, center, color, rng, squash=1.0, jitter=0.15, rows=4, sides=7, light=None):
    """A lumpy sphere: latitude rings with jittered radii, flat faces."""
    cx, cy, cz = center
    rings = []
    for r in range(1, rows):
        t = math.pi * r / rows
        rr = radius * math.sin(t)
        y = cy + radius * math.cos(t) * squash
        rings.append(ring(rr, y, sides, 0.4 * r, cx, cz, jitter, rng))
    top, bottom = (cx, cy + radius * squash, cz), (cx, cy - radius * squash, cz)
    hi = light or shade(color, 1.15)
    for i in range(sides):
        j = (i + 1) % sides
        m.tri(rings[0][i], rings[0][j], top, hi)
        m.tri(rings[-1][j], rings[-1][i], bottom, shade(color, 0.7))
    for k in range(len(rings) - 1):
        a, b = rings[k], rings[k + 1]
        tone = color if k < len(rings) // 2 else shade(color, 0.88)
        for i in range(sides):
            j = (i + 1) % sides
            m.quad(b[i], b[j], a[j], a[i], tone)


# --- the models -------------------------------------------------------------

BARK = (0.52, 0.34, 0.2, 1)
LEAF = (0.33, 0.66, 0.3, 1)
LEAF_DARK = (0.22, 0.5, 0.27, 1)
STONE = (0.6, 0.6, 0.63, 1)


def pine(rng):
    m = MeshData()
    frustum(m, 0.35, 0.25, 0.0, 1.4, 5, BARK, cap=False)
    for k, (y, r, h) in enumerate([(1.0, 2.2, 3.0), (2.6, 1.7, 2.6), (4.0, 1.15, 2.3)]):
        cone(m, r, y, h, 7, shade(LEAF_DARK, 1 + 0.1 * k), phase=0.5 * k, tip_color=shade(LEAF_DARK, 1.25))
    return m


def round_tree(rng):
    m = MeshData()
    frustum(m, 0.4, 0.28, 0.0, 2.2, 5, BARK, cap=False)
    blob(m, 2.0, (0, 3.8, 0), LEAF, rng, squash=0.9)
    blob(m, 1.2, (1.1, 3.2, 0.5), shade(LEAF, 0.95), rng)
    return m


def poplar(rng, leaf=(0.45, 0.7, 0.28, 1)):
    m = MeshData()
    frustum(m, 0.3, 0.2, 0.0, 1.2, 5, BARK, cap=False)
    blob(m, 1.1, (0, 4.0, 0), leaf, rng, squash=2.6, rows=5, sides=6)
    return m


def bush(rng):
    m = MeshData()
    for cx, cz, r in [(0, 0, 1.0), (0.9, 0.3, 0.75), (-0.7, 0.5, 0.7)]:
        blob(m, r, (cx, r * 0.55, cz), (0.38, 0.62, 0.3, 1), rng, squash=0.75, rows=3, sides=6)
    return m


def rock(rng):
    m = MeshData()
    blob(m, 1.6, (0, 0.6, 0), STONE, rng, squash=0.6, jitter=0.3, rows=3, sides=6)
    return m


def boulders(rng):
    m = MeshData()
    for cx, cz, r in [(0, 0, 1.2), (1.7, 0.6, 0.8), (-1.2, 1.1, 0.6), (0.6, -1.4, 0.5)]:
        blob(m, r, (cx, r * 0.45, cz), shade(STONE, rng.uniform(0.9, 1.05)), rng, squash=0.7, jitter=0.3,
             rows=3, sides=5)
    return m


def house(rng):
    m = MeshData()
    wall, roof_red = (0.96, 0.9, 0.78, 1), (0.85, 0.33, 0.26, 1)
    box(m, -2.5, 2.5, 0.0, 2.8, -2.0, 2.0, wall)
    roof(m, -2.5, 2.5, 2.8, 4.6, -2.0, 2.0, roof_red)
    box(m, 1.2, 1.8, 3.4, 5.0, -1.2, -0.6, (0.7, 0.45, 0.38, 1))  # chimney
    box(m, -0.5, 0.5, 0.0, 1.8, -2.06, -1.99, (0.45, 0.3, 0.22, 1))  # door, just proud of the wall
    for x in (-1.7, 1.1):
        box(m, x, x + 0.7, 1.1, 1.8, -2.06, -1.99, (0.55, 0.75, 0.9, 1))
    return m


def barn(rng):
    m = MeshData()
    red, white = (0.78, 0.25, 0.2, 1), (0.95, 0.93, 0.88, 1)
    box(m, -3.5, 3.5, 0.0, 3.4, -2.6, 2.6, red)
    roof(m, -3.5, 3.5, 3.4, 5.8, -2.6, 2.6, (0.4, 0.38, 0.42, 1), overhang=0.4)
    box(m, -1.2, 1.2, 0.0, 2.6, -2.67, -2.59, white)  # doors
    return m


def hill(rng):
    m = MeshData()
    grass = (0.46, 0.72, 0.36, 1)
    sides, rows, radius, height = 10, 4, 9.0, 4.0
    rings = []
    for r in range(rows):
        t = r / rows
        rr = radius * (1 - t)
        y = height * math.sin(t * math.pi * 0.5)
        rings.append(ring(rr, y, sides, 0.3 * r, 0, 0, 0.12 if r else 0.0, rng))
    top = (0, height, 0)
    for k in range(rows - 1):
        a, b = rings[k], rings[k + 1]
        for i in range(sides):
            j = (i + 1) % sides
            m.quad(a[i], a[j], b[j], b[i], shade(grass, 0.9 + 0.06 * k))
    for i in range(sides):
        m.tri(rings[-1][i], rings[-1][(i + 1) % sides], top, shade(grass, 1.12))
    return m


def snow_peak(rng):
    """A steep rocky peak with snow on its upper half, for the snowy theme."""
    m = MeshData()
    rock, snow = (0.52, 0.57, 0.66, 1), (0.96, 0.97, 1.0, 1)
    sides, rows, radius, height = 9, 5, 7.0, 10.0
    rings = []
    for r in range(rows):
        t = r / rows
        rings.append(ring(radius * (1 - t) ** 1.2, height * t, sides, 0.4 * r, 0, 0, 0.18 if r else 0.0, rng))
    top = (rng.uniform(-0.6, 0.6), height, rng.uniform(-0.6, 0.6))
    for k in range(rows - 1):
        a, b = rings[k], rings[k + 1]
        tone = snow if k >= 2 else rock
        for i in range(sides):
            j = (i + 1) % sides
            m.quad(a[i], a[j], b[j], b[i], shade(tone, 0.86 + 0.05 * k + rng.uniform(-0.04, 0.04)))
    for i in range(sides):
        m.tri(rings[-1][i], rings[-1][(i + 1) % sides], top, shade(snow, 1.04))
    return m


def autumn_tree(rng):
    """A round tree in autumn leaf: rust, orange and gold lumps."""
    m = MeshData()
    frustum(m, 0.4, 0.28, 0.0, 2.2, 5, BARK, cap=False)
    leaves = [(0.86, 0.42, 0.16, 1), (0.93, 0.64, 0.18, 1), (0.74, 0.26, 0.14, 1)]
    for k, (cx, cy, cz, r) in enumerate([(0, 3.8, 0, 2.0), (1.1, 3.2, 0.5, 1.2), (-0.9, 3.4, -0.6, 1.1)]):
        blob(m, r, (cx, cy, cz), leaves[k], rng, squash=0.9 if k == 0 else 1.0)
    return m


def autumn_poplar(rng):
    """A poplar turned gold."""
    return poplar(rng, leaf=(0.95, 0.74, 0.2, 1))


def cloud(rng):
    m = MeshData()
    white = (1, 1, 1, 1)
    for cx, cy, cz, r in [(0, 0, 0, 3.2), (3.4, -0.4, 0.6, 2.4), (-3.2, -0.5, -0.4, 2.2), (1.2, 1.4, -0.8, 2.0),
                          (-1.0, 0.9, 1.4, 1.8)]:
        blob(m, r, (cx, cy, cz), shade(white, 0.96), rng, squash=0.7, jitter=0.12, rows=4, sides=8, light=white)
    return m


def far_hills(rng):
    """One segment of the background ring: 100 m wide along x, facing -z
    (the ring turns each segment to face its centre), peaks up to 70 m."""
    m = MeshData()
    width, steps = 100.0, 9
    xs = [-width / 2 + width * i / steps for i in range(steps + 1)]
    ys = [0.0] + [rng.uniform(18, 70) for _ in range(steps - 1)] + [0.0]
    ys[0] = ys[-1] = 24.0  # neighbours meet at the same height
    near, far = (0.55, 0.68, 0.62, 1), (0.5, 0.6, 0.66, 1)
    for i in range(steps):
        a, b = (xs[i], ys[i], 0.0), (xs[i + 1], ys[i + 1], 0.0)
        ga, gb = (xs[i], -2.0, 0.0), (xs[i + 1], -2.0, 0.0)
        mid = ((xs[i] + xs[i + 1]) / 2, max(ys[i], ys[i + 1]) * rng.uniform(0.7, 1.0), 12.0)
        tone = near if i % 2 else far
        m.quad(gb, ga, a, b, tone)              # the face towards the centre
        m.tri(b, a, mid, shade(tone, 1.12))     # a ridge leaning back
    return m


def bird(rng):
    m = MeshData()
    body, wing, beak = (0.25, 0.25, 0.3, 1), (0.18, 0.18, 0.22, 1), (0.98, 0.7, 0.15, 1)
    blob(m, 0.45, (0, 0, 0), body, rng, squash=0.8, jitter=0.0, rows=3, sides=6)
    blob(m, 0.3, (0, 0.15, 0.45), body, rng, jitter=0.0, rows=3, sides=6)
    cone_tip = (0.0, 0.12, 1.0)
    base = ring(0.09, 0.0, 4, 0.0)
    base = [(p[0], 0.12 + p[2], 0.72) for p in base]
    for i in range(4):
        m.tri(base[i], base[(i + 1) % 4], cone_tip, beak)
    for side in (1, -1):
        root_f, root_b, tip = (0.3 * side, 0.05, 0.25), (0.3 * side, 0.05, -0.3), (1.6 * side, 0.35, -0.35)
        if side > 0:
            m.tri(root_f, tip, root_b, wing)
            m.tri(root_b, tip, root_f, shade(wing, 0.8))
        else:
            m.tri(root_f, root_b, tip, wing)
            m.tri(tip, root_b, root_f, shade(wing, 0.8))
    return m


# Floor props are sunk a little into the ground, so that no face of theirs
# (a house's floor, a hill's rim) lies in the ground's plane.
SUNK = {"Pine", "Round Tree", "Poplar", "Bush", "Rock", "Boulders", "House", "Barn", "Hill", "Snow Peak",
        "Autumn Tree", "Autumn Poplar"}

MODELS = {
    "Pine": pine, "Round Tree": round_tree, "Poplar": poplar, "Bush": bush, "Rock": rock,
    "Boulders": boulders, "House": house, "Barn": barn, "Hill": hill, "Cloud": cloud,
    "Far Hills": far_hills, "Bird": bird, "Snow Peak": snow_peak,
    "Autumn Tree": autumn_tree, "Autumn Poplar": autumn_poplar,
}


def write(m, name, path):
    buf = GltfBuffer()
    primitive = dict(buf.add_mesh(m), material=0)
    doc = {
        "asset": {"version": "2.0", "generator": "updraft tools/make_scenery_gltf.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": name, "mesh": 0}],
        "meshes": [{"name": name, "primitives": [primitive]}],
        "materials": [{"name": "Vertex Colour", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1]}}],
        **buf.fields(),
    }
    with open(path, "w") as f:
        json.dump(doc, f)
        f.write("\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "assets", "Meshes", "Scenery")
    os.makedirs(out, exist_ok=True)
    for k, (name, make) in enumerate(MODELS.items()):
        m = make(random.Random(1000 + k))
        if name in SUNK:
            for p in m.pos:
                p[1] -= 0.1
        path = os.path.join(out, name + ".gltf")
        write(m, name, path)
        print("wrote", path, len(m.idx) // 3, "triangles")


if __name__ == "__main__":
    main()
