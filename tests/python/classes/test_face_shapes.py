"""Face shape constructors: regular and curved shapes, rings and profiles."""
import math

import pytest

import quorvelid_fast as qf
from helpers import (assert_points, check_signatures, coords, creates, outline, raises_exactly,
                     same_float, vertex)

TAIL = 'direction=None, placement="center", tolerance=0.0001'


# ---- signatures ----

def test_signatures_and_docstrings():
    check_signatures(qf.Face, [
        ("Square", f"(origin=None, size=1.0, {TAIL})", "Create a square face"),
        ("Rectangle", f"(x=0.0, y=0.0, z=0.0, width=1.0, length=1.0, origin=None, {TAIL})",
         "Create a rectangular face\nCan be called as Face.Rectangle(x, y, z, width, length) or "
         "Face.Rectangle(origin=vertex, width=w, length=l)"),
        ("Circle", f"(origin=None, radius=0.5, sides=16, {TAIL})", "Create a circular face"),
        ("Ellipse", f"(origin=None, width=2.0, length=1.0, sides=32, {TAIL})",
         "Create an ellipse face"),
        ("Star", f"(origin=None, radius_a=0.5, radius_b=0.2, rays=8, {TAIL})",
         "Create a star face"),
        ("Squircle", f"(origin=None, radius=0.5, sides=121, a=2.0, b=2.0, {TAIL})",
         "Create a squircle face"),
        ("Ring", f"(origin=None, inner_radius=0.25, outer_radius=0.5, sides=32, {TAIL})",
         "Create a ring face (circle with a hole)"),
        ("Trapezoid", "(origin=None, width_a=1.0, width_b=0.75, offset_a=0.0, offset_b=0.0, "
         f"length=1.0, {TAIL})", "Create a trapezoid face"),
        ("LShape", f"(origin=None, width=1.0, length=1.0, a=0.25, b=0.25, {TAIL})",
         "Create an L-shaped face"),
        ("TShape", f"(origin=None, width=1.0, length=1.0, a=0.25, b=0.25, {TAIL})",
         "Create a T-shaped face"),
        ("CShape", f"(origin=None, width=1.0, length=1.0, a=0.25, b=0.25, c=0.25, {TAIL})",
         "Create a C-shaped face"),
        ("IShape", f"(origin=None, width=1.0, length=1.0, a=0.25, b=0.25, c=0.25, {TAIL})",
         "Create an I-shaped face"),
        ("CrossShape", f"(origin=None, width=1.0, length=1.0, a=0.25, b=0.25, {TAIL})",
         "Create a cross-shaped face"),
    ])


# ---- what one call adds to the store ----

@pytest.mark.parametrize("call, n, wires", [
    (qf.Face.Square, 4, 1), (qf.Face.Rectangle, 4, 1), (qf.Face.Circle, 16, 1),
    (qf.Face.Ellipse, 32, 1), (qf.Face.Star, 16, 1), (qf.Face.Squircle, 121, 1),
    (qf.Face.Ring, 64, 2), (qf.Face.Trapezoid, 4, 1), (qf.Face.LShape, 6, 1),
    (qf.Face.TShape, 8, 1), (qf.Face.CShape, 8, 1), (qf.Face.IShape, 12, 1),
    (qf.Face.CrossShape, 12, 1),
    (lambda: qf.Face.Circle(sides=0), 3, 1),
    (lambda: qf.Face.Ellipse(sides=1), 3, 1),
    (lambda: qf.Face.Star(rays=2), 6, 1),
    (lambda: qf.Face.Squircle(sides=3), 4, 1),
    (lambda: qf.Face.Ring(sides=2), 6, 2),
], ids=lambda v: None if callable(v) else str(v))
def test_call_creates(call, n, wires):
    with creates((n, n, wires, 1)):
        face = call()
    assert type(face) is qf.Face


# ---- outlines are those of the wire generators ----

