"""Wire: construction and orientation, measures and queries, offset and fillet."""
import math

import pytest

import quorvelid_fast as qf
from helpers import (check_signatures, coords, creates, exact, raises_exactly, same_float,
                     square_corners, vertex)
from helpers import square_wire as square


def uid(wire):
    """What the store holds for a wire: its walk, its flags and its closed flag."""
    return (coords(wire.Vertices()), wire.DebugOrientations(), wire.IsClosed())


def same_vertex(a, b):
    """Two objects of one vertex entity: same position and the same edges."""
    return a.Coordinates() == b.Coordinates() and coords(a.AdjacentVertices()) == coords(
        b.AdjacentVertices())


# ---- signatures and docstrings ----

SIGNATURES = [
    ("ByVertices", "(vertices, close=True)", "Create a wire from vertices"),
    ("ByEdges", "(edges)", "Create a wire from edges"),
    ("Close", "($self)", "Close the wire if not already closed"),
    ("Reverse", "($self)", "Reverse the wire direction"),
    ("Invert", "($self)", "Invert the wire (same as reverse)"),
    ("Split", "($self)", "Split wire into individual edges"),
    ("Edges", "($self)", "Get all edges"),
    ("Vertices", "($self)", "Get all vertices"),
    ("Faces", "($self)", "Get faces using this wire"),
    ("StartVertex", "($self)", "Get the start vertex"),
    ("EndVertex", "($self)", "Get the end vertex"),
    ("DebugOrientations", "($self)", "Debug: get edge orientations"),
    ("IsClosed", "($self)", "Check if the wire is closed"),
    ("Length", "($self, mantissa=...)", "Get the length"),
    ("Area", "($self)", "Get the area (if closed)"),
    ("Normal", "($self)", "Get the normal (if planar)"),
    ("CenterOfMass", "($self)", "Get the center of mass"),
    ("IsPlanar", "($self)", "Check if the wire is planar"),
    ("BoundingBox", "($self)", "Get the bounding box"),
    ("IsManifold", "($self)", "Check if the wire is manifold"),
    ("InteriorAngles", "($self, tolerance=0.0001, mantissa=6)",
     "Get interior angles at each vertex"),
    ("ExteriorAngles", "($self, tolerance=0.0001, mantissa=6)",
     "Get exterior angles at each vertex"),
    ("IsSimilar", "(wire_a, wire_b, ang_tolerance=0.1, tolerance=0.0001)",
     "Check if two wires are similar"),
    ("VertexByParameter", "($self, u)", "Get vertex by parameter t in [0, 1]"),
    ("VertexByDistance", "($self, distance=0.0, origin=None, tolerance=0.0001)",
     "Get vertex by distance along the wire"),
    ("ParameterAtVertex", "($self, vertex, tolerance=0.0001)", "Get parameter at a vertex"),
    ("Offset", "($self, offset, miter_threshold=2.0)", "Offset this wire (instance method)"),
    ("ByOffset", "(wire, offset, miter_threshold=2.0)", "Create an offset wire (2D offset)"),
    ("Fillet", "($self, radius, segments=8)", "Create a fillet (rounded corners) on the wire"),
]


def test_signatures_and_docstrings():
    check_signatures(qf.Wire, SIGNATURES)


# ---- construction ----

def test_by_vertices_closed_and_open():
    a, b, c, d = square_corners()
    with creates((0, 4, 1)):
        w = qf.Wire.ByVertices([a, b, c, d])
    assert w.IsClosed() and w.DebugOrientations() == [True] * 4
    assert coords(w.Vertices()) == coords([a, b, c, d])
    with creates((0, 0, 1)):  # every pair is recorded already
        o = qf.Wire.ByVertices([a, b, c], close=False)
    assert not o.IsClosed() and len(o.Edges()) == 2
    assert coords(o.Vertices()) == coords([a, b, c])


def test_two_vertices_make_one_edge_closed_by_default():
    a, b = vertex(0, 0), vertex(1, 0)
    w = qf.Wire.ByVertices([a, b])
    assert w.IsClosed() and len(w.Edges()) == 1 and w.DebugOrientations() == [True]
    assert coords(w.Vertices()) == coords([a])
    o = qf.Wire.ByVertices([a, b], close=False)
    assert coords(o.Vertices()) == coords([a, b])


