"""Edge: construction, queries, derived edges, navigation."""
import math

import pytest

import quorvelid_fast as qf
from helpers import check_signatures, coords, creates, raises_exactly, same_float, vertex

Edge = qf.Edge


def edge(x1, y1, z1, x2, y2, z2):
    return Edge.ByCoordinates(x1, y1, z1, x2, y2, z2)


def ends(e):
    """Start and end coordinates of an edge, as tuples."""
    return tuple(coords(e.Vertices()))


def same_point(a, b):
    return len(a) == len(b) and all(same_float(x, y) for x, y in zip(a, b))


# ---------------------------------------------------------------- surface

SIGNATURES = [
    ("ByStartVertexEndVertex", "(start, end, tolerance=0.0001, silent=False)",
     "Create an edge from start and end vertices"),
    ("ByCoordinates", "(x1, y1, z1, x2, y2, z2)", "Create an edge from coordinates"),
    ("ByOriginDirectionLength", "(origin, direction, length)",
     "Create an edge by origin, direction, and length"),
    ("Length", "($self, mantissa=...)", "Get the length"),
    ("Quadrance", "($self)", "Get the quadrance (squared length) of the edge"),
    ("Direction", "($self)", "Get the direction (normalized)"),
    ("Midpoint", "($self)", "Get the midpoint"),
    ("CenterOfMass", "($self)", "Get the center of mass"),
    ("Normal", "($self)", "Get the normal to the edge (perpendicular in XY plane)"),
    ("Evaluate", "($self, t)", "Evaluate a point along the edge at parameter t \u2208 [0, 1]"),
    ("ClosestParameter", "($self, point)",
     "Get the parameter of the closest point on the edge to a given point"),
    ("ParameterAtVertex", "($self, vertex)", "Get parameter value at a vertex on the edge"),
    ("ClosestPoint", "($self, point)", "Get the closest point on the edge to a given point"),
    ("DistanceToPoint", "($self, point)", "Get the distance from a point to the edge"),
    ("Equation2D", "($self)", "Get the 2D line equation coefficients (ax + by + c = 0)"),
    ("Angle", "(edge1, edge2)", "Get the angle between two edges in degrees"),
    ("Spread", "(edge1, edge2)", "Get the spread (squared sine of angle) between two edges"),
    ("IsParallel", "(edge1, edge2, tolerance=0.0001)", "Check if two edges are parallel"),
    ("IsCollinear", "(edge1, edge2, tolerance=0.0001)", "Check if two edges are collinear"),
    ("IsCoplanar", "(edge1, edge2, tolerance=0.0001)", "Check if two edges are coplanar"),
    ("Intersect2D", "(edge1, edge2, tolerance=0.0001)",
     "Find intersection point of two edges in 2D"),
    ("Normalize", "($self)", "Normalize the edge to unit length"),
    ("SetLength", "($self, new_length)", "Set the length of the edge"),
    ("Align2D", "($self)", "Align the edge to 2D (project to XY plane)"),
    ("Extend", "($self, distance, both_sides=False)", "Extend the edge by a distance"),
    ("Trim", "($self, t1, t2)", "Trim the edge to a new parameter range"),
    ("ByOffset2D", "($self, offset)", "Create an offset edge in 2D (XY plane)"),
    ("Reverse", "($self)", "Reverse the edge direction"),
    ("SplitAt", "($self, t)", "Split the edge at parameter t"),
    ("ExtendToEdge", "($self, other, tolerance=0.0001)", "Extend edge to intersect another edge"),
    ("TrimByEdge", "($self, cutter, tolerance=0.0001)",
     "Trim edge by another edge (at intersection point)"),
    ("VertexByDistance", "($self, distance)", "Get vertex by distance along the edge"),
    ("VertexByParameter", "($self, t)", "Get vertex by parameter t in [0, 1]"),
    ("Bisect", "($self, t)", "Bisect the edge at a given parameter"),
    ("StartVertex", "($self)", "Get the start vertex"),
    ("EndVertex", "($self)", "Get the end vertex"),
    ("Vertices", "($self)", "Get both vertices"),
    ("Wires", "($self)", "Get all wires containing this edge"),
    ("Faces", "($self)", "Get all faces containing this edge"),
    ("AdjacentEdges", "($self)", "Get adjacent edges (sharing a vertex)"),
    ("SharedVertices", "(edge1, edge2)", "Get shared vertices between two edges"),
    ("IsManifold", "($self)", "Check if the edge is manifold"),
]