@pytest.mark.parametrize("name, kwargs", [
    ("Square", {"size": 2.5}),
    ("Square", {"placement": "lowerleft"}),
    ("Circle", {"radius": 0.7, "sides": 7}),
    ("Star", {"radius_a": 1.0, "radius_b": 0.3, "rays": 5}),
    ("Squircle", {"radius": 1.0, "sides": 33, "a": 3.0, "b": 5.0}),
    ("Ellipse", {"width": 3.0, "length": 1.5, "sides": 9}),
    ("Trapezoid", {"width_a": 10, "width_b": 6, "offset_a": 1, "offset_b": 3, "length": 20}),
    ("LShape", {"width": 10, "length": 20, "a": 2, "b": 3}),
    ("TShape", {"width": 10, "length": 20, "a": 2, "b": 3}),
    ("CShape", {"width": 10, "length": 20, "a": 2, "b": 3, "c": 5}),
    ("IShape", {"width": 10, "length": 20, "a": 2, "b": 3, "c": 5}),
    ("CrossShape", {"width": 10, "length": 20, "a": 2, "b": 3}),
])
def test_outline_is_the_wire_generators(name, kwargs):
    origin = vertex(0.25, -1.5, 2.0)
    face = getattr(qf.Face, name)(origin=origin, **kwargs)
    wire = getattr(qf.Wire, name)(origin=origin, **kwargs)
    got, want = outline(face), coords(wire.Vertices())
    assert len(got) == len(want)
    assert all(same_float(a, b) for p, q in zip(got, want) for a, b in zip(p, q))
    assert face.InternalBoundaries() == []


# ---- Square and Rectangle placement ----

def test_rectangle_worked_example():
    assert outline(qf.Face.Rectangle(1, 2, 3, 2, 1)) == [
        (0.0, 1.5, 3.0), (2.0, 1.5, 3.0), (2.0, 2.5, 3.0), (0.0, 2.5, 3.0)]
    assert outline(qf.Face.Rectangle(1, 2, 3, 2, 1, placement="lowerleft")) == [
        (1.0, 2.0, 3.0), (3.0, 2.0, 3.0), (3.0, 3.0, 3.0), (1.0, 3.0, 3.0)]


def test_rectangle_origin_overrides_xyz():
    face = qf.Face.Rectangle(1, 2, 3, origin=vertex(10, 20, 30))
    assert outline(face) == [
        (9.5, 19.5, 30.0), (10.5, 19.5, 30.0), (10.5, 20.5, 30.0), (9.5, 20.5, 30.0)]
    assert outline(qf.Face.Rectangle(origin=None)) == [
        (-0.5, -0.5, 0.0), (0.5, -0.5, 0.0), (0.5, 0.5, 0.0), (-0.5, 0.5, 0.0)]


@pytest.mark.parametrize("placement", ["lowerleft", "Center", "", "center "])
@pytest.mark.parametrize("name", ["Square", "Rectangle"])
def test_only_exact_center_centres(name, placement):
    corner = outline(getattr(qf.Face, name)(origin=vertex(1, 1, 0), placement=placement))[0]
    assert corner == (1.0, 1.0, 0.0)
    assert outline(getattr(qf.Face, name)(origin=vertex(1, 1, 0)))[0] == (0.5, 0.5, 0.0)


def test_placement_has_no_effect_elsewhere():
    assert outline(qf.Face.Circle(placement="lowerleft")) == outline(qf.Face.Circle())
    assert outline(qf.Face.LShape(placement="lowerleft", direction=[1, 0], tolerance=5)) == \
        outline(qf.Face.LShape())


# ---- ellipse and ring ----

def test_ellipse_is_a_full_closed_turn():
    face = qf.Face.Ellipse(width=4, length=2, sides=4)
    assert_points(outline(face), [(2, 0, 0), (0, 1, 0), (-2, 0, 0), (0, -1, 0)])
    assert len(face.Edges()) == 4
    assert face.ExternalBoundary().IsClosed()


def test_ring_hole_is_the_inner_circle_same_winding():
    ring = qf.Face.Ring(origin=vertex(1, 2, 3), inner_radius=0.5, outer_radius=1.0, sides=4)
    assert_points(outline(ring), [(2, 2, 3), (1, 3, 3), (0, 2, 3), (1, 1, 3)])
    (hole,) = ring.InternalBoundaries()
    assert_points(coords(hole.Vertices()), [(1.5, 2, 3), (1, 2.5, 3), (0.5, 2, 3), (1, 1.5, 3)])
    assert ring.Area(mantissa=None) == pytest.approx(2.0 - 0.5)
    # the face is listed by both wires and all their edges
    for w in ring.Wires():
        for f in w.Faces() + [g for e in w.Edges() for g in e.Faces()]:
            assert coords(f.Vertices()) == coords(ring.Vertices())
        assert len(w.Faces()) == 1 and all(len(e.Faces()) == 1 for e in w.Edges())


def test_ring_with_larger_hole_has_negative_area():
    ring = qf.Face.Ring(inner_radius=0.5, outer_radius=0.25)
    assert ring.Area() < 0


def test_ring_with_zero_inner_radius_keeps_a_point_hole():
    ring = qf.Face.Ring(inner_radius=0)
    (hole,) = ring.InternalBoundaries()
    assert len(hole.Vertices()) == 32
    assert set(coords(hole.Vertices())) == {(0.0, 0.0, 0.0)}


