"""Wire generators: regular and curved outlines, line, spiral and profiles."""
import math

import pytest

import quorvelid_fast as qf
from helpers import assert_points, check_signatures, coords, creates, raises_exactly, vertex

requires_vertices = pytest.mark.skipif(
    not hasattr(qf.Wire, "Vertices"), reason="Wire.Vertices not built yet")

S2 = math.sqrt(2.0)
S3 = math.sqrt(3.0)
Q = math.sqrt(math.sqrt(0.5))
TAIL = 'direction=None, placement="center", tolerance=0.0001'
PROFILE_TAIL = "flip_horizontal=False, flip_vertical=False, " + TAIL
OVERFLOW = "Wire point count does not fit in 64 bits"


def points(wire):
    return coords(wire.Vertices())


# ---- signatures ----

def test_signatures_and_docstrings():
    check_signatures(qf.Wire, [
        ("Square", f"(origin=None, size=1.0, {TAIL})", "Create a square wire"),
        ("Rectangle", f"(origin=None, width=1.0, length=1.0, {TAIL})",
         "Create a rectangular wire"),
        ("Circle", "(origin=None, radius=0.5, sides=16, from_angle=0.0, to_angle=360.0, "
         f"close=True, {TAIL})", "Create a circular wire"),
        ("Ellipse", "(origin=None, width=2.0, length=1.0, sides=32, from_angle=0.0, "
         f"to_angle=360.0, close=True, {TAIL})", "Create an ellipse wire"),
        ("Star", f"(origin=None, radius_a=0.5, radius_b=0.2, rays=8, {TAIL})",
         "Create a star wire"),
        ("Squircle", f"(origin=None, radius=0.5, sides=121, a=2.0, b=2.0, {TAIL})",
         "Create a squircle (super-ellipse) wire"),
        ("Line", '(origin=None, length=1.0, direction=None, sides=2, placement="center", '
         "tolerance=0.0001)", "Create a line wire"),
        ("Spiral", "(origin=None, radius_a=0.05, radius_b=0.5, height=1.0, turns=10, sides=36, "
         f"clockwise=False, {TAIL})", "Create a spiral wire"),
        ("Trapezoid", "(origin=None, width_a=1.0, width_b=0.75, offset_a=0.0, offset_b=0.0, "
         f"length=1.0, {TAIL})", "Create a trapezoid wire"),
        ("LShape", f"(origin=None, width=1.0, length=1.0, a=0.25, b=0.25, {PROFILE_TAIL})",
         "Create an L-shaped wire"),
        ("TShape", f"(origin=None, width=1.0, length=1.0, a=0.25, b=0.25, {PROFILE_TAIL})",
         "Create a T-shaped wire"),
        ("CShape", f"(origin=None, width=1.0, length=1.0, a=0.25, b=0.25, c=0.25, {PROFILE_TAIL})",
         "Create a C-shaped wire"),
        ("IShape", f"(origin=None, width=1.0, length=1.0, a=0.25, b=0.25, c=0.25, {PROFILE_TAIL})",
         "Create an I-shaped wire"),
        ("CrossShape", f"(origin=None, width=1.0, length=1.0, a=0.25, b=0.25, {PROFILE_TAIL})",
         "Create a cross-shaped wire"),
    ])


# ---- what one call adds to the store (default arguments) ----

@pytest.mark.parametrize("name, vertices, edges", [
    ("Square", 4, 4), ("Rectangle", 4, 4), ("Circle", 16, 16), ("Ellipse", 32, 32),
    ("Star", 16, 16), ("Squircle", 121, 121), ("Line", 2, 1), ("Spiral", 361, 360),
    ("Trapezoid", 4, 4), ("LShape", 6, 6), ("TShape", 8, 8), ("CShape", 8, 8),
    ("IShape", 12, 12), ("CrossShape", 12, 12),
])
def test_default_call_creates(name, vertices, edges):
    with creates((vertices, edges, 1)):
        wire = getattr(qf.Wire, name)()
    assert type(wire) is qf.Wire


