#!/usr/bin/env python3
"""Writes the racer's content: the low-poly, flat-shaded meshes of its body
(one glTF per bone), three glider models, the crown, and the racer template
with its bone hierarchy, ragdoll bodies, colliders and joints.

  assets/Meshes/Racer/*.gltf       body parts, crown, jet pack
  assets/Meshes/Gliders/*.gltf     glider sails and frames
  assets/Prefabs/Gliders/*.json    glider models, each with the collider it
                                   falls with once torn off
  assets/Prefabs/Racer.json        the racer (the racer's tuning in it is kept)

Meshes are white with light vertex shading; every colour comes from the
renderers' materials, so palettes can recolour a racer.

Usage: tools/make_racer.py
"""
import json
import math
import os

from gltf_buffer import GltfBuffer

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


# ---------------------------------------------------------------------------
# Meshes
# ---------------------------------------------------------------------------
def face_normal(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return [x / length for x in n]


class MeshData:
    def __init__(self):
        self.pos, self.nrm, self.col, self.idx = [], [], [], []

    def tri(self, a, b, c, shade=1.0):
        # Counter-clockwise front faces, one normal per face: flat shading.
        n = face_normal(a, b, c)
        col = (shade, shade, shade, 1.0)
        base = len(self.pos)
        for p in (a, b, c):
            self.pos.append(list(p))
            self.nrm.append(n)
            self.col.append(col)
        self.idx += [base, base + 1, base + 2]

    def quad(self, a, b, c, d, shade=1.0):
        self.tri(a, b, c, shade)
        self.tri(a, c, d, shade)

    def double_tri(self, a, b, c, shade=1.0):
        # A thin sheet seen from both sides (glider sails).
        self.tri(a, b, c, shade)
        self.tri(a, c, b, shade * 0.85)


def ring(rx, rz, y, sides, phase=0.0, cx=0.0, cz=0.0):
    return [(cx + rx * math.cos(phase + 2 * math.pi * i / sides), y,
             cz + rz * math.sin(phase + 2 * math.pi * i / sides)) for i in range(sides)]


def loft(m, rings, cap_bottom=True, cap_top=True, shade_top=1.0):
    """Joins rings (each a list of points, bottom first) into a closed solid."""
    sides = len(rings[0])
    for r0, r1 in zip(rings, rings[1:]):
        for i in range(sides):
            j = (i + 1) % sides
            m.quad(r0[i], r1[i], r1[j], r0[j])
    if cap_bottom:
        c = tuple(sum(p[k] for p in rings[0]) / sides for k in range(3))
        for i in range(sides):
            m.tri(c, rings[0][i], rings[0][(i + 1) % sides], 0.9)
    if cap_top:
        c = tuple(sum(p[k] for p in rings[-1]) / sides for k in range(3))
        for i in range(sides):
            m.tri(c, rings[-1][(i + 1) % sides], rings[-1][i], shade_top)


def limb(length, r_top, r_bottom, sides=6, down=True):
    """A tapered faceted limb hanging from its joint along -y (or up along +y)."""
    m = MeshData()
    s = -1.0 if down else 1.0
    rings = [ring(r_top, r_top * 0.9, 0.0, sides, 0.3), ring(r_top * 1.05, r_top, s * length * 0.35, sides, 0.3),
             ring(r_bottom, r_bottom * 0.95, s * length, sides, 0.3)]
    if down:
        rings.reverse()
    loft(m, rings)
    return m


def box(m, lo, hi, shade=1.0):
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    m.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), shade)  # front +z
    m.quad((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0), shade * 0.9)  # back
    m.quad((x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0), shade)  # top
    m.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), shade * 0.85)  # bottom
    m.quad((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1), shade * 0.95)  # +x
    m.quad((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0), shade * 0.95)  # -x


def torso():
    m = MeshData()
    rings = [ring(0.15, 0.1, 0.0, 8, math.pi / 8), ring(0.17, 0.11, 0.18, 8, math.pi / 8),
             ring(0.2, 0.12, 0.34, 8, math.pi / 8), ring(0.12, 0.08, 0.42, 8, math.pi / 8)]
    loft(m, rings)
    return m


def hips():
    m = MeshData()
    rings = [ring(0.13, 0.1, -0.08, 8, math.pi / 8), ring(0.16, 0.11, 0.02, 8, math.pi / 8),
             ring(0.15, 0.1, 0.1, 8, math.pi / 8)]
    loft(m, rings)
    return m


