#!/usr/bin/env python3
"""Writes the level records assets/Level/Level NN.json from one table.

Each level introduces a hazard or puts two together, so the first hour keeps
teaching something new; rivals grow faster and quicker to react level by
level, and nodes come a little closer together. Tune here, then run
scripts/balance to see what the change does; the numbers the curve reaches
are in README's figures.

  python3 tools/make_levels.py          rewrite every level record
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Level")
NODE = "Prefabs/Level/Nodes/"
EASY = ["Ring Run", "Low Wall", "Pillar"]

# What each level brings: (new or featured kinds with weights, easy weight).
# Kinds stay in the pool once met; a featured kind is drawn more often.
PLAN = [
    ({"Ring Run": 3, "Low Wall": 1}, None),              # 1: glide, climb over a wall
    ({"Pillar": 2}, None),                               # 2: over a pillar
    ({"Bird Pass": 2.5, "Cloud Bank": 2.5}, None),       # 3: birds and storm clouds
    ({"Arch": 3}, None),                                 # 4: under the arch
    ({"Gate": 3}, None),                                 # 5: through the gate
    ({"Floating Rock": 3}, None),                        # 6: dash under the rock
    ({"Twin Pillars": 3}, None),                         # 7: two pillars and a bird
    ({"High Bars": 3}, None),                            # 8: between the bars
    ({"Rock Field": 3}, None),                           # 9: threading the rocks
    ({"Spire": 3}, None),                                # 10: over the spire
    ({"Spire": 3, "Cloud Bank": 3}, 0.6),                # 11: spires in the storm
    ({"Rock Field": 3, "Bird Pass": 3}, 0.6),            # 12: rocks and birds
    ({"Gate": 3, "High Bars": 3}, 0.5),                  # 13: gates and bars
    ({"Floating Rock": 3, "Twin Pillars": 3}, 0.5),      # 14: rocks and pillars
    ({"Arch": 3, "Spire": 3}, 0.4),                      # 15: under, then over
    ({"Cloud Bank": 3, "Floating Rock": 3}, 0.4),        # 16: two kinds of storm
    ({"High Bars": 3, "Rock Field": 3}, 0.35),           # 17: tight gaps
    ({"Twin Pillars": 3, "Bird Pass": 3}, 0.35),         # 18: a sky of birds
    ({"Gate": 3, "Spire": 3}, 0.3),                      # 19: through and over
    ({"Rock Field": 3, "Cloud Bank": 3}, 0.3),           # 20
    ({"Arch": 3, "High Bars": 3}, 0.3),                  # 21
    ({"Floating Rock": 3, "Spire": 3}, 0.25),            # 22
    ({"Twin Pillars": 3, "Gate": 3}, 0.25),              # 23
    ({"Rock Field": 3, "Spire": 3, "Bird Pass": 3}, 0.2),  # 24: everything at once
]

# Measured corrections of the rivals' speed multiplier for the levels whose
# layout is fixed (a level index to the amount added).
LAYOUT = {0: 0.0028, 1: -0.0105, 2: 0.0235, 3: 0.0226, 4: -0.0127, 5: 0.0114, 6: 0.0378, 7: 0.0043, 8: 0.0162, 9: 0.0226, 10: -0.0094, 11: -0.0023, 12: -0.0125, 13: -0.0138, 14: -0.0044, 15: 0.0039, 16: 0.0135, 17: 0.0022, 18: -0.0018, 19: -0.0137, 20: 0.0194, 21: -0.0292, 22: -0.0207, 23: -0.0182}

# Every level has a fixed layout, the same for every player (101, 202, ...
# unless given here): each level from the third on puts a bird and a storm
# cloud on some racer's line. The last level's layout was picked among a few
# for one whose rivals can fly faster than the first level's and still
# reach every ring.
SEEDS = {5: 607, 7: 812, "8B": 8089, 23: 2929}

# Rivals by level: their speed multiplier and offset, the upgrade rows they
# draw from, and their reaction times.
def rivals(i):
    n = len(PLAN) - 1
    t = i / n
    # The user's chance of winning at matched upgrades follows the rivals'
    # speed closely: rivals at 0.9475 of their rows' speeds lose nine races
    # in ten to it, at 0.98 one in two. Flat on the first three levels, down to that by
    # the fourteenth, and level from there.
    if i <= 2:
        mult = 0.9475
    elif i <= 13:
        mult = 0.9475 + (0.98 - 0.9475) * (i - 2) / 11.0
    else:  # faster-reacting, better-upgraded rivals: ease off to hold the curve
        mult = 0.98 - 0.001 * (i - 13)
    # Each fixed layout is a little easier or harder than the curve: what
    # the measured win rate asked for on top.
    mult = round(mult + LAYOUT.get(i, 0.0), 4)
    # Speed rows come in quarter metres a second (two to a boost row): the
    # rivals draw from 1.25 m/s of them, the user matched at their middle.
    lo = int(round(i * 0.9))
    speed = (2 * lo, 2 * lo + 5)
    boost = (max(0, lo - 1), lo + 2)
    off = (-1.0, 1.0)
    # Reactions quicken up to the fourteenth level and stay there.
    r = min(1.0, i / 13.0)
    fast = (round(0.35 - 0.2 * r, 3), round(0.6 - 0.3 * r, 3))
    slow = (round(0.6 - 0.3 * r, 3), round(0.9 - 0.4 * r, 3))
    reaction = [{"weight": 1.0 + 3.0 * r, "timer": {"min": fast[0], "max": fast[1]}},
                {"weight": 1.0, "timer": {"min": slow[0], "max": slow[1]}}]
    status = lambda r: {"levelRange": {"min": r[0], "max": r[1]}, "valueMultiplier": mult,
                        "valueOffset": {"min": off[0], "max": off[1]}}
    return {"speedStatus": status(speed), "boostStatus": status(boost), "rectionDatas": reaction}


def level(i, seed, pool):
    n = len(PLAN) - 1
    t = i / n
    gap = round(5.5 - 1.9 * t, 2)
    return {
        "type": "LevelDataAsset",
        "data": {
            "index": i,
            "data": {
                "randomSeed": seed,
                "levelTime": round(23.5 + 6.0 * t, 1),
                "firstObstacleTime": {"min": 2.6, "max": 3.1},
                "obstacleTime": {"min": gap, "max": round(gap + 0.8, 2)},
                "nodes": [{"drawWeight": w, "node": {"template": NODE + k}} for k, w in pool.items()],
                "aiData": rivals(i),
            },
        },
    }


def main():
    for f in os.listdir(ROOT):
        if f.startswith("Level ") and f.endswith(".json"):
            os.remove(os.path.join(ROOT, f))
    pool = {}
    for i, (featured, easy) in enumerate(PLAN):
        for k in pool:
            pool[k] = 1.0 if k not in EASY else pool[k]
        for k in ("Bird Pass", "Cloud Bank"):  # birds and clouds on every level once met
            if k in pool:
                pool[k] = 1.5
        for k, w in featured.items():
            pool[k] = float(w)
        if easy is not None:
            for k in EASY:
                if k in pool:
                    pool[k] = easy
        seed = SEEDS.get(i, 101 * (i + 1))
        with open(os.path.join(ROOT, "Level %02d.json" % (i + 1)), "w") as f:
            json.dump(level(i, seed, dict(pool)), f, indent=2)
            f.write("\n")
        if i == 7:
            # An alternative eighth level: a mix of what came before.
            alt = level(i, SEEDS.get("8B", 8088), {k: (2.0 if k not in EASY else 1.5) for k in pool})
            with open(os.path.join(ROOT, "Level %02d B.json" % (i + 1)), "w") as f:
                json.dump(alt, f, indent=2)
                f.write("\n")


if __name__ == "__main__":
    main()
