"""Topology.Union, Intersection and Difference on operands a user may hand them: invalid
operands refused before anything is created, flat operands, solids touching along an edge or
at a vertex, and nearly coincident solids."""
import math

import pytest

import quorvelid_fast as qf
from helpers import assert_closed_solid, assert_shells_closed, creates, raises_exactly
from solids import uv_sphere

OPS = ("Union", "Intersection", "Difference")
EMPTY_TEXT = "Boolean operation resulted in empty geometry"


def open_box():
    return qf.Cell.ByFaces(qf.Cell.Box().Faces()[:5])


@pytest.mark.parametrize("op", OPS)
@pytest.mark.parametrize("make_bad, fault", [
    (lambda: qf.Cell.Box(math.nan, 0, 0), "has a non-finite coordinate."),
    (lambda: qf.Cell.Box(0, 0, math.inf), "has a non-finite coordinate."),
    (lambda: qf.Cell.Box(0, 0, 0, math.inf, 1, 1), "has a non-finite coordinate."),
    (open_box, "is not a closed solid."),
])
@pytest.mark.parametrize("bad_first", [True, False])
def test_invalid_operand_refused_before_anything_is_created(op, make_bad, fault, bad_first):
    bad, good = make_bad(), qf.Cell.Box(0.5, 0.5, 0.5)
    cells = (bad, good) if bad_first else (good, bad)
    name = "cell1" if bad_first else "cell2"
    with creates(()):
        with raises_exactly(ValueError, f"Topology.{op} - Error: {name} {fault}"):
            getattr(qf.Topology, op)(*cells)


def test_non_finite_coordinate_text():
    with raises_exactly(ValueError, "Topology.Union - Error: cell1 has a non-finite coordinate."):
        qf.Topology.Union(qf.Cell.Box(math.nan, 0, 0), qf.Cell.Box())


def test_first_operand_is_reported_first():
    with raises_exactly(ValueError, "Topology.Difference - Error: cell1 is not a closed solid."):
        qf.Topology.Difference(open_box(), qf.Cell.Box(math.nan, 0, 0))


@pytest.mark.parametrize("op", OPS)
def test_invalid_operand_refused_on_every_route(op):
    # Boxes far apart (the shortcut) and two boxes (box arithmetic) are refused alike.
    with raises_exactly(ValueError, f"Topology.{op} - Error: cell2 is not a closed solid."):
        getattr(qf.Topology, op)(qf.Cell.Box(5, 5, 5), open_box())
    with raises_exactly(ValueError, f"Topology.{op} - Error: cell1 has a non-finite coordinate."):
        getattr(qf.Topology, op)(qf.Cell.Box(0, 0, 0, math.nan, 1, 1), qf.Cell.Box())


def bowtie_prism():
    # The outline crosses itself: its two halves cancel, volume 0.
    corners = [(0, 0, 0), (1, 1, 0), (1, 0, 0), (0, 1, 0)]
    return qf.Cell.Prism(qf.Face.ByVertices([qf.Vertex.ByCoordinates(*p) for p in corners]), 1)