def head():
    # A faceted ball, slightly taller than wide: the face (skin).
    m = MeshData()
    rings = []
    for k in range(1, 5):
        a = math.pi * k / 5
        rings.append(ring(0.15 * math.sin(a), 0.15 * math.sin(a), 0.16 - 0.16 * math.cos(a), 7, 0.2))
    loft(m, rings)
    # The nose: a small wedge on the front.
    tip = (0.0, 0.15, 0.19)
    m.tri((-0.025, 0.17, 0.14), (0.025, 0.17, 0.14), tip, 0.95)
    m.tri((0.025, 0.17, 0.14), (0.0, 0.12, 0.145), tip, 0.85)
    m.tri((0.0, 0.12, 0.145), (-0.025, 0.17, 0.14), tip, 0.85)
    return m


def helmet():
    # A cap over the top and back of the head, with a ridge: the player's colour.
    m = MeshData()
    rings = []
    for k in range(0, 4):
        a = math.pi * 0.5 * (1 - k / 4)
        rings.append(ring(0.17 * math.sin(a + 0.25), 0.18 * math.sin(a + 0.25), 0.17 + 0.16 * math.cos(a + 0.25),
                          8, 0.0, 0.0, -0.015))
    loft(m, rings, cap_bottom=True)
    box(m, (-0.02, 0.3, -0.12), (0.02, 0.35, 0.06))
    return m


def goggles():
    m = MeshData()
    box(m, (-0.12, 0.17, 0.1), (0.12, 0.23, 0.16))
    return m


def hand_limb(length, r_top, r_bottom, hand):
    m = limb(length, r_top, r_bottom)
    box(m, (-hand, -length - 0.08, -hand * 0.8), (hand, -length + 0.01, hand * 0.8), 0.9)
    return m


def boot_limb(length, r_top, r_bottom):
    m = limb(length, r_top, r_bottom)
    box(m, (-0.06, -length - 0.06, -0.07), (0.06, -length + 0.04, 0.14), 0.9)
    return m


def jet_pack():
    m = MeshData()
    box(m, (-0.13, 0.06, -0.2), (0.13, 0.36, -0.09))
    for x in (-0.07, 0.07):
        loft(m, [ring(0.045, 0.045, 0.0, 6, 0.0, x, -0.17), ring(0.06, 0.06, 0.08, 6, 0.0, x, -0.17)])
    return m


def crown():
    # A gold ring with five points, standing on y = 0, about 0.4 across.
    m = MeshData()
    n, r_out, r_in, h = 10, 0.2, 0.17, 0.14
    for i in range(n):
        a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
        p = lambda a, r, y: (r * math.cos(a), y, r * math.sin(a))
        m.quad(p(a1, r_out, 0), p(a0, r_out, 0), p(a0, r_out, h), p(a1, r_out, h))
        m.quad(p(a0, r_in, 0), p(a1, r_in, 0), p(a1, r_in, h), p(a0, r_in, h), 0.8)
        m.quad(p(a0, r_out, h), p(a0, r_in, h), p(a1, r_in, h), p(a1, r_out, h))
        m.quad(p(a0, r_in, 0), p(a0, r_out, 0), p(a1, r_out, 0), p(a1, r_in, 0), 0.7)
    for i in range(5):
        a = 2 * math.pi * i / 5
        c, s = math.cos(a), math.sin(a)
        w = 0.09
        base_l = (r_out * math.cos(a - w * 1.6), h, r_out * math.sin(a - w * 1.6))
        base_r = (r_out * math.cos(a + w * 1.6), h, r_out * math.sin(a + w * 1.6))
        tip = (r_out * 0.97 * c, h + 0.15, r_out * 0.97 * s)
        inner = (r_in * c, h, r_in * s)
        m.tri(base_r, base_l, tip)
        m.tri(base_l, inner, tip, 0.8)
        m.tri(inner, base_r, tip, 0.8)
        gem = (r_out * 1.08 * c, h * 0.5, r_out * 1.08 * s)
        m.tri((r_out * math.cos(a - 0.15), h * 0.5, r_out * math.sin(a - 0.15)), (r_out * c, h * 0.85, r_out * s), gem)
        m.tri((r_out * c, h * 0.15, r_out * s), (r_out * math.cos(a - 0.15), h * 0.5, r_out * math.sin(a - 0.15)), gem)
    return m


