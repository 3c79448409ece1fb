"""Face: construction and navigation, measures, containment and triangulation."""
import math

import pytest

import quorvelid_fast as qf
from helpers import (check_signatures, coords, creates, holed_square, raises_exactly, same_float,
                     square_corners, unit_square, vertex, wire)


def l_shape():
    return qf.Face.ByWire(wire((0, 0), (2, 0), (2, 1), (1, 1), (1, 2), (0, 2)))


def same_entities(a, b):
    """Two lists of objects for the same entities, in order (by coordinates and edges)."""
    return len(a) == len(b) and all(
        x.Coordinates() == y.Coordinates() and coords(x.AdjacentVertices()) == coords(
            y.AdjacentVertices()) for x, y in zip(a, b))


# ---- signatures and docstrings ----

SIGNATURES = [
    ("ByWire", "(wire)", "Create a face from a wire (alias)"),
    ("ByExternalBoundary", "(wire)", "Create a face from a wire"),
    ("ByWires", "(wires)", "Create a face from multiple wires"),
    ("ByExternalInternalBoundaries", "(outer, inner)", "Create a face with holes"),
    ("ByVertices", "(vertices)", "Create a face from vertices"),
    ("AddInternalBoundaries", "($self, internal)", "Add internal boundaries (holes)"),
    ("Invert", "($self)", "Flip/Invert the face normal"),
    ("ExternalBoundary", "($self)", "Get the external boundary wire"),
    ("InternalBoundaries", "($self)", "Get internal boundary wires (holes)"),
    ("Wires", "($self)", "Get all wires"),
    ("Edges", "($self)", "Get edges"),
    ("Vertices", "($self)", "Get vertices"),
    ("Shells", "($self)", "Get shells containing this face"),
    ("Cells", "($self)", "Get cells containing this face"),
    ("AdjacentFaces", "($self)", "Get adjacent faces"),
    ("SharedEdges", "(face1, face2)", "Get shared edges with another face"),
    ("IsManifold", "($self)", "Check if the face is manifold"),
    ("Area", "($self, mantissa=...)", "Get the area"),
    ("Normal", "($self)", "Get the normal"),
    ("CenterOfMass", "($self)", "Get the center of mass"),
    ("BoundingBox", "($self)", "Get the bounding box"),
    ("Perimeter", "($self)", "Get the perimeter"),
    ("Compactness", "($self)", "Get the compactness"),
    ("PlaneEquation", "($self)", "Get the plane equation coefficients"),
    ("Angle", "(face1, face2)", "Get the angle between two faces"),
    ("CompassAngle", "($self)", "Get the compass angle of the face normal"),
    ("FacingToward", "($self, x, y, z)", "Check if the face is facing toward a point"),
    ("IsCoplanar", "(face1, face2, tolerance=0.0001)", "Check if two faces are coplanar"),
    ("IsConvex", "($self)", "Check if the face is convex"),
    ("IsPlanar", "($self)", "Check if the face is planar"),
    ("InteriorAngles", "($self, tolerance=0.0001, mantissa=6)", "Get interior angles"),
    ("ExteriorAngles", "($self, tolerance=0.0001, mantissa=6)", "Get exterior angles"),
    ("ContainsPoint", "($self, x, y, z)", "Check if a point is contained in the face"),
    ("Triangulate", "($self)", "Triangulate the face"),
]


def test_signatures_and_docstrings():
    check_signatures(qf.Face, SIGNATURES)


# ---- construction and navigation ----

def test_by_vertices_lists_its_vertices_and_four_new_edges():
    a, b, c, d = square_corners()
    with creates((0, 4, 1, 1)):
        f = qf.Face.ByVertices([a, b, c, d])
    assert same_entities(f.Vertices(), [a, b, c, d])
    assert [coords([e.StartVertex(), e.EndVertex()]) for e in f.Edges()] == [
        coords(p) for p in ([a, b], [b, c], [c, d], [d, a])]
    assert f.InternalBoundaries() == [] and len(f.Wires()) == 1


@pytest.mark.parametrize("count", [0, 1])
def test_by_vertices_with_fewer_than_two_vertices_creates_nothing(count):
    vs = [vertex() for _ in range(count)]
    with creates(()):
        with raises_exactly(ValueError, "Wire requires at least 2 vertices"):
            qf.Face.ByVertices(vs)


