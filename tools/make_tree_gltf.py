#!/usr/bin/env python3
"""Writes assets/Meshes/Tree.gltf: a low-poly, flat-shaded tree for the
showcase scene. Three nodes (Tree > Trunk > Crown), two materials (bark and
leaves) and vertex colours that lighten the crown towards its tip. The
buffer is embedded as a data URI so the model is one file.

Usage: tools/make_tree_gltf.py [output path]
"""
import json
import math
import os
import sys

from gltf_buffer import GltfBuffer


def face_normal(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return [x / length for x in n]


class MeshData:
    def __init__(self):
        self.pos, self.nrm, self.col, self.idx = [], [], [], []

    def tri(self, a, b, c, ca, cb, cc):
        # glTF front faces wind counter-clockwise.
        n = face_normal(a, b, c)
        base = len(self.pos)
        for p, col in ((a, ca), (b, cb), (c, cc)):
            self.pos.append(p)
            self.nrm.append(n)
            self.col.append(col)
        self.idx += [base, base + 1, base + 2]


def ring(radius, y, sides, phase=0.0):
    return [(radius * math.cos(phase + 2 * math.pi * i / sides), y,
             -radius * math.sin(phase + 2 * math.pi * i / sides)) for i in range(sides)]


def trunk():
    m = MeshData()
    sides, white = 6, (1, 1, 1, 1)
    lo, hi = ring(0.18, 0.0, sides), ring(0.13, 1.3, sides)
    for i in range(sides):
        j = (i + 1) % sides
        m.tri(lo[i], lo[j], hi[j], white, white, white)
        m.tri(lo[i], hi[j], hi[i], white, white, white)
    return m


def crown():
    m = MeshData()
    sides = 7
    dark, mid, light = (0.55, 0.75, 0.45, 1), (0.8, 0.92, 0.6, 1), (1, 1, 0.85, 1)
    # Two stacked cones, the upper one smaller, plus a closing base.
    tiers = [(0.0, 1.0, 1.4), (0.9, 0.7, 1.3)]
    for base_y, radius, height in tiers:
        base = ring(radius, base_y, sides, 0.3 * base_y)
        tip = (0.0, base_y + height, 0.0)
        for i in range(sides):
            j = (i + 1) % sides
            m.tri(base[i], base[j], tip, dark, dark, light if base_y > 0 else mid)
        center = (0.0, base_y, 0.0)
        for i in range(sides):
            j = (i + 1) % sides
            m.tri(center, base[j], base[i], dark, dark, dark)
    return m


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "assets", "Meshes", "Tree.gltf")
    buf = GltfBuffer()
    gltf_meshes = [{"name": name, "primitives": [dict(buf.add_mesh(m), material=mi)]}
                   for mi, (name, m) in enumerate([("Trunk", trunk()), ("Crown", crown())])]

    doc = {
        "asset": {"version": "2.0", "generator": "updraft tools/make_tree_gltf.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [
            {"name": "Tree", "children": [1]},
            {"name": "Trunk", "mesh": 0, "children": [2]},
            {"name": "Crown", "mesh": 1, "translation": [0, 1.1, 0]},
        ],
        "meshes": gltf_meshes,
        "materials": [
            {"name": "Bark", "pbrMetallicRoughness": {"baseColorFactor": [0.55, 0.36, 0.22, 1]}},
            {"name": "Leaves", "pbrMetallicRoughness": {"baseColorFactor": [0.35, 0.7, 0.3, 1]}},
        ],
        **buf.fields(),
    }
    with open(out, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
    print("wrote", out)


if __name__ == "__main__":
    main()