@pytest.mark.parametrize("count", [0, 1])
def test_fewer_than_two_vertices_is_a_value_error(count):
    vertices = [vertex(0, 0) for _ in range(count)]
    with creates(()):
        with raises_exactly(ValueError, "Wire requires at least 2 vertices"):
            qf.Wire.ByVertices(vertices)


@pytest.mark.parametrize("method,args,text", [
    ("ByVertices", lambda v, e: ("ab",), "argument 'vertices': Can't extract `str` to `Vec`"),
    ("ByVertices", lambda v, e: ([v, e],),
     "argument 'vertices': 'Edge' object cannot be converted to 'Vertex'"),
    ("ByVertices", lambda v, e: ([v, v], None),
     "argument 'close': 'NoneType' object cannot be converted to 'PyBool'"),
    ("ByEdges", lambda v, e: ("e",), "argument 'edges': Can't extract `str` to `Vec`"),
    ("ByEdges", lambda v, e: ([e, v],),
     "argument 'edges': 'Vertex' object cannot be converted to 'Edge'"),
])
def test_conversion_errors_create_nothing(method, args, text):
    built = args(vertex(), qf.Wire.ByVertices([vertex(), vertex(1)]).Edges()[0])
    with creates(()):
        with raises_exactly(TypeError, text):
            getattr(qf.Wire, method)(*built)


@pytest.fixture
def square_edges():
    """Edges a->b, b->c, c->d, d->a of a unit square, and its vertices."""
    a, b, c, d = square_corners()
    return tuple(qf.Wire.ByVertices([a, b, c, d]).Edges()), (a, b, c, d)


# Edges by name: ab = a->b and so on; "ab2" is a second, reversed edge b->a.
BY_EDGES = [
    ([], [], False, []),
    (["ab"], [True], False, "ab"),
    (["ab", "bc", "cd", "da"], [True] * 4, True, "abcd"),
    (["bc", "ab"], [False, False], False, "cba"),
    (["ab", "cd"], [False, False], False, "bdc"),
    (["da", "bc", "cd", "ab"], [False] * 4, True, "acdb"),
    (["ab", "ab"], [True, False], True, "ab"),
]


@pytest.mark.parametrize("names,flags,closed,walk", BY_EDGES)
def test_by_edges_flags_and_closed(square_edges, names, flags, closed, walk):
    (ab, bc, cd, da), (a, b, c, d) = square_edges
    edges = {"ab": ab, "bc": bc, "cd": cd, "da": da}
    named = {"a": a, "b": b, "c": c, "d": d}
    with creates((0, 0, 1)):
        w = qf.Wire.ByEdges([edges[n] for n in names])
    assert w.DebugOrientations() == flags
    assert w.IsClosed() is closed
    assert coords(w.Vertices()) == coords([named[k] for k in walk])


def test_edges_meeting_at_distinct_vertices_do_not_connect():
    ab = qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0)]).Edges()[0]
    ba = qf.Wire.ByVertices([vertex(1, 0), vertex(0, 0)]).Edges()[0]
    w = qf.Wire.ByEdges([ab, ba])
    assert w.DebugOrientations() == [False, False] and not w.IsClosed()


def test_empty_wire_navigation():
    w = qf.Wire.ByEdges([])
    assert w.Edges() == [] and w.Vertices() == [] and w.Split() == []
    assert w.StartVertex() is None and w.EndVertex() is None
    with creates(()):
        assert uid(w.Close()) == uid(w)


# ---- the walk: a wire that walks shared edges backwards ----

@pytest.fixture
def reversed_open():
    """Reverse() of the open wire a, b, c: every edge walked against its stored
    direction. Returns the reversed wire and a, b, c."""
    a, b, c = vertex(0, 0), vertex(1, 0), vertex(1, 3)
    w = qf.Wire.ByVertices([a, b, c], close=False)
    return w.Reverse(), (a, b, c)


def test_reversed_wire_ends_are_the_walk_ends(reversed_open):
    r, (a, b, c) = reversed_open
    assert r.DebugOrientations() == [False, False]
    assert coords(r.Vertices()) == coords([c, b, a])
    assert same_vertex(r.StartVertex(), c) and same_vertex(r.EndVertex(), a)
    assert r.IsManifold()


