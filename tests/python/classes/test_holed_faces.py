"""Faces with many holes: their meshes and triangulations tile the face exactly once."""
import math

import pytest

import quorvelid_fast as qf
from helpers import signed_volume, unpaired_edges, vertex, welded_surface, wire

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


# Turned over, the face of 40,000 holes meshes to its own area, 3,360: a mesh folded over
# its holes adds up to another (2714.7 for this face).
def test_forty_thousand_holes_turned_over_mesh_to_3360():
    mesh = qf.Mesh.ByFace(grid_of_holes(200).Invert())
    assert mesh.NumTriangles() == 6 * 40000 + 2
    assert math.isclose(mesh.Area(), 3360.0, rel_tol=1e-9)


# Holes that share a vertex object with each other or with the outline: the ring visits it
# once per ring through it. The mesh and the triangles tile the face: areas add up, none
# turns against the face, none covers a hole's inside (each hole's centroid).
SQUARE = [(0, 0), (4, 0), (4, 4), (0, 4)]
NOTCHED = [(0, 0), (4, 0), (4, 2), (4, 4), (0, 4)]


def unit_square(i, j):
    return [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]


def checkerboard(k):
    """A k x k block of unit cells in a square one cell wider all round, the cells whose
    coordinates add up to an even number cut out. From k = 4 on, the holes' shared corners
    close loops about cells of material that meet the rest only at those corners."""
    return ([(0, 0), (k + 2, 0), (k + 2, k + 2), (0, k + 2)],
            [unit_square(i, j) for i in range(1, k + 1) for j in range(1, k + 1)
             if (i + j) % 2 == 0])


# Four holes about a square of material, each touching the next at a corner.
LOOP_OF_FOUR = ([(0, 0), (5, 0), (5, 5), (0, 5)],
                [unit_square(1, 2), unit_square(2, 1), unit_square(3, 2), unit_square(2, 3)])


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
    # Shared corners that close a loop leave material joined to the rest only at corners:
    # each such piece is a ring of its own.
    checkerboard(4),
    checkerboard(6),
    LOOP_OF_FOUR,
    # One outline through a corner twice: two squares meeting there, meshed to their area 2.
    ([(0, 0), (1, 0), (1, 1), (2, 1), (2, 2), (1, 2), (1, 1), (0, 1)], []),
], ids=["corner", "diagonal squares", "four about a vertex", "outline", "outline and hole",
        "five in an X", "checkerboard 4 x 4", "checkerboard 6 x 6", "loop of four",
        "outline through a corner twice"])
@pytest.mark.parametrize("inverted", [False, True])
def test_holes_sharing_a_vertex_tile_the_face(outline, holes, inverted):
    face = shared_corner_face(outline, holes)
    assert_tiled(face.Invert() if inverted else face, outline, holes)


def assert_tiled(face, outline, holes):
    """The face of these rings (its corners in the z = 0 plane) has its rings' area, and
    its mesh and its triangles tile it: none turned against it, none over a hole."""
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


def shared_corner_face(outline, holes, z=0.0):
    """The face of the rings at height z, equal corners one Vertex object."""
    points = {}

    def ring(xy):
        return qf.Wire.ByVertices([points.setdefault(p, vertex(*p, z)) for p in xy], True)

    return qf.Face.ByWires([ring(outline)] + [ring(h) for h in holes])


# A prism on such a face, built face by face: its bottom (the face turned over), its top,
# and a quad along each side, the material left of it. Their meshes, welded by position,
# close a surface of the face's volume: every side of a triangle meets one walked the
# other way (at a shared corner the side faces of two holes meet along one edge), and the
# triangles' areas add up to the surface's (a fold would add its triangles twice).
@pytest.mark.parametrize("outline, holes", [checkerboard(3), checkerboard(4), checkerboard(6),
                                            LOOP_OF_FOUR],
                         ids=["checkerboard 3 x 3", "checkerboard 4 x 4", "checkerboard 6 x 6",
                              "loop of four"])
def test_holes_sharing_a_vertex_close_a_prism(outline, holes):
    meshes = [qf.Mesh.ByFace(shared_corner_face(outline, holes).Invert()),
              qf.Mesh.ByFace(shared_corner_face(outline, holes, 1.0))]
    for r in [outline] + [h[::-1] for h in holes]:
        for (ax, ay), (bx, by) in zip(r, r[1:] + r[:1]):
            meshes.append(qf.Mesh.ByFace(qf.Face.ByVertices(
                [vertex(ax, ay, 0), vertex(bx, by, 0), vertex(bx, by, 1), vertex(ax, ay, 1)])))
    ids, triangles = {}, []
    for mesh in meshes:
        _, tris, welded = welded_surface(mesh)
        triangles += [tuple(ids.setdefault(welded[i], len(ids)) for i in t) for t in tris]
    assert unpaired_edges(triangles, touching=True) == []
    area = hole_area(outline) - sum(hole_area(h) for h in holes)
    assert math.isclose(signed_volume(list(ids), triangles), area, rel_tol=1e-12)
    sides = sum(math.dist(p, q) for r in [outline] + holes for p, q in zip(r, r[1:] + r[:1]))
    assert math.isclose(sum(m.Area() for m in meshes), 2 * area + sides, rel_tol=1e-12)


