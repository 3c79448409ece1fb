"""Faces with many holes: their meshes and triangulations tile the face exactly once."""
import math

import pytest

import quorvelid_fast as qf
from helpers import vertex, wire

SIDE = 0.0774596669  # a hole's side: 40,000 holes take 240 of the 3,600 square units


def grid_of_holes(k, width=60.0):
    """A width x width square with k x k square holes, one in the middle of each cell."""
    step = width / k
    holes = []
    for i in range(k):
        for j in range(k):
            x, y = step * i + step / 2, step * j + step / 2
            holes.append(wire((x, y, 0), (x + SIDE, y, 0), (x + SIDE, y + SIDE, 0),
                              (x, y + SIDE, 0)))
    return qf.Face.ByWires([wire((0, 0, 0), (width, 0, 0), (width, width, 0), (0, width, 0))]
                           + holes)


def turned_area(triangle, normal):
    a, b, c = (t.Coordinates() for t in triangle)
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    cross = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    return 0.5 * sum(n * x for n, x in zip(normal, cross))


# Rows of equal holes along the axes, upright and turned over: every triangle turns with
# the face, a hole's 4 corners and 2 bridge ends add 6 triangles, and the areas agree.
@pytest.mark.parametrize("k, inverted", [(5, False), (5, True), (25, False), (25, True),
                                         (60, False), (60, True)])
def test_grid_of_holes_triangulates_completely(k, inverted):
    face = grid_of_holes(k)
    if inverted:
        face = face.Invert()
    area = face.Area()
    assert math.isclose(area, 60.0 * 60.0 - k * k * SIDE * SIDE, rel_tol=1e-9)
    triangles = face.Triangulate()
    assert len(triangles) == 6 * k * k + 2
    normal = face.Normal()
    assert min(turned_area(t, normal) for t in triangles) > 0.0
    assert math.isclose(sum(turned_area(t, normal) for t in triangles), area, rel_tol=1e-9)
    mesh = qf.Mesh.ByFace(face)
    assert mesh.NumTriangles() == 6 * k * k + 2
    assert math.isclose(mesh.Area(), area, rel_tol=1e-9)


# The face that meshed with area 2714.7 once turned over: 40,000 holes leave 3,360.
def test_forty_thousand_holes_turned_over_mesh_to_3360():
    mesh = qf.Mesh.ByFace(grid_of_holes(200).Invert())
    assert mesh.NumTriangles() == 6 * 40000 + 2
    assert math.isclose(mesh.Area(), 3360.0, rel_tol=1e-9)


# Holes that share a vertex object with each other or with the outline: the ring visits it
# once per ring through it. The mesh and the triangles tile the face: areas add up, none
# turns against the face, none covers a hole's inside (each hole's centroid).
SQUARE = [(0, 0), (4, 0), (4, 4), (0, 4)]
NOTCHED = [(0, 0), (4, 0), (4, 2), (4, 4), (0, 4)]


@pytest.mark.parametrize("outline, holes", [
    (SQUARE, [[(1, 1), (2, 1), (2, 2)], [(2, 1), (3, 1), (3, 2)]]),
    (SQUARE, [[(1, 1), (2, 1), (2, 2), (1, 2)], [(2, 2), (3, 2), (3, 3), (2, 3)]]),
    (SQUARE, [[(2, 2), (3, 1.5), (3, 2.5)], [(2, 2), (2.5, 3), (1.5, 3)],
              [(2, 2), (1, 2.5), (1, 1.5)], [(2, 2), (1.5, 1), (2.5, 1)]]),
    (NOTCHED, [[(2, 1), (4, 2), (2, 3)]]),
    (NOTCHED, [[(2, 1), (4, 2), (2, 3)], [(1, 1), (2, 1), (1.5, 2)]]),
    ([(0, 0), (5, 0), (5, 5), (0, 5)],
     [[(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)] for i, j in
      ((1, 1), (1, 3), (2, 2), (3, 1), (3, 3))]),
    # Shared corners that close a loop leave material joined only through pinch points: no
    # one ring describes such a face without crossing itself, and its triangles fold.
    pytest.param([(0, 0), (6, 0), (6, 6), (0, 6)],
                 [[(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
                  for i in range(1, 5) for j in range(1, 5) if (i + j) % 2 == 0],
                 marks=pytest.mark.xfail(strict=True, reason="pinched loops of holes fold")),
], ids=["corner", "diagonal squares", "four about a vertex", "outline", "outline and hole",
        "five in an X", "checkerboard 4 x 4"])
@pytest.mark.parametrize("inverted", [False, True])
def test_holes_sharing_a_vertex_tile_the_face(outline, holes, inverted):
    points = {}

    def corner(x, y):
        return points.setdefault((x, y), vertex(x, y))

    def ring(xy):
        return qf.Wire.ByVertices([corner(x, y) for x, y in xy], True)

    face = qf.Face.ByWires([ring(outline)] + [ring(h) for h in holes])
    if inverted:
        face = face.Invert()
    area = face.Area()
    assert math.isclose(area, hole_area(outline) - sum(hole_area(h) for h in holes),
                        rel_tol=1e-12)
    assert math.isclose(qf.Mesh.ByFace(face).Area(), area, rel_tol=1e-12)
    normal = face.Normal()
    triangles = face.Triangulate()
    assert min(turned_area(t, normal) for t in triangles) > 0.0
    assert math.isclose(sum(turned_area(t, normal) for t in triangles), area, rel_tol=1e-12)
    for h in holes:
        inside = [sum(c[i] for c in h[:3]) / 3 for i in (0, 1)]
        for t in triangles:
            a, b, c = (v.Coordinates() for v in t)
            assert not all(turned_area_2d(p, q, inside, normal) > 0.0
                           for p, q in ((a, b), (b, c), (c, a)))


def hole_area(h):
    return 0.5 * abs(sum(h[i][0] * h[i - 1][1] - h[i - 1][0] * h[i][1] for i in range(len(h))))


def turned_area_2d(p, q, x, normal):
    return 0.5 * normal[2] * ((q[0] - p[0]) * (x[1] - p[1]) - (q[1] - p[1]) * (x[0] - p[0]))