def test_by_wire_aliases_and_by_wires_of_one_wire():
    w = wire((0, 0), (1, 0), (1, 1))
    for make in (qf.Face.ByWire, qf.Face.ByExternalBoundary, lambda x: qf.Face.ByWires([x]),
                 lambda x: qf.Face.ByExternalInternalBoundaries(x, [])):
        with creates((0, 0, 0, 1)):
            f = make(w)
        assert coords(f.ExternalBoundary().Vertices()) == coords(w.Vertices())
        assert f.InternalBoundaries() == [] and len(f.Wires()) == 1


def test_by_wires_empty_list_is_a_value_error():
    with creates(()):
        with raises_exactly(ValueError, "At least one wire required"):
            qf.Face.ByWires([])


def test_holes_keep_their_order_and_navigation_covers_all_wires():
    outer = wire((0, 0), (9, 0), (9, 9), (0, 9))
    g = wire((1, 1), (2, 1), (2, 2))
    h = wire((5, 5), (6, 5), (6, 6))
    f = qf.Face.ByExternalInternalBoundaries(outer, [g, h])
    assert [coords(w.Vertices()) for w in f.InternalBoundaries()] == [
        coords(g.Vertices()), coords(h.Vertices())]
    assert [coords(w.Vertices()) for w in f.Wires()] == [
        coords(x.Vertices()) for x in (outer, g, h)]
    assert len(f.Edges()) == 10 and len(f.Vertices()) == 10
    # Parent lists: every wire and edge of the face lists it.
    for w in (outer, g, h):
        assert len(w.Faces()) == 1
    assert all(len(e.Faces()) == 1 for e in f.Edges())
    assert f.Shells() == [] and f.Cells() == []


def test_outer_wire_given_again_as_a_hole():
    outer = wire((0, 0), (1, 0), (1, 1))
    f = qf.Face.ByWires([outer, outer])
    assert len(f.Wires()) == 2
    assert len(f.Edges()) == 6 and len(f.Vertices()) == 3
    assert len(outer.Faces()) == 2 and all(len(e.Faces()) == 1 for e in f.Edges())


def test_open_outer_wire_lists_both_ends():
    f = qf.Face.ByWire(wire((0, 0), (1, 0), (1, 1), close=False))
    assert coords(f.Vertices()) == [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0)]
    assert f.Area() == 0.0


def test_add_internal_boundaries_appends_to_a_new_face():
    outer = wire((0, 0), (9, 0), (9, 9), (0, 9))
    g = wire((1, 1), (2, 1), (2, 2))
    h = wire((5, 5), (6, 5), (6, 6))
    f = qf.Face.ByWires([outer, g])
    with creates((0, 0, 0, 1)):
        f2 = f.AddInternalBoundaries([h])
    assert [coords(w.Vertices()) for w in f2.InternalBoundaries()] == [
        coords(g.Vertices()), coords(h.Vertices())]
    assert len(f.InternalBoundaries()) == 1
    assert len(f.AddInternalBoundaries([]).InternalBoundaries()) == 1


def test_shared_edges_and_adjacent_faces():
    a, b, c, d = square_corners()
    e, g = vertex(2, 0), vertex(2, 1)
    f1 = qf.Face.ByVertices([a, b, c, d])
    f2 = qf.Face.ByVertices([b, e, g, c])
    shared = qf.Face.SharedEdges(f1, f2)
    assert len(shared) == 1
    assert sorted(coords([shared[0].StartVertex(), shared[0].EndVertex()])) == sorted(
        coords([b, c]))
    assert [x.Area() for x in f1.AdjacentFaces()] == [1.0]
    assert coords(f1.AdjacentFaces()[0].Vertices()) == coords(f2.Vertices())
    assert len(qf.Face.SharedEdges(f1, f1)) == 4
    # Distinct vertices at the same positions share nothing.
    f3 = qf.Face.ByVertices([vertex(1, 0), vertex(2, 0), vertex(2, 1), vertex(1, 1)])
    assert qf.Face.SharedEdges(f1, f3) == [] and len(f3.AdjacentFaces()) == 0