def test_reversed_wire_closes_its_own_ends(reversed_open):
    r, (a, b, c) = reversed_open
    with creates((0, 1, 1)):
        closed = r.Close()
    assert closed.IsClosed()
    assert coords(closed.Vertices()) == coords([c, b, a])
    assert math.isclose(closed.Length(mantissa=None), 4.0 + math.sqrt(10))
    assert math.isclose(closed.Area(), 1.5)


def test_reversed_wire_parameters_and_angles(reversed_open):
    r, (a, b, c) = reversed_open
    assert r.VertexByParameter(0).Coordinates() == [1.0, 3.0, 0.0]
    assert r.VertexByParameter(0.5).Coordinates() == [1.0, 1.0, 0.0]
    assert r.VertexByParameter(1).Coordinates() == [0.0, 0.0, 0.0]
    assert r.ParameterAtVertex(b) == 0.75
    assert r.ParameterAtVertex(a) == 1.0
    assert r.InteriorAngles() == [90.0, 90.0]
    assert r.VertexByDistance(1.0).Coordinates() == [1.0, 2.0, 0.0]


def test_second_wire_over_a_shared_edge_starts_where_it_walks():
    a, b, c, x = vertex(0, 0), vertex(1, 0), vertex(1, 1), vertex(2, 1)
    qf.Wire.ByVertices([a, b, c])
    w = qf.Wire.ByVertices([c, b, x], close=False)
    assert w.DebugOrientations() == [False, True]
    assert same_vertex(w.StartVertex(), c) and same_vertex(w.EndVertex(), x)
    assert coords(w.Close().Vertices()) == coords([c, b, x])


def test_two_squares_sharing_an_edge():
    a, b, c, d = square_corners()
    e, f = vertex(2, 0), vertex(2, 1)
    left = qf.Wire.ByVertices([a, b, c, d])
    with creates((0, 3, 1)):  # b-c is reused
        right = qf.Wire.ByVertices([b, e, f, c])
    assert right.DebugOrientations() == [True, True, True, False]
    for w in (left, right):
        assert w.IsManifold()
        assert w.InteriorAngles() == [90.0] * 4
        assert w.Area() == 1.0 and w.Normal() == (0.0, 0.0, 1.0)
    assert qf.Wire.IsSimilar(left, right)
    assert right.VertexByParameter(0.875).Coordinates() == [1.0, 0.5, 0.0]


def test_reverse_twice_and_invert():
    a, b, c = vertex(0, 0), vertex(1, 0), vertex(1, 1)
    w = qf.Wire.ByVertices([a, b, c], close=False)
    with creates((0, 0, 2)):
        twice = w.Reverse().Reverse()
    assert uid(twice) == uid(w)
    assert uid(w.Invert()) == uid(w.Reverse())
    loop = qf.Wire.ByVertices([a, b, c])
    assert coords(loop.Reverse().Vertices()) == coords([a, c, b])


def test_close_of_open_one_edge_wire_reuses_its_edge():
    a, b = vertex(0, 0), vertex(1, 0)
    w = qf.Wire.ByVertices([a, b], close=False)
    with creates((0, 0, 1)):
        closed = w.Close()
    assert closed.DebugOrientations() == [True, False] and closed.IsClosed()


def test_close_of_closed_wire_is_the_same_wire():
    w = square()
    with creates(()):
        assert uid(w.Close()) == uid(w)


def test_split_gives_open_one_edge_wires():
    w = square()
    with creates((0, 0, 4)):
        parts = w.Split()
    assert [p.DebugOrientations() for p in parts] == [[True]] * 4
    assert not any(p.IsClosed() for p in parts)


def test_faces_of_a_wire_without_faces():
    assert square().Faces() == []


# ---- measures ----

