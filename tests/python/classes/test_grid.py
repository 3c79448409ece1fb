"""Grid: lines and points on a face, returned as new clusters. What a grid
creates is checked through store_stats(); the cluster's contents are checked in
the kernel tests."""
import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import check_signatures, creates, raises_exactly, unit_square, vertex

# Every call makes the unit square first: 4 vertices, 4 edges, 1 wire, 1 face.
SQUARE = (4, 4, 1, 1)


def counts(vertices, edges, clusters=1):
    return (SQUARE[0] + vertices, SQUARE[1] + edges, 1, 1, 0, 0, 0, clusters)


SIGNATURES = [
    ("EdgesByParameters", "(face=None, u_range=None, v_range=None, clip=True)",
     "Generate grid edges by parameters"),
    ("EdgesByDistances",
     "(face=None, u_origin=None, v_origin=None, u_range=None, v_range=None, clip=True, "
     "tolerance=0.001)", "Generate grid edges by distances"),
    ("VerticesByDistances",
     "(face=None, origin=None, u_range=None, v_range=None, clip=True, tolerance=0.001)",
     "Generate grid vertices by distances"),
]


def test_signatures_and_docstrings():
    check_signatures(qf.Grid, SIGNATURES)


@pytest.mark.parametrize("call,delta", [
    # 5 + 5 lines of two new vertices each.
    (lambda: qf.Grid.EdgesByParameters(), counts(20, 10)),
    (lambda: qf.Grid.EdgesByParameters(u_range=[0.5, 2.0], v_range=[]), counts(4, 2)),
    (lambda: qf.Grid.EdgesByDistances(), counts(20, 10)),
    (lambda: qf.Grid.EdgesByDistances(v_range=[]), counts(10, 5)),
    (lambda: qf.Grid.EdgesByDistances(u_range=(1, 1, 1), v_range=[]), counts(6, 3)),
    (lambda: qf.Grid.VerticesByDistances(), counts(25, 0)),
    (lambda: qf.Grid.VerticesByDistances(u_range=[1, 2], v_range=[3, 4, 5]), counts(6, 0)),
    (lambda: qf.Grid.VerticesByDistances(u_range=[]), counts(0, 0)),
], ids=["params", "params_ranges", "dists", "dists_no_v", "dists_repeats", "points",
        "points_2x3", "points_empty"])
def test_entities_created(call, delta):
    with creates(delta):
        result = call()
    assert type(result) is qf.Cluster


def test_given_face_and_origins_are_only_read_and_a_square_is_still_made():
    face = unit_square()
    u_origin, v_origin = vertex(5, 0), vertex(0, 5)
    with creates(counts(4, 2)):
        qf.Grid.EdgesByDistances(face, u_origin, v_origin, [1.0], [2.0], False, 1.0)
    with creates(counts(1, 0)):
        qf.Grid.VerticesByDistances(face=face, origin=u_origin, u_range=[1], v_range=[1])
    with creates(counts(2, 1)):
        qf.Grid.EdgesByParameters(face, [0.5], [])


def test_face_with_fewer_than_three_vertices_gives_an_empty_cluster():
    line_face = qf.Face.ByWire(qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0)], close=False))
    with creates(counts(0, 0)):
        qf.Grid.EdgesByParameters(face=line_face)
    # The distance methods fall back to the world axes at the origin.
    with creates(counts(20, 10)):
        qf.Grid.EdgesByDistances(face=line_face)


@pytest.mark.parametrize("method,kwargs,text", [
    ("EdgesByParameters", lambda: {"face": vertex()},
     "argument 'face': 'Vertex' object cannot be converted to 'Face'"),
    ("EdgesByParameters", lambda: {"u_range": "01"},
     "argument 'u_range': Can't extract `str` to `Vec`"),
    ("EdgesByParameters", lambda: {"v_range": 5},
     "argument 'v_range': 'int' object cannot be converted to 'Sequence'"),
    ("EdgesByParameters", lambda: {"u_range": [0.5, "x"]},
     "argument 'u_range': must be real number, not str"),
    ("EdgesByParameters", lambda: {"clip": None},
     "argument 'clip': 'NoneType' object cannot be converted to 'PyBool'"),
    ("EdgesByDistances", lambda: {"u_origin": unit_square()},
     "argument 'u_origin': 'Face' object cannot be converted to 'Vertex'"),
    ("EdgesByDistances", lambda: {"tolerance": "a"},
     "argument 'tolerance': must be real number, not str"),
    ("VerticesByDistances", lambda: {"origin": 1},
     "argument 'origin': 'int' object cannot be converted to 'Vertex'"),
    ("VerticesByDistances", lambda: {"tolerance": None},
     "argument 'tolerance': must be real number, not NoneType"),
])
def test_argument_errors_create_nothing(method, kwargs, text):
    args = kwargs()
    with creates(()):
        with raises_exactly(TypeError, text):
            getattr(qf.Grid, method)(**args)


def test_stale_face_or_origin_creates_nothing():
    face, origin = unit_square(), vertex()
    qf.clear_store()
    for call in (lambda: qf.Grid.EdgesByParameters(face),
                 lambda: qf.Grid.EdgesByDistances(v_origin=origin),
                 lambda: qf.Grid.VerticesByDistances(origin=origin)):
        with creates(()):
            with raises_exactly(ValueError,
                                STALE):
                call()
