#!/usr/bin/env python3
"""Prices the speed and boost rows of assets/Settings/Upgrade Settings.json
from what the aim pilot earns, level by level, at matched upgrades.

  scripts/balance --full --keep DIR      (the races it reads: DIR/level-NN-*.txt)
  python3 tools/price_upgrades.py DIR    rewrite the two tables' prices

A player who keeps up with the rivals buys two speed rows and a boost row a
level, so every row is priced as low as the shop allows: the row a matched
player buys next at a level costs 1.03 races of that level's mean pay (one
race at least, with a little room for the measured pay's noise), and the
rows between two levels' next rows follow a smooth fit of the pay. A player
who falls behind catches up a row a race. The first two speed rows (bought
before a new player is matched on the first level) keep their prices.

Past the last level's next rows the prices rise in a straight line to
PAST_PRICE at the last row; past the rows the last level's rivals draw from,
the tables go on in small steps (0.05 m/s of speed, 0.15 m/s of boost), so a
player who has passed the last level still has something to save for without
outflying its rivals at once.
"""
import glob
import json
import math
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
LEVELS = 24
MARGIN = 1.03                # the next row's price in races of the level's mean pay
SPEED_ROWS, BOOST_ROWS = 65, 33
PAST_PRICE = 1500            # the last row of each table
PAST_SPEED_STEP, PAST_BOOST_STEP = 0.05, 0.15


def level_pay(folder, level):
    pays = []
    for name in glob.glob(os.path.join(folder, "level-%02d-*.txt" % (level + 1))):
        for line in open(name):
            if line.startswith("timing ") and "reward=" in line:
                pays.append(int(line.split("reward=")[1].split()[0]))
    if not pays:
        sys.exit("price_upgrades: no races of level %d in %s" % (level + 1, folder))
    return sum(pays) / len(pays)


def quadratic_fit(xs, ys):
    """Least squares a + b x + c x^2."""
    s = [sum(x ** k for x in xs) for k in range(5)]
    t = [sum(y * x ** k for x, y in zip(xs, ys)) for k in range(3)]
    m = [[s[i + j] for j in range(3)] + [t[i]] for i in range(3)]
    for i in range(3):
        p = m[i][i]
        m[i] = [v / p for v in m[i]]
        for k in range(3):
            if k != i:
                q = m[k][i]
                m[k] = [a - q * b for a, b in zip(m[k], m[i])]
    a, b, c = (m[i][3] for i in range(3))
    return lambda x: a + b * x + c * x * x


def matched(level):
    """The matched player's rows at a level, as tools/make_levels.py writes the rivals."""
    lo = int(round(level * 0.9))
    return 2 * lo + 2, lo


def rivals_top(level):
    """The highest speed and boost rows the level's rivals draw from."""
    lo = int(round(level * 0.9))
    return 2 * lo + 5, lo + 2


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    rewards = json.load(open(os.path.join(ROOT, "Settings", "Reward Settings.json")))["data"]["data"]
    good = next(e["multiplier"] for e in rewards["landingRewards"] if e["type"] == 2)

    def race_pay(level):  # the price test's modest race: second place, a Good landing, 15 coins
        v = math.floor((level + 1) * rewards["levelValueMultiplier"])
        return (v + math.floor(rewards["secondPlacingsMultiplier"] * v) + math.floor(good * v) +
                math.floor(rewards["levelCoinMultiplier"] * (level + 1) * 15))

    pay = [level_pay(folder, level) for level in range(LEVELS)]
    fit = quadratic_fit(list(range(LEVELS)), pay)
    path = os.path.join(ROOT, "Settings", "Upgrade Settings.json")
    doc = json.load(open(path))
    tables = doc["data"]["data"]
    for name, first, rows, step, which in (("speed", 3, SPEED_ROWS, PAST_SPEED_STEP, 0),
                                           ("boost", 1, BOOST_ROWS, PAST_BOOST_STEP, 1)):
        table = tables[name]
        # Where each row is the matched player's next: the first such level.
        at = {}
        for level in range(LEVELS):
            at.setdefault(matched(level)[which] + 1, level)
        last = max(at)
        keys = sorted(at)

        def where(row):
            if row in at:
                return at[row]
            below = [k for k in keys if k < row]
            above = [k for k in keys if k > row]
            if not below:
                return at[above[0]]
            a, b = below[-1], above[0]
            return at[a] + (at[b] - at[a]) * (row - a) / (b - a)

        for row in range(first, last + 1):
            table[row]["cost"] = int(round(fit(where(row))))
        for level in range(LEVELS):
            row = matched(level)[which] + 1
            table[row]["cost"] = max(table[row]["cost"], int(math.ceil(MARGIN * pay[level])), race_pay(level))
        if name == "boost":
            for row in range(1, last + 1):
                table[row]["cost"] = max(table[row]["cost"], race_pay(row))
        top = rivals_top(LEVELS - 1)[which]
        del table[top + 1:]
        value = table[top]["value"]
        while len(table) < rows:
            table.append({"cost": 0, "value": round(value + step * (len(table) - top), 2)})
        base, n = table[last]["cost"], rows - 1 - last
        for i in range(1, n + 1):
            table[last + i]["cost"] = int(round(base + (PAST_PRICE - base) * i / n))
        for row in range(2, len(table)):
            table[row]["cost"] = max(table[row]["cost"], table[row - 1]["cost"] + 1)
    with open(path, "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")
    for name in ("speed", "boost"):
        print(name, " ".join(str(r["cost"]) for r in tables[name]))


if __name__ == "__main__":
    main()
