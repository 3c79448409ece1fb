"""Cost of the Python call path for the cheapest methods, against the floor of a
C function call from Python (math.hypot with three floats), timed in
alternation with each measure; Mesh.ByFace of a 1,000-vertex random star against
earcut's triangulate_float64 on a ready array (bench_triangulate.py), timed in
alternation too; and the growth of a hub (n edges at one vertex, AdjacentEdges on it)."""
import math
import time
import timeit

import quorvelid_fast as qf
from bench_triangulate import mesh_star_against_earcut

# The goal for each measure, as a ratio to the floor.
GOALS = {
    "Vertex.ByCoordinates (growing store)": 1.3,
    "v.X()": 0.8,
    "v.Coordinates()": 1.3,
    "e.Length()": 1.5,
    "f.Area() (unit square)": 1.5,
    "v.GetDictionaryValue('id')": 1.5,
}

SETUP = """
qf.clear_store()
v = qf.Vertex.ByCoordinates(1.0, 2.0, 3.0)
v.SetDictionaryValue("id", 12345)
e = qf.Edge.ByCoordinates(0.0, 0.0, 0.0, 3.0, 4.0, 0.0)
f = qf.Face.ByVertices([qf.Vertex.ByCoordinates(0.0, 0.0, 0.0), qf.Vertex.ByCoordinates(1.0, 0.0, 0.0),
                        qf.Vertex.ByCoordinates(1.0, 1.0, 0.0), qf.Vertex.ByCoordinates(0.0, 1.0, 0.0)])
"""


FLOOR = "math.hypot(1.0, 2.0, 3.0)"


def paired_ns(stmt, g, number=100_000, repeat=15, setup=SETUP):
    """Best time per call of stmt and of the floor, timed in alternation so that
    both see the same load on a shared machine: (stmt ns, floor ns)."""
    # clear_store() before each repeat: the tables keep their capacity, so the
    # timed calls measure the call path rather than the kernel's first touch of
    # fresh memory.
    timer = timeit.Timer(stmt, setup=setup, globals=g)
    floor = timeit.Timer(FLOOR, globals=g)
    best, best_floor = float("inf"), float("inf")
    for _ in range(repeat):
        best_floor = min(best_floor, floor.timeit(number))
        best = min(best, timer.timeit(number))
    return best / number * 1e9, best_floor / number * 1e9


def loop_seconds(fn, number):
    # The loop shape of both sides of the growing-store ratio: a local callable,
    # three float constants.
    start = time.perf_counter()
    for _ in range(number):
        fn(1.0, 2.0, 3.0)
    return time.perf_counter() - start


def growing_store_ns(number=50_000, repeat=28):
    """As a user builds a model: no clear_store() between the timed calls, each
    batch timed beside a batch of the floor in the same loop shape. Rows past
    the most the tables ever held land in fresh memory, whose first touch (page
    faults, a few per hundred rows) is the kernel's cost, not the call path's;
    rows below it reuse memory that clear_store() kept. (vertex ns, floor ns)"""
    best, best_floor = float("inf"), float("inf")
    make = qf.Vertex.ByCoordinates
    for _ in range(repeat):
        best_floor = min(best_floor, loop_seconds(math.hypot, number))
        best = min(best, loop_seconds(make, number))
    qf.clear_store()
    return best / number * 1e9, best_floor / number * 1e9


def hub_seconds(n):
    qf.clear_store()
    hub = qf.Vertex.ByCoordinates(0.0, 0.0, 0.0)
    rim = [qf.Vertex.ByCoordinates(float(i), 1.0, 0.0) for i in range(n)]
    start = time.perf_counter()
    edges = [qf.Edge.ByStartVertexEndVertex(hub, r) for r in rim]
    build = time.perf_counter() - start
    start = time.perf_counter()
    edges[0].AdjacentEdges()
    adjacent = time.perf_counter() - start
    qf.clear_store()
    return build, adjacent


def main():
    # First, while the tables have never held a row: every timed call appends
    # to fresh memory, as when a user builds a model. The goal is measured here.
    # The tables keep the chunks they grew, so the regrown store below reuses them.
    fresh = growing_store_ns()
    g = {"qf": qf, "math": math}
    rows = [
        ("Vertex.ByCoordinates (growing store)", fresh),
        ("Vertex.ByCoordinates (regrown store)", growing_store_ns()),
        ("Vertex.ByCoordinates (cleared store)", paired_ns("qf.Vertex.ByCoordinates(1.0, 2.0, 3.0)", g)),
        ("v.X()", paired_ns("v.X()", g)),
        ("v.Coordinates()", paired_ns("v.Coordinates()", g)),
        ("e.Length()", paired_ns("e.Length()", g)),
        ("f.Area() (unit square)", paired_ns("f.Area()", g)),
        ("v.GetDictionaryValue('id')", paired_ns("v.GetDictionaryValue('id')", g)),
    ]
    qf.clear_store()
    print(f"each measure beside the floor {FLOOR}, timed in alternation")
    for name, (ns, floor) in rows:
        ratio = ns / floor
        goal = GOALS.get(name)
        verdict = "" if goal is None else f"   goal <= {goal:.1f}x: {'met' if ratio <= goal else 'NOT met'}"
        print(f"{name:40} {ns:8.1f} ns  floor {floor:6.1f} ns  {ratio:5.2f}x{verdict}")

    mesh_star_against_earcut()
    print("hub: n edges at one vertex (goal: n log n or better, each doubling ~2x)")
    previous = None
    for n in (20_000, 40_000, 80_000, 160_000):
        build, adjacent = hub_seconds(n)
        growth = "" if previous is None else (
            f"   x{build / previous[0]:4.1f} / x{adjacent / previous[1]:4.1f} per doubling")
        print(f"  n={n:7d}  build {build * 1e3:8.1f} ms   AdjacentEdges {adjacent * 1e3:7.2f} ms{growth}")
        previous = (build, adjacent)


if __name__ == "__main__":
    main()