@pytest.mark.parametrize("call, vertices, edges", [
    # counts below the minimum are raised to it
    (lambda: qf.Wire.Circle(sides=0), 3, 3),
    (lambda: qf.Wire.Circle(sides=2), 3, 3),
    (lambda: qf.Wire.Star(rays=1), 6, 6),
    (lambda: qf.Wire.Squircle(sides=3), 4, 4),
    (lambda: qf.Wire.Ellipse(sides=1), 3, 3),
    # the full-turn rule of a closed ellipse
    (lambda: qf.Wire.Ellipse(to_angle=359.9999999999), 32, 32),
    (lambda: qf.Wire.Ellipse(to_angle=359.99999999989), 33, 33),
    (lambda: qf.Wire.Ellipse(from_angle=360, to_angle=0), 32, 32),
    (lambda: qf.Wire.Ellipse(to_angle=720), 32, 32),
    (lambda: qf.Wire.Ellipse(to_angle=math.nan), 33, 33),
    (lambda: qf.Wire.Ellipse(close=False), 33, 32),
    (lambda: qf.Wire.Spiral(sides=1, turns=1), 2, 1),
    (lambda: qf.Wire.Spiral(sides=4, turns=3), 13, 12),
    # inert arguments change nothing
    (lambda: qf.Wire.Circle(from_angle=90, to_angle=180, close=False), 16, 16),
    (lambda: qf.Wire.Line(sides=7), 2, 1),
], ids=lambda v: None if callable(v) else str(v))
def test_point_counts(call, vertices, edges):
    with creates((vertices, edges, 1)):
        call()


@requires_vertices
def test_closed_wire_longer_than_one_reading_part_lists_each_vertex_once():
    # Walks past 65,536 edges are read in parts; a closed wire adds no end vertex.
    assert len(qf.Wire.Circle(sides=70000).Vertices()) == 70000


# ---- refused counts create nothing ----

@pytest.mark.parametrize("call, exc, text", [
    (lambda: qf.Wire.Spiral(sides=0), ValueError, "Wire requires at least 2 vertices"),
    (lambda: qf.Wire.Spiral(turns=0), ValueError, "Wire requires at least 2 vertices"),
    (lambda: qf.Wire.Spiral(sides=2**32, turns=2**32), OverflowError, OVERFLOW),
    (lambda: qf.Wire.Spiral(sides=2**64 - 1, turns=1), OverflowError, OVERFLOW),
    (lambda: qf.Wire.Star(rays=2**63), OverflowError, OVERFLOW),
    (lambda: qf.Wire.Ellipse(sides=2**64 - 1, close=False), OverflowError, OVERFLOW),
    (lambda: qf.Wire.Ellipse(sides=2**64 - 1), MemoryError,
     "cannot allocate 18446744073709551615 vertices"),
    (lambda: qf.Wire.Circle(sides=2**40), MemoryError, "cannot allocate 1099511627776 vertices"),
    (lambda: qf.Wire.Squircle(sides=2**63), MemoryError,
     "cannot allocate 9223372036854775808 vertices"),
    (lambda: qf.Wire.Star(rays=2**62), MemoryError, "cannot allocate 9223372036854775808 vertices"),
    (lambda: qf.Wire.Spiral(sides=2**64), OverflowError, "int too big to convert"),
], ids=lambda v: None if callable(v) else str(v))
def test_refused_counts_create_nothing(call, exc, text):
    with creates(()), raises_exactly(exc, text):
        call()


# ---- argument errors ----