# The values of the measures are pinned by the kernel's tests; here what Python gets back:
# floats to the bit, tuples, lists, None and the repr text.
MEASURES = {
    "closed square": (square, "Wire(closed=true, length=4.0000)", {
        "Length": 4.0, "Area": 1.0, "Normal": (0.0, 0.0, 1.0), "CenterOfMass": (0.5, 0.5, 0.0),
        "IsPlanar": True, "IsManifold": True, "InteriorAngles": [90.0] * 4,
        "ExteriorAngles": [90.0] * 4, "BoundingBox": ((0.0, 0.0, 0.0), (1.0, 1.0, 0.0))}),
    "open square": (lambda: square(close=False), "Wire(closed=false, length=3.0000)", {
        "Length": 3.0, "Area": 0.0, "Normal": (0.0, 0.0, 1.0), "InteriorAngles": [90.0] * 3}),
    "empty": (lambda: qf.Wire.ByEdges([]), "Wire(closed=false, length=-0.0000)", {
        "Length": -0.0, "Area": 0.0, "Normal": None, "CenterOfMass": (0.0, 0.0, 0.0),
        "IsManifold": False, "InteriorAngles": [],
        "BoundingBox": ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0))}),
    "collinear loop": (lambda: qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0), vertex(2, 0)]),
                       "Wire(closed=true, length=4.0000)",
                       {"Normal": None, "Area": 0.0, "IsPlanar": True}),
}


@pytest.mark.parametrize("name", list(MEASURES))
def test_measures_come_back_as_python_values(name):
    make, text, measures = MEASURES[name]
    w = make()
    assert repr(w) == text
    assert {k: exact(getattr(w, k)()) for k in measures} == \
        {k: exact(v) for k, v in measures.items()}


def test_measures_of_the_empty_wire_create_only_their_vertex():
    w = qf.Wire.ByEdges([])
    assert same_float(w.Length(mantissa=None), -0.0)
    with creates((1,)):
        assert w.VertexByParameter(0.5).Coordinates() == [0.0, 0.0, 0.0]
    with creates((1,)):
        assert w.VertexByDistance(2.0).Coordinates() == [0.0, 0.0, 0.0]
    assert w.ParameterAtVertex(vertex(1, 1)) == 0.0
    assert not qf.Wire.IsSimilar(w, qf.Wire.ByEdges([]))


def test_one_edge_wire_is_not_manifold():
    assert not qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0)], close=False).IsManifold()


@pytest.mark.parametrize("end,mantissa,expected", [
    ((1.25, 0), 2, 1.25),
    ((1, 1), 2, 1.41),
    ((1, 1), None, math.sqrt(2)),
    ((1, 1), ..., 1.414214),
])
def test_length_mantissa(end, mantissa, expected):
    w = qf.Wire.ByVertices([vertex(0, 0), vertex(*end)], close=False)
    got = w.Length() if mantissa is ... else w.Length(mantissa=mantissa)
    assert same_float(got, expected)


def test_angle_arguments_are_converted_without_effect():
    w = square()
    assert w.InteriorAngles(tolerance=5.0, mantissa=0) == [90.0] * 4
    with raises_exactly(TypeError,
                        "argument 'mantissa': 'NoneType' object cannot be interpreted as an integer"):
        w.ExteriorAngles(mantissa=None)
    with raises_exactly(OverflowError, "out of range integral type conversion attempted"):
        w.InteriorAngles(mantissa=-1)


def test_is_similar():
    rect = qf.Wire.ByVertices([vertex(0, 0), vertex(2, 0), vertex(2, 5), vertex(0, 5)])
    tri = qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0), vertex(0, 1)])
    assert qf.Wire.IsSimilar(square(), rect)
    assert not qf.Wire.IsSimilar(square(), tri)
    assert qf.Wire.IsSimilar(wire_a=tri, wire_b=tri, ang_tolerance=0.0, tolerance=1.0)


@pytest.fixture
def chain():
    """Open wire (0,0) -> (1,0) -> (1,3): edges of lengths 1 and 3."""
    return qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0), vertex(1, 3)], close=False)


@pytest.mark.parametrize("u,expected", [
    (-1, [0.0, 0.0, 0.0]), (0, [0.0, 0.0, 0.0]), (0.25, [1.0, 0.0, 0.0]),
    (0.5, [1.0, 1.0, 0.0]), (2, [1.0, 3.0, 0.0]),
])
def test_vertex_by_parameter(chain, u, expected):
    with creates((1,)):
        assert chain.VertexByParameter(u).Coordinates() == expected


