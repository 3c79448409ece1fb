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


# Holes that share a vertex object with each other go the scanning route; their bridged ring
# still folds over itself (a triangle turned against the face), found and left open.
@pytest.mark.xfail(strict=True, reason="holes sharing a vertex: the ring folds at the pinch")
def test_holes_sharing_a_corner_tile_the_face():
    points = {}

    def corner(x, y):
        return points.setdefault((x, y), vertex(x, y))

    def ring(*xy):
        return qf.Wire.ByVertices([corner(x, y) for x, y in xy], True)

    face = qf.Face.ByWires([ring((0, 0), (4, 0), (4, 4), (0, 4)),
                            ring((1, 1), (2, 1), (2, 2)), ring((2, 1), (3, 1), (3, 2))])
    assert math.isclose(qf.Mesh.ByFace(face).Area(), face.Area(), rel_tol=1e-12)