@pytest.mark.parametrize("call, exc, text", [
    (lambda: qf.Wire.Square(placement=None), TypeError,
     "argument 'placement': 'NoneType' object cannot be converted to 'PyString'"),
    (lambda: qf.Wire.Circle(placement=1), TypeError,
     "argument 'placement': 'int' object cannot be converted to 'PyString'"),
    (lambda: qf.Wire.Square(tolerance=None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda: qf.Wire.Square(origin=1), TypeError,
     "argument 'origin': 'int' object cannot be converted to 'Vertex'"),
    (lambda: qf.Wire.Square(size="2"), TypeError,
     "argument 'size': must be real number, not str"),
    (lambda: qf.Wire.Circle(sides=3.0), TypeError,
     "argument 'sides': 'float' object cannot be interpreted as an integer"),
    (lambda: qf.Wire.Star(rays=-1), OverflowError, "can't convert negative int to unsigned"),
    (lambda: qf.Wire.Line(sides=2.5), TypeError,
     "argument 'sides': 'float' object cannot be interpreted as an integer"),
    (lambda: qf.Wire.Ellipse(close=1), TypeError,
     "argument 'close': 'int' object cannot be converted to 'PyBool'"),
    (lambda: qf.Wire.Line(direction="xyz"), TypeError,
     "argument 'direction': Can't extract `str` to `Vec`"),
    (lambda: qf.Wire.LShape(direction="xyz"), TypeError,
     "argument 'direction': Can't extract `str` to `Vec`"),
    (lambda: qf.Wire.Line(direction=3), TypeError,
     "argument 'direction': 'int' object cannot be converted to 'Sequence'"),
    (lambda: qf.Wire.Line(direction=[1, 2, 3, "w"]), TypeError,
     "argument 'direction': must be real number, not str"),
    (lambda: qf.Wire.CShape(b="x"), TypeError, "argument 'b': must be real number, not str"),
    (lambda: qf.Wire.TShape(flip_horizontal=None), TypeError,
     "argument 'flip_horizontal': 'NoneType' object cannot be converted to 'PyBool'"),
    (lambda: qf.Wire.IShape(width=None), TypeError,
     "argument 'width': must be real number, not NoneType"),
    # the first failing argument in signature order is reported
    (lambda: qf.Wire.Spiral(origin=1, sides=0), TypeError,
     "argument 'origin': 'int' object cannot be converted to 'Vertex'"),
    (lambda: qf.Wire.Square(placement=None, tolerance=None), TypeError,
     "argument 'placement': 'NoneType' object cannot be converted to 'PyString'"),
], ids=lambda v: None if callable(v) else str(v))
def test_argument_errors_create_nothing(call, exc, text):
    with creates(()), raises_exactly(exc, text):
        call()


def test_placement_with_lone_surrogate_raises_encode_error():
    with creates(()), pytest.raises(UnicodeEncodeError):
        qf.Wire.TShape(placement="\ud800")


def test_accepted_argument_forms():
    np = pytest.importorskip("numpy")
    with creates((4 + 4 + 6, 4 + 4 + 6, 3)):
        qf.Wire.Square(origin=None, direction=None, size=2)
        qf.Wire.Ellipse(close=np.bool_(True), sides=True, to_angle=90, direction=(0, 1))
        qf.Wire.LShape(flip_horizontal=np.bool_(False), direction=[1.0, 2.0], placement="")


def test_origin_vertex_gains_no_edges():
    origin = vertex(1, 2, 3)
    qf.Wire.Square(origin=origin)
    qf.Wire.LShape(origin=origin)
    assert origin.AdjacentVertices() == []


# ---- coordinates ----

WORKED = [
    (lambda: qf.Wire.Square(size=2), [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)], True),
    (lambda: qf.Wire.Rectangle(width=2, length=1),
     [(-1, -0.5, 0), (1, -0.5, 0), (1, 0.5, 0), (-1, 0.5, 0)], True),
    (lambda: qf.Wire.Rectangle(width=2, length=1, placement="lowerleft"),
     [(0, 0, 0), (2, 0, 0), (2, 1, 0), (0, 1, 0)], True),
    (lambda: qf.Wire.Circle(radius=1, sides=4), [(1, 0, 0), (0, 1, 0), (-1, 0, 0), (0, -1, 0)],
     True),
    (lambda: qf.Wire.Ellipse(width=4, length=2, sides=4),
     [(2, 0, 0), (0, 1, 0), (-2, 0, 0), (0, -1, 0)], True),
    (lambda: qf.Wire.Ellipse(width=4, length=2, sides=4, to_angle=180),
     [(2, 0, 0), (S2, S2 / 2, 0), (0, 1, 0), (-S2, S2 / 2, 0), (-2, 0, 0)], True),
    (lambda: qf.Wire.Ellipse(width=4, length=2, sides=4, close=False),
     [(2, 0, 0), (0, 1, 0), (-2, 0, 0), (0, -1, 0), (2, 0, 0)], False),
    (lambda: qf.Wire.Star(radius_a=1, radius_b=0.5, rays=3),
     [(0, -1, 0), (S3 / 4, -0.25, 0), (S3 / 2, 0.5, 0), (0, 0.5, 0), (-S3 / 2, 0.5, 0),
      (-S3 / 4, -0.25, 0)], True),
    (lambda: qf.Wire.Line(length=2, direction=[0, 3]), [(0, 0, 0), (0, 2, 0)], False),
    (lambda: qf.Wire.Spiral(radius_a=0, radius_b=1, height=1, turns=1, sides=4),
     [(0, 0, 0), (0, 0.25, 0.25), (-0.5, 0, 0.5), (0, -0.75, 0.75), (1, 0, 1)], False),
    (lambda: qf.Wire.Spiral(radius_a=0, radius_b=1, height=1, turns=1, sides=4, clockwise=True),
     [(0, 0, 0), (0, -0.25, 0.25), (-0.5, 0, 0.5), (0, 0.75, 0.75), (1, 0, 1)], False),
    (lambda: qf.Wire.Trapezoid(width_a=10, width_b=6, offset_a=1, offset_b=3, length=20),
     [(1, 0, 0), (11, 0, 0), (9, 20, 0), (3, 20, 0)], True),
    (lambda: qf.Wire.LShape(width=10, length=20, a=2, b=3),
     [(0, 0, 0), (2, 0, 0), (2, 17, 0), (10, 17, 0), (10, 20, 0), (0, 20, 0)], True),
    (lambda: qf.Wire.TShape(width=10, length=20, a=2, b=3),
     [(4, 0, 0), (6, 0, 0), (6, 17, 0), (10, 17, 0), (10, 20, 0), (0, 20, 0), (0, 17, 0),
      (4, 17, 0)], True),
    (lambda: qf.Wire.CShape(width=10, length=20, a=2, b=3, c=5),
     [(0, 0, 0), (10, 0, 0), (10, 5, 0), (2, 5, 0), (2, 15, 0), (10, 15, 0), (10, 20, 0),
      (0, 20, 0)], True),
    (lambda: qf.Wire.IShape(width=10, length=20, a=2, b=3, c=5),
     [(0, 0, 0), (10, 0, 0), (10, 3, 0), (6, 3, 0), (6, 15, 0), (10, 15, 0), (10, 20, 0),
      (0, 20, 0), (0, 15, 0), (4, 15, 0), (4, 3, 0), (0, 3, 0)], True),
    (lambda: qf.Wire.CrossShape(width=10, length=20, a=2, b=3),
     [(4, 0, 0), (6, 0, 0), (6, 8.5, 0), (10, 8.5, 0), (10, 11.5, 0), (6, 11.5, 0), (6, 20, 0),
      (4, 20, 0), (4, 11.5, 0), (0, 11.5, 0), (0, 8.5, 0), (4, 8.5, 0)], True),
    # all arguments omitted
    (qf.Wire.Trapezoid, [(0, 0, 0), (1, 0, 0), (0.75, 1, 0), (0, 1, 0)], True),
    (qf.Wire.TShape,
     [(0.375, 0, 0), (0.625, 0, 0), (0.625, 0.75, 0), (1, 0.75, 0), (1, 1, 0), (0, 1, 0),
      (0, 0.75, 0), (0.375, 0.75, 0)], True),
    (qf.Wire.CrossShape,
     [(0.375, 0, 0), (0.625, 0, 0), (0.625, 0.375, 0), (1, 0.375, 0), (1, 0.625, 0),
      (0.625, 0.625, 0), (0.625, 1, 0), (0.375, 1, 0), (0.375, 0.625, 0), (0, 0.625, 0),
      (0, 0.375, 0), (0.375, 0.375, 0)], True),
]