def test_vertex_by_parameter_nan_is_the_end_vertex(chain):
    with creates(()):
        v = chain.VertexByParameter(float("nan"))
    assert same_vertex(v, chain.EndVertex())


def test_vertex_by_distance(chain):
    assert chain.VertexByDistance(2.0).Coordinates() == [1.0, 1.0, 0.0]
    assert chain.VertexByDistance(-5.0).Coordinates() == [0.0, 0.0, 0.0]
    assert chain.VertexByDistance().Coordinates() == [0.0, 0.0, 0.0]
    assert chain.VertexByDistance(4.0, origin=vertex(), tolerance=1.0).Coordinates() == [1.0, 3.0, 0.0]
    with raises_exactly(TypeError, "argument 'origin': 'int' object cannot be converted to 'Vertex'"):
        chain.VertexByDistance(1.0, origin=3)


def test_vertex_by_distance_of_zero_length_wire_is_its_start():
    a = vertex(1, 1)
    w = qf.Wire.ByVertices([a, a], close=False)
    with creates(()):
        assert same_vertex(w.VertexByDistance(3.0), a)


def test_parameter_at_vertex(chain):
    assert chain.ParameterAtVertex(vertex(1, 0)) == 0.25
    assert chain.ParameterAtVertex(vertex(1, 3)) == 1.0
    assert chain.ParameterAtVertex(vertex(3, 1.5)) == 0.625
    assert chain.ParameterAtVertex(vertex(1, 0.5), tolerance=1.0) == 0.25


# ---- offset and fillet ----

def rounded(vertices, digits=12):
    return [tuple(round(c, digits) + 0.0 for c in v.Coordinates()) for v in vertices]


@pytest.mark.parametrize("distance,expected", [
    (0.1, [(0.1, 0.1, 0.0), (0.9, 0.1, 0.0), (0.9, 0.9, 0.0), (0.1, 0.9, 0.0)]),
    (-0.1, [(-0.1, -0.1, 0.0), (1.1, -0.1, 0.0), (1.1, 1.1, 0.0), (-0.1, 1.1, 0.0)]),
])
def test_offset_of_unit_square(distance, expected):
    w = square()
    with creates((4, 4, 1)):
        o = w.Offset(distance)
    assert o.IsClosed() and rounded(o.Vertices()) == expected
    assert rounded(qf.Wire.ByOffset(w, distance).Vertices()) == expected


def test_offset_of_open_chain():
    w = qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0), vertex(1, 1)], close=False)
    o = w.Offset(0.1)
    assert not o.IsClosed()
    assert rounded(o.Vertices()) == [(0.0, 0.1, 0.0), (0.9, 0.1, 0.0), (0.9, 1.0, 0.0)]


def test_offset_of_one_edge_and_zero():
    w = qf.Wire.ByVertices([vertex(0, 0, 0), vertex(2, 0, 0)], close=False)
    assert coords(w.Offset(0.5).Vertices()) == [(0.0, 0.5, 0.0), (2.0, 0.5, 0.0)]
    same = qf.Wire.ByVertices([vertex(0, 0), vertex(2, 0), vertex(2, 1)], close=False)
    with creates((3, 2, 1)):
        zero = same.Offset(0)
    assert coords(zero.Vertices()) == coords(same.Vertices())


def test_offset_follows_the_walk():
    """A wire walking its edges backwards moves to the left of its walk."""
    r = square().Reverse()  # clockwise walk
    assert rounded(r.Offset(0.1).Vertices()) == rounded(
        [vertex(-0.1, -0.1), vertex(-0.1, 1.1), vertex(1.1, 1.1), vertex(1.1, -0.1)])


def test_sharp_corner_moves_by_the_plain_offset():
    w = qf.Wire.ByVertices([vertex(0, 0), vertex(10, 0), vertex(0, 1)], close=False)
    corner = w.Offset(0.1).Vertices()[1]
    moved = math.dist(corner.Coordinates(), [10.0, 0.0, 0.0])
    assert math.isclose(moved, 0.1, rel_tol=1e-12)