def test_invert_makes_a_manifold_pair():
    f = unit_square()
    assert not f.IsManifold() and f.AdjacentFaces() == []
    with creates((0, 0, 1, 1)):
        g = f.Invert()
    assert f.IsManifold() and g.IsManifold()
    assert len(f.AdjacentFaces()) == 1
    assert g.Normal() == (-0.0, -0.0, -1.0) and f.Normal() == (0.0, 0.0, 1.0)
    assert g.Area() == f.Area() == 1.0


def test_invert_reverses_holes_too():
    f = holed_square()
    g = f.Invert()
    assert len(g.InternalBoundaries()) == 1
    walk = coords(f.InternalBoundaries()[0].Vertices())
    # A reversed closed wire starts where it started and walks the other way.
    assert coords(g.InternalBoundaries()[0].Vertices()) == [walk[0]] + walk[:0:-1]


@pytest.mark.parametrize("call,text", [
    (lambda v, w, f: qf.Face.ByWire(v), "argument 'wire': 'Vertex' object cannot be converted to 'Wire'"),
    (lambda v, w, f: qf.Face.ByWires("ab"), "argument 'wires': Can't extract `str` to `Vec`"),
    (lambda v, w, f: qf.Face.ByWires([w, v]),
     "argument 'wires': 'Vertex' object cannot be converted to 'Wire'"),
    (lambda v, w, f: qf.Face.ByWires(3),
     "argument 'wires': 'int' object cannot be converted to 'Sequence'"),
    (lambda v, w, f: qf.Face.ByExternalInternalBoundaries(w, "x"),
     "argument 'inner': Can't extract `str` to `Vec`"),
    (lambda v, w, f: qf.Face.ByVertices([v, w]),
     "argument 'vertices': 'Wire' object cannot be converted to 'Vertex'"),
    (lambda v, w, f: qf.Face.SharedEdges(w, w),
     "argument 'face1': 'Wire' object cannot be converted to 'Face'"),
    (lambda v, w, f: f.AddInternalBoundaries([v]),
     "argument 'internal': 'Vertex' object cannot be converted to 'Wire'"),
])
def test_conversion_errors_name_the_argument_and_create_nothing(call, text):
    v = vertex()
    w = wire((0, 0), (1, 0), (1, 1))
    f = qf.Face.ByWire(w)
    with creates(()):
        with raises_exactly(TypeError, text):
            call(v, w, f)


# ---- measures ----

def test_unit_square_measures():
    f = unit_square()
    assert f.Area() == 1.0 and f.Normal() == (0.0, 0.0, 1.0)
    assert f.CenterOfMass() == (0.5, 0.5, 0.0)
    assert f.BoundingBox() == ((0.0, 0.0, 0.0), (1.0, 1.0, 0.0))
    assert f.Perimeter() == 4.0 and f.Compactness() == 0.7853981633974483
    assert repr(f) == "Face(area=1.0000)"
    assert unit_square(2.0).PlaneEquation() == (0.0, 0.0, 1.0, -2.0)
    assert f.IsConvex() and f.IsPlanar()
    assert f.InteriorAngles() == [90.0] * 4 and f.ExteriorAngles() == [90.0] * 4


def test_l_shape_measures():
    f = l_shape()
    assert f.Area() == 3.0 and f.Perimeter() == 8.0
    assert f.CenterOfMass() == (1.0, 1.0, 0.0)
    assert f.BoundingBox() == ((0.0, 0.0, 0.0), (2.0, 2.0, 0.0))
    assert f.Compactness() == 3.0 * 12.566370614359172 / 64.0
    assert not f.IsConvex()


@pytest.mark.parametrize("clockwise", [False, True])
def test_holed_face_measures(clockwise):
    f = holed_square(hole_clockwise=clockwise)
    assert f.Area() == 12.0 and f.Perimeter() == 24.0
    assert f.CenterOfMass() == (2.0, 2.0, 0.0) and f.Normal() == (0.0, 0.0, 1.0)
    assert not f.IsConvex()


def test_area_mantissa_forms_and_negative_zero_sums():
    f = qf.Face.ByWire(wire((0, 0), (5, 0), (0, 1)))  # area 2.5
    assert f.Area(mantissa=0) == 3.0 and f.Area(mantissa=None) == 2.5
    assert f.Area(1) == 2.5
    with raises_exactly(TypeError, "argument 'mantissa': 'str' object cannot be interpreted as an integer"):
        f.Area("x")
    # Sums of lengths start from -0.0: a face on a wire without edges.
    empty = qf.Face.ByWire(qf.Wire.ByEdges([]))
    assert same_float(empty.Perimeter(), -0.0)
    assert same_float(empty.Area(), 0.0) and empty.Compactness() == 0.0
    assert repr(empty) == "Face(area=0.0000)"
    assert empty.CenterOfMass() == (0.0, 0.0, 0.0)
    assert empty.BoundingBox() == ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0))


