#!/usr/bin/env python3
"""Writes the racer's animation state machines from the poses below:

  assets/Animations/Racer.json           the race: idle, running, take-off, flying
  assets/Animations/Racer Gameover.json  the end of a race: victory and
                                         celebration variants (picked at random
                                         on entering their state) and a plain stand
  assets/Animations/Crown.json           the crown's "Enable" show/hide

A pose is a dict of bone -> Euler degrees (local rotation); "Hips@" is the
hips' local position and "Glider Grip@" where the hands hold the glider.
Bone paths are those of tools/make_racer.py.

Usage: tools/make_racer_animations.py
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Animations")

PATHS = {
    "Hips": "Hips", "Spine": "Hips/Spine", "Head": "Hips/Spine/Head",
    "UpperArm_L": "Hips/Spine/UpperArm_L", "LowerArm_L": "Hips/Spine/UpperArm_L/LowerArm_L",
    "UpperArm_R": "Hips/Spine/UpperArm_R", "LowerArm_R": "Hips/Spine/UpperArm_R/LowerArm_R",
    "UpperLeg_L": "Hips/UpperLeg_L", "LowerLeg_L": "Hips/UpperLeg_L/LowerLeg_L",
    "UpperLeg_R": "Hips/UpperLeg_R", "LowerLeg_R": "Hips/UpperLeg_R/LowerLeg_R",
    "Glider Grip": "Glider Grip",
}
REST_HIPS = [0, 0.4, 0]

# Arms straight up, holding the glider overhead.
HOLD = {"UpperArm_L": [-165, 0, 4], "UpperArm_R": [-165, 0, -4], "LowerArm_L": [-12, 0, 0],
        "LowerArm_R": [-12, 0, 0]}


def pose(base=None, **bones):
    p = dict(base or {})
    for k, v in bones.items():
        p[k.replace("__", " ").replace("_at", "@")] = v
    return p


IDLE_A = pose(HOLD, Hips_at=REST_HIPS, Spine=[2, 0, 0], Glider__Grip_at=[0, 1.36, 0.12])
IDLE_B = pose(HOLD, Hips_at=[0, 0.39, 0], Spine=[5, 0, 0], Head=[4, 0, 0], Glider__Grip_at=[0, 1.34, 0.15])

RUN_LEAN = pose(HOLD, Spine=[6, 0, 0], Head=[-10, 0, 0], Glider__Grip_at=[0, 1.36, 0.3])
RUN_1 = pose(RUN_LEAN, Hips=[10, 0, 0], Hips_at=[0, 0.37, 0], UpperLeg_L=[-45, 0, 0], LowerLeg_L=[15, 0, 0],
             UpperLeg_R=[35, 0, 0], LowerLeg_R=[80, 0, 0])
RUN_2 = pose(RUN_LEAN, Hips=[12, 0, 0], Hips_at=[0, 0.44, 0], UpperLeg_L=[-5, 0, 0], LowerLeg_L=[40, 0, 0],
             UpperLeg_R=[-10, 0, 0], LowerLeg_R=[95, 0, 0])
RUN_3 = pose(RUN_LEAN, Hips=[10, 0, 0], Hips_at=[0, 0.37, 0], UpperLeg_L=[35, 0, 0], LowerLeg_L=[80, 0, 0],
             UpperLeg_R=[-45, 0, 0], LowerLeg_R=[15, 0, 0])
RUN_4 = pose(RUN_LEAN, Hips=[12, 0, 0], Hips_at=[0, 0.44, 0], UpperLeg_L=[-10, 0, 0], LowerLeg_L=[95, 0, 0],
             UpperLeg_R=[-5, 0, 0], LowerLeg_R=[40, 0, 0])

# Lying under the wing, head forward, arms up to the bar.
FLY = {"Hips": [80, 0, 0], "Hips@": [0, 0.12, -0.15], "Spine": [-6, 0, 0], "Head": [-45, 0, 0],
       "UpperArm_L": [118, 0, -6], "UpperArm_R": [118, 0, 6], "LowerArm_L": [-14, 0, 0], "LowerArm_R": [-14, 0, 0],
       "UpperLeg_L": [6, 0, 4], "UpperLeg_R": [2, 0, -4], "LowerLeg_L": [12, 0, 0], "LowerLeg_R": [20, 0, 0],
       "Glider Grip@": [0, 0.7, 0.45]}
FLY_B = pose(FLY, Spine=[-9, 0, 0], Head=[-50, 0, 3], UpperLeg_L=[1, 0, 4], UpperLeg_R=[8, 0, -4],
             LowerLeg_L=[22, 0, 0], LowerLeg_R=[10, 0, 0], Hips_at=[0, 0.14, -0.15])
KICK = pose(FLY, Hips=[55, 0, 0], Hips_at=[0, 0.25, -0.1], UpperLeg_L=[-30, 0, 0], LowerLeg_L=[60, 0, 0],
            UpperLeg_R=[25, 0, 0], LowerLeg_R=[40, 0, 0], Head=[-35, 0, 0], Glider__Grip_at=[0, 0.95, 0.4])

# Game-over poses: standing on the strip, arms free.
STAND = {"Hips@": REST_HIPS, "UpperArm_L": [0, 0, 12], "UpperArm_R": [0, 0, -12], "LowerArm_L": [-20, 0, 0],
         "LowerArm_R": [-20, 0, 0], "Head": [0, 0, 0]}
SHRUG = pose(STAND, UpperArm_L=[-10, 0, 45], UpperArm_R=[-10, 0, -45], LowerArm_L=[-95, 0, 0],
             LowerArm_R=[-95, 0, 0], Head=[8, 0, 14], Spine=[4, 0, 0])
JUMP_DOWN = pose(STAND, Hips_at=[0, 0.36, 0], UpperArm_L=[0, 0, 150], UpperArm_R=[0, 0, -150],
                 LowerArm_L=[0, 0, 10], LowerArm_R=[0, 0, -10], UpperLeg_L=[-30, 0, 0], LowerLeg_L=[55, 0, 0],
                 UpperLeg_R=[-30, 0, 0], LowerLeg_R=[55, 0, 0], Spine=[10, 0, 0])
JUMP_UP = pose(STAND, Hips_at=[0, 0.85, 0], UpperArm_L=[0, 0, 165], UpperArm_R=[0, 0, -165], Head=[-15, 0, 0],
               UpperLeg_L=[-55, 0, 0], LowerLeg_L=[95, 0, 0], UpperLeg_R=[-55, 0, 0], LowerLeg_R=[95, 0, 0])
PUMP_UP = pose(STAND, UpperArm_L=[0, 0, 168], LowerArm_L=[0, 0, 0], UpperArm_R=[0, 0, -45],
               LowerArm_R=[-100, 0, 0], Head=[-12, 0, 0], Hips=[0, 0, 4])
PUMP_DOWN = pose(PUMP_UP, UpperArm_L=[0, 0, 120], LowerArm_L=[-70, 0, 0], Hips=[0, 0, -3], Head=[-5, 0, 0])
DANCE_L = pose(STAND, Hips=[0, 0, 10], Spine=[0, 0, -14], UpperArm_L=[0, 0, 140], UpperArm_R=[0, 0, -110],
               LowerArm_L=[0, 0, 30], LowerArm_R=[0, 0, -40], UpperLeg_L=[-10, 0, -10], LowerLeg_L=[25, 0, 0],
               Head=[0, 0, 10])
DANCE_R = pose(STAND, Hips=[0, 0, -10], Spine=[0, 0, 14], UpperArm_L=[0, 0, 110], UpperArm_R=[0, 0, -140],
               LowerArm_L=[0, 0, 40], LowerArm_R=[0, 0, -30], UpperLeg_R=[-10, 0, 10], LowerLeg_R=[25, 0, 0],
               Head=[0, 0, -10])
WAVE_A = pose(STAND, UpperArm_R=[0, 0, -150], LowerArm_R=[0, 0, 35], Head=[-8, 0, -6], Spine=[0, 0, 4])
WAVE_B = pose(WAVE_A, LowerArm_R=[0, 0, -35], Spine=[0, 0, 2])


def clip(name, keys, loop, length=None, interpolation="smooth"):
    """keys: list of (time, pose). Every bone named in any pose gets a track;
    a bone missing from a pose is at rest there."""
    bones = []
    for _, p in keys:
        for b in p:
            if b not in bones:
                bones.append(b)
    tracks = []
    for b in bones:
        is_pos = b.endswith("@")
        bone = b[:-1] if is_pos else b
        rest = (REST_HIPS if bone == "Hips" else [0, 0, 0]) if is_pos else [0, 0, 0]
        tracks.append({"path": PATHS[bone], "property": "localPosition" if is_pos else "localRotation",
                       "interpolation": interpolation,
                       "keys": [{"t": t, "v": p.get(b, rest)} for t, p in keys]})
    data = {"name": name, "loop": loop, "tracks": tracks}
    if length is not None:
        data["length"] = length
    return data


def state(name, c, hooks=None):
    s = {"name": name, "clip": c}
    if hooks:
        s["hooks"] = hooks
    return s


def draft(count):
    return [{"type": "AnimatorDraftInt", "maxCount": count, "animationKey": "Variant"}]


def race_controller():
    return {"type": "AnimatorController", "data": {
        "parameters": [{"name": "Running", "type": "Bool", "default": False}, {"name": "Flying", "type": "Trigger"}],
        "defaultState": "Idle",
        "states": [
            state("Idle", clip("Idle", [(0, IDLE_A), (1.0, IDLE_B), (2.0, IDLE_A)], True)),
            state("Running", clip("Running", [(0, RUN_1), (0.14, RUN_2), (0.28, RUN_3), (0.42, RUN_4),
                                              (0.56, RUN_1)], True)),
            state("TakeOff", clip("TakeOff", [(0, KICK), (0.35, KICK), (0.8, FLY)], False)),
            state("Flying", clip("Flying", [(0, FLY), (0.9, FLY_B), (1.8, FLY)], True)),
        ],
        "transitions": [
            {"from": "Any", "to": "TakeOff", "duration": 0.25, "conditions": [{"mode": "If", "parameter": "Flying"}]},
            {"from": "Idle", "to": "Running", "duration": 0.15, "conditions": [{"mode": "If", "parameter": "Running"}]},
            {"from": "Running", "to": "Idle", "duration": 0.25,
             "conditions": [{"mode": "IfNot", "parameter": "Running"}]},
            {"from": "TakeOff", "to": "Flying", "hasExitTime": True, "exitTime": 1, "duration": 0.2},
            {"from": "Flying", "to": "Idle", "duration": 0.3, "conditions": [{"mode": "IfNot", "parameter": "Running"}]},
        ],
    }}


def gameover_controller():
    variants = lambda key, names: [
        {"from": key, "to": n, "duration": 0.2, "conditions": [{"mode": "Equals", "parameter": "Variant", "threshold": i}]}
        for i, n in enumerate(names)]
    return {"type": "AnimatorController", "data": {
        "parameters": [{"name": "Celebrate", "type": "Bool", "default": False},
                       {"name": "Victory", "type": "Bool", "default": False},
                       {"name": "Variant", "type": "Int", "default": 0}],
        "defaultState": "Land",
        "states": [
            state("Land", clip("Land", [(0, STAND), (0.3, STAND)], False)),
            state("Victory", clip("Victory", [(0, STAND), (0.1, STAND)], False), draft(2)),
            state("Victory Jump", clip("Victory Jump", [(0, JUMP_DOWN), (0.35, JUMP_UP), (0.7, JUMP_DOWN),
                                                        (0.9, JUMP_DOWN)], True)),
            state("Victory Pump", clip("Victory Pump", [(0, PUMP_DOWN), (0.25, PUMP_UP), (0.5, PUMP_DOWN)], True)),
            state("Celebrate", clip("Celebrate", [(0, STAND), (0.1, STAND)], False), draft(2)),
            state("Celebrate Dance", clip("Celebrate Dance", [(0, DANCE_L), (0.45, DANCE_R), (0.9, DANCE_L)], True)),
            state("Celebrate Wave", clip("Celebrate Wave", [(0, WAVE_A), (0.3, WAVE_B), (0.6, WAVE_A)], True)),
            state("Stand", clip("Stand", [(0, STAND), (0.8, SHRUG), (2.4, SHRUG), (3.2, STAND)], False)),
        ],
        "transitions": [
            {"from": "Land", "to": "Victory", "duration": 0.1, "conditions": [{"mode": "If", "parameter": "Victory"}]},
            {"from": "Land", "to": "Celebrate", "duration": 0.1,
             "conditions": [{"mode": "If", "parameter": "Celebrate"}]},
            {"from": "Land", "to": "Stand", "hasExitTime": True, "exitTime": 1, "duration": 0.2},
        ] + variants("Victory", ["Victory Jump", "Victory Pump"])
          + variants("Celebrate", ["Celebrate Dance", "Celebrate Wave"]),
    }}


def crown_controller():
    model = "Crown Model"
    scale = lambda keys, interp="smooth": {"path": model, "property": "localScale", "interpolation": interp,
                                           "keys": [{"t": t, "v": [s, s, s]} for t, s in keys]}
    spin = {"path": model, "property": "localRotation", "keys": [{"t": 0, "v": [0, 0, 0]},
                                                                  {"t": 3, "v": [0, 180, 0]},
                                                                  {"t": 6, "v": [0, 359, 0]}]}
    return {"type": "AnimatorController", "data": {
        "parameters": [{"name": "Enable", "type": "Bool", "default": False}],
        "defaultState": "Hidden",
        "states": [
            state("Hidden", {"name": "Hidden", "tracks": [scale([(0, 0)])]}),
            state("Show", {"name": "Show", "length": 0.35, "tracks": [scale([(0, 0), (0.22, 1.3), (0.35, 1)])]}),
            state("Shown", {"name": "Shown", "loop": True, "tracks": [scale([(0, 1)]), spin]}),
            state("Hide", {"name": "Hide", "length": 0.25, "tracks": [scale([(0, 1), (0.08, 1.15), (0.25, 0)])]}),
        ],
        "transitions": [
            {"from": "Hidden", "to": "Show", "conditions": [{"mode": "If", "parameter": "Enable"}]},
            {"from": "Show", "to": "Hide", "duration": 0.08, "conditions": [{"mode": "IfNot", "parameter": "Enable"}]},
            {"from": "Show", "to": "Shown", "hasExitTime": True, "exitTime": 1},
            {"from": "Shown", "to": "Hide", "conditions": [{"mode": "IfNot", "parameter": "Enable"}]},
            {"from": "Hide", "to": "Show", "duration": 0.08, "conditions": [{"mode": "If", "parameter": "Enable"}]},
            {"from": "Hide", "to": "Hidden", "hasExitTime": True, "exitTime": 1},
        ],
    }}


def write(name, doc):
    with open(os.path.join(ROOT, name + ".json"), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    os.makedirs(ROOT, exist_ok=True)
    write("Racer", race_controller())
    write("Racer Gameover", gameover_controller())
    write("Crown", crown_controller())
    print("wrote the racer's and the crown's animations under", os.path.normpath(ROOT))


if __name__ == "__main__":
    main()