@pytest.mark.parametrize("method", ["Offset", "ByOffset"])
def test_offset_of_short_wire_is_the_same_wire(method):
    for w in (qf.Wire.ByEdges([]), qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0)])):
        with creates(()):
            o = w.Offset(0.2) if method == "Offset" else qf.Wire.ByOffset(w, 0.2)
        assert uid(o) == uid(w)


def test_fillet_of_unit_square():
    w = square()
    with creates((36, 36, 1)):
        f = w.Fillet(0.1)
    vs = f.Vertices()
    assert f.IsClosed() and len(vs) == 36
    first, last = vs[0].Coordinates(), vs[8].Coordinates()
    assert math.isclose(first[0], 0.0, abs_tol=1e-15) and math.isclose(first[1], 0.1)
    assert math.isclose(last[0], 0.1) and math.isclose(last[1], 0.0, abs_tol=1e-15)
    for v in vs[:9]:
        x, y, _ = v.Coordinates()
        assert math.isclose(math.hypot(x - 0.1, y - 0.1), 0.1, rel_tol=1e-12)


@pytest.mark.parametrize("segments", [0, 1, 2])
def test_fillet_uses_at_least_two_segments(segments):
    assert len(square().Fillet(0.1, segments=segments).Vertices()) == 12


def test_fillet_of_open_chain_keeps_ends_and_straight_joints():
    a, b, c, d = vertex(0, 0), vertex(1, 0), vertex(2, 0), vertex(2, 1)
    f = qf.Wire.ByVertices([a, b, c, d], close=False).Fillet(0.1, segments=4)
    vs = f.Vertices()
    assert len(vs) == 3 + 5 and not f.IsClosed()
    assert same_vertex(vs[0], a) and same_vertex(vs[1], b) and same_vertex(vs[-1], d)


def test_fillet_of_short_wire_is_the_same_wire():
    w = qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0)], close=False)
    with creates(()):
        assert uid(w.Fillet(0.5)) == uid(w)


def test_fillet_argument_errors():
    w = square()
    with creates(()):
        with raises_exactly(TypeError,
                            "argument 'segments': 'float' object cannot be interpreted as an integer"):
            w.Fillet(0.1, segments=2.0)
        with raises_exactly(OverflowError, "can't convert negative int to unsigned"):
            w.Fillet(0.1, segments=-1)
        with raises_exactly(TypeError, "argument 'radius': must be real number, not NoneType"):
            w.Fillet(None)


def finite(wire):
    return all(math.isfinite(c) for v in wire.Vertices() for c in v.Coordinates())


@pytest.mark.parametrize("points,close", [
    # A vertical edge: no XY extent.
    ([(0, 0, 0), (1, 0, 0), (1, 0, 2), (0, 1, 2)], True),
    # A repeated vertex: a zero-length edge.
    ([(0, 0, 0), (1, 0, 0), (1, 0, 0), (1, 1, 0)], False),
    ([(0, 0, 0), (1, 0, 0), (1, 0, 0), (1, 1, 0)], True),
    # A fold-back: opposite neighbouring normals.
    ([(0, 0, 0), (1, 0, 0), (0, 0, 0)], False),
    # Nothing but vertical edges.
    ([(0, 0, 0), (0, 0, 1), (0, 0, 2)], False),
])
def test_offset_and_fillet_never_create_non_finite_coordinates(points, close):
    w = qf.Wire.ByVertices([vertex(*p) for p in points], close=close)
    assert finite(w.Offset(0.1)) and finite(w.Fillet(0.1)) and finite(w.Offset(-0.3, 10.0))


def test_degenerate_edge_borrows_its_neighbours_normal():
    # The repeated vertex makes a zero-length middle edge; the offset is the plain
    # parallel line.
    w = qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0), vertex(1, 0), vertex(2, 0)], close=False)
    assert rounded(w.Offset(0.1).Vertices()) == [
        (0.0, 0.1, 0.0), (1.0, 0.1, 0.0), (1.0, 0.1, 0.0), (2.0, 0.1, 0.0)]


def test_repeated_vertex_corner_stays_unfilleted():
    a, b = vertex(0, 0), vertex(1, 0)
    w = qf.Wire.ByVertices([a, b, b, vertex(1, 1)], close=False)
    vs = w.Fillet(0.1).Vertices()
    assert same_vertex(vs[1], b) and same_vertex(vs[2], b)