@pytest.mark.parametrize("make_a, make_b, texts", [
    # Unit boxes 1e13 and more from the origin are fewer than 2^12 spacings of the doubles
    # across; their intersection is one box, which box arithmetic gives exactly.
    *[(lambda s=s: qf.Cell.Box(s, s, s), lambda s=s: qf.Cell.Box(s + 0.5, s + 0.5, s + 0.5),
       ("cell1 is too small for its distance from the origin.", 0.125,
        "cell1 is too small for its distance from the origin.")) for s in (1e13, 1e14, 1e15)],
    # Its volume overflows.
    (lambda: qf.Cell.Box(0, 0, 0, 1e300, 1e300, 1e300), qf.Cell.Box,
     ("cell1 has a non-finite measure.",) * 3),
    (qf.Cell.Box, lambda: qf.Cell.Box(-1e300, -1e300, -1e300, 1e300, 1e300, 1e300),
     ("cell2 has a non-finite measure.",) * 3),
    # Faceted spheres under 1e-3 across cut into pieces the weld merges.
    (lambda: qf.Cell.Sphere(radius=1e-4), lambda: qf.Cell.Sphere(5e-5, radius=1e-4),
     ("cell1 is too small for its distance from the origin.",) * 3),
    # Boxes 10 across 1e13 away: their merge keys would leave 64 bits.
    (lambda: qf.Cell.Box(1e13, 1e13, 1e13, 10, 10, 10),
     lambda: qf.Cell.Box(1e13 + 5, 1e13 + 5, 1e13 + 5, 10, 10, 10),
     ("cell1 reaches too far from the origin.", 125.0,
      "cell1 reaches too far from the origin.")),
    # No volume: the empty solid, so the union is the box whole and the rest empty.
    (bowtie_prism, lambda: qf.Cell.Box(0.2, 0.2, 0.2), (1.0, EMPTY_TEXT, EMPTY_TEXT)),
    (lambda: qf.Cell.Box(0.2, 0.2, 0.2), bowtie_prism, (1.0, EMPTY_TEXT, 1.0)),
])
def test_operands_past_the_sizes_the_cuts_take(make_a, make_b, texts):
    for op, want in zip(OPS, texts):
        a, b = make_a(), make_b()
        if isinstance(want, float):
            r = getattr(qf.Topology, op)(a, b)
            assert_shells_closed(r)
            assert r.Volume(mantissa=None) == want
            continue
        text = want if want == EMPTY_TEXT else f"Topology.{op} - Error: {want}"
        with creates(()):
            with raises_exactly(ValueError, text):
                getattr(qf.Topology, op)(a, b)


def test_far_boxes_up_to_1e12_are_exact():
    for s in (1e9, 1e12):
        a, b = qf.Cell.Box(s, s, s), qf.Cell.Box(s + 0.5, s + 0.5, s + 0.5)
        assert [getattr(qf.Topology, op)(a, b).Volume(mantissa=None) for op in OPS] == [
            1.875, 0.125, 0.875]


@pytest.mark.parametrize("other", [
    (1, 1, 0), (1, 0, 1), (0, 1, 1),  # along an edge parallel to z, y, x
    (1, 1, 1), (-1, -1, -1), (1, -1, 1),  # at a vertex
    (-1, 1, 0),
])
def test_solids_touching_along_an_edge_or_at_a_vertex(other):
    union = qf.Topology.Union(qf.Cell.Box(), qf.Cell.Box(*other))
    assert_closed_solid(union, touching=True)
    assert union.Volume() == 2.0
    # Each sheet has its own vertices and edges where they touch.
    assert len(union.Faces()) == 12 and len(union.Vertices()) == 16
    assert len(union.Edges()) == 24


# (cell1 box, cell2 box, union, intersection, difference): boxes as Cell.Box arguments (origin,
# sizes); a result is its volume, or the failure text.
BOX_TABLE = [
    # offset
    ((0, 0, 0, 2, 2, 2), (1, 1, 1, 2, 2, 2), 15.0, 1.0, 7.0),
    ((0, 0, 0, 2, 2, 2), (1, 0.5, 0.5, 2, 1, 1), 9.0, 1.0, 7.0),
    ((0, 0, 0, 2, 2, 2), (-1, 1, 0.5, 2, 2, 1), 11.0, 1.0, 7.0),
    # nested: the difference has a void
    ((0, 0, 0, 3, 3, 3), (1, 1, 1, 1, 1, 1), 27.0, 1.0, 26.0),
    ((0, 0, 0, 3, 3, 3), (1, 1, 0, 1, 1, 1), 27.0, 1.0, 26.0),
    # through-going
    ((0, 0, 0, 3, 3, 3), (1, 1, -1, 1, 1, 5), 29.0, 3.0, 24.0),
    ((0, 0, 0, 3, 3, 1), (1, -1, -1, 1, 5, 3), 21.0, 3.0, 6.0),
    # touching along a face, an edge, a vertex
    ((0, 0, 0, 1, 1, 1), (1, 0.25, 0.25, 1, 0.5, 0.5), 1.25, "No intersection", 1.0),
    ((0, 0, 0, 1, 1, 1), (1, 1, 0, 1, 1, 1), 2.0, "No intersection", 1.0),
    ((0, 0, 0, 1, 1, 1), (1, 1, 1, 1, 1, 1), 2.0, "No intersection", 1.0),
]