def test_collinear_face_has_no_normal():
    f = qf.Face.ByWire(wire((0, 0), (1, 0), (2, 0)))
    assert f.Normal() is None and f.PlaneEquation() is None and f.CompassAngle() is None
    assert qf.Face.Angle(f, unit_square()) is None and qf.Face.Angle(unit_square(), f) is None
    assert f.IsConvex() and f.Area() == 0.0
    assert not f.FacingToward(0, 0, 1) and not qf.Face.IsCoplanar(f, f)


def test_angles_between_faces():
    f = unit_square()
    assert qf.Face.Angle(f, f.Invert()) == 180.0
    assert qf.Face.Angle(f, unit_square(3.0)) == 0.0
    vertical = qf.Face.ByWire(wire((0, 0, 0), (0, 0, 1), (0, 1, 1), (0, 1, 0)))  # normal -X
    assert qf.Face.Angle(f, vertical) == 90.0
    assert vertical.CompassAngle() == 270.0
    assert vertical.Invert().CompassAngle() == 90.0


def test_facing_toward_and_coplanar():
    f = unit_square()
    assert f.FacingToward(0.5, 0.5, 1) and not f.FacingToward(0.5, 0.5, -1)
    assert not f.FacingToward(0.5, 0.5, 0)
    assert qf.Face.IsCoplanar(f, f.Invert())
    assert not qf.Face.IsCoplanar(f, unit_square(1.0))
    assert qf.Face.IsCoplanar(f, unit_square(0.00005))
    assert not qf.Face.IsCoplanar(f, unit_square(0.00005), tolerance=0.00001)
    with raises_exactly(TypeError, "argument 'tolerance': must be real number, not NoneType"):
        qf.Face.IsCoplanar(f, f, tolerance=None)


def test_is_convex_walks_shared_edges_against_their_direction():
    a, b, c, d = square_corners()
    qf.Edge.ByStartVertexEndVertex(b, a)  # the edge a-b now runs b -> a
    f = qf.Face.ByVertices([a, b, c, d])
    assert f.ExternalBoundary().DebugOrientations()[0] is False
    assert f.IsConvex()
    # Every face of two that share an edge.
    e, g = vertex(2, 0), vertex(2, 1)
    assert qf.Face.ByVertices([b, e, g, c]).IsConvex()


def test_interior_angles_refuse_none_mantissa():
    with raises_exactly(TypeError, "argument 'mantissa': 'NoneType' object cannot be interpreted as an integer"):
        unit_square().InteriorAngles(mantissa=None)


# ---- containment ----

@pytest.mark.parametrize("point,inside", [
    ((0.5, 0.5, 0.0), True),
    ((0.5, 0.5, 1e-10), True),
    ((0.5, 0.5, 2e-10), False),
    ((2.0, 0.5, 0.0), False),
    ((0.0, 0.5, 0.0), True),   # edge x = 0
    ((0.5, 1.0, 0.0), True),   # edge y = 1
    ((1.0, 0.5, 0.0), False),  # edge x = 1
    ((0.5, 0.0, 0.0), False),  # edge y = 0
    ((0.0, 1.0, 0.0), True),
    ((0.0, 0.0, 0.0), False),
    ((1.0, 0.0, 0.0), False),
    ((1.0, 1.0, 0.0), False),
    ((float("nan"), 0.5, 0.0), False),
])
def test_unit_square_containment_is_half_open(point, inside):
    assert unit_square().ContainsPoint(*point) is inside


@pytest.mark.parametrize("clockwise", [False, True])
@pytest.mark.parametrize("point,inside", [
    ((2.0, 2.0), False),   # in the hole
    ((0.5, 2.0), True),    # material left of the hole
    ((3.5, 2.0), True),
    ((2.0, 0.5), True),
    ((2.0, 3.5), True),
    ((5.0, 2.0), False),
])
def test_holed_face_containment(clockwise, point, inside):
    assert holed_square(hole_clockwise=clockwise).ContainsPoint(point[0], point[1], 0.0) is inside