# ---- profiles ----

@pytest.mark.parametrize("name, kwargs, area, default_area", [
    ("Trapezoid", {"width_a": 10, "width_b": 6, "offset_a": 1, "offset_b": 3, "length": 20},
     160, 0.875),
    ("LShape", {"width": 10, "length": 20, "a": 2, "b": 3}, 64, 0.4375),
    ("TShape", {"width": 10, "length": 20, "a": 2, "b": 3}, 64, 0.4375),
    ("CShape", {"width": 10, "length": 20, "a": 2, "b": 3, "c": 5}, 120, 0.625),
    ("IShape", {"width": 10, "length": 20, "a": 2, "b": 3, "c": 5}, 104, 0.625),
    ("CrossShape", {"width": 10, "length": 20, "a": 2, "b": 3}, 64, 0.4375),
])
def test_profile_areas_and_normals(name, kwargs, area, default_area):
    method = getattr(qf.Face, name)
    for face, expected in ((method(**kwargs), area), (method(), default_area)):
        assert face.Area(mantissa=None) == pytest.approx(expected, rel=1e-12)
        assert face.Normal() == pytest.approx((0.0, 0.0, 1.0))


def test_l_shape_default_outline():
    assert outline(qf.Face.LShape()) == [
        (0.0, 0.0, 0.0), (0.25, 0.0, 0.0), (0.25, 0.75, 0.0), (1.0, 0.75, 0.0),
        (1.0, 1.0, 0.0), (0.0, 1.0, 0.0)]


def test_c_shape_ignores_b():
    assert outline(qf.Face.CShape(b=0.9)) == outline(qf.Face.CShape())


def test_clockwise_trapezoid_keeps_its_area():
    face = qf.Face.Trapezoid(length=-1)
    assert outline(face) == [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.75, -1.0, 0.0),
                             (0.0, -1.0, 0.0)]
    assert face.Normal() == pytest.approx((0.0, 0.0, -1.0))
    assert face.Area(mantissa=None) == pytest.approx(0.875)


def test_profile_origin_moves_the_outline():
    moved = outline(qf.Face.IShape(origin=vertex(100, 200, 300)))
    plain = outline(qf.Face.IShape())
    assert moved == [(x + 100, y + 200, 300.0) for x, y, _ in plain]


# ---- argument errors create nothing ----

@pytest.mark.parametrize("call, exc, text", [
    (lambda: qf.Face.Square(placement=None), TypeError,
     "argument 'placement': 'NoneType' object cannot be converted to 'PyString'"),
    (lambda: qf.Face.Ring(placement=1), TypeError,
     "argument 'placement': 'int' object cannot be converted to 'PyString'"),
    (lambda: qf.Face.Circle(tolerance=None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda: qf.Face.Rectangle(origin=1), TypeError,
     "argument 'origin': 'int' object cannot be converted to 'Vertex'"),
    (lambda: qf.Face.Rectangle(z="1"), TypeError, "argument 'z': must be real number, not str"),
    (lambda: qf.Face.Ellipse(sides=3.0), TypeError,
     "argument 'sides': 'float' object cannot be interpreted as an integer"),
    (lambda: qf.Face.Star(rays=-1), OverflowError, "can't convert negative int to unsigned"),
    (lambda: qf.Face.Squircle(direction="xyz"), TypeError,
     "argument 'direction': Can't extract `str` to `Vec`"),
    (lambda: qf.Face.CShape(b="x"), TypeError, "argument 'b': must be real number, not str"),
    (lambda: qf.Face.IShape(width=None), TypeError,
     "argument 'width': must be real number, not NoneType"),
    (lambda: qf.Face.LShape(flip_horizontal=True), TypeError,
     "Face.LShape() got an unexpected keyword argument 'flip_horizontal'"),
    # the first failing argument in signature order is reported
    (lambda: qf.Face.Rectangle(x="a", origin=1), TypeError,
     "argument 'x': must be real number, not str"),
    (lambda: qf.Face.Ring(origin=1, sides=-1), TypeError,
     "argument 'origin': 'int' object cannot be converted to 'Vertex'"),
], ids=lambda v: None if callable(v) else str(v))
def test_argument_errors_create_nothing(call, exc, text):
    with creates(()), raises_exactly(exc, text):
        call()


def test_sizes_are_not_checked():
    face = qf.Face.Square(size=math.nan)
    assert all(math.isnan(c) for p in outline(face) for c in p[:2])
