"""Faces, edges and points derived from a face: Project, ScaleToArea, ByOffsetArea,
NormalEdge, VertexByParameters and InternalVertex."""
import math

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import (check_signatures, coords, creates, holed_square, outline, raises_exactly,
                     unit_square, vertex)

BAD_TARGET = ("Face.ScaleToArea - Error: the target area must be a finite number that is "
              "not negative.")
SHORT_WIRE = "Wire requires at least 2 vertices"


def face_of(points):
    return qf.Face.ByVertices([vertex(*p) for p in points])


def clockwise_unit_square():
    return face_of([(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0)])


def test_signatures_and_docstrings():
    check_signatures(qf.Face, [
        ("Project", "($self, target, direction=None, tolerance=0.0001)",
         "Project face onto another face"),
        ("ScaleToArea", "($self, target_area)", "Scale face to achieve target area"),
        ("ByOffsetArea", "(face, target_area, tolerance=0.01)",
         "Create a face with target area by offsetting"),
        ("NormalEdge", "($self, length)", "Create an edge along the face normal"),
        ("VertexByParameters", "($self, u, v)", "Get vertex by UV parameters"),
        ("InternalVertex", "($self)", "Get an internal vertex (center)"),
    ])


# ---- ByOffsetArea ----

# Trials 0.25, 0.125, 0.1875, 0.15625, 0.140625, 0.1484375: the sixth, a square of
# side 1 - 2 * 0.1484375, is the first within 0.01 of 0.5.
@pytest.mark.parametrize("make", [clockwise_unit_square, unit_square])
def test_offset_area_bisection_on_either_winding(make):
    face = make()
    with creates((24, 24, 6, 6)):
        result = qf.Face.ByOffsetArea(face, 0.5)
    assert result.Area(mantissa=None) == 0.494384765625
    assert sorted(outline(result)) == pytest.approx(sorted(
        [(0.1484375, 0.1484375, 0.0), (0.8515625, 0.1484375, 0.0),
         (0.8515625, 0.8515625, 0.0), (0.1484375, 0.8515625, 0.0)]))


def test_offset_area_of_a_rectangle_shape_shrinks():
    # Face.Rectangle runs counter-clockwise: the trials must shrink it too.
    result = qf.Face.ByOffsetArea(qf.Face.Rectangle(width=2, length=1), 1.0, tolerance=0.001)
    assert abs(result.Area(mantissa=None) - 1.0) < 0.001


def test_offset_area_ends_after_the_trials():
    # A tolerance of 0 is never met: the bisection stops at width 0 / 10 > |hi - lo|,
    # which never holds either, so all 50 trials run and a final face is added.
    face = unit_square()
    with creates((51 * 4, 51 * 4, 51, 51)):
        result = qf.Face.ByOffsetArea(face, 0.5, tolerance=0.0)
    assert result.Area(mantissa=None) == pytest.approx(0.5, abs=1e-12)


def test_offset_area_drops_holes_but_counts_them():
    face = holed_square()  # area 12
    result = qf.Face.ByOffsetArea(face, 10.0)
    assert result.InternalBoundaries() == []
    assert abs(result.Area(mantissa=None) - 10.0) < 0.01


