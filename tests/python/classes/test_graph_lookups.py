"""Graph lookups by position through the kept view (ContainsEdge,
AdjacentVertices, VertexDegree) and the member counts: stale arguments and
graphs are refused as before, and a graph made after clear_store() on the same
rows gets fresh answers, not the dropped view's."""
import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import raises_exactly

V = qf.Vertex.ByCoordinates
E = qf.Edge.ByStartVertexEndVertex


def at(vertices):
    return [v.Coordinates() for v in vertices]


def path_graph():
    vs = [V(float(k), 0.0, 0.0) for k in range(4)]
    es = [E(vs[k], vs[k + 1]) for k in range(3)]
    return qf.Graph.ByVerticesEdges(vs, es), vs, es


@pytest.mark.parametrize("call", [
    lambda g, v, e: g.ContainsEdge(e),
    lambda g, v, e: g.AdjacentVertices(v),
    lambda g, v, e: g.VertexDegree(v),
], ids=["ContainsEdge", "AdjacentVertices", "VertexDegree"])
def test_a_stale_argument_to_a_live_graph_is_refused(call):
    path_graph()
    _, old_vs, old_es = path_graph()
    qf.clear_store()
    g, _, _ = path_graph()  # fills fewer rows than the stale handles point at
    g.ContainsEdge(qf.Edge.ByStartVertexEndVertex(V(0, 0, 0), V(1, 0, 0)))  # the view is kept
    with raises_exactly(ValueError, STALE):
        call(g, old_vs[3], old_es[2])


@pytest.mark.parametrize("call", [
    lambda g: g.Order(), lambda g: g.Size(), lambda g: g.Density(), lambda g: g.IsComplete(),
], ids=["Order", "Size", "Density", "IsComplete"])
def test_counts_of_a_stale_graph_are_refused(call):
    g, _, _ = path_graph()
    assert (g.Order(), g.Size(), g.Density(), g.IsComplete()) == (4, 3, 0.5, False)
    qf.clear_store()
    with raises_exactly(ValueError, STALE):
        call(g)


def test_same_rows_after_clear_store_answer_afresh():
    g, vs, es = path_graph()
    assert g.ContainsEdge(es[1]) and at(g.AdjacentVertices(vs[1])) == at([vs[0], vs[2]])
    qf.clear_store()
    # The same rows: other positions, other joins.
    ws = [V(0.0, float(k), 0.0) for k in range(4)]
    fs = [E(ws[0], ws[2]), E(ws[1], ws[3]), E(ws[3], ws[0])]
    h = qf.Graph.ByVerticesEdges(ws, fs)
    assert at(h.AdjacentVertices(ws[1])) == at([ws[3]])
    assert at(h.AdjacentVertices(ws[0])) == at([ws[2], ws[3]])
    assert not h.ContainsEdge(E(V(0.0, 1.0, 0.0), V(0.0, 2.0, 0.0)))
    assert h.ContainsEdge(E(V(0.0, 3.0, 0.0), V(0.0, 0.0, 0.0)))
    assert h.VertexDegree(ws[0]) == 2
