#!/usr/bin/env python3
"""The game's balance figures, measured with updraft-sim: one "name value unit"
line per figure, like scripts/bench. Run through scripts/balance.

Every figure comes from whole races flown by the skilled `aim` autopilot (the
clumsy `random` one for the first-try figure), each level played with the
user's upgrades at the middle of the rivals' ranges there (`--matched`)
unless a figure says otherwise. Levels are named as the home screen shows
them (level_01 is the first, `--level 0` to the simulator).

  --quick   fewer races per point (the default: a minute or two)
  --full    200 races per point and a cohort of 20 players (several minutes)
  --smoke   a handful of races on two levels: checks the tool, measures nothing
  --jobs N  simulator processes at a time (default 6)
  --sim P   the simulator (default build/release/bin/updraft-sim)
  --keep D  keep every simulator output in folder D
"""
import argparse
import concurrent.futures
import os
import statistics
import subprocess
import sys

LEVELS = 24           # levels measured, from the first
CURVE_LEVELS = 14     # the difficulty curve's span
NAME_WIDTH = 0


def run_sim(sim, args, keep, tag):
    out = subprocess.run([sim] + args, capture_output=True, text=True)
    if out.returncode != 0:
        sys.stderr.write("balance: %s %s failed (%d): %s\n" % (sim, " ".join(args), out.returncode, out.stderr[-400:]))
        return ""
    if keep:
        with open(os.path.join(keep, tag + ".txt"), "w") as f:
            f.write(out.stdout)
    return out.stdout


def fields(line):
    d = {}
    for part in line.split()[1:]:
        if "=" in part:
            k, v = part.split("=", 1)
            d[k] = v
    return d


class Races:
    """Races of one measurement point, parsed from --racers output."""

    def __init__(self):
        self.races = []      # dict per race: race fields, racers, gap, timing
        self.nodes = {}      # name -> [passes, kills]
        self.shop = {}

    def add(self, text):
        race = None
        for line in text.splitlines():
            word = line.split(" ", 1)[0]
            f = fields(line)
            if word == "race":
                race = {"race": f, "racers": [], "gap": None, "timing": {}}
                self.races.append(race)
            elif word == "racer" and race is not None:
                race["racers"].append(f)
            elif word == "gap" and race is not None:
                race["gap"] = None if f.get("seconds") == "none" else float(f["seconds"])
            elif word == "timing" and race is not None:
                race["timing"] = f
            elif word == "node":
                n = self.nodes.setdefault(f["name"], [0, 0])
                n[0] += int(f["passes"])
                n[1] += int(f["kills"])
            elif word == "shop":
                self.shop = f

    def finished(self):
        return [r for r in self.races if "unfinished" not in r["race"]]

    def win_pct(self):
        rs = self.finished()
        wins = sum(1 for r in rs if r["race"]["placing"] == "0" and r["race"]["result"] != "Crash")
        return 100.0 * wins / max(len(rs), 1)

    def crash_pct(self):
        rs = self.finished()
        return 100.0 * sum(1 for r in rs if r["race"]["result"] == "Crash") / max(len(rs), 1)

    def rivals(self):
        return [x for r in self.races for x in r["racers"] if x["who"] == "rival"]

    def rival_crash_pct(self):
        rv = self.rivals()
        return 100.0 * sum(1 for x in rv if x["result"] == "Crash") / max(len(rv), 1)

    def rival_landed_pct(self):
        ok = sum(1 for r in self.races if any(x["who"] == "rival" and x["landing"] != "none" for x in r["racers"]))
        return 100.0 * ok / max(len(self.races), 1)

    def mean_coins(self):
        rs = self.finished()
        return statistics.mean(int(r["race"]["coins"]) for r in rs) if rs else 0.0

    def mean_reward(self):
        rs = [r for r in self.races if "reward" in r["timing"]]
        return statistics.mean(int(r["timing"]["reward"]) for r in rs) if rs else 0.0

    def race_seconds(self):
        return [float(r["timing"]["race"]) for r in self.finished() if "race" in r["timing"]]

    def approaches(self):
        return [float(r["timing"]["approach"]) for r in self.finished()
                if r["timing"].get("approach", "none") != "none"]