@requires_vertices
@pytest.mark.parametrize("call, expected, closed", WORKED, ids=lambda v: None)
def test_worked_examples(call, expected, closed):
    wire = call()
    assert wire.IsClosed() is closed
    assert_points(points(wire), expected)


@requires_vertices
def test_squircle_rounded_square():
    wire = qf.Wire.Squircle(radius=1, sides=8, a=4, b=4)
    # cos and sin of multiples of pi/2 leave residues that the power magnifies
    assert_points(points(wire), [(1, 0, 0), (Q, Q, 0), (0, 1, 0), (-Q, Q, 0), (-1, 0, 0),
                                 (-Q, -Q, 0), (0, -1, 0), (Q, -Q, 0)], abs_tol=1e-7)
    assert points(qf.Wire.Squircle(a=1, b=3)) == points(qf.Wire.Squircle(a=2, b=2))


@requires_vertices
@pytest.mark.parametrize("call, corner, size", [
    (lambda: qf.Wire.Square(), (-0.5, -0.5), (1, 1)),
    (lambda: qf.Wire.Square(placement="lowerleft"), (0, 0), (1, 1)),
    (lambda: qf.Wire.Square(placement="Center"), (0, 0), (1, 1)),
    (lambda: qf.Wire.Square(placement=""), (0, 0), (1, 1)),
    (lambda: qf.Wire.Rectangle(width=4, length=2, placement="Center"), (-2, -1), (4, 2)),
    (lambda: qf.Wire.Rectangle(width=4, length=2, placement="corner"), (-2, -1), (4, 2)),
    (lambda: qf.Wire.Rectangle(width=4, length=2, placement="lowerleft"), (0, 0), (4, 2)),
], ids=lambda v: None if callable(v) else str(v))
def test_placement(call, corner, size):
    (x, y), (w, l) = corner, size
    assert points(call()) == [(x, y, 0), (x + w, y, 0), (x + w, y + l, 0), (x, y + l, 0)]


