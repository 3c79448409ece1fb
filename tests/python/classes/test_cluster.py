"""Cluster: construction from typed lists, the collections it reaches, centre, bounds and
dimension."""
import math
import re

import pytest

import quorvelid_fast as qf
from helpers import check_signatures, coords, creates, raises_exactly, unit_square, vertex

T = qf.Topology

SIGNATURES = [
    ("ByVertices", "(vertices)", "Create a cluster from vertices"),
    ("ByEdges", "(edges)", "Create a cluster from edges"),
    ("ByFaces", "(faces)", "Create a cluster from faces"),
    ("ByCells", "(cells)", "Create a cluster from cells"),
    ("Vertices", "($self)", "Get all vertices in the cluster"),
    ("Edges", "($self)", "Get all edges in the cluster"),
    ("Faces", "($self)", "Get all faces in the cluster"),
    ("Cells", "($self)", "Get all cells in the cluster"),
    ("Size", "($self)", "Get the number of members"),
    ("IsEmpty", "($self)", "Check if empty"),
    ("CenterOfMass", "($self)", "Get the center of mass"),
    ("BoundingBox", "($self)", "Get the bounding box"),
    ("HighestDimension", "($self)", "Get the highest dimension"),
]


def uuids(entities):
    return [T.UUID(e) for e in entities]


def test_signatures_and_docstrings():
    check_signatures(qf.Cluster, SIGNATURES)


def test_empty_cluster():
    with creates((0, 0, 0, 0, 0, 0, 0, 1)):
        c = qf.Cluster.ByVertices([])
    assert c.Size() == 0 and c.IsEmpty() is True and repr(c) == "Cluster(size=0)"
    assert c.Vertices() == [] and c.Edges() == [] and c.Faces() == [] and c.Cells() == []
    assert c.CenterOfMass() == (0.0, 0.0, 0.0)
    assert c.BoundingBox() == ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0))
    assert c.HighestDimension() is None


def test_repeated_vertex_counts_as_a_member_not_as_a_vertex():
    p = vertex(1, 2, 3)
    c = qf.Cluster.ByVertices([p, p])
    assert c.Size() == 2 and repr(c) == "Cluster(size=2)" and c.IsEmpty() is False
    assert uuids(c.Vertices()) == [T.UUID(p)]
    assert c.CenterOfMass() == (1.0, 2.0, 3.0)


def test_faces_sharing_an_edge():
    a, b, c, d = vertex(0, 0), vertex(4, 0), vertex(0, 4), vertex(4, 4)
    t1, t2 = qf.Face.ByVertices([a, b, c]), qf.Face.ByVertices([b, d, c])
    cl = qf.Cluster.ByFaces([t1, t2])
    e1, e2 = uuids(t1.Edges()), uuids(t2.Edges())
    assert uuids(cl.Edges()) == e1 + [e for e in e2 if e not in e1]
    assert uuids(cl.Vertices()) == uuids([a, b, c, d])
    assert cl.CenterOfMass() == (2.0, 2.0, 0.0)  # four corners, not six
    assert cl.Cells() == []


def test_faces_of_cells_and_of_edges():
    a, b = qf.Cell.Box(), qf.Cell.Box(1, 0, 0)
    qf.CellComplex.ByCells([a, b])
    cl = qf.Cluster.ByCells([a, b, a])
    assert cl.Size() == 3 and uuids(cl.Cells()) == uuids([a, b])
    assert len(cl.Faces()) == 11  # the face the merge shares is listed once
    assert qf.Cluster.ByEdges(a.Edges()).Faces() == []
    assert qf.Cluster.ByFaces(a.Faces()).Cells() == []


def test_edge_members_give_start_then_end():
    p, q, r = vertex(0, 0), vertex(1, 0), vertex(2, 0)
    e1, e2 = qf.Edge.ByStartVertexEndVertex(q, p), qf.Edge.ByStartVertexEndVertex(q, r)
    assert uuids(qf.Cluster.ByEdges([e1, e2, e1]).Vertices()) == uuids([q, p, r])


@pytest.mark.parametrize("make,dimension", [
    (lambda: qf.Cluster.ByVertices([vertex()]), 0),
    (lambda: qf.Cluster.ByEdges(unit_square().Edges()), 1),
    (lambda: qf.Cluster.ByFaces([unit_square()]), 2),
    (lambda: qf.Cluster.ByCells([qf.Cell.Box()]), 3),
])
def test_highest_dimension(make, dimension):
    assert make().HighestDimension() == dimension


def test_bounding_box_ignores_nan():
    c = qf.Cluster.ByVertices([vertex(0, math.nan, 0), vertex(1, 2, 3)])
    assert c.BoundingBox() == ((0.0, 2.0, 0.0), (1.0, 2.0, 3.0))
    lo, hi = qf.Cluster.ByVertices([vertex(math.nan, 1, 1)]).BoundingBox()
    assert math.isnan(lo[0]) and math.isnan(hi[0]) and lo[1:] == (1.0, 1.0)


def test_queries_read_members_as_they_are_now():
    cl = qf.Cluster.ByFaces([unit_square()])
    assert sorted(coords(cl.Vertices())) == [(0, 0, 0), (0, 1, 0), (1, 0, 0), (1, 1, 0)]


@pytest.mark.parametrize("method,make_argument,text", [
    ("ByVertices", lambda: "ab", "argument 'vertices': Can't extract `str` to `Vec`"),
    ("ByEdges", lambda: [vertex()],
     "argument 'edges': 'Vertex' object cannot be converted to 'Edge'"),
    ("ByFaces", lambda: [qf.Cell.Box()],
     "argument 'faces': 'Cell' object cannot be converted to 'Face'"),
    ("ByCells", lambda: [unit_square()],
     "argument 'cells': 'Face' object cannot be converted to 'Cell'"),
])
def test_argument_errors_create_nothing(method, make_argument, text):
    argument = make_argument()
    with creates(()):
        with raises_exactly(TypeError, text):
            getattr(qf.Cluster, method)(argument)


def test_live_cluster_repr_is_its_own():
    # Cluster prints its size, not the interpreter's default repr.
    qf.clear_store()
    cluster = qf.Grid.EdgesByParameters()
    assert re.fullmatch(r"Cluster\(size=[0-9]+\)", repr(cluster))
