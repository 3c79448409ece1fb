"""Growth tables for two triangulation inputs whose cost grows with the square of the work.

1. Nearly collinear rings: Mesh.ByFace of an ellipse of width 1 and length 1e-6 against the
   same ellipse of length 1 (the shape-change ratio at each size, measured in the same run).
   Also a flat arc of sag 1e-6 closed by its chord, along the x axis and turned in its plane.
2. Faces with many square holes on a grid: Mesh.ByFace of the face and of the face turned
   over (Face.Invert) against a simple polygon of as many vertices, with the mesh's area
   against the face's (a triangulation that overlaps itself or leaves part out shows as a
   difference).

Each row times one operation at n, 2n, 4n and 8n (best of a few runs) and prints the growth per
doubling, log2(time(2n) / time(n)): 1.0 is linear, 2.0 quadratic.
"""
import math

import quorvelid_fast as qf
from bench_cliffs import best, ratio_row, row


def holed_face(holes, width=60.0, side=0.0774596669):
    """A width x width square with holes (a square number) square holes on a grid."""
    v = qf.Vertex.ByCoordinates
    k = int(round(math.sqrt(holes)))
    step = width / k
    outer = qf.Wire.ByVertices([v(0, 0, 0), v(width, 0, 0), v(width, width, 0), v(0, width, 0)],
                               True)
    wires = [outer]
    for i in range(k):
        for j in range(k):
            x, y = step * i + step / 2, step * j + step / 2
            wires.append(qf.Wire.ByVertices(
                [v(x, y, 0), v(x + side, y, 0), v(x + side, y + side, 0), v(x, y + side, 0)],
                True))
    return qf.Face.ByWires(wires)


def triangulation_cliffs():
    sizes = [6250, 12500, 25000, 50000]
    flat = [best(lambda n=n: qf.Mesh.ByFace(qf.Face.Ellipse(width=1, length=1e-6, sides=n)), 3)
            for n in sizes]
    round_ = [best(lambda n=n: qf.Mesh.ByFace(qf.Face.Ellipse(width=1, length=1, sides=n)))
              for n in sizes]
    row("ellipse 1 x 1e-6 Mesh.ByFace", sizes, flat)
    row("ellipse 1 x 1 Mesh.ByFace", sizes, round_)
    ratio_row("flat / round", sizes, flat, round_)

    hole_sizes = [5000, 10000, 20000, 40000]
    faces = [holed_face(h) for h in hole_sizes]
    counts = [len(f.Wires()) - 1 for f in faces]
    times = [best(lambda f=f: qf.Mesh.ByFace(f), 3) for f in faces]
    inverted = [best(lambda f=f: qf.Mesh.ByFace(f.Invert()), 3) for f in faces]
    # The peer: a simple polygon of as many vertices (4 per hole and the outline's 4).
    simple = [best(lambda h=h: qf.Mesh.ByFace(qf.Face.Ellipse(width=60, length=60,
                                                               sides=4 * h + 4)), 3)
              for h in counts]
    row("holed face Mesh.ByFace", counts, times)
    row("inverted holed face Mesh.ByFace", counts, inverted)
    row("simple polygon, as many vertices", counts, simple)
    ratio_row("holed / simple", counts, times, simple)
    for h, f in zip(counts, faces):
        print(f"  {h:>6} holes: face area {f.Area():.4f}  mesh area {qf.Mesh.ByFace(f).Area():.4f}"
              f"  inverted {qf.Mesh.ByFace(f.Invert()).Area():.4f}")


def flat_arc(n, sag=1e-6, turn=0.0):
    """n points on a parabola of sag `sag` over [0, 1], turned by `turn` in the xy plane."""
    c, s = math.cos(turn), math.sin(turn)
    v = qf.Vertex.ByCoordinates
    vertices = []
    for i in range(n):
        x = i / (n - 1)
        y = 4.0 * sag * x * (1.0 - x)
        vertices.append(v(c * x - s * y, s * x + c * y, 0))
    return qf.Face.ByVertices(vertices)


def sliver_cliffs():
    sizes = [25000, 50000, 100000, 200000]
    faces = [flat_arc(n) for n in sizes]
    row("flat arc (sag 1e-6) Mesh.ByFace", sizes,
        [best(lambda f=f: qf.Mesh.ByFace(f), 2) for f in faces])
    faces = [flat_arc(n, turn=0.7) for n in sizes]
    row("same arc turned 0.7 rad", sizes, [best(lambda f=f: qf.Mesh.ByFace(f), 2) for f in faces])


if __name__ == "__main__":
    triangulation_cliffs()
    sliver_cliffs()
