"""Shell: construction, closedness by the edge rule, volume, area and faces."""
import math

import pytest

import quorvelid_fast as qf
from helpers import (check_signatures, creates, raises_exactly, same_float, signed_volume,
                     unit_square, vertex, welded_surface)
from solids import holed_prism, u_prism, unshared_box_faces

SIGNATURES = [
    ("ByFaces", "(faces)", "Create a shell from faces"),
    ("IsClosed", "($self)", "Check if closed"),
    ("Area", "($self)", "Get the area"),
    ("Volume", "($self)", "Get the volume (if closed)"),
    ("Faces", "($self)", "Get faces"),
]


def test_signatures_and_docstrings():
    check_signatures(qf.Shell, SIGNATURES)


# ---- closedness and volume ----

def box_faces(*args):
    return qf.Cell.Box(*args).Faces()


@pytest.mark.parametrize("make,closed,volume,area", [
    (lambda: [], True, 0.0, -0.0),
    (lambda: box_faces(), True, 1.0, 6.0),
    (unshared_box_faces, False, 0.0, 6.0),
    (lambda: box_faces()[:5], False, 0.0, 5.0),
    (lambda: u_prism().Faces(), True, 7.0, 30.0),
    (lambda: box_faces() + box_faces(5, 0, 0), True, 2.0, 12.0),
    (lambda: box_faces(-1, -1, -1, 3, 3, 3) + box_faces(), True, 26.0, 60.0),
], ids=["empty", "box shared", "box unshared", "five faces", "U-prism", "two cubes",
        "cube with a void"])
def test_closedness_volume_and_area(make, closed, volume, area):
    s = qf.Shell.ByFaces(make())
    assert s.IsClosed() is closed
    assert same_float(s.Volume(), volume)
    assert same_float(s.Area(), area)


def tetrahedron_faces():
    a, b, c, d = (vertex(*p) for p in [(0.3, -0.2, 1.1), (2.3, 0.1, 0.9), (0.7, 1.9, 1.3),
                                       (0.9, 0.6, 2.8)])
    return [qf.Face.ByVertices(q) for q in [[a, c, b], [a, b, d], [b, c, d], [a, d, c]]]


def inverted_box_faces():
    box = box_faces(0.1, 0.2, 0.3, 1.1, 2.3, 0.7)
    box[2] = box[2].Invert()  # a reversed face still closes the shell over the same edges
    return box


# A sixth of the triple product of the tetrahedron's edges from its first corner.
_E = [(2.0, 0.3, -0.2), (0.4, 2.1, 0.2), (0.6, 0.8, 1.7)]
TETRAHEDRON_VOLUME = abs(
    _E[0][0] * (_E[1][1] * _E[2][2] - _E[1][2] * _E[2][1])
    - _E[0][1] * (_E[1][0] * _E[2][2] - _E[1][2] * _E[2][0])
    + _E[0][2] * (_E[1][0] * _E[2][1] - _E[1][1] * _E[2][0])) / 6.0


@pytest.mark.parametrize("make,volume", [
    (inverted_box_faces, 1.1 * 2.3 * 0.7),
    # Seven triangles of area r^2 sin(2 pi / 7) / 2, times the height.
    (lambda: qf.Cell.Cylinder(0.5, -0.25, 0.125, 1.7, 0.9, 7).Faces(),
     3.5 * 1.7 ** 2 * math.sin(2 * math.pi / 7) * 0.9),
    (tetrahedron_faces, TETRAHEDRON_VOLUME),
], ids=["box with an inverted face", "heptagonal cylinder", "tetrahedron"])
def test_volume_of_convex_shells_is_the_worked_out_volume(make, volume):
    s = qf.Shell.ByFaces(make())
    assert s.IsClosed()
    assert s.Volume() == pytest.approx(volume, rel=1e-12)


@pytest.mark.parametrize("make", [
    lambda: qf.Cell.Sphere(0.3, -0.2, 0.1, 1.3),
    lambda: qf.Cell.Torus(1.0, 2.0, 3.0),
    lambda: qf.Cell.Cone(0.5, 0.5, 0.5, 0.8, 1.9, 9),
    u_prism,
    holed_prism,
], ids=["sphere", "torus", "cone", "U-prism", "holed prism"])
def test_volume_is_the_signed_volume_of_the_cells_mesh(make):
    cell = make()
    _, triangles, points = welded_surface(qf.Mesh.ByCell(cell))
    s = qf.Shell.ByFaces(cell.Faces())
    assert s.IsClosed()
    assert s.Volume() == pytest.approx(signed_volume(points, triangles), rel=1e-12)


def test_a_face_listed_twice_closes_but_encloses_nothing():
    f = unit_square(1.0)
    s = qf.Shell.ByFaces([f, f])
    assert s.IsClosed()
    assert s.Volume() == 0.0
    assert [g.Area() for g in s.Faces()] == [1.0, 1.0]


def test_repr_and_back_references():
    s = qf.Shell.ByFaces(box_faces())
    assert repr(s) == "Shell(closed=true, area=6.0000)"
    assert repr(qf.Shell.ByFaces([])) == "Shell(closed=true, area=-0.0000)"
    assert repr(qf.Shell.ByFaces(box_faces()[:5])) == "Shell(closed=false, area=5.0000)"
    f = unit_square()
    qf.Shell.ByFaces([f, f])
    assert len(f.Shells()) == 2


def test_by_faces_creates_one_shell_only():
    faces = box_faces()
    with creates((0, 0, 0, 0, 1)):
        qf.Shell.ByFaces(faces)


@pytest.mark.parametrize("arg,text", [
    ("ab", "argument 'faces': Can't extract `str` to `Vec`"),
    (3, "argument 'faces': 'int' object cannot be converted to 'Sequence'"),
    ([1], "argument 'faces': 'int' object cannot be converted to 'Face'"),
])
def test_argument_errors_leave_the_store_untouched(arg, text):
    with creates(()):
        with raises_exactly(TypeError, text):
            qf.Shell.ByFaces(arg)
