"""Graph.NearestVertex and Graph.ContainsVertex as a graph grows, against numpy over the same
points (the peer: an argmin of the squared distances for the nearest vertex, an any() of
distances below the tolerance for containment).

The graphs: n vertices at seeded random positions in a 1000-unit cube, no edges. Each row
times 100 calls at 100 fixed targets (random points of the same cube, half of the containment
targets placed within the default tolerance of a graph vertex), best of 15 rounds, ours and
the peer's batches timed in alternation, the three sizes of the growth table in turn within
each round. "first" is the first call on the graph: it reads the graph's
vertices, keeps them and walks them; "second" is the second call, which builds the index
that later calls answer from. "rss" is the growth of the process's resident memory over
those two calls (the kept vertex side and its index).
The growth column divides each size's time by the smallest size's: flat cost stays near 1.
Below each table, the same calls on a graph of one vertex, timed in the same rounds: the part
of a call that does not depend on the graph's size (argument conversion, the store frame, the
kept side's lookup, the result's wrapping).

With QV_BEFORE set to the directory of another build of the module, the same table runs there
first (in a child interpreter, same machine, same run) and its rows are printed above ours.
"""
import gc
import json
import os
import random
import subprocess
import sys
import time

import numpy as np

import quorvelid_fast as qf

SIZES = [20_000, 40_000, 80_000]
FIXED = 1  # the graph of the fixed-cost row
LARGE = 1_000_000  # NearestVertex only
CALLS = 100
ROUNDS = 15
TOLERANCE = 0.001


def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def batch_seconds(fn):
    """Seconds for one batch, the cyclic collector off (as timeit has it)."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        t0 = time.perf_counter()
        fn()
        return time.perf_counter() - t0
    finally:
        if enabled:
            gc.enable()


def make_case(n, seed):
    rng = random.Random(seed)
    coords = [(rng.uniform(0, 1000), rng.uniform(0, 1000), rng.uniform(0, 1000))
              for _ in range(n)]
    vertices = [qf.Vertex.ByCoordinates(*c) for c in coords]
    graph = qf.Graph.ByVerticesEdges(vertices, [])
    targets = [(rng.uniform(0, 1000), rng.uniform(0, 1000), rng.uniform(0, 1000))
               for _ in range(CALLS)]
    # Half the containment targets lie within the tolerance of a graph vertex.
    near = []
    for k in range(CALLS):
        x, y, z = coords[rng.randrange(n)] if k % 2 == 0 else targets[k]
        near.append((x + TOLERANCE / 4, y, z))
    return np.array(coords), graph, targets, near


class Case:
    """One graph with its targets, its first call timed, and the four batches to time."""

    def __init__(self, n, contains=True):
        points, graph, targets, near = make_case(n, seed=n)
        self.n, self.graph, self.contains = n, graph, contains
        target_vs = [qf.Vertex.ByCoordinates(*t) for t in targets]
        near_vs = [qf.Vertex.ByCoordinates(*t) for t in near]
        target_np = [np.array(t) for t in targets]
        near_np = [np.array(t) for t in near]
        tol2 = TOLERANCE * TOLERANCE

        rss0 = rss_bytes()
        t0 = time.perf_counter()
        graph.NearestVertex(target_vs[0])
        t1 = time.perf_counter()
        graph.NearestVertex(target_vs[1])
        self.first, self.second = t1 - t0, time.perf_counter() - t1
        self.rss = rss_bytes() - rss0

        def ours_nearest():
            for t in target_vs:
                graph.NearestVertex(t)

        def peer_nearest():
            for t in target_np:
                np.argmin(((points - t) ** 2).sum(axis=1))

        def ours_contains():
            for t in near_vs:
                graph.ContainsVertex(t)

        def peer_contains():
            for t in near_np:
                bool((((points - t) ** 2).sum(axis=1) < tol2).any())

        # The answers agree (random positions: no ties, no distance near the tolerance).
        for t, tn in zip(target_vs[:10], target_np[:10]):
            got = graph.NearestVertex(t).Coordinates()
            want = points[np.argmin(((points - tn) ** 2).sum(axis=1))]
            assert list(got) == list(want), (got, want)
        if contains:
            hits = sum(graph.ContainsVertex(t) for t in near_vs)
            assert hits == sum(bool((((points - t) ** 2).sum(axis=1) < tol2).any())
                               for t in near_np), hits
        self.batches = {"nearest": (ours_nearest, peer_nearest)}
        if contains:
            self.batches["contains"] = (ours_contains, peer_contains)
        self.best = {}

    def time_round(self):
        """One batch of each, ours then the peer's; keeps the best of each."""
        for method, (ours, peer) in self.batches.items():
            for key, fn in ((method, ours), (method + "_peer", peer)):
                self.best[key] = min(self.best.get(key, float("inf")), batch_seconds(fn))

    def row(self):
        return dict(n=self.n, first=self.first, second=self.second, rss=self.rss, **self.best)


