"""The Edge and Wire methods that take a face: ByFaceNormal and Project."""
import math

import pytest

import quorvelid_fast as qf
from helpers import check_signatures, coords, creates, raises_exactly, unit_square, wire


def ends(edge):
    return coords([edge.StartVertex(), edge.EndVertex()])


def test_signatures_and_docstrings():
    check_signatures(qf.Edge, [
        ("ByFaceNormal", "(face, length)", "Create an edge along the normal of a face"),
    ])
    check_signatures(qf.Wire, [
        ("Project", "($self, face, direction=None, tolerance=0.0001)", "Project wire onto a face"),
    ])


# ---- Edge.ByFaceNormal ----

def test_edge_along_the_normal_of_a_square_and_of_its_inverse():
    f = unit_square()
    with creates((2, 1)):
        e = qf.Edge.ByFaceNormal(f, 2)
    assert ends(e) == [(0.5, 0.5, 0.0), (0.5, 0.5, 2.0)]
    assert ends(qf.Edge.ByFaceNormal(f.Invert(), 2)) == [(0.5, 0.5, 0.0), (0.5, 0.5, -2.0)]
    assert ends(qf.Edge.ByFaceNormal(f, -1.0)) == [(0.5, 0.5, 0.0), (0.5, 0.5, -1.0)]
    zero = qf.Edge.ByFaceNormal(f, 0.0)
    assert zero.Length() == 0.0 and zero.StartVertex().Coordinates() == [0.5, 0.5, 0.0]


def test_edge_along_a_missing_normal_is_none_and_creates_nothing():
    f = qf.Face.ByWire(wire((0, 0), (1, 0), (2, 0)))
    with creates(()):
        assert qf.Edge.ByFaceNormal(f, 1.0) is None


@pytest.mark.parametrize("args,text", [
    (lambda f, w: (w, 1.0), "argument 'face': 'Wire' object cannot be converted to 'Face'"),
    (lambda f, w: (f, None), "argument 'length': must be real number, not NoneType"),
])
def test_by_face_normal_argument_errors(args, text):
    f = unit_square()
    w = wire((0, 0), (1, 0))
    with creates(()):
        with raises_exactly(TypeError, text):
            qf.Edge.ByFaceNormal(*args(f, w))


# ---- Wire.Project ----

def test_projection_along_the_normal_keeps_the_outline():
    w = wire((0, 0, 5), (2, 0, 5), (2, 1, 5), close=False)
    f = unit_square()
    with creates((3, 2, 1)):
        p = w.Project(f)
    assert coords(p.Vertices()) == [(0.0, 0.0, 0.0), (2.0, 0.0, 0.0), (2.0, 1.0, 0.0)]
    assert not p.IsClosed()
    assert coords(w.Vertices())[0] == (0.0, 0.0, 5.0)


@pytest.mark.parametrize("direction,xs", [
    ([1, 0, 1], [-5.0, -4.0, -4.0]),
    ([1, 0], [-5.0, -4.0, -4.0]),   # z padded with 1
    ([1], [-5.0, -4.0, -4.0]),
    ([], [0.0, 1.0, 1.0]),          # (0, 0, 1)
    (None, [0.0, 1.0, 1.0]),        # the face normal
    ((0, 0, 0), [0.0, 1.0, 1.0]),   # too short: the face normal
    ([1, 0, 1, 99], [-5.0, -4.0, -4.0]),
])
def test_projection_direction_forms(direction, xs):
    w = wire((0, 0, 5), (1, 0, 5), (1, 1, 5))
    p = w.Project(unit_square(), direction)
    got = coords(p.Vertices())
    assert p.IsClosed() and len(got) == 3
    assert all(math.isclose(g[0], x, abs_tol=1e-12) for g, x in zip(got, xs))
    assert all(abs(g[2]) < 1e-12 for g in got)


def test_projection_parallel_to_the_plane_is_none_and_creates_nothing():
    w = wire((0, 0, 5), (1, 0, 5), (1, 1, 5))
    f = unit_square()
    with creates(()):
        assert w.Project(f, [1, 0, 0]) is None
        assert w.Project(f, direction=[0, 1, 0], tolerance=1.0) is None


def test_projection_of_a_short_wire_is_a_value_error():
    one_edge = wire((0, 0), (1, 0))  # closed: one vertex entry
    empty = qf.Wire.ByEdges([])
    f = unit_square()
    for w in (one_edge, empty):
        with creates(()):
            with raises_exactly(ValueError, "Wire requires at least 2 vertices"):
                w.Project(f)


def test_projection_onto_a_face_without_normal_uses_plus_z():
    f = qf.Face.ByWire(wire((0, 0, 2), (1, 0, 2), (2, 0, 2)))
    p = wire((0, 0, 7), (1, 0, 7), close=False).Project(f)
    assert [c[2] for c in coords(p.Vertices())] == [2.0, 2.0]


@pytest.mark.parametrize("kwargs,text", [
    ({"face": "f"}, "argument 'face': 'str' object cannot be converted to 'Face'"),
    ({"direction": "xyz"}, "argument 'direction': Can't extract `str` to `Vec`"),
    ({"direction": [1, "a"]}, "argument 'direction': must be real number, not str"),
    ({"tolerance": None}, "argument 'tolerance': must be real number, not NoneType"),
])
def test_project_argument_errors(kwargs, text):
    w = wire((0, 0, 1), (1, 0, 1))
    call = {"face": unit_square()}
    call.update(kwargs)
    with creates(()):
        with raises_exactly(TypeError, text):
            w.Project(**call)