@requires_vertices
@pytest.mark.parametrize("call", [
    lambda: qf.Wire.Circle(placement="lowerleft"),
    lambda: qf.Wire.Circle(from_angle=90, to_angle=180, close=False, direction=[0, 0, 1]),
], ids=["placement", "angles-close-direction"])
def test_circle_ignores_inert_arguments(call):
    assert points(call()) == points(qf.Wire.Circle())


@requires_vertices
@pytest.mark.parametrize("name, kwargs", [
    *[("CShape", kwargs) for kwargs in [
        {"placement": "lowerleft"}, {"placement": ""}, {"flip_horizontal": True},
        {"flip_vertical": True}, {"direction": [0.0, 0.0, 1.0]}, {"direction": [1.0, 2.0]},
        {"b": 7.5}]],
    # Face.LShape has no flips; Wire.LShape takes them and they change nothing.
    ("LShape", {"flip_horizontal": True}), ("LShape", {"flip_vertical": True}),
    ("LShape", {"flip_horizontal": True, "flip_vertical": True}),
], ids=str)
def test_profiles_ignore_inert_arguments(name, kwargs):
    make = getattr(qf.Wire, name)
    assert points(make(**kwargs)) == points(make())


@requires_vertices
def test_origin_shifts_every_point():
    origin = vertex(100, 200, 300)
    assert points(qf.Wire.LShape(origin=origin, width=10, length=20, a=2, b=3)) == [
        (100, 200, 300), (102, 200, 300), (102, 217, 300), (110, 217, 300), (110, 220, 300),
        (100, 220, 300)]
    shifted = points(qf.Wire.Star(origin=vertex(1, -2, 3)))
    for p, q in zip(shifted, points(qf.Wire.Star())):
        assert p == (q[0] + 1, q[1] - 2, q[2] + 3)


@requires_vertices
@pytest.mark.parametrize("kwargs, end", [
    ({"direction": []}, (1, 0, 0)),
    ({"direction": [0, 0, 0]}, (0, 0, 0)),
    ({"direction": [0, 0, 2, 4]}, (0, 0, 1)),
    ({"length": -1}, (-1, 0, 0)),
], ids=str)
def test_line_direction(kwargs, end):
    wire = qf.Wire.Line(**kwargs)
    assert points(wire) == [(0, 0, 0), end]
    assert wire.IsClosed() is False


@requires_vertices
def test_ellipse_threshold_geometry():
    a = 1.0  # default width 2
    reversed_turn = points(qf.Wire.Ellipse(from_angle=360, to_angle=0))
    assert reversed_turn[0] == pytest.approx((a, 0, 0), abs=1e-12)
    assert reversed_turn[1][1] < 0  # clockwise
    assert points(qf.Wire.Ellipse(from_angle=-180, to_angle=180))[0] == pytest.approx(
        (-a, 0, 0), abs=1e-12)
    open_sweep = qf.Wire.Ellipse(close=False)
    ends = points(open_sweep)
    assert len(ends) == 33  # the last point is a vertex of its own
    assert ends[-1] == pytest.approx(ends[0], abs=1e-12)


@requires_vertices
def test_star_equal_radii_is_regular_polygon():
    pts = points(qf.Wire.Star(radius_a=1, radius_b=1, rays=4))
    assert len(pts) == 8
    assert pts[0] == pytest.approx((0, -1, 0), abs=1e-12)
    for x, y, _ in pts:
        assert math.hypot(x, y) == pytest.approx(1.0, abs=1e-15)


@requires_vertices
def test_spiral_clockwise_mirrors_y():
    plain = points(qf.Wire.Spiral(sides=1, turns=1))
    assert plain[0] == (0.05, 0, 0)
    assert plain[1] == pytest.approx((0.5, 0, 1), abs=1e-12)
    anti = points(qf.Wire.Spiral())
    clock = points(qf.Wire.Spiral(clockwise=True))
    assert [(x, -y, z) for x, y, z in anti] == clock


@requires_vertices
def test_degenerate_profiles_are_built():
    l_shape = qf.Wire.LShape(a=0)
    pts = points(l_shape)
    assert pts[0] == pts[1] == (0, 0, 0)
    assert len(l_shape.Vertices()) == 6
    assert points(qf.Wire.TShape(width=1, a=2)) == [
        (-0.5, 0, 0), (1.5, 0, 0), (1.5, 0.75, 0), (1, 0.75, 0), (1, 1, 0), (0, 1, 0),
        (0, 0.75, 0), (-0.5, 0.75, 0)]
