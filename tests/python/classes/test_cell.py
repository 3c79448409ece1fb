"""Cell: construction, measures, containment, and the box, prism and cylinder."""
import math

import pytest

import quorvelid_fast as qf
from helpers import (check_signatures, coords, creates, raises_exactly, same_float, unit_square,
                     vertex, wire)
from solids import holed_prism, u_prism, unshared_box_faces

SIGNATURES = [
    ("ByShell", "(shell)", "Create a cell from a shell"),
    ("ByFaces", "(faces)", "Create a cell from faces"),
    ("Volume", "($self, mantissa=...)", "Get the volume"),
    ("Area", "($self, mantissa=...)", "Get the surface area"),
    ("CenterOfMass", "($self)", "Get the center of mass"),
    ("Compactness", "($self)", "Get the compactness"),
    ("Faces", "($self)", "Get faces"),
    ("Edges", "($self)", "Get edges"),
    ("Vertices", "($self)", "Get vertices"),
    ("ContainsPoint", "($self, x, y, z)", "Check if a point is inside"),
    ("Box", "(origin_x=0.0, origin_y=0.0, origin_z=0.0, width=1.0, length=1.0, height=1.0)",
     "Create a box cell"),
    ("Prism", "(face, height)", "Create a prism cell"),
    ("Cylinder", "(center_x=0.0, center_y=0.0, center_z=0.0, radius=1.0, height=1.0, segments=32)",
     "Create a cylinder cell"),
    ("Sphere", "(center_x=0.0, center_y=0.0, center_z=0.0, radius=1.0, u_segments=16, v_segments=8)",
     "Create a sphere cell"),
    ("Torus", "(center_x=0.0, center_y=0.0, center_z=0.0, major_radius=1.0, minor_radius=0.25, "
     "u_segments=24, v_segments=12, direction=None)", "Create a torus cell"),
    ("Cone", "(center_x=0.0, center_y=0.0, center_z=0.0, radius=1.0, height=2.0, segments=16)",
     "Create a cone cell"),
    ("Roof", '(base_face, height=3.0, roof_type="gable")', "Create a roof cell from a base face"),
]


def test_signatures_and_docstrings():
    check_signatures(qf.Cell, SIGNATURES)


# ---- measures ----

def test_unit_box_measures():
    c = qf.Cell.Box()
    assert c.Volume() == 1.0 and c.Area() == 6.0
    assert c.Compactness() == 36 * math.pi / 216
    assert c.CenterOfMass() == (0.5, 0.5, 0.5)
    assert repr(c) == "Cell(volume=1.0000, area=6.0000)"
    assert len(c.Faces()) == 6 and len(c.Edges()) == 12 and len(c.Vertices()) == 8


@pytest.mark.parametrize("kwargs,volume,area", [
    ({}, 0.333333, 3.333333),
    ({"mantissa": 2}, 0.33, 3.33),
    ({"mantissa": 0}, 0.0, 3.0),
    ({"mantissa": None}, 1 / 3, 10 / 3),
])
def test_mantissa(kwargs, volume, area):
    c = qf.Cell.Box(width=1 / 3)
    assert math.isclose(c.Volume(**kwargs), volume, rel_tol=0, abs_tol=1e-15)
    assert math.isclose(c.Area(**kwargs), area, rel_tol=0, abs_tol=1e-15)


def test_open_and_empty_cells():
    open_cell = qf.Cell.ByShell(qf.Shell.ByFaces(unshared_box_faces()))
    assert open_cell.Volume() == 0.0 and open_cell.Area() == 6.0 and open_cell.Compactness() == 0.0
    empty = qf.Cell.ByFaces([])
    assert empty.Volume() == 0.0 and same_float(empty.Area(), -0.0)
    assert empty.CenterOfMass() == (0.0, 0.0, 0.0)
    assert not empty.ContainsPoint(0, 0, 0)
    assert repr(empty) == "Cell(volume=0.0000, area=-0.0000)"