@pytest.mark.parametrize("face, target, tolerance", [
    (unit_square, 1.0, 0.01),       # not larger than the target
    (unit_square, 2.0, 0.01),
    (unit_square, 0.005, 0.01),     # target below tolerance
    # an outer edge without XY extent gives the offset no direction
    (lambda: face_of([(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]), 0.1, 0.01),
    (lambda: face_of([(0, 0, 0), (1, 0, 0), (1, 1, 0), (1, 1, 0), (0, 1, 0)]), 0.5, 0.01),
    (lambda: face_of([(0, 0, 0), (1, 0, 0), (1, 0, 1), (1, 1, 1), (0, 1, 0)]), 0.5, 0.01),
], ids=["equal", "smaller", "tiny-target", "vertical-face", "zero-length-edge", "vertical-edge"])
def test_offset_area_none_creates_nothing(face, target, tolerance):
    f = face()
    with creates(()):
        assert qf.Face.ByOffsetArea(f, target, tolerance) is None


# ---- ScaleToArea ----

def test_scale_to_area_about_the_centre():
    face = face_of([(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0)])
    with creates((4, 4, 1, 1)):
        result = face.ScaleToArea(1.0)
    assert outline(result) == [(0.5, 0.5, 0.0), (1.5, 0.5, 0.0), (1.5, 1.5, 0.0), (0.5, 1.5, 0.0)]
    assert result.Area(mantissa=None) == 1.0


def test_scale_to_area_keeps_holes_separate():
    face = holed_square()
    with creates((8, 8, 2, 1)):
        result = face.ScaleToArea(3.0)
    (hole,) = result.InternalBoundaries()
    assert len(result.ExternalBoundary().Vertices()) == 4 and len(hole.Vertices()) == 4
    assert result.Area(mantissa=None) == pytest.approx(3.0, rel=1e-12)
    assert result.CenterOfMass() == pytest.approx((2.0, 2.0, 0.0))


def test_scale_to_area_of_a_ring_face():
    ring = qf.Face.Ring()
    result = ring.ScaleToArea(ring.Area(mantissa=None) * 4)
    assert len(result.InternalBoundaries()) == 1
    assert outline(result)[0] == pytest.approx((1.0, 0.0, 0.0))


def test_scale_to_area_of_a_degenerate_face_returns_it():
    face = face_of([(0, 0, 0), (1, 0, 0), (2, 0, 0)])
    with creates(()):
        result = face.ScaleToArea(5.0)
    assert type(result) is qf.Face and result is not face
    assert outline(result) == outline(face)
    assert len(result.ExternalBoundary().Faces()) == 1


def test_scale_to_zero_collapses_onto_the_centre():
    result = unit_square().ScaleToArea(0)
    assert set(outline(result)) == {(0.5, 0.5, 0.0)}


@pytest.mark.parametrize("target", [-1.0, -1e-300, math.nan, math.inf, -math.inf])
def test_scale_to_area_refuses_bad_targets(target):
    face = unit_square()
    with creates(()), raises_exactly(ValueError, BAD_TARGET):
        face.ScaleToArea(target)


# ---- NormalEdge, VertexByParameters, InternalVertex ----

def test_normal_edge():
    face = unit_square()
    with creates((2, 1)):
        edge = face.NormalEdge(2.0)
    assert coords(edge.Vertices()) == [(0.5, 0.5, 0.0), (0.5, 0.5, 2.0)]
    assert coords(face.NormalEdge(-1).Vertices())[1] == (0.5, 0.5, -1.0)
    line = face_of([(0, 0, 0), (1, 0, 0), (2, 0, 0)])
    with creates(()):
        assert line.NormalEdge(1.0) is None


@pytest.mark.parametrize("face, u, v, expected", [
    (unit_square, 0, 0, (0.0, 1.0, 0.0)),
    (unit_square, 1, 0, (0.0, 0.0, 0.0)),
    (unit_square, 0.5, 0.5, (0.5, 0.5, 0.0)),
    (lambda: unit_square().Invert(), 0, 0, (0.0, 0.0, 0.0)),
    (lambda: face_of([(0, 0, 0), (2, 0, 0), (2, 1, 0), (0, 1, 0)]), 0, 0.5, (1.0, 1.5, 0.0)),
    (lambda: face_of([(0, 0, 0), (1, 0, 0), (2, 0, 0)]), 1, 0.5, (1.0, -1.0, 0.0)),
], ids=["origin", "u1", "centre", "flipped", "rectangle-outside", "no-normal"])
def test_vertex_by_parameters(face, u, v, expected):
    f = face()
    with creates((1,)):
        point = f.VertexByParameters(u, v)
    assert tuple(point.Coordinates()) == pytest.approx(expected, abs=1e-15)


def test_internal_vertex_is_the_mean_of_the_distinct_vertices():
    face = face_of([(0, 0, 0), (3, 0, 0), (0, 3, 0)])
    with creates((1,)):
        point = face.InternalVertex()
    assert point.Coordinates() == [1.0, 1.0, 0.0]
    assert holed_square(2.0).InternalVertex().Coordinates() == [2.0, 2.0, 2.0]


# ---- Project ----

def test_project_along_the_normal_keeps_holes():
    target = unit_square()
    face = holed_square(z=5.0)
    with creates((8, 8, 2, 1)):
        result = face.Project(target)
    assert outline(result) == [(x, y, 0.0) for x, y, _ in outline(face)]
    assert len(result.InternalBoundaries()) == 1
    assert result.Area(mantissa=None) == 12.0


@pytest.mark.parametrize("direction, shift", [([1], -5.0), ([], 0.0), ([1, 0, 1, 99], -5.0)])
def test_project_direction_is_padded(direction, shift):
    face = unit_square(z=5.0)
    result = face.Project(unit_square(), direction)
    assert outline(result) == pytest.approx([(x + shift, y, 0.0) for x, y, _ in outline(face)])


def test_project_parallel_to_the_plane_is_none():
    face, target = unit_square(z=5.0), unit_square()
    with creates(()):
        assert face.Project(target, [1, 0, 0]) is None


def test_project_refuses_a_short_hole_before_creating():
    outer = qf.Wire.ByVertices([vertex(0, 0, 5), vertex(4, 0, 5), vertex(4, 4, 5)], True)
    short = qf.Wire.ByVertices([vertex(1, 1, 5), vertex(2, 1, 5)], True)  # one closed edge
    face = qf.Face.ByExternalInternalBoundaries(outer, [short])
    target = unit_square()
    with creates(()), raises_exactly(ValueError, SHORT_WIRE):
        face.Project(target)


# ---- argument errors and stale handles ----

@pytest.mark.parametrize("call, exc, text", [
    (lambda f: f.Project(1), TypeError,
     "argument 'target': 'int' object cannot be converted to 'Face'"),
    (lambda f: f.Project(f, "xyz"), TypeError,
     "argument 'direction': Can't extract `str` to `Vec`"),
    (lambda f: f.Project(f, None, None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda f: f.ScaleToArea("1"), TypeError,
     "argument 'target_area': must be real number, not str"),
    (lambda f: qf.Face.ByOffsetArea(f.ExternalBoundary(), 0.5), TypeError,
     "argument 'face': 'Wire' object cannot be converted to 'Face'"),
    (lambda f: qf.Face.ByOffsetArea(f, 0.5, None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda f: f.NormalEdge(None), TypeError,
     "argument 'length': must be real number, not NoneType"),
    (lambda f: f.VertexByParameters(0, "v"), TypeError,
     "argument 'v': must be real number, not str"),
], ids=lambda v: None if callable(v) else str(v))
def test_argument_errors_create_nothing(call, exc, text):
    face = unit_square()
    with creates(()), raises_exactly(exc, text):
        call(face)


def test_integers_are_accepted():
    face = unit_square()
    assert face.ScaleToArea(4).Area(mantissa=None) == 4.0
    assert coords(face.NormalEdge(1).Vertices())[1] == (0.5, 0.5, 1.0)


@pytest.mark.parametrize("call", [
    lambda f, t: f.Project(t), lambda f, t: t.Project(f), lambda f, t: f.ScaleToArea(1.0),
    lambda f, t: qf.Face.ByOffsetArea(f, 0.5), lambda f, t: f.NormalEdge(1.0),
    lambda f, t: f.VertexByParameters(0.5, 0.5), lambda f, t: f.InternalVertex(),
])
def test_stale_face_is_refused_before_creating(call):
    unit_square()
    stale = unit_square()  # row 1: past the table once only one face exists
    qf.clear_store()
    live = qf.Face.Square(size=4)
    with creates(()), raises_exactly(ValueError, STALE):
        call(stale, live)
