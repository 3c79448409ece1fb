"""Growth tables for Booleans that used to cost the square of the work, or 10-50x after one
change of shape: two tall cylinders intersected (against the same at height 0.01).

Each row times one operation at n, 2n, 4n and 8n (best of a few runs, in this process) and
prints the growth per doubling, log2(time(2n) / time(n)): 1.0 is linear, 2.0 quadratic. The
shape-change rows print the ratio of the two shapes at each size, measured in the same run.
"""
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


def main():
    print("Intersection of two cylinders (n = segments)")
    sizes = sizes_from(16_000)
    tall = [time_intersection(cylinder_pair(n, 4.0)) for n in sizes]
    flat = [time_intersection(cylinder_pair(n, 0.01)) for n in sizes]
    row("cylinders, height 4", sizes, tall)
    row("cylinders, height 0.01", sizes, flat)
    ratio_row("height 4 / height 0.01", sizes, tall, flat)


if __name__ == "__main__":
    main()
