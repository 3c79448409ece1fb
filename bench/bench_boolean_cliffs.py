"""Growth tables for Booleans that used to cost the square of the work, or 10-50x after one
change of shape: the union of two identical square prisms with collinear corners along their
sides (against the same prisms shifted), two tall cylinders intersected (against the same at
height 0.01), the prism
of a comb of n teeth intersected with a box over every tooth (against a box over one), and a
chain of sphere unions (the faces of the accumulated solid, and the time of one union, at n
unions).

Each row times one operation at n, 2n, 4n and 8n (best of a few runs, in this process) and
prints the growth per doubling, log2(time(2n) / time(n)): 1.0 is linear, 2.0 quadratic. The
shape-change rows print the ratio of the two shapes at each size, measured in the same run.
"""
import math
import time

import quorvelid_fast as qf
from bench_cliffs import best, ratio_row, row, sizes_from

REPEATS = 3


def cylinder_pair(segments, height):
    """Two cylinders of radius 1 and `segments` sides, the second 0.3 along x and 0.3 of the
    height up."""
    return (qf.Cell.Cylinder(0, 0, 0, 1, height, segments),
            qf.Cell.Cylinder(0.3, 0, 0.3 * height, 1, height, segments))


def time_intersection(pair):
    return best(lambda: qf.Topology.Intersection(*pair), repeats=REPEATS)


def comb(teeth):
    """The prism (height 1) of a comb: a spine -1 <= y <= 0 under teeth 2k <= x <= 2k + 1 up
    to y = 10."""
    points = [(0, -1, 0), (2 * teeth - 1, -1, 0)]
    for k in reversed(range(teeth)):
        x0, x1 = 2 * k, 2 * k + 1
        points += [(x1, 10, 0), (x0, 10, 0)] if k == teeth - 1 else [(x1, 0, 0), (x1, 10, 0),
                                                                      (x0, 10, 0)]
        if k > 0:
            points.append((x0, 0, 0))
    face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(*p) for p in points])
    return qf.Cell.Prism(face, 1.0)


def spiral_sphere(k):
    """The k-th sphere (12 x 6) of a spiral, each overlapping the last few."""
    angle, reach = 0.6 * k, 0.7 * math.sqrt(k)
    return qf.Cell.Sphere(reach * math.cos(angle), reach * math.sin(angle), 0.03 * k, 1, 12, 6)


# Unions timed at each size: the mean of the last few before it.
CHAIN_WINDOW = 5


def sphere_chain(sizes):
    """The faces after sizes[i] unions and the mean time of the unions just before."""
    acc = spiral_sphere(0)
    times = []
    faces, per_union = [], []
    for k in range(1, sizes[-1] + 1):
        s = spiral_sphere(k)
        t = time.perf_counter()
        acc = qf.Topology.Union(acc, s)
        times.append(time.perf_counter() - t)
        if k in sizes:
            faces.append(len(acc.Faces()))
            per_union.append(sum(times[-CHAIN_WINDOW:]) / CHAIN_WINDOW)
    return faces, per_union


def square_prism(k, shift=(0.0, 0.0)):
    """The unit-square prism (height 1) with k corners along each side of its base."""
    sx, sy = shift
    points = []
    for side in range(4):
        for i in range(k):
            t = i / k
            x, y = [(t, 0), (1, t), (1 - t, 1), (0, 1 - t)][side]
            points.append((x + sx, y + sy, 0))
    return qf.Cell.Prism(qf.Face.ByVertices([qf.Vertex.ByCoordinates(*p) for p in points]), 1.0)


def time_union(pair):
    return best(lambda: qf.Topology.Union(*pair), repeats=REPEATS)


def main():
    print("Union of two prisms over a square with n corners per side: identical (coplanar, "
          "collinear corners) and shifted (general position)")
    sizes = [1_000, 2_000, 4_000]
    same = [time_union((square_prism(n), square_prism(n))) for n in sizes]
    apart = [time_union((square_prism(n), square_prism(n, (0.37, 0.26)))) for n in sizes]
    row("identical prisms", sizes, same)
    row("shifted prisms", sizes, apart)
    ratio_row("identical / shifted", sizes, same, apart)

    print("\nIntersection of two cylinders (n = segments)")
    sizes = sizes_from(16_000)
    tall = [time_intersection(cylinder_pair(n, 4.0)) for n in sizes]
    flat = [time_intersection(cylinder_pair(n, 0.01)) for n in sizes]
    row("cylinders, height 4", sizes, tall)
    row("cylinders, height 0.01", sizes, flat)
    ratio_row("height 4 / height 0.01", sizes, tall, flat)

    print("\nIntersection of a comb's prism with a box (n = teeth)")
    sizes = sizes_from(4_000)
    combs = {n: comb(n) for n in sizes}
    every = [time_intersection((combs[n], qf.Cell.Box(-1, 2, -1, 2 * n + 1, 4, 3))) for n in sizes]
    one = [time_intersection((combs[n], qf.Cell.Box(-0.5, 2, -1, 2, 4, 3))) for n in sizes]
    row("comb, box over every tooth", sizes, every)
    row("comb, box over one tooth", sizes, one)

    print("\nA chain of unions of 12 x 6 spheres along a spiral (n = unions)")
    sizes = sizes_from(25)
    faces, per_union = sphere_chain(sizes)
    print(f"{'faces of the result':<34} " + "  ".join(f"{n:>8}: {f:9d}" for n, f in
                                                       zip(sizes, faces)))
    row("time of one union", sizes, per_union)
    for segments in (32, 64):
        union = qf.Topology.Union(qf.Cell.Sphere(0, 0, 0, 1, segments, segments // 2),
                                  qf.Cell.Sphere(0.5, 0.3, 0.2, 1, segments, segments // 2))
        print(f"union of two {segments} x {segments // 2} spheres: {len(union.Faces())} faces "
              f"({2 * segments * segments // 2} input faces)")


if __name__ == "__main__":
    main()