# Gliders: sails in the x-z plane (x across, +z forward), lifted a little at
# the tips; each with a frame (keel and a bar the racer holds).
def sail(outline, lift_of, shade=1.0):
    """A sail from a fan of triangles around the first point of the outline."""
    m = MeshData()
    pts = [(x, lift_of(x, z), z) for x, z in outline]
    c = pts[0]
    for a, b in zip(pts[1:], pts[2:]):
        m.double_tri(c, b, a, shade)
    return m


def lift(dihedral):
    return lambda x, z: 0.35 + abs(x) * dihedral


def delta_sail():
    # The classic hang-glider triangle: a sharp nose, swept leading edges.
    half = [(0.0, 0.95), (1.75, -0.45), (1.3, -0.55), (0.0, -0.2)]
    outline = [(0.0, 0.0)] + half + [(-x, z) for x, z in reversed(half[:-1])] + [(0.0, 0.95)]
    return sail(outline, lift(0.1))


def wide_sail():
    # A broad, straight wing with square tips: slow and steady.
    half = [(0.0, 0.55), (1.2, 0.5), (1.95, 0.3), (2.0, -0.3), (1.2, -0.42), (0.0, -0.4)]
    outline = [(0.0, 0.0)] + half + [(-x, z) for x, z in reversed(half[:-1])] + [(0.0, 0.55)]
    return sail(outline, lift(0.07))


def swallow_sail():
    # Swept wings ending in long points and a forked tail.
    half = [(0.0, 0.8), (0.6, 0.45), (1.85, -0.3), (1.0, -0.2), (0.45, -0.75), (0.0, -0.35)]
    outline = [(0.0, 0.0)] + half + [(-x, z) for x, z in reversed(half[:-1])] + [(0.0, 0.8)]
    return sail(outline, lift(0.14))


def glider_frame(span, nose, tail):
    m = MeshData()
    box(m, (-0.025, 0.33, tail), (0.025, 0.38, nose))  # keel under the sail
    box(m, (-0.02, 0.0, -0.02), (0.02, 0.35, 0.02))  # the mast down to the bar
    box(m, (-0.3, -0.02, -0.02), (0.3, 0.02, 0.02))  # the bar the racer holds
    box(m, (-span * 0.8, 0.33 + span * 0.08 - 0.03, -0.02), (span * 0.8, 0.33 + span * 0.08, 0.02), 0.9)  # spar
    return m


def write_gltf(path, mesh, name):
    buf = GltfBuffer()
    doc = {
        "asset": {"version": "2.0", "generator": "updraft tools/make_racer.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": name, "mesh": 0}],
        "meshes": [{"name": name, "primitives": [buf.add_mesh(mesh)]}],
        **buf.fields(),
    }
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, separators=(",", ":"))
        f.write("\n")