def box_coordinates(*boxes):
    """Per axis the coordinates the boxes' corners have."""
    return [{b[i] for b in boxes} | {b[i] + b[i + 3] for b in boxes} for i in range(3)]


@pytest.mark.parametrize("a, b, union, intersection, difference", BOX_TABLE)
@pytest.mark.parametrize("op", OPS)
def test_box_table(op, a, b, union, intersection, difference):
    want = {"Union": union, "Intersection": intersection, "Difference": difference}[op]
    if isinstance(want, str):
        with raises_exactly(ValueError, want):
            getattr(qf.Topology, op)(qf.Cell.Box(*a), qf.Cell.Box(*b))
        return
    r = getattr(qf.Topology, op)(qf.Cell.Box(*a), qf.Cell.Box(*b))
    assert r.Volume() == want
    # Rows whose intersection fails touch: the union's sheets meet along an edge.
    assert_closed_solid(r, touching=isinstance(intersection, str))
    # No marks of where the operands were clipped: every coordinate is an operand's, and no
    # face is a sliver.
    allowed = box_coordinates(a, b)
    for v in r.Vertices():
        for axis, c in enumerate(v.Coordinates()):
            assert c in allowed[axis], (v.Coordinates(), allowed)
    areas = [f.Area() for f in r.Faces()]
    assert min(areas) >= sum(areas) / 1000


def flat_box():
    return qf.Cell.Box(0.5, 0, 0, 0, 1, 1)


def flat_prism():
    square = qf.Face.ByVertices([qf.Vertex.ByCoordinates(*p)
                                 for p in [(0, 0, 0.5), (1, 0, 0.5), (1, 1, 0.5), (0, 1, 0.5)]])
    return qf.Cell.Prism(square, 0)


def flat_across():
    # A flat box larger than the box it cuts: only its part inside the box meets it.
    return qf.Cell.Box(0.5, -1, -1, 0, 3, 3)


EMPTY = "Boolean operation resulted in empty geometry"


@pytest.mark.parametrize("make_flat", [flat_box, flat_prism, flat_across])
@pytest.mark.parametrize("op, want", [("Union", 1.0), ("Intersection", EMPTY),
                                      ("Difference", 1.0)])
def test_flat_operand_adds_or_removes_no_volume(make_flat, op, want):
    if want == EMPTY:
        with raises_exactly(ValueError, EMPTY):
            getattr(qf.Topology, op)(qf.Cell.Box(), make_flat())
        return
    r = getattr(qf.Topology, op)(qf.Cell.Box(), make_flat())
    shells = qf.Topology.Shells(r)
    assert r.Volume() == want
    assert len(shells) == 1
    assert_closed_solid(r)
    assert sorted({c for v in r.Vertices() for c in v.Coordinates()}) == [0.0, 1.0]


@pytest.mark.parametrize("offset", [1e-7, 1e-6])
@pytest.mark.parametrize("sphere", [(16, 8), (32, 16)])
def test_nearly_coincident_spheres(offset, sphere):
    a = qf.Cell.Sphere(0, 0, 0, 1, *sphere)
    b = qf.Cell.Sphere(offset, offset, 0, 1, *sphere)
    for op in ("Union", "Intersection"):
        r = getattr(qf.Topology, op)(a, b)
        assert len(qf.Topology.Shells(r)) == 1
        assert_closed_solid(r)
        assert r.Volume() == pytest.approx(a.Volume(), abs=1e-5)
    # What is left of a minus b is thinner than the weld: no shell without volume is kept.
    with raises_exactly(ValueError, EMPTY):
        qf.Topology.Difference(a, b)


@pytest.mark.parametrize("offset", [1e-7, 1e-6])
def test_nearly_coincident_spheres_of_many_thin_faces(offset):
    a, b = uv_sphere((0, 0, 0)), uv_sphere((offset, 0.3 * offset, 0))
    for op in ("Union", "Intersection"):
        r = getattr(qf.Topology, op)(a, b)
        assert len(qf.Topology.Shells(r)) == 1
        assert_closed_solid(r)
    with raises_exactly(ValueError, EMPTY):
        qf.Topology.Difference(a, b)
