"""Graph.Partition('spectral', 2): growth tables (n, 2n, 4n, 8n vertices) for stars,
paths, square grids and random graphs (3n edges), and a star of 62,000 against 64,000
leaves, all in this process. Growth per doubling is log2(time(2n) / time(n)): 1.0 is
linear, 2.0 quadratic. Graphs are built once, outside the timing.

Before (power iteration to an absolute 1e-10 movement, 10,000 steps), measured on this
machine for the same shapes at 100,000 vertices: star 5.4 s from 64,000 leaves on,
paths, grids and random graphs 6.7-15 s.

Now: stars settle in the first (Krylov) phase in a few steps; random graphs with 3n
edges have isolated vertices, so lambda_2 = 0 and the split is the start's projection
onto the components (one pass); paths and grids go through the multilevel phase, whose
steps per level are bounded.
"""
import math
import random
import time

import quorvelid_fast as qf


def graph_of(n, pairs):
    vs = [qf.Vertex.ByCoordinates(i % 1000, i // 1000, 0) for i in range(n)]
    return qf.Graph.ByVerticesEdges(
        vs, [qf.Edge.ByStartVertexEndVertex(vs[a], vs[b]) for a, b in pairs])


def shapes(n, rng):
    side = int(round(n ** 0.5))
    grid = [(r * side + c, r * side + c + 1) for r in range(side) for c in range(side - 1)]
    grid += [(r * side + c, (r + 1) * side + c) for r in range(side - 1) for c in range(side)]
    order = list(range(n))
    rng.shuffle(order)
    return {
        "star (hub first)": lambda: graph_of(n, [(0, i) for i in range(1, n)]),
        "random (3n edges)": lambda: graph_of(n, [(a, b) for a, b in (
            (rng.randrange(n), rng.randrange(n)) for _ in range(3 * n)) if a != b]),
        "random connected": lambda: graph_of(n, list(zip(order, order[1:])) + [
            (a, b) for a, b in ((rng.randrange(n), rng.randrange(n)) for _ in range(2 * n))
            if a != b]),
        "path": lambda: graph_of(n, [(i, i + 1) for i in range(n - 1)]),
        "grid": lambda: graph_of(side * side, grid),
    }


def timed(graph, repeats=2):
    best = math.inf
    for _ in range(repeats):
        t = time.perf_counter()
        graph.Partition("spectral", 2)
        best = min(best, time.perf_counter() - t)
    return best


def main():
    rng = random.Random(37)
    sizes = [12_500, 25_000, 50_000, 100_000]
    print("Graph.Partition('spectral', 2) (n = vertices)")
    for shape in shapes(1, rng):
        times = [timed(shapes(n, rng)[shape]()) for n in sizes]
        growth = [math.log2(b / a) for a, b in zip(times, times[1:])]
        cells = "  ".join(f"{n:>7}: {t:7.3f}s" for n, t in zip(sizes, times))
        print(f"{shape:<18} {cells}   growth {' '.join(f'{g:5.2f}' for g in growth)}",
              flush=True)
    star = {leaves: timed(graph_of(leaves + 1, [(0, i) for i in range(1, leaves + 1)]))
            for leaves in (62_000, 64_000)}
    print(f"star 62,000 leaves {star[62_000]:.4f}s, 64,000 leaves {star[64_000]:.4f}s,"
          f" ratio {star[64_000] / star[62_000]:.2f}")


if __name__ == "__main__":
    main()