def write_json(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")


# ---------------------------------------------------------------------------
# The body: bones, their meshes, and the ragdoll parts of each
# ---------------------------------------------------------------------------
# name, parent, local position, mesh, material, ragdoll (mass, collider, joint)
# Colliders: ("box", center, size) | ("capsule", center, radius, height) | ("sphere", center, radius)
# Joints: ("cone", axis, swingAxis, swing1, swing2, twist) | ("hinge", axis, min, max)
BONES = [
    ("Hips", None, (0, 0.4, 0), "Hips", "Suit",
     (3.0, ("box", (0, 0.01, 0), (0.3, 0.2, 0.2)), None)),
    ("Spine", "Hips", (0, 0.1, 0), "Torso", "Suit",
     (3.0, ("box", (0, 0.21, 0), (0.32, 0.4, 0.22)), ("cone", (0, 1, 0), (0, 0, 1), 30, 20, 15))),
    ("Head", "Spine", (0, 0.42, 0), "Head", "Skin",
     (1.2, ("sphere", (0, 0.16, 0), 0.16), ("cone", (0, 1, 0), (0, 0, 1), 35, 30, 30))),
    ("UpperArm_L", "Spine", (0.22, 0.34, 0), "UpperArm", "Suit",
     (0.6, ("capsule", (0, -0.13, 0), 0.06, 0.3), ("cone", (0, -1, 0), (0, 0, 1), 70, 70, 25))),
    ("LowerArm_L", "UpperArm_L", (0, -0.26, 0), "LowerArm", "Skin",
     (0.5, ("capsule", (0, -0.14, 0), 0.05, 0.32), ("hinge", (1, 0, 0), -120, 0))),
    ("UpperArm_R", "Spine", (-0.22, 0.34, 0), "UpperArm", "Suit",
     (0.6, ("capsule", (0, -0.13, 0), 0.06, 0.3), ("cone", (0, -1, 0), (0, 0, 1), 70, 70, 25))),
    ("LowerArm_R", "UpperArm_R", (0, -0.26, 0), "LowerArm", "Skin",
     (0.5, ("capsule", (0, -0.14, 0), 0.05, 0.32), ("hinge", (1, 0, 0), -120, 0))),
    ("UpperLeg_L", "Hips", (0.09, -0.06, 0), "UpperLeg", "Suit",
     (1.2, ("capsule", (0, -0.15, 0), 0.075, 0.34), ("cone", (0, -1, 0), (0, 0, 1), 50, 30, 15))),
    ("LowerLeg_L", "UpperLeg_L", (0, -0.3, 0), "LowerLeg", "Dark",
     (0.9, ("capsule", (0, -0.15, 0.02), 0.065, 0.36), ("hinge", (1, 0, 0), 0, 120))),
    ("UpperLeg_R", "Hips", (-0.09, -0.06, 0), "UpperLeg", "Suit",
     (1.2, ("capsule", (0, -0.15, 0), 0.075, 0.34), ("cone", (0, -1, 0), (0, 0, 1), 50, 30, 15))),
    ("LowerLeg_R", "UpperLeg_R", (0, -0.3, 0), "LowerLeg", "Dark",
     (0.9, ("capsule", (0, -0.15, 0.02), 0.065, 0.36), ("hinge", (1, 0, 0), 0, 120))),
]

# Meshes that ride on a bone without being bones: (bone, name, mesh, material).
EXTRAS = [
    ("Head", "Helmet", "Helmet", "Trim"),
    ("Head", "Goggles", "Goggles", "Dark"),
    ("Spine", "Jet Pack", "JetPack", "Dark"),
]

BODY_MESHES = {
    "Hips": hips, "Torso": torso, "Head": head, "Helmet": helmet, "Goggles": goggles,
    "UpperArm": lambda: limb(0.26, 0.06, 0.05), "LowerArm": lambda: hand_limb(0.22, 0.05, 0.04, 0.045),
    "UpperLeg": lambda: limb(0.3, 0.08, 0.065), "LowerLeg": lambda: boot_limb(0.28, 0.065, 0.05),
    "JetPack": jet_pack, "Crown": crown,
}

MATERIALS = {
    "Suit": "Materials/Racer Suit", "Trim": "Materials/Racer Trim", "Skin": "Materials/Racer Skin",
    "Dark": "Materials/Racer Dark",
}

LAYER_RAGDOLL = 14  # "Ragdoll": racers' loose bones


class Ids:
    def __init__(self, start):
        self.next = start

    def take(self):
        self.next += 1
        return self.next - 1


def renderer(mesh, material, shadows=True):
    return [{"type": "MeshFilter", "mesh": mesh},
            {"type": "MeshRenderer", "materials": [material], "castShadows": shadows}]


def collider(shape):
    kind = shape[0]
    if kind == "box":
        return {"type": "BoxCollider", "enabled": False, "center": list(shape[1]), "size": list(shape[2])}
    if kind == "sphere":
        return {"type": "SphereCollider", "enabled": False, "center": list(shape[1]), "radius": shape[2]}
    return {"type": "CapsuleCollider", "enabled": False, "center": list(shape[1]), "radius": shape[2],
            "height": shape[3], "direction": 1}


def joint(limits, parent_id):
    if limits[0] == "hinge":
        return {"type": "HingeJoint", "enabled": False, "connectedBody": {"object": parent_id}, "axis": list(limits[1]),
                "useLimits": True, "minAngle": limits[2], "maxAngle": limits[3]}
    return {"type": "ConeTwistJoint", "enabled": False, "connectedBody": {"object": parent_id}, "axis": list(limits[1]),
            "swingAxis": list(limits[2]), "swingLimit1": limits[3], "swingLimit2": limits[4], "twistLimit": limits[5]}


def build_body(name, ids, physics, colored, bone_ids):
    """The bone hierarchy as template objects; returns the root object."""
    objects = {}
    root = {"id": ids.take(), "name": name, "components": [], "children": []}
    for bone, parent, pos, mesh, mat, rag in BONES:
        oid = ids.take()
        bone_ids[bone] = oid
        obj = {"id": oid, "name": bone, "position": list(pos), "components": [], "children": []}
        if physics:
            obj["layer"] = LAYER_RAGDOLL
            mass, col, jnt = rag
            obj["components"].append({"type": "Rigidbody", "mass": mass, "isKinematic": True,
                                      "drag": 0.1, "angularDrag": 3.0})
            obj["components"].append(collider(col))
            if jnt:
                obj["components"].append(joint(jnt, objects[parent]["id"]))
        # The bone's mesh is modelled in the bone's own axes (the joint at its
        # origin), so the bone carries it itself.
        obj["components"] = renderer("Meshes/Racer/" + mesh, MATERIALS[mat]) + obj["components"]
        if mat == "Suit":
            colored.append(oid)
        objects[bone] = obj
        (objects[parent]["children"] if parent else root["children"]).append(obj)
    for bone, extra, mesh, mat in EXTRAS:
        eid = ids.take()
        bone_ids[extra] = eid
        objects[bone]["children"].append({"id": eid, "name": extra,
                                          "components": renderer("Meshes/Racer/" + mesh, MATERIALS[mat])})
    return root


def glider_model(name, sail_fn, span, nose, tail):
    write_gltf(os.path.join(ROOT, "Meshes", "Gliders", name + " Sail.gltf"), sail_fn(), name + " Sail")
    write_gltf(os.path.join(ROOT, "Meshes", "Gliders", name + " Frame.gltf"), glider_frame(span, nose, tail),
               name + " Frame")
    write_json(os.path.join(ROOT, "Prefabs", "Gliders", name + ".json"), {"type": "Prefab", "data": {
        "id": 1, "name": name, "components": [
            {"type": "BoxCollider", "enabled": False, "center": [0, 0.36, 0.1], "size": [span * 2, 0.12, 1.1]}],
        "children": [
            {"name": "Sail", "components": renderer("Meshes/Gliders/" + name + " Sail", "Materials/Glider Sail")},
            {"name": "Frame", "components": renderer("Meshes/Gliders/" + name + " Frame", "Materials/Racer Dark")},
        ]}})


def racer_prefab(settings):
    ids = Ids(10)
    colored, bones, pose_bones = [], {}, {}
    body = build_body("Body", ids, True, colored, bones)
    body["components"] = [
        {"type": "CharacterRagdoll", "bodyHips": {"object": bones["Hips"]}, "boneExceptions": [],
         "settleSpeed": 0.25, "settleTime": 0.5, "restAfter": 6.0},
        {"type": "Animator", "controller": "Animations/Racer"},
    ]
    pose = build_body("Gameover Body", ids, False, colored, pose_bones)
    pose["active"] = False
    pose["components"] = [{"type": "Animator", "controller": "Animations/Racer Gameover"}]

    # Where the hands hold the glider; the race clips move it with the pose.
    grip = {"id": ids.take(), "name": "Glider Grip", "position": [0, 1.35, 0.05]}
    body["children"].append(grip)
    bone_of = {o["name"]: o for o in walk(body)}

    trail = lambda x: {"id": ids.take(), "name": "Trail " + ("L" if x > 0 else "R"), "position": [x, 0.55, -0.35],
                       "components": [{"type": "TrailRenderer", "time": 0.4, "startWidth": 0.07, "endWidth": 0.0,
                                       "startColor": [1, 1, 1, 0.85], "endColor": [1, 1, 1, 0],
                                       "minVertexDistance": 0.4, "material": "Materials/Trail"}]}
    trails = [trail(1.75), trail(-1.75)]
    glider = {
        "id": 2, "name": "Glider", "components": [
            {"type": "Rigidbody", "mass": 4.0, "isKinematic": True, "useGravity": False, "drag": 0.3,
             "angularDrag": 0.5},
            {"type": "PositionConstraint", "source": {"object": grip["id"]}},
            {"type": "RotationConstraint", "source": {"object": 1}},
            {"type": "GliderBehaviour", "positionConstraint": {"object": 2}, "rotationConstraint": {"object": 2},
             "body": {"object": 2}, "col": {"object": 3}, "mesh": {"object": 3},
             "trails": [{"object": t["id"]} for t in trails], "trailBaseDistance": 9.6, "tumbleSpeed": 2.5},
        ],
        "children": [{"template": "Prefabs/Gliders/Delta", "id": 3, "name": "Glider Model"}] + trails,
    }
    glider["layer"] = LAYER_RAGDOLL

    def emitter(name, lifetime, speed, size, colour, end_colour, end_size, world, angle, gravity, seed):
        return {"id": ids.take(), "name": name, "components": [{
            "type": "ParticleSystem",
            "main": {"duration": 1, "looping": True, "startLifetime": lifetime, "startSpeed": speed,
                     "startSize": size, "startColor": colour, "gravityModifier": gravity, "worldSpace": world,
                     "maxParticles": 200},
            "emission": {"rateOverTime": 0, "rateOverDistance": 0},
            "shape": {"type": 0, "angle": angle, "radius": 0.05},
            "endColor": end_colour, "endSize": end_size, "seed": seed}]}

    # The flame rides with the jet (a cone of fire out of the nozzles); the
    # sparks are left behind in the air.
    flame = emitter("Flame", 0.2, 8.0, 0.42, "#FFC93C", [1.0, 0.25, 0.05, 0.0], 0.25, False, 10, 0.0, 11)
    core = emitter("Flame Core", 0.1, 6.0, 0.24, "#FFFFFF", [1.0, 0.85, 0.4, 0.0], 0.4, False, 5, 0.0, 13)
    sparks = emitter("Sparks", 0.45, 7.0, 0.08, "#FFE27A", [1.0, 0.45, 0.1, 0.0], 0.4, True, 30, 0.5, 12)
    jet = {"id": ids.take(), "name": "Boost Jet", "position": [0, 0.0, -0.17], "rotation": [90, 0, 0],
           "components": [{"type": "BoostJetBehaviour", "targetBehaviour": {"object": 1}, "particles": [
               {"particle": {"object": flame["id"]}, "maxParticleEmission": 160, "isOverDistance": False},
               {"particle": {"object": core["id"]}, "maxParticleEmission": 120, "isOverDistance": False},
               {"particle": {"object": sparks["id"]}, "maxParticleEmission": 5.0, "isOverDistance": True}]}],
           "children": [flame, core, sparks]}
    bone_of["Spine"]["children"].append(jet)

    crown_model = {"id": ids.take(), "name": "Crown Model", "scale": [0, 0, 0],
                   "components": renderer("Meshes/Racer/Crown", "Materials/Crown Gold", False)}
    crown_obj = {
        "id": 4, "name": "Crown", "components": [
            {"type": "Animator", "controller": "Animations/Crown"},
            {"type": "CrownBehaviour", "enabled": False, "character": {"object": 1}, "animator": {"object": 4},
             "gliderPivot": {"object": 2}, "gliderOffset": [0, 0.75, -0.1], "gliderScale": 1.0,
             "characterPivot": {"object": pose_bones["Head"]}, "characterOffset": [0, 0.31, 0],
             "characterScale": 0.8, "scaleSpeed": 6.0, "offsetSpeed": 5.0}],
        "children": [crown_model]}

    animator = {"type": "CharacterAnimator", "character": {"object": 1},
                "animator": {"object": body["id"]}, "gameoverAnimator": {"object": pose["id"]},
                "celebrationRegion": 3}
    return {"type": "Prefab", "data": {
        "id": 1, "name": "Racer", "tag": "Player", "layer": 8,
        "components": [
            {"type": "Rigidbody", "mass": 1.0, "useGravity": False, "isKinematic": False, "constraints": 112},
            {"type": "CapsuleCollider", "radius": 0.35, "height": 1.5, "direction": 2, "center": [0.0, 0.1, 0.0]},
            {"type": "CharacterBehaviour", "body": {"object": 1}, "bodyCollider": {"object": 1},
             "glider": {"object": 2}, "crown": {"object": 4}, "characterBody": {"object": body["id"]},
             "centerOfMass": {"object": 6}, "coloredMesh": [{"object": i} for i in colored],
             "settings": settings},
            animator,
        ],
        "children": [body, pose, glider, crown_obj, {"id": 6, "name": "Center Of Mass"}],
    }}


def walk(obj):
    yield obj
    for c in obj.get("children", []):
        yield from walk(c)


def main():
    for name, fn in BODY_MESHES.items():
        write_gltf(os.path.join(ROOT, "Meshes", "Racer", name + ".gltf"), fn(), name)
    glider_model("Delta", delta_sail, 1.7, 0.9, -0.5)
    glider_model("Wide", wide_sail, 1.95, 0.5, -0.4)
    glider_model("Swallow", swallow_sail, 1.8, 0.75, -0.7)
    prefab_path = os.path.join(ROOT, "Prefabs", "Racer.json")
    with open(prefab_path) as f:
        old = json.load(f)
    settings = next(c for c in old["data"]["components"] if c["type"] == "CharacterBehaviour")["settings"]
    write_json(prefab_path, racer_prefab(settings))
    print("wrote the racer, its meshes and three gliders under", os.path.normpath(ROOT))


if __name__ == "__main__":
    main()