def test_signatures_and_docstrings():
    check_signatures(Edge, SIGNATURES)


def test_repr_prints_unrounded_length_with_four_decimals():
    assert repr(edge(0, 0, 0, 3, 4, 0)) == "Edge(length=5.0000)"
    assert repr(edge(0, 0, 0, 1, 1, 1)) == "Edge(length=1.7321)"


# ---------------------------------------------------------------- construction

def test_by_start_vertex_end_vertex_shares_the_recorded_edge():
    a, b = vertex(1, 0, 0), vertex(2, 0, 0)
    with creates((0, 1)):
        first = Edge.ByStartVertexEndVertex(a, b)
    with creates(()):
        again = Edge.ByStartVertexEndVertex(a, b)
        backwards = Edge.ByStartVertexEndVertex(b, a)
    assert again is not first
    # The recorded edge keeps its own direction.
    assert ends(backwards) == ((1, 0, 0), (2, 0, 0))


def test_self_loop_edge_is_listed_once_by_its_vertex():
    a = vertex(1, 2, 3)
    e = Edge.ByStartVertexEndVertex(a, a, tolerance=5.0, silent=True)
    assert e.Length() == 0.0
    assert coords(a.AdjacentVertices()) == [(1, 2, 3)]
    start, end = e.Vertices()
    assert start is not end
    assert coords([start, end]) == [(1, 2, 3), (1, 2, 3)]


