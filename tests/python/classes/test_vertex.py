"""Vertex: constructors, coordinates, distance, adjacency, repr."""
import math

import numpy as np
import pytest

import quorvelid_fast as qf
from helpers import check_signatures, creates, raises_exactly, same_float

V = qf.Vertex.ByCoordinates

SIGNATURES = [
    ("ByCoordinates", "(x=0.0, y=0.0, z=0.0)", "Create a vertex from coordinates"),
    ("Origin", "()", "Create a vertex at the origin"),
    ("X", "($self, mantissa=None, silent=False)",
     "Get the X coordinate (quorvelidpy-compatible: optional mantissa rounding)."),
    ("Y", "($self, mantissa=None, silent=False)", "Get the Y coordinate."),
    ("Z", "($self, mantissa=None, silent=False)", "Get the Z coordinate."),
    ("Coordinates", '($self, output_type="xyz", mantissa=None)',
     "Get the coordinates as a list, ordered/subset by `output_type`\n"
     '(a permutation/subset of "xyz"), optionally rounded to `mantissa`.'),
    ("AdjacentVertices", "($self)", "Get adjacent vertices"),
    ("Distance", "($self, other, mantissa=None)",
     "Calculate distance to another vertex (optional mantissa rounding)."),
]


def test_signatures_and_docstrings():
    check_signatures(qf.Vertex, SIGNATURES)


def test_by_coordinates_creates_a_new_vertex_each_time():
    with creates((2,)):
        a, b = V(), V()
    assert a.Coordinates() == b.Coordinates() == [0.0, 0.0, 0.0]
    assert qf.Vertex.Origin().Coordinates() == [0.0, 0.0, 0.0]
    assert V(1, 2, 3).Coordinates() == [1.0, 2.0, 3.0]
    assert V(z=5).Coordinates() == [0.0, 0.0, 5.0]
    nan = V(float("nan"), float("inf"), -0.0)
    assert math.isnan(nan.X()) and nan.Y() == math.inf and same_float(nan.Z(), -0.0)


@pytest.mark.parametrize("args,exc,text", [
    (("1",), TypeError, "argument 'x': must be real number, not str"),
    ((None,), TypeError, "argument 'x': must be real number, not NoneType"),
    ((0, [], 0), TypeError, "argument 'y': must be real number, not list"),
    ((2 ** 1100,), OverflowError, "int too large to convert to float"),
])
def test_by_coordinates_errors(args, exc, text):
    with creates(()):
        with raises_exactly(exc, text):
            V(*args)


def test_float_conversions_accept_index_and_float_objects():
    class F:
        def __float__(self):
            return 2.5

    class I:
        def __index__(self):
            return 7

    assert V(F(), I(), np.float32(0.5)).Coordinates() == [2.5, 7.0, 0.5]


@pytest.mark.parametrize("x,mantissa,expected", [
    (2.5, 0, 3.0), (-2.5, 0, -3.0), (0.25, 1, 0.3), (1234.5678, -2, 1200.0),
    (1.23456789, None, 1.23456789), (1.5, 400, 1.5), (123.0, -400, 0.0), (-123.0, -400, -0.0),
])
def test_x_mantissa(x, mantissa, expected):
    v = V(x, x, x)
    for read in (v.X, v.Y, v.Z):
        assert same_float(read(mantissa=mantissa), expected)
    assert same_float(v.X(mantissa), expected)


def test_x_unrounded_and_silent():
    v = V(1.23456789)
    assert v.X() == 1.23456789
    assert v.X(silent=True) == v.X() == v.X(silent=np.bool_(False))
    with raises_exactly(TypeError, "argument 'silent': 'NoneType' object cannot be converted to 'PyBool'"):
        v.X(silent=None)
    with raises_exactly(TypeError, "argument 'silent': 'int' object cannot be converted to 'PyBool'"):
        v.Y(silent=1)
    # mantissa is converted before silent
    with raises_exactly(OverflowError, "out of range integral type conversion attempted"):
        v.X(mantissa=2 ** 31, silent=None)
    with raises_exactly(OverflowError, "out of range integral type conversion attempted"):
        v.X(mantissa=-2 ** 31 - 1)
    with raises_exactly(TypeError, "argument 'mantissa': 'float' object cannot be interpreted as an integer"):
        v.Z(mantissa=1.0)


@pytest.mark.parametrize("output_type,expected", [
    ("xyz", [1.0, 2.0, 3.0]), ("zyx", [3.0, 2.0, 1.0]), ("XXz", [1.0, 1.0, 3.0]),
    ("", []), ("abc", []), ("x-Y_z!", [1.0, 2.0, 3.0]), ("ｘyz", [2.0, 3.0]),
])
def test_coordinates_output_type(output_type, expected):
    assert V(1, 2, 3).Coordinates(output_type) == expected


def test_coordinates_errors_and_rounding():
    v = V(1.25, 2.5, -0.5)
    assert v.Coordinates(mantissa=0) == [1.0, 3.0, -1.0]

    class S(str):
        pass

    assert v.Coordinates(S("z")) == [-0.5]
    with raises_exactly(TypeError, "argument 'output_type': 'int' object cannot be converted to 'PyString'"):
        v.Coordinates(5)
    with pytest.raises(UnicodeEncodeError):
        v.Coordinates("\ud800")


def test_distance():
    a, b = V(0, 0, 0), V(3, 4, 0)
    assert a.Distance(b) == 5.0
    assert V(0, 0, 0).Distance(V(1, 1, 1), mantissa=3) == 1.732
    with raises_exactly(TypeError, "argument 'other': 'int' object cannot be converted to 'Vertex'"):
        a.Distance(1)
    if hasattr(qf.Edge, "ByStartVertexEndVertex"):
        e = qf.Edge.ByStartVertexEndVertex(a, b)
        with raises_exactly(TypeError, "argument 'other': 'Edge' object cannot be converted to 'Vertex'"):
            a.Distance(e)


def test_adjacent_vertices_without_edges():
    assert V().AdjacentVertices() == []


@pytest.mark.skipif(not hasattr(qf.Wire, "ByVertices"), reason="needs wires")
def test_adjacent_vertices_in_edge_creation_order():
    a, b, c = V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)
    qf.Wire.ByVertices([a, b], close=False)
    qf.Wire.ByVertices([c, a], close=False)
    assert [n.Coordinates() for n in a.AdjacentVertices()] == [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0]]
    # a second edge to the same neighbour lists it twice; a self-loop lists the vertex once
    qf.Wire.ByVertices([a, a], close=False)
    assert [n.Coordinates() for n in a.AdjacentVertices()][-1] == [0.0, 0.0, 0.0]


@pytest.mark.parametrize("xyz,text", [
    ((1, 2.5, -3), "Vertex(1.0000, 2.5000, -3.0000)"),
    ((-0.0, 0.00005, 0.00015), "Vertex(-0.0000, 0.0001, 0.0001)"),
    ((float("nan"), float("inf"), float("-inf")), "Vertex(NaN, inf, -inf)"),
    ((-float("nan"), 1e20, 0.12345), "Vertex(NaN, 100000000000000000000.0000, 0.1235)"),
])
def test_repr(xyz, text):
    assert repr(V(*xyz)) == text