def test_faces_keep_repeats_edges_and_vertices_do_not():
    f = unit_square()
    c = qf.Cell.ByFaces([f, f])
    assert len(c.Faces()) == 2 and len(c.Edges()) == 4 and len(c.Vertices()) == 4
    assert len(f.Cells()) == 1


# ---- containment ----

@pytest.mark.parametrize("make,point,inside", [
    (qf.Cell.Box, (0.5, 0.5, 0.5), True),
    (qf.Cell.Box, (1.5, 0.5, 0.5), False),
    (qf.Cell.Box, (-0.5, 0.5, 0.5), False),
    # The +X ray from the centre runs through a vertical edge of the side faces.
    (lambda: qf.Cell.Cylinder(segments=3), (0, 0, 0.5), True),
    (lambda: qf.Cell.Cylinder(segments=4), (0, 0, 0.5), True),
    (lambda: qf.Cell.Cylinder(segments=5), (0, 0, 0.5), True),
    (lambda: qf.Cell.Cylinder(segments=6), (0, 0, 0.5), True),
    (lambda: qf.Cell.Cylinder(segments=4), (-2, 0, 0.5), False),
    # Through the edge between a side and the top (a ray grazing a corner).
    (qf.Cell.Box, (-1, 0.5, 1), False),
    (lambda: u_prism(), (1.5, 2, 0.5), False),
    (lambda: u_prism(), (0.5, 2, 0.5), True),
    (lambda: holed_prism(), (2, 2, 1), False),
    (lambda: holed_prism(), (0.5, 2, 1), True),
])
def test_contains_point(make, point, inside):
    assert make().ContainsPoint(*point) is inside


# ---- box, prism and cylinder ----

# Growth, faces, normals and volumes of the shapes are pinned by the kernel's tests; here
# the arguments reach it in their order, with their defaults.
def test_box_takes_the_origin_then_the_sizes():
    corners = sorted(coords(qf.Cell.Box(1, 2, 3, 2, 3, 4).Vertices()))
    assert (corners[0], corners[-1]) == ((1, 2, 3), (3, 5, 7))


def test_cylinder_has_32_sides_by_default():
    assert len(qf.Cell.Cylinder().Faces()) == 34


@pytest.mark.parametrize("clockwise,top", [(False, 2.0), (True, -2.0)])
def test_prism_of_a_square_follows_its_normal(clockwise, top):
    pts = [(0, 0), (1, 0), (1, 1), (0, 1)]
    f = qf.Face.ByWire(wire(*(pts[::-1] if clockwise else pts)))
    c = qf.Cell.Prism(f, 2.0)
    assert qf.Shell.ByFaces(c.Faces()).IsClosed() and len(c.Faces()) == 6
    assert c.Faces()[1].CenterOfMass()[2] == top
    assert c.Volume() == 2.0
    assert f.Cells() == []


def test_prism_of_a_wire_too_short_creates_nothing():
    f = qf.Face.ByWire(qf.Wire.ByVertices([vertex(), vertex(1)], close=True))
    with creates(()):
        with raises_exactly(ValueError, "Wire requires at least 2 vertices"):
            qf.Cell.Prism(f, 1.0)


@pytest.mark.parametrize("call,exc,text", [
    (lambda: qf.Cell.ByShell(unit_square()), TypeError,
     "argument 'shell': 'Face' object cannot be converted to 'Shell'"),
    (lambda: qf.Cell.ByFaces("ab"), TypeError, "argument 'faces': Can't extract `str` to `Vec`"),
    (lambda: qf.Cell.Prism(unit_square(), "x"), TypeError,
     "argument 'height': must be real number, not str"),
    (lambda: qf.Cell.Cylinder(segments=-1), OverflowError,
     "can't convert negative int to unsigned"),
])
def test_argument_errors(call, exc, text):
    with raises_exactly(exc, text):
        call()
