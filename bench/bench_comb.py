"""Mesh.ByFace of a comb against mapbox-earcut on the same comb.

The comb has n/4 teeth 10 tall and 1 wide with gaps of 1, on a base 1 deep: its ear loop
cuts every tooth, then fans across the row of tooth feet left on the base, each fan triangle
long and thin beside the teeth still standing. The comb is timed along the axes and turned
by 30 degrees in its plane, at 10k, 20k and 40k vertices.

Each row prints the time at each size (best of the rounds) and the growth per doubling,
log2(time(2n) / time(n)): 1.0 is linear, 2.0 quadratic. Mesh.ByFace reads the face from the
store; earcut's triangulate_float64 gets a ready float64 array. The two alternate round by
round, so both see the same load on a shared machine. Without python3-mapbox-earcut (Debian
package) the rows of ours are printed alone.
"""
import math

import quorvelid_fast as qf
from bench_cliffs import best, ratio_row, row

SIZES = [10_000, 20_000, 40_000]
TURNS = [0.0, 30.0]
ROUNDS = 5


def comb_points(n, turn_degrees):
    """The comb of n/4 teeth (n + 2 vertices), counter-clockwise from the base's left end."""
    teeth = n // 4
    points = [(0.0, -1.0), (2.0 * teeth - 1.0, -1.0)]
    for k in reversed(range(teeth)):
        x0, x1 = 2.0 * k, 2.0 * k + 1.0
        points += [(x1, 0.0), (x1, 10.0), (x0, 10.0), (x0, 0.0)]
    c, s = math.cos(math.radians(turn_degrees)), math.sin(math.radians(turn_degrees))
    return [(x * c - y * s, x * s + y * c) for x, y in points]


def load_earcut():
    try:
        import mapbox_earcut
        import numpy
    except ImportError:
        return None
    return mapbox_earcut, numpy


def time_pair(points, earcut):
    """(Mesh.ByFace s, earcut s or None), best of ROUNDS alternating rounds."""
    qf.clear_store()
    face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(x, y, 0.0) for x, y in points])
    mesh = qf.Mesh.ByFace(face)
    assert mesh.NumTriangles() == len(points) - 2, mesh.NumTriangles()
    ours, peer = math.inf, math.inf
    if earcut is not None:
        module, numpy = earcut
        array = numpy.array(points, dtype=numpy.float64).reshape(-1, 2)
        rings = numpy.array([len(points)], dtype=numpy.uint32)
        assert len(module.triangulate_float64(array, rings)) == 3 * (len(points) - 2)
    for _ in range(ROUNDS):
        ours = min(ours, best(lambda: qf.Mesh.ByFace(face), 1))
        if earcut is not None:
            peer = min(peer, best(lambda: module.triangulate_float64(array, rings), 1))
    qf.clear_store()
    return ours, (peer if earcut is not None else None)


def main():
    earcut = load_earcut()
    if earcut is None:
        print("note: python3-mapbox-earcut (or numpy) is not installed; timing ours alone")
    print(f"Mesh.ByFace of a comb (n vertices), best of {ROUNDS} rounds alternating with earcut")
    for turn in TURNS:
        measured = [time_pair(comb_points(n, turn), earcut) for n in SIZES]
        ours = [t for t, _ in measured]
        label = f"comb turned {turn:g} deg"
        row(f"{label}: Mesh.ByFace", SIZES, ours)
        if earcut is not None:
            peer = [t for _, t in measured]
            row(f"{label}: earcut", SIZES, peer)
            ratio_row(f"{label}: ours / earcut", SIZES, ours, peer)
            last = ours[-1] / peer[-1]
            print(f"{'':<34} at {SIZES[-1]}: {last:.2f}x earcut "
                  f"(goal <= 2: {'met' if last <= 2 else 'NOT met'})")
        growth = max(math.log2(b / a) for a, b in zip(ours, ours[1:]))
        print(f"{'':<34} growth of ours at most {growth:.2f} per doubling "
              f"(goal <= 1.3: {'met' if growth <= 1.3 else 'NOT met'})")


if __name__ == "__main__":
    main()
