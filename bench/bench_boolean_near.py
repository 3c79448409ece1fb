"""Booleans of a sphere with its copy moved a little: closed shells, volumes and closed meshes
of near-coincident operands.

Spheres 32 x 16, 48 x 24 and 64 x 32 (Cell.Sphere, u x v segments) with a copy shifted along x
by 1e-9, 1e-8, ..., 1e-3 (and 3e-6, 3e-5), and the 126 x 63 sphere with a copy turned by 1e-6,
1e-5, ..., 1e-2 degrees about an axis through its centre. Per case one line: A's volume and the
inclusion-exclusion gaps (union + intersection - A - B, difference + intersection - A; an empty
result counts 0). Then per operation (Union, Intersection, Difference) one line: whether every
shell is closed, the volume (Volume(mantissa=None)) and that less A's, the unpaired edges of the
result's mesh (Mesh.ByCell read back through ToOBJ on vertices welded by position: each triangle
edge must be used exactly twice, once each way) and the time of the operation (best of a few
runs). The last line counts the results with an open shell and those with unpaired mesh edges.

Usage: QV_MODULE_DIR=build/python /usr/bin/python3 bench/bench_boolean_near.py
"""
import math
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))
sys.path.insert(0, os.environ.get("QV_MODULE_DIR", os.path.join(HERE, "..", "build", "python")))

import quorvelid_fast as qf  # noqa: E402
from helpers import unpaired_edges, welded_surface  # noqa: E402

T = qf.Topology
REPEATS = 3
OPERATIONS = ("Union", "Intersection", "Difference")
SHIFTS = (1e-9, 1e-8, 1e-7, 1e-6, 3e-6, 1e-5, 3e-5, 1e-4, 1e-3)
TURNS = (1e-6, 1e-5, 1e-4, 1e-3, 1e-2)
TURN_AXIS = (0.3, 0.5, 0.8)


def sphere(u, v):
    return qf.Cell.Sphere(u_segments=u, v_segments=v)


def cases():
    """(name, A, B): the shifted copies, then the turned ones (about the origin, the centre)."""
    for u, v in ((32, 16), (48, 24), (64, 32)):
        for d in SHIFTS:
            yield f"{u}x{v} shifted {d:g}", sphere(u, v), T.Translate(sphere(u, v), d, 0, 0)
    for deg in TURNS:
        yield (f"126x63 turned {deg:g} deg", sphere(126, 63),
               T.Rotate(sphere(126, 63), qf.Vertex.ByCoordinates(0, 0, 0), list(TURN_AXIS), deg))


def timed(op, a, b):
    """The result (None when empty) and the best time of the operation."""
    best, result = math.inf, None
    for _ in range(REPEATS):
        start = time.perf_counter()
        try:
            result = getattr(T, op)(a, b)
        except ValueError:
            result = None
        best = min(best, time.perf_counter() - start)
    return result, best


def unpaired(cell):
    _, triangles, _ = welded_surface(qf.Mesh.ByCell(cell))
    return len(unpaired_edges(triangles))


def main():
    open_shells = open_meshes = 0
    for name, a, b in cases():
        va, vb = a.Volume(mantissa=None), b.Volume(mantissa=None)
        results = {op: timed(op, a, b) for op in OPERATIONS}
        volume = {op: 0.0 if r is None else r.Volume(mantissa=None)
                  for op, (r, _) in results.items()}
        gaps = (volume["Union"] + volume["Intersection"] - va - vb,
                volume["Difference"] + volume["Intersection"] - va)
        print(f"{name}: A {va:.9f}, union + intersection - A - B {gaps[0]:+.2e}, "
              f"difference + intersection - A {gaps[1]:+.2e}")
        for op, (r, seconds) in results.items():
            if r is None:
                print(f"  {op:12s} empty{'':69s} {seconds * 1e3:8.1f} ms")
                continue
            closed = all(s.IsClosed() for s in T.Shells(r))
            edges = unpaired(r)
            open_shells += not closed
            open_meshes += edges != 0
            print(f"  {op:12s} shells {'closed' if closed else 'OPEN  '}, "
                  f"volume {volume[op]:.9f} (A {volume[op] - va:+.2e}), "
                  f"unpaired mesh edges {edges:5d} {seconds * 1e3:8.1f} ms")
    print(f"results with an open shell: {open_shells}; with unpaired mesh edges: {open_meshes}")


if __name__ == "__main__":
    main()