def test_containment_without_a_normal_and_argument_errors():
    assert qf.Face.ByWire(wire((0, 0), (1, 0), (2, 0))).ContainsPoint(0.5, 0, 0) is False
    with raises_exactly(TypeError, "argument 'y': must be real number, not str"):
        unit_square().ContainsPoint(0, "1", 0)


# ---- triangulation ----

def corner_coords(triangles):
    return [tuple((v.X(), v.Y()) for v in t) for t in triangles]


def signed_area(t):
    (ax, ay), (bx, by), (cx, cy) = t
    return 0.5 * ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax))


def test_square_triangles_and_fresh_objects():
    a, b, c, d = square_corners()
    tris = qf.Face.ByVertices([a, b, c, d]).Triangulate()
    assert all(isinstance(t, tuple) and len(t) == 3 for t in tris)
    assert corner_coords(tris) == [((0, 1), (0, 0), (1, 0)), ((1, 0), (1, 1), (0, 1))]
    assert tris[0][2] is not tris[1][0]


@pytest.mark.parametrize("points,expected", [
    # L-shape: (F, A, B) is refused because D lies on its long side.
    ([(0, 0), (2, 0), (2, 1), (1, 1), (1, 2), (0, 2)],
     [((0, 0), (2, 0), (2, 1)), ((0, 0), (2, 1), (1, 1)), ((0, 2), (0, 0), (1, 1)),
      ((1, 1), (1, 2), (0, 2))]),
    # B in the middle of an edge: never a tip, but a corner of two triangles.
    ([(0, 0), (1, 0), (2, 0), (2, 1), (0, 1)],
     [((0, 1), (0, 0), (1, 0)), ((0, 1), (1, 0), (2, 0)), ((2, 0), (2, 1), (0, 1))]),
    # A triangle gives itself, collinear points included.
    ([(0, 0), (1, 0), (0, 1)], [((0, 0), (1, 0), (0, 1))]),
    ([(0, 0), (1, 0), (2, 0)], [((0, 0), (1, 0), (2, 0))]),
    ([(0, 0), (1, 0), (2, 0), (3, 0)], []),
])
def test_triangulation_steps(points, expected):
    f = qf.Face.ByWire(wire(*points))
    assert corner_coords(f.Triangulate()) == [tuple(tuple(float(c) for c in p) for p in t)
                                              for t in expected]


def comb(teeth):
    """A comb: a spine along y = 0..1 with teeth of height 3 pointing up."""
    pts = [(0, 0), (2 * teeth - 1, 0)]
    for i in reversed(range(teeth)):
        pts += [(2 * i + 1, 3), (2 * i, 3)]
        if i:
            pts += [(2 * i, 1), (2 * i - 1, 1)]
    return pts


@pytest.mark.parametrize("make,count", [
    (lambda: l_shape(), 4),
    (lambda: qf.Face.ByWire(wire(*comb(5))), 4 * 5 - 2),
    (lambda: qf.Face.ByWire(wire(*reversed(comb(5)))), 4 * 5 - 2),
    (lambda: holed_square(), 8 + 2 - 2),
    (lambda: holed_square(hole_clockwise=True), 8 + 2 - 2),
    (lambda: qf.Face.ByWires([wire((0, 0), (10, 0), (10, 10), (0, 10)),
                              wire((1, 1), (3, 1), (3, 3), (1, 3)),
                              wire((6, 6), (8, 6), (7, 9)),
                              wire((5, 1), (9, 1), (9, 4), (5, 4))]), 4 + 11 + 6 - 2),
])
def test_triangles_cover_the_material_once(make, count):
    f = make()
    tris = corner_coords(f.Triangulate())
    assert len(tris) == count
    up = f.Normal()[2]
    areas = [up * signed_area(t) for t in tris]
    assert all(a >= 0 for a in areas)
    assert math.isclose(sum(areas), f.Area(), rel_tol=1e-12)
    for t in tris:
        cx = sum(p[0] for p in t) / 3
        cy = sum(p[1] for p in t) / 3
        assert f.ContainsPoint(cx, cy, 0.0), t


def test_triangulation_without_a_normal_beyond_three_vertices_is_empty():
    f = qf.Face.ByWire(wire((0, 0), (1, 0), (2, 0), (1, 0.0)))
    assert f.Triangulate() == []
