"""Navigation on a 20 x 20 x 20 complex of unit boxes (8,000 cells, 9,261 distinct vertices).

Times, best of a few runs: building the complex (the merge), Topology.SubTopologies(cc,
"vertex") and the complex's vertices through Topology.Vertices (CellComplex::vertices: every
cell's vertices, first-seen over the walk), both returning one new Vertex object per vertex.
The Python CellComplex class has no Vertices method of its own, so the second line reaches the
same kernel collector through Topology. No peer is named for these; the times are printed for
tracking only.
"""
import math
import time

import quorvelid_fast as qf

N = 20
REPEATS = 5


def best_seconds(fn, repeats=REPEATS):
    best = math.inf
    result = None
    for _ in range(repeats):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


def box_complex():
    cells = [qf.Cell.Box(x, y, z) for x in range(N) for y in range(N) for z in range(N)]
    start = time.perf_counter()
    cc = qf.CellComplex.ByCells(cells)
    return time.perf_counter() - start, cc


def main():
    seconds, cc = box_complex()
    print(f"CellComplex.ByCells of {N}x{N}x{N} boxes: {seconds * 1e3:.1f} ms, "
          f"{cc.NumCells()} cells")
    seconds, vs = best_seconds(lambda: qf.Topology.SubTopologies(cc, "vertex"))
    print(f"Topology.SubTopologies(cc, \"vertex\"): {seconds * 1e3:.1f} ms, {len(vs)} vertices")
    seconds, vs = best_seconds(lambda: qf.Topology.Vertices(cc))
    print(f"CellComplex vertices (Topology.Vertices): {seconds * 1e3:.1f} ms, {len(vs)} vertices")
    qf.clear_store()


if __name__ == "__main__":
    main()
