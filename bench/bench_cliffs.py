"""Growth tables for inputs that used to cost the square of the work, or 10-200x after one
change of shape: Face.AdjacentFaces of a cylinder cap, the graph set operations on stars
written hub first (against leaf first) and on complete graphs, the spectral partition, and
DBSCAN at eps = 0 (against eps = 1e-9).

Each row times one operation at n, 2n, 4n and 8n (best of a few runs, in this process) and
prints the growth per doubling, log2(time(2n) / time(n)): 1.0 is linear, 2.0 quadratic. The
shape-change rows print the ratio of the two shapes at each size, measured in the same run.
"""
import math
import random
import time

import quorvelid_fast as qf

REPEATS = 5


def best(f, repeats=REPEATS):
    times = []
    for _ in range(repeats):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


def row(name, sizes, times):
    growth = [math.log2(b / a) for a, b in zip(times, times[1:])]
    cells = "  ".join(f"{n:>8}: {t:8.4f}s" for n, t in zip(sizes, times))
    print(f"{name:<34} {cells}   growth {' '.join(f'{g:4.2f}' for g in growth)}"
          f"  (max {max(growth):.2f})")


def ratio_row(name, sizes, slow, fast):
    cells = "  ".join(f"{n:>8}: {a / b:7.2f}x" for n, a, b in zip(sizes, slow, fast))
    print(f"{name:<34} {cells}   (max {max(a / b for a, b in zip(slow, fast)):.2f}x)")


def sizes_from(n):
    return [n, 2 * n, 4 * n, 8 * n]


# ---- Face.AdjacentFaces ----

def adjacent_faces_of_cap(segments):
    cell = qf.Cell.Cylinder(segments=segments)
    cap = max(cell.Faces(), key=lambda f: len(f.Edges()))
    result = []
    t = best(lambda: result.append(len(cap.AdjacentFaces())))
    assert result[0] == segments + 1, result[0]
    return t


# ---- graph set operations ----

def star(leaves, hub_first):
    hub = qf.Vertex.ByCoordinates(0, 0, 0)
    vs = [qf.Vertex.ByCoordinates(1 + i % 400, i // 400, 0) for i in range(leaves)]
    edges = [qf.Edge.ByStartVertexEndVertex(hub, v) if hub_first
             else qf.Edge.ByStartVertexEndVertex(v, hub) for v in vs]
    return qf.Graph.ByVerticesEdges([hub] + vs, edges)


def complete(vertices):
    vs = [qf.Vertex.ByCoordinates(i % 30, i // 30, 0) for i in range(vertices)]
    edges = [qf.Edge.ByStartVertexEndVertex(vs[a], vs[b])
             for a in range(vertices) for b in range(a + 1, vertices)]
    return qf.Graph.ByVerticesEdges(vs, edges)


SET_OPERATIONS = ["Intersect", "Union", "Difference", "SymmetricDifference"]


def time_set_operation(name, g1, g2):
    op = getattr(qf.Graph, name)
    return best(lambda: op(g1, g2))


# ---- spectral partition ----

def graph_of(n, pairs):
    vs = [qf.Vertex.ByCoordinates(i % 1000, i // 1000, 0) for i in range(n)]
    return qf.Graph.ByVerticesEdges(
        vs, [qf.Edge.ByStartVertexEndVertex(vs[a], vs[b]) for a, b in pairs])


def spectral_graphs(n, rng):
    side = int(round(n ** 0.5))
    grid = [(r * side + c, r * side + c + 1) for r in range(side) for c in range(side - 1)]
    grid += [(r * side + c, (r + 1) * side + c) for r in range(side - 1) for c in range(side)]
    return {
        "star (hub first)": graph_of(n, [(0, i) for i in range(1, n)]),
        "random (3n edges)": graph_of(n, [(a, b) for a, b in
                                          ((rng.randrange(n), rng.randrange(n))
                                           for _ in range(3 * n)) if a != b]),
        "path": graph_of(n, [(i, i + 1) for i in range(n - 1)]),
        "grid": graph_of(side * side, grid),
    }


# ---- DBSCAN ----

def random_points(n, rng):
    return [qf.Vertex.ByCoordinates(rng.random(), rng.random(), rng.random()) for _ in range(n)]


def main():
    rng = random.Random(37)
    print("Face.AdjacentFaces of a cylinder cap (n = segments)")
    sizes = sizes_from(25_000)
    row("AdjacentFaces", sizes, [adjacent_faces_of_cap(n) for n in sizes])

    print("\nGraph set operations on two stars of n edges")
    sizes = sizes_from(12_500)
    stars = {n: {hub_first: (star(n, hub_first), star(n, hub_first))
                 for hub_first in (True, False)} for n in sizes}
    for name in SET_OPERATIONS:
        hub = [time_set_operation(name, *stars[n][True]) for n in sizes]
        leaf = [time_set_operation(name, *stars[n][False]) for n in sizes]
        row(f"{name} (hub first)", sizes, hub)
        row(f"{name} (leaf first)", sizes, leaf)
        ratio_row(f"{name} hub first / leaf first", sizes, hub, leaf)
    print("\nGraph set operations on complete graphs (n = edges, about)")
    counts = [100, 141, 200, 283]
    pairs = {v: (complete(v), complete(v)) for v in counts}
    sizes = [v * (v - 1) // 2 for v in counts]
    for name in SET_OPERATIONS:
        row(f"{name} (complete)", sizes, [time_set_operation(name, *pairs[v]) for v in counts])

    print("\nGraph.Partition('spectral', 2) (n = vertices)")
    sizes = sizes_from(6_250)
    graphs = {n: spectral_graphs(n, rng) for n in sizes}
    for shape in graphs[sizes[0]]:
        row(f"spectral {shape}", sizes,
            [best(lambda g=graphs[n][shape]: g.Partition("spectral", 2), repeats=1)
             for n in sizes])

    print("\nCluster.DBSCAN on n random points in the unit cube")
    sizes = sizes_from(10_000)
    clouds = {n: random_points(n, rng) for n in sizes}
    zero = [best(lambda p=clouds[n]: qf.Cluster.DBSCAN(p, 0.0)) for n in sizes]
    tiny = [best(lambda p=clouds[n]: qf.Cluster.DBSCAN(p, 1e-9)) for n in sizes]
    row("DBSCAN eps=0", sizes, zero)
    row("DBSCAN eps=1e-9", sizes, tiny)
    ratio_row("DBSCAN eps=0 / eps=1e-9", sizes, zero, tiny)


if __name__ == "__main__":
    main()