def measure_all():
    # The sizes of the growth table take their rounds in turn, so that a change
    # in the machine's load reaches all of them.
    cases = [Case(n) for n in [FIXED] + SIZES]
    for _ in range(ROUNDS):
        for case in cases:
            case.time_round()
    rows = [case.row() for case in cases]
    del cases
    qf.clear_store()
    if "--no-large" not in sys.argv:
        large = Case(LARGE, contains=False)
        for _ in range(ROUNDS):
            large.time_round()
        rows.append(large.row())
        del large
        qf.clear_store()
    return rows


def before_rows():
    base = os.environ.get("QV_BEFORE")
    if not base:
        return None
    env = dict(os.environ, PYTHONPATH=base, QV_MODULE_DIR=base)
    args = [sys.executable, __file__, "--json"] + [a for a in sys.argv[1:] if a != "--json"]
    out = subprocess.run(args, env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def print_table(title, rows):
    print(title)
    print(f"  {'vertices':>9} {'first ms':>9} {'second ms':>10} {'rss MB':>7}   {'method':<15}"
          f"{'us/call':>9} {'numpy':>9} {'ours/np':>8} {'growth':>7}")
    fixed = next((r for r in rows if r["n"] == FIXED), None)
    rows = [r for r in rows if r["n"] != FIXED]
    for method in ("nearest", "contains"):
        base = next(r[method] for r in rows if method in r)
        for r in rows:
            if method not in r:
                continue
            name = "NearestVertex" if method == "nearest" else "ContainsVertex"
            ours = r[method] / CALLS * 1e6
            peer = r[method + "_peer"] / CALLS * 1e6
            growth = r[method] / base if r["n"] <= SIZES[-1] else float("nan")
            second = f"{r['second'] * 1e3:>10.2f}" if "second" in r else f"{'-':>10}"
            print(f"  {r['n']:>9} {r['first'] * 1e3:>9.2f} {second} {r['rss'] / 2**20:>7.1f}   "
                  f"{name:<15}{ours:>9.2f} {peer:>9.2f} {ours / peer:>8.3f} "
                  + (f"{growth:>7.2f}" if growth == growth else f"{'-':>7}"))
        within = [r[method] for r in rows if method in r and r["n"] <= SIZES[-1]]
        print(f"  {name}: 100 calls on {SIZES[0]:,} to {SIZES[-1]:,} vertices within "
              f"{max(within) / min(within):.2f}x of each other")
        if fixed is not None:
            print(f"  {name} on a graph of one vertex: {fixed[method] / CALLS * 1e6:.2f} us a call")


def main():
    if "--json" in sys.argv:
        print(json.dumps(measure_all()))
        return 0
    before = before_rows()
    if before:
        print_table(f"before ({os.environ['QV_BEFORE']})", before)
    print_table("ours: microseconds a call; ours/np below 1: faster than numpy", measure_all())
    return 0


if __name__ == "__main__":
    sys.exit(main())