@pytest.mark.parametrize("call, exc, text", [
    (lambda a, e: Edge.ByStartVertexEndVertex(a, a, "x"), TypeError,
     "argument 'tolerance': must be real number, not str"),
    (lambda a, e: Edge.ByStartVertexEndVertex(a, a, None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda a, e: Edge.ByStartVertexEndVertex(a, a, silent=1), TypeError,
     "argument 'silent': 'int' object cannot be converted to 'PyBool'"),
    (lambda a, e: Edge.ByStartVertexEndVertex(e, a), TypeError,
     "argument 'start': 'Edge' object cannot be converted to 'Vertex'"),
    (lambda a, e: Edge.ByCoordinates(0, 0, 0, 1, "1", 0), TypeError,
     "argument 'y2': must be real number, not str"),
    (lambda a, e: Edge.ByOriginDirectionLength(a, "xyz", 1), TypeError,
     "argument 'direction': Can't extract `str` to `Vec`"),
    (lambda a, e: Edge.ByOriginDirectionLength(a, [1, "0"], 1), TypeError,
     "argument 'direction': must be real number, not str"),
    (lambda a, e: Edge.ByOriginDirectionLength(a, 3, 1), TypeError,
     "argument 'direction': 'int' object cannot be converted to 'Sequence'"),
    (lambda a, e: Edge.ByOriginDirectionLength(e, [1], 1), TypeError,
     "argument 'origin': 'Edge' object cannot be converted to 'Vertex'"),
    (lambda a, e: Edge.ByOriginDirectionLength(a, [1], None), TypeError,
     "argument 'length': must be real number, not NoneType"),
    (lambda a, e: e.ClosestPoint("1"), TypeError,
     "argument 'point': Can't extract `str` to `Vec`"),
    (lambda a, e: e.ParameterAtVertex(e), TypeError,
     "argument 'vertex': 'Edge' object cannot be converted to 'Vertex'"),
    (lambda a, e: e.Length(mantissa=1.5), TypeError,
     "argument 'mantissa': 'float' object cannot be interpreted as an integer"),
    (lambda a, e: e.Extend(1, both_sides=None), TypeError,
     "argument 'both_sides': 'NoneType' object cannot be converted to 'PyBool'"),
    (lambda a, e: e.ExtendToEdge(a), TypeError,
     "argument 'other': 'Vertex' object cannot be converted to 'Edge'"),
    (lambda a, e: e.TrimByEdge(e, tolerance=None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda a, e: Edge.IsCollinear(e, a), TypeError,
     "argument 'edge2': 'Vertex' object cannot be converted to 'Edge'"),
    (lambda a, e: Edge.SharedVertices(a, e), TypeError,
     "argument 'edge1': 'Vertex' object cannot be converted to 'Edge'"),
])
def test_argument_errors_name_the_argument_and_create_nothing(call, exc, text):
    a = vertex()
    e = edge(0, 0, 0, 1, 0, 0)
    with creates(()), raises_exactly(exc, text):
        call(a, e)


def test_by_coordinates_always_makes_two_vertices_and_an_edge():
    with creates((2, 1)):
        e = edge(0, 0, 0, 0, 0, 0)
    with creates((2, 1)):
        edge(0, 0, 0, 0, 0, 0)
    assert e.Length(mantissa=None) == 0.0


@pytest.mark.parametrize("direction, length, end", [
    ([], 2, (1, 2, 5)),
    ([1, 0], 1, (1 + 1 / math.sqrt(2), 2, 3 + 1 / math.sqrt(2))),
    ([1], math.sqrt(2), (2.0000000000000004, 2, 4.000000000000001)),
    ([0, 3, 0, 99], 2, (1, 4, 3)),
    ([0, 0, 0], 5, (1, 2, 3)),
    ([1, 0, 0], -2, (-1, 2, 3)),
    ([math.nan, 0, 0], 2, (1, 2, 3)),
])
def test_by_origin_direction_length_pads_z_with_one(direction, length, end):
    origin = vertex(1, 2, 3)
    with creates((2, 1)):
        e = Edge.ByOriginDirectionLength(origin, direction, length)
    start, stop = ends(e)
    assert start == (1, 2, 3)
    assert stop == pytest.approx(end, abs=0, rel=1e-15)
    # The edge starts at a new vertex, not at the origin vertex.
    assert origin.AdjacentVertices() == []


# ---------------------------------------------------------------- queries

def test_three_four_five_edge():
    e = edge(0, 0, 0, 3, 4, 0)
    assert e.Length() == 5.0
    assert e.Quadrance() == 25.0
    assert e.Equation2D() == (0.8, -0.6, 0.0)
    assert e.Midpoint() == e.CenterOfMass() == (1.5, 2.0, 0.0)


@pytest.mark.parametrize("method, args, expected", [
    ("Direction", (), (0.0, 1.0, 0.0)),
    ("Normal", (), (-1.0, 0.0, 0.0)),
    ("Equation2D", (), (1.0, 0.0, -1.0)),
    ("Midpoint", (), (1.0, 2.0, 0.0)),
    ("Evaluate", (2.0,), (1.0, 5.0, 0.0)),
    ("Evaluate", (-1,), (1.0, -1.0, 0.0)),
    ("ClosestParameter", ([1, 2.5],), 0.75),
    ("ClosestParameter", ([],), 0.0),
    ("ClosestParameter", ([1, 9, 0, 99],), 1.0),
    ("ClosestPoint", ([7, 2],), (1.0, 2.0, 0.0)),
    ("ClosestPoint", ([1, 9],), (1.0, 3.0, 0.0)),
    ("DistanceToPoint", ([4, 2, 4],), 5.0),
])
def test_queries_of_a_vertical_xy_edge(method, args, expected):
    e = edge(1, 1, 0, 1, 3, 0)
    result = getattr(e, method)(*args)
    if isinstance(expected, tuple):
        assert same_point(result, expected), result
    else:
        assert result == expected


def test_normal_of_an_edge_along_x_has_a_negative_zero():
    assert same_point(edge(0, 0, 0, 1, 0, 0).Normal(), (-0.0, 1.0, 0.0))


@pytest.mark.parametrize("e", [(0, 0, 0, 0, 0, 0), (2, 2, 0, 2, 2, 5)])
def test_degenerate_edges_have_zero_direction_normal_and_equation(e):
    e = edge(*e)
    assert e.Normal() == (0.0, 0.0, 0.0)
    assert e.Equation2D() == (0.0, 0.0, 0.0)


def test_zero_length_edge_answers():
    z = edge(1, 1, 1, 1, 1, 1)
    other = edge(0, 0, 0, 1, 2, 3)
    assert z.Direction() == (0.0, 0.0, 0.0)
    assert z.ClosestParameter([5, 5, 5]) == 0.0
    assert Edge.Angle(z, other) == 90.0
    assert Edge.Spread(z, other) == 0.0


def test_length_mantissa_forms():
    e = edge(0, 0, 0, 1, 1, 1)
    assert e.Length(mantissa=None) == math.sqrt(3)
    assert e.Length() == 1.732051
    assert e.Length(mantissa=2) == 1.73
    assert e.Length(mantissa=-1) == 0.0
    with raises_exactly(OverflowError, "out of range integral type conversion attempted"):
        e.Length(2 ** 31)


def test_parameter_at_a_vertex_far_off_the_edge_is_clamped():
    e = edge(0, 0, 0, 1, 0, 0)
    assert e.ParameterAtVertex(vertex(0.25, 100, -7)) == 0.25
    assert e.ParameterAtVertex(vertex(50, 1, 1)) == 1.0
    assert e.ClosestParameter([5]) == 1.0
    assert e.DistanceToPoint([0.5, 2]) == 2.0


@pytest.mark.parametrize("a, b, angle, spread", [
    ((0, 0, 0, 1, 0, 0), (5, 5, 5, 3, 5, 5), 180.0, 0.0),
    ((0, 0, 0, 1, 0, 0), (0, 0, 0, 0, 2, 0), 90.0, 1.0),
    ((0, 0, 0, 1, 0, 0), (0, 0, 0, 4, 0, 0), 0.0, 0.0),
])
def test_angle_and_spread(a, b, angle, spread):
    assert Edge.Angle(edge(*a), edge(*b)) == angle
    assert Edge.Spread(edge(*a), edge(*b)) == spread


@pytest.mark.parametrize("a, b, tolerance, parallel, collinear", [
    ((0, 0, 0, 1, 0, 0), (2, 0, 0, 5, 0, 0), 0.0001, True, True),
    ((0, 0, 0, 1, 0, 0), (5, 0, 0, 2, 0, 0), 0.0001, True, True),  # opposite directions
    ((0, 0, 0, 1, 0, 0), (0, 1, 0, 1, 1, 0), 0.0001, True, False),  # one unit apart
    ((0, 0, 0, 1, 0, 0), (0, 1, 0, 1, 1, 0), 1.5, True, True),
    ((0, 0, 0, 1, 0, 0), (0, 0, 0, 1, 0.001, 0), 0.0001, False, False),
    ((0, 0, 0, 1, 0, 0), (0, 0, 0, 1, 0.001, 0), -0.01, True, True),
    ((1, 0, 0, 1, 0, 0), (0, 1, 0, 0, 3, 0), 0.0001, True, False),  # point off b's line
    ((0, 2, 0, 0, 2, 0), (0, 1, 0, 0, 3, 0), 0.0001, True, True),  # point on b's line
    ((0, 0, 0, 0, 0, 0), (0, 0, 0, 0, 0, 0), 0.0, False, False),
])
def test_parallel_and_collinear(a, b, tolerance, parallel, collinear):
    ea, eb = edge(*a), edge(*b)
    assert Edge.IsParallel(ea, eb, tolerance) is parallel
    assert Edge.IsCollinear(ea, eb, tolerance=tolerance) is collinear


def test_is_coplanar_uses_the_unnormalised_triple_product():
    a = edge(0, 0, 0, 1, 0, 0)
    assert Edge.IsCoplanar(a, edge(0, 1, 0, 1, 1, 0)) is True
    assert Edge.IsCoplanar(a, edge(0, 1, 0, 0, 1, 1e-5)) is True  # triple product 1e-5
    assert Edge.IsCoplanar(a, edge(0, 1, 0, 0, 1, 1)) is False
    assert Edge.IsCoplanar(a, edge(0, 1, 0, 1, 1, 0), 0.0) is False


@pytest.mark.parametrize("a, b, tolerance, expected", [
    ((0, 0, 0, 2, 0, 2), (1, -1, 0, 1, 1, 0), 0.0001, (1.0, 0.0, 1.0)),
    ((0, 0, 0, 1, 0, 0), (1.05, -1, 0, 1.05, 1, 0), 0.1, (1.05, 0.0, 0.0)),
    ((0, 0, 0, 1, 0, 0), (1.05, -1, 0, 1.05, 1, 0), 0.0001, None),
    ((0, 0, 0, 1, 0, 0), (0, 1, 0, 1, 1, 0), 0.0001, None),
    ((0, 0, 0, 1, 0, 0), (0.5, 0.5, 0, 0.5, 2, 0), 0.0001, None),
])
def test_intersect_2d(a, b, tolerance, expected):
    ea, eb = edge(*a), edge(*b)
    with creates(()):
        assert Edge.Intersect2D(ea, eb, tolerance) == expected


# ---------------------------------------------------------------- derived edges

E04 = (0, 0, 0, 4, 0, 0)
E02 = (0, 0, 0, 2, 0, 0)


@pytest.mark.parametrize("base, method, args, result", [
    ((1, 1, 0, 1, 3, 0), "Normalize", (), ((1, 1, 0), (1, 2, 0))),
    ((0, 0, 0, 0, 0, 0), "Normalize", (), ((0, 0, 0), (0, 0, 0))),
    ((0, 0, 0, 1, 0, 0), "SetLength", (-2,), ((0, 0, 0), (-2, 0, 0))),
    ((1, 2, 3, 4, 6, 8), "Align2D", (), ((1, 2, 0), (4, 6, 0))),
    (E02, "Extend", (1,), ((0, 0, 0), (3, 0, 0))),
    (E02, "Extend", (-1,), ((-1, 0, 0), (2, 0, 0))),
    (E02, "Extend", (1, True), ((-1, 0, 0), (3, 0, 0))),
    (E02, "Extend", (-1, True), ((-1, 0, 0), (3, 0, 0))),
    (E02, "Extend", (0,), ((0, 0, 0), (2, 0, 0))),
    (E04, "Trim", (0.25, 0.75), ((1, 0, 0), (3, 0, 0))),
    (E04, "Trim", (0.75, 0.25), ((3, 0, 0), (1, 0, 0))),
    (E04, "Trim", (-1, 2), ((0, 0, 0), (4, 0, 0))),
    (E02, "ByOffset2D", (1,), ((0, 1, 0), (2, 1, 0))),
    ((1, 1, 0, 1, 1, 5), "ByOffset2D", (3,), ((1, 1, 0), (1, 1, 5))),
])
def test_two_new_vertices_and_one_edge(base, method, args, result):
    e = edge(*base)
    with creates((2, 1)):
        derived = getattr(e, method)(*args)
    assert ends(derived) == result
    # No vertex of the given edge is kept.
    for v in e.Vertices():
        assert len(v.AdjacentVertices()) == 1


@pytest.mark.parametrize("method, arg, point", [
    ("VertexByDistance", 1, (1, 0, 0)),
    ("VertexByDistance", 10, (4, 0, 0)),
    ("VertexByDistance", -1, (0, 0, 0)),
    ("VertexByParameter", 1.5, (4, 0, 0)),
    ("VertexByParameter", -0.5, (0, 0, 0)),
    ("VertexByParameter", 0.25, (1, 0, 0)),
    ("Bisect", 1.5, (6, 0, 0)),
    ("Bisect", 0.5, (2, 0, 0)),
])
def test_single_vertices(method, arg, point):
    e = edge(*E04)
    with creates((1,)):
        v = getattr(e, method)(arg)
    assert tuple(v.Coordinates()) == point


def test_vertex_by_distance_on_a_zero_length_edge_is_its_start():
    assert tuple(edge(2, 3, 4, 2, 3, 4).VertexByDistance(5).Coordinates()) == (2, 3, 4)


def test_trim_keeps_nan_parameters():
    a, b = ends(edge(*E04).Trim(math.nan, 0.5))
    assert all(math.isnan(c) for c in a) and b == (2, 0, 0)


def test_reverse_makes_a_new_edge_each_time_outside_the_edge_map():
    a, b = vertex(0, 0, 0), vertex(1, 0, 0)
    e = Edge.ByStartVertexEndVertex(a, b)
    with creates((0, 2)):
        r1 = e.Reverse()
        r2 = e.Reverse()
    for r in (r1, r2):
        assert ends(r) == ((1, 0, 0), (0, 0, 0))
    # The recorded edge is still the one the pair returns.
    with creates(()):
        assert ends(Edge.ByStartVertexEndVertex(b, a)) == ((0, 0, 0), (1, 0, 0))
    assert coords(a.AdjacentVertices()) == [(1, 0, 0)] * 3


def test_split_at_keeps_both_vertices():
    e = edge(0, 0, 0, 2, 0, 0)
    with creates((1, 2)):
        first, second = e.SplitAt(0.5)
    assert ends(first) == ((0, 0, 0), (1, 0, 0))
    assert ends(second) == ((1, 0, 0), (2, 0, 0))
    assert len(e.AdjacentEdges()) == 2
    with creates((1, 2)):
        first, second = e.SplitAt(2)
    assert ends(first) == ((0, 0, 0), (4, 0, 0))
    assert ends(second) == ((4, 0, 0), (2, 0, 0))


@pytest.mark.parametrize("other, tolerance, end", [
    ((3, -1, 0, 3, 1, 0), 0.0001, (3, 0, 0)),
    ((0.5, -1, 0, 0.5, 1, 0), 0.0001, (0.5, 0, 0)),
    ((-2, -1, 0, -2, 1, 0), 0.0001, (-2, 0, 0)),
    ((0, 1, 0, 1, 1, 0), 0.0001, None),
    ((0, 1, 0, 1, 1, 0), 0.0, None),  # parallel: no vertex at infinity
    ((0, 1, 0, 1, 1, 0), -1.0, None),
])
def test_extend_to_edge(other, tolerance, end):
    e = edge(0, 0, 0, 1, 0, 0)
    o = edge(*other)
    with creates((1, 1) if end else ()):
        result = e.ExtendToEdge(o, tolerance)
    if end is None:
        assert result is None
    else:
        assert ends(result) == ((0, 0, 0), end)
        assert e.AdjacentEdges()[0].EndVertex().Coordinates() == list(end)


def test_extend_to_edge_refuses_short_crossing_edges():
    a = edge(0, 0, 0, 0.001, 0, 0)
    b = edge(0.5, -0.0005, 0, 0.5, 0.0005, 0)
    with creates(()):
        assert a.ExtendToEdge(b) is None
    start, end = ends(a.ExtendToEdge(b, 1e-7))
    assert start == (0, 0, 0) and end == pytest.approx((0.5, 0, 0))


def test_extend_to_edge_interpolates_z():
    e = edge(0, 0, 0, 1, 0, 1)
    assert ends(e.ExtendToEdge(edge(2, -1, 7, 2, 1, 7))) == ((0, 0, 0), (2, 0, 2))


@pytest.mark.parametrize("cutter, end", [
    ((1, -1, 0, 1, 1, 0), (1, 0, 0)),
    ((4.0001, -1, 0, 4.0001, 1, 0), (4.0001, 0, 0)),
    ((5, -1, 0, 5, 1, 0), None),
    ((0, 1, 0, 4, 1, 0), None),
])
def test_trim_by_edge(cutter, end):
    e = edge(*E04)
    c = edge(*cutter)
    with creates((1, 1) if end else ()):
        result = e.TrimByEdge(c)
    assert (result is None) if end is None else ends(result) == ((0, 0, 0), end)


# ---------------------------------------------------------------- navigation

@pytest.fixture
def triangle():
    a, b, c = vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)
    ab = Edge.ByStartVertexEndVertex(a, b)
    bc = Edge.ByStartVertexEndVertex(b, c)
    ca = Edge.ByStartVertexEndVertex(c, a)
    return ab, bc, ca


def test_adjacent_edges_list_the_start_vertex_edges_first(triangle):
    ab, bc, ca = triangle
    assert [ends(e) for e in ab.AdjacentEdges()] == [ends(ca), ends(bc)]
    assert [ends(e) for e in bc.AdjacentEdges()] == [ends(ab), ends(ca)]
    # A reversed copy touches both ends and is listed once.
    r = ab.Reverse()
    assert [ends(e) for e in ab.AdjacentEdges()] == [ends(ca), ends(r), ends(bc)]


def test_shared_vertices(triangle):
    ab, bc, ca = triangle
    assert coords(Edge.SharedVertices(ab, ab)) == [(0, 0, 0), (1, 0, 0)]
    assert coords(Edge.SharedVertices(ab, bc)) == [(1, 0, 0)]
    assert coords(Edge.SharedVertices(ab, ca)) == [(0, 0, 0)]
    assert Edge.SharedVertices(ab, edge(0, 0, 0, 1, 0, 0)) == []
    loop_vertex = ab.StartVertex()
    loop = Edge.ByStartVertexEndVertex(loop_vertex, loop_vertex)
    assert coords(Edge.SharedVertices(loop, ab)) == [(0, 0, 0)]


def test_vertices_and_parents_of_a_free_edge():
    e = edge(1, 2, 3, 4, 5, 6)
    with creates(()):
        assert coords([e.StartVertex(), e.EndVertex()]) == [(1, 2, 3), (4, 5, 6)]
        assert isinstance(e.Vertices(), tuple)
        assert e.Wires() == [] and e.Faces() == []
        assert e.IsManifold() is False
        assert e.AdjacentEdges() == []