def pct(values, q):
    if not values:
        return 0.0
    v = sorted(values)
    i = min(len(v) - 1, max(0, int(round(q / 100.0 * (len(v) - 1)))))
    return v[i]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--full", action="store_true")
    ap.add_argument("--smoke", action="store_true")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--sim", default="build/release/bin/updraft-sim")
    ap.add_argument("--keep", default="")
    ap.add_argument("--levels", type=int, default=LEVELS)
    a = ap.parse_args()
    full = a.full and not a.quick
    per_point = 200 if full else 40
    chunk = 50 if full else 20
    cohort_players = 20 if full else 6
    cohort_races = 100
    step_levels = list(range(CURVE_LEVELS)) if full else [0, 3, 6, 9, 13]
    if a.smoke:
        per_point, chunk, cohort_players, cohort_races, step_levels = 2, 2, 2, 2, [0]
        a.levels = min(a.levels, 2)
    if a.keep:
        os.makedirs(a.keep, exist_ok=True)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs))

    def point(tag, extra, races=per_point, pilot="aim"):
        """Runs one measurement point in chunks of their own seeds."""
        futures = []
        done = 0
        k = 0
        while done < races:
            n = min(chunk, races - done)
            seed = 1 + 7919 * k
            args = ["--races", str(n), "--autopilot", pilot, "--seed", str(seed), "--racers"] + extra
            futures.append(pool.submit(run_sim, a.sim, args, a.keep, "%s-%d" % (tag, k)))
            done += n
            k += 1
        return futures

    def gather(futures):
        r = Races()
        for f in futures:
            r.add(f.result())
        return r

    def cohort_jobs():
        futures = []
        per_job = max(1, cohort_players // a.jobs) if cohort_players > a.jobs else 1
        p = 0
        while p < cohort_players:
            n = min(per_job, cohort_players - p)
            args = ["--cohort", str(n), "--races", str(cohort_races), "--shop", "cheapest", "--seed", str(1 + p)]
            futures.append(pool.submit(run_sim, a.sim, args, a.keep, "cohort-%d" % p))
            p += n
        return futures

    # Every job goes in at once; the pool keeps --jobs of them running.
    level_jobs = [point("level-%02d" % (L + 1), ["--level", str(L), "--matched"]) for L in range(a.levels)]
    boost_jobs = {b: point("boost%d-level-06" % b, ["--level", "5", "--matched", "--boost-level", str(b)])
                  for b in (0, 6)}
    random_jobs = point("random-level-01", ["--level", "0"], pilot="random")
    cohort = cohort_jobs()

    levels = [gather(j) for j in level_jobs]
    # One speed step above the matched upgrade, at the levels of the step figure.
    step_jobs = {}
    for L in step_levels:
        if L >= len(levels):
            continue
        speed = int(levels[L].shop.get("speed", "0"))
        step_jobs[L] = point("speedstep-level-%02d" % (L + 1),
                             ["--level", str(L), "--matched", "--speed-level", str(speed + 1)])

    out = []

    def fig(name, value, unit):
        if isinstance(value, float):
            value = ("%.2f" % value).rstrip("0").rstrip(".") if value == value else "nan"
        out.append("%s %s %s" % (name, value, unit))
        print(out[-1], flush=True)

    # Rivals.
    nodes = {}
    for r in levels:
        for name, (p, k) in r.nodes.items():
            n = nodes.setdefault(name, [0, 0])
            n[0] += p
            n[1] += k
    worst = 0.0
    for name in sorted(nodes):
        p, k = nodes[name]
        share = 100.0 * k / p if p else 0.0
        fig("balance.rivals.node_kill_pct.%s" % name, share, "%")
        if name not in ("ground", "strip"):
            worst = max(worst, share)
    fig("balance.rivals.node_kill_pct.worst_node", worst, "%")
    crash = [r.rival_crash_pct() for r in levels]
    fig("balance.rivals.crash_pct.worst_level", max(crash), "%")
    landed = [r.rival_landed_pct() for r in levels]
    fig("balance.rivals.some_rival_at_landing_line_pct.worst_level", min(landed), "%")

    # Difficulty.
    wins = [r.win_pct() for r in levels]
    for i, w in enumerate(wins):
        fig("balance.win_pct.level_%02d" % (i + 1), w, "%")
    span = wins[:CURVE_LEVELS]
    easier = max((span[i] - span[i - 1] for i in range(1, len(span))), default=0.0)
    harder = max((span[i - 1] - span[i] for i in range(1, len(span))), default=0.0)
    fig("balance.win_pct.first_three_levels_min", min(span[:3]), "%")
    fig("balance.win_pct.first_three_levels_max", max(span[:3]), "%")
    if len(span) >= CURVE_LEVELS:
        fig("balance.win_pct.level_14", span[CURVE_LEVELS - 1], "%")
    fig("balance.win_pct.most_easier_than_previous", easier, "points")
    fig("balance.win_pct.most_harder_than_previous", harder, "points")
    win_step, crash_step = 0.0, 0.0
    for L, jobs in step_jobs.items():
        s = gather(jobs)
        win_step = max(win_step, abs(s.win_pct() - levels[L].win_pct()))
        crash_step = max(crash_step, s.crash_pct() - levels[L].crash_pct())
    fig("balance.speed_step.win_change_max", win_step, "points")
    fig("balance.speed_step.crash_rise_max", crash_step, "points")

    # Close races.
    gaps = [r["gap"] for L in levels for r in L.races if r["gap"] is not None]
    fig("balance.gap_at_landing_line.median", statistics.median(gaps) if gaps else float("nan"), "s")
    surviving = [r for L in levels for r in L.races
                 if any(x["who"] == "rival" and x["landing"] != "none" for x in r["racers"])]
    close = sum(1 for r in surviving if r["gap"] is not None and r["gap"] <= 1.0)
    fig("balance.close_races_pct", 100.0 * close / max(len(surviving), 1), "%")

    # Economy.
    ratios = []
    for r in levels:
        pay = r.mean_reward()
        prices = [int(r.shop[k]) for k in ("speed_price", "boost_price") if r.shop.get(k, "max") != "max"]
        if pay > 0 and prices:
            ratios.append(min(prices) / pay)
    fig("balance.next_upgrade_races.min_level", min(ratios) if ratios else float("nan"), "races")
    fig("balance.next_upgrade_races.max_level", max(ratios) if ratios else float("nan"), "races")
    fig("balance.coins_per_race.level_01", levels[0].mean_coins(), "coins")
    b0, b6 = gather(boost_jobs[0]), gather(boost_jobs[6])
    fig("balance.boost_0_to_6.win_change.level_06", b6.win_pct() - b0.win_pct(), "points")
    players = []
    for f in cohort:
        for line in f.result().splitlines():
            if line.startswith("player "):
                players.append(fields(line))
    if players:
        fig("balance.cohort.players", len(players), "players")
        fig("balance.cohort.median_level", statistics.median(int(p["level"]) + 1 for p in players), "level")
        fig("balance.cohort.longest_stall", max(int(p["stall"]) for p in players), "races")
        # How often players stall, not only the worst one: every player's
        # stays of more than ten races at one level, added up.
        fig("balance.cohort.stalls_over_10", sum(int(p["stalls_over_10"]) for p in players), "stalls")
        fig("balance.cohort.median_upgrades", statistics.median(int(p["upgrades"]) for p in players), "upgrades")
        fig("balance.cohort.median_gold", statistics.median(int(p["gold"]) for p in players), "coins")
    firsts = [int(p["first_upgrade"]) for p in players if int(p["first_upgrade"]) > 0]
    fig("balance.first_upgrade_after_races.worst_player", max(firsts) if firsts else "none", "races")

    # Feel.
    medians = [statistics.median(r.race_seconds()) for r in levels if r.race_seconds()]
    fig("balance.race_s.shortest_level_median", min(medians), "s")
    fig("balance.race_s.longest_level_median", max(medians), "s")
    approaches = [x for r in levels for x in r.approaches()]
    fig("balance.landing_approach_s.median", statistics.median(approaches) if approaches else float("nan"), "s")
    fig("balance.landing_approach_s.p95", pct(approaches, 95), "s")
    rnd = gather(random_jobs)
    fig("balance.random_pilot.crash_pct.level_01", rnd.crash_pct(), "%")
    pool.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