def hole_area(h):
    return 0.5 * abs(sum(h[i][0] * h[i - 1][1] - h[i - 1][0] * h[i][1] for i in range(len(h))))


def turned_area_2d(p, q, x, normal):
    return 0.5 * normal[2] * ((q[0] - p[0]) * (x[1] - p[1]) - (q[1] - p[1]) * (x[0] - p[0]))


# The same outline with every side cut in four: more visits than are compared pairwise, its
# vertices made next to each other in the store or far apart (a table over their rows, or a
# set, finds the corner visited twice).
@pytest.mark.parametrize("spread", [0, 50], ids=["rows together", "rows apart"])
def test_a_long_outline_through_a_corner_twice_meshes_whole(spread):
    corners = [(0, 0), (1, 0), (1, 1), (2, 1), (2, 2), (1, 2), (1, 1), (0, 1)]
    ring = [(p[0] + (q[0] - p[0]) * k / 4, p[1] + (q[1] - p[1]) * k / 4)
            for p, q in zip(corners, corners[1:] + corners[:1]) for k in range(4)]
    made = {}
    for p in ring:
        if p not in made:
            made[p] = qf.Vertex.ByCoordinates(p[0], p[1], 0.0)
            for _ in range(spread):
                qf.Vertex.ByCoordinates(9.0, 9.0, 9.0)
    face = qf.Face.ByVertices([made[p] for p in ring])
    assert math.isclose(face.Area(), 2.0, rel_tol=1e-12)
    assert math.isclose(qf.Mesh.ByFace(face).Area(), 2.0, rel_tol=1e-12)
    assert len(face.Triangulate()) == len(ring) - 4  # two cycles of 16 visits


# Checkerboards with some holes left out, turned in their plane: the holes' corners lie off
# the sides cut between them by the rounding of their coordinates, where an ear across
# them folds over a hole (mesh areas 52, 89, 66 and 150 for faces of 50, 80, 63 and 81).
@pytest.mark.parametrize("k, angle, inverted, kept_out", [
    (6, 3.3499999999999996, True, [(2, 2), (2, 4), (3, 1), (5, 1)]),
    (8, 1.4, True, [(1, 1), (2, 6), (2, 8), (3, 5), (4, 2), (5, 1), (6, 6), (7, 3), (7, 5),
                    (7, 7), (8, 4), (8, 6)]),
    (7, 5.75, True, [(2, 2), (3, 3), (3, 7), (5, 3), (6, 2), (6, 6), (7, 7)]),
    (8, 2.9, False, [(1, 3), (2, 2), (2, 8), (3, 5), (3, 7), (5, 1), (5, 3), (6, 4), (7, 1),
                     (7, 5), (8, 2), (8, 4), (8, 8)]),
    # Holes that share no corner, two of them with corners on a line through the third's:
    # a bridge from the farthest runs along that line past the corner, a few units of
    # rounding off it, and must not cross the ring there (mesh 53 for a face of 33).
    (4, 3.8, False, [(1, 1), (2, 2), (2, 4), (3, 3), (4, 2)]),
    (4, 3.8, True, [(1, 1), (2, 2), (2, 4), (3, 3), (4, 2)]),
], ids=["6 x 6 turned over", "8 x 8 turned over", "7 x 7 turned over", "8 x 8",
        "three apart", "three apart turned over"])
def test_turned_checkerboard_meshes_to_its_area(k, angle, inverted, kept_out):
    outline, holes = checkerboard(k)
    holes = [h for h in holes if h[0] not in kept_out]
    c, s = math.cos(angle), math.sin(angle)
    outline, *holes = [[(c * x - s * y, s * x + c * y) for x, y in r] for r in [outline] + holes]
    face = shared_corner_face(outline, holes)
    assert_tiled(face.Invert() if inverted else face, outline, holes)


# A plate with a row-and-column pattern of unit holes apart, turned in its plane: the
# corners of whole rows of holes lie on the sides of every ear left (mesh 4,361 for a face
# of 1,364), and the rest of the ring is cut along a diagonal instead of as a fan.
@pytest.mark.parametrize("k, angle", [(20, 0.946), (40, 0.946)], ids=["10 x 10", "20 x 20"])
def test_turned_plate_of_holes_meshes_to_its_area(k, angle):
    holes = [unit_square(i, j) for i in range(1, k + 1, 2) for j in range(1, k + 1, 2)]
    outline = [(0, 0), (k + 2, 0), (k + 2, k + 2), (0, k + 2)]
    c, s = math.cos(angle), math.sin(angle)
    outline, *holes = [[(c * x - s * y, s * x + c * y) for x, y in r] for r in [outline] + holes]
    face = shared_corner_face(outline, holes)
    area = face.Area()
    assert math.isclose(area, hole_area(outline) - len(holes), rel_tol=1e-12)
    assert math.isclose(qf.Mesh.ByFace(face).Area(), area, rel_tol=1e-12)
    # Straight runs may leave triangles of no area; none turns against the face.
    normal = face.Normal()
    turned = [turned_area(t, normal) for t in face.Triangulate()]
    assert math.isclose(sum(abs(a) for a in turned), area, rel_tol=1e-12)
