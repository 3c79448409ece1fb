"""Graph answers with the view kept between calls: the same as reading the
clusters afresh, across clear_store(), new graphs on the same vertices, rows
reused after a clear and edge ends rewritten by a cell-complex merge."""
import random

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import raises_exactly


def first_within(points, q, tolerance):
    for k, p in enumerate(points):
        d = ((p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2) + (p[2] - q[2]) ** 2
        if tolerance > d ** 0.5:
            return k
    return None


def reference_lists(graph, tolerance):
    """The adjacency lists by the definition: every end matched by a linear scan."""
    points = [v.Coordinates() for v in graph.Vertices()]
    lists = [[] for _ in points]
    for e in graph.Edges():
        i = first_within(points, e.StartVertex().Coordinates(), tolerance)
        j = first_within(points, e.EndVertex().Coordinates(), tolerance)
        if i is not None and j is not None and i != j:
            lists[i].append(j)
            lists[j].append(i)
    return lists


def answers(graph, probe, tolerance):
    """What the adjacency-based queries answer, vertices as coordinates."""
    def xyz(vs):
        return [v.Coordinates() for v in vs]
    return (
        graph.AdjacencyList(tolerance),
        graph.DegreeSequence(tolerance),
        graph.VertexDegree(probe, tolerance),
        xyz(graph.AdjacentVertices(probe, tolerance)),
        xyz(graph.IsolatedVertices(tolerance)),
        [xyz(c) for c in graph.ConnectedComponents(tolerance)],
        graph.DepthMap(probe, tolerance),
        xyz(graph.CutVertices(tolerance)),
    )


def random_graph(rng, n, m, spread):
    """Vertices on a coarse lattice (so some coincide or lie a tolerance apart)
    and edges between random vertices, some on loose vertices nearby."""
    vs = [qf.Vertex.ByCoordinates(rng.randint(0, spread) * 0.5e-3,
                                  rng.randint(0, spread) * 0.5e-3, 0.0) for _ in range(n)]
    es = []
    for _ in range(m):
        a, b = rng.choice(vs), rng.choice(vs)
        if rng.random() < 0.2:
            x, y, _ = a.Coordinates()
            a = qf.Vertex.ByCoordinates(x + rng.choice([0.0, 2e-4, 1e-3]), y, 0.0)
        if a.Coordinates() != b.Coordinates():
            es.append(qf.Edge.ByStartVertexEndVertex(a, b))
    vs += [rng.choice(vs) for _ in range(n // 5)]  # repeats
    return vs, es


@pytest.mark.parametrize("seed", range(6))
def test_kept_answers_equal_a_fresh_reading(seed):
    rng = random.Random(seed)
    vs, es = random_graph(rng, 60, 120, 12)
    g = qf.Graph.ByVerticesEdges(vs, es)
    probe = rng.choice(vs)
    for tolerance in (0.001, 0.0006, 0.0):
        first = answers(g, probe, tolerance)
        assert first[0] == reference_lists(g, tolerance)
        # Asked again (the kept view) and on a twin graph (new clusters: read afresh).
        twin = qf.Graph.ByVerticesEdges(vs, es)
        assert answers(g, probe, tolerance) == first
        assert answers(twin, probe, tolerance) == first


def test_new_graph_on_the_same_vertices_answers_for_itself():
    vs = [qf.Vertex.ByCoordinates(float(k), 0.0, 0.0) for k in range(6)]
    es = [qf.Edge.ByStartVertexEndVertex(vs[k], vs[k + 1]) for k in range(5)]
    g1 = qf.Graph.ByVerticesEdges(vs, es)
    assert g1.AdjacencyList() == [[1], [0, 2], [1, 3], [2, 4], [3, 5], [4]]
    # The same vertices in another order with fewer edges: its own indices and degrees.
    g2 = qf.Graph.ByVerticesEdges(vs[::-1], es[:2])
    assert g2.AdjacencyList() == [[], [], [], [4], [5, 3], [4]]
    assert g2.VertexDegree(vs[1]) == 2 and g1.VertexDegree(vs[5]) == 1
    assert g2.AdjacencyList() == reference_lists(g2, 0.001)
    assert g1.AdjacencyList() == [[1], [0, 2], [1, 3], [2, 4], [3, 5], [4]]


def test_clear_store_drops_the_kept_views():
    vs = [qf.Vertex.ByCoordinates(float(k), 0.0, 0.0) for k in range(4)]
    es = [qf.Edge.ByStartVertexEndVertex(vs[0], vs[1]), qf.Edge.ByStartVertexEndVertex(vs[2], vs[3])]
    old = qf.Graph.ByVerticesEdges(vs, es)
    assert old.AdjacencyList() == [[1], [0], [3], [2]]
    qf.clear_store()
    for call in (old.AdjacencyList, old.DegreeSequence, old.ConnectedComponents):
        with raises_exactly(ValueError, STALE):
            call()
    # The same rows again, other positions and other joins: fresh answers.
    ws = [qf.Vertex.ByCoordinates(0.0, float(k), 0.0) for k in range(4)]
    fs = [qf.Edge.ByStartVertexEndVertex(ws[1], ws[2]), qf.Edge.ByStartVertexEndVertex(ws[0], ws[3])]
    new = qf.Graph.ByVerticesEdges(ws, fs)
    assert new.AdjacencyList() == [[3], [2], [1], [0]]
    assert new.VertexDegree(ws[2]) == 1
    with raises_exactly(ValueError, STALE):
        old.VertexDegree(ws[0])


def test_a_merge_that_rewrites_edge_ends_is_seen():
    # b's left face lies 1e-9 from a's right face: the merge welds them and b's
    # edges take a's vertices as ends.
    a, b = qf.Cell.Box(), qf.Cell.Box(1.0 + 1e-9, 0.0, 0.0)
    vs, es = a.Vertices(), b.Edges()
    g = qf.Graph.ByVerticesEdges(vs, es)
    before = g.AdjacencyList(1e-12)
    assert before == [[] for _ in range(8)]
    qf.CellComplex.ByCells([a, b])
    after = g.AdjacencyList(1e-12)
    assert after != before and sum(map(len, after)) == 8
    assert after == reference_lists(g, 1e-12)
    assert after == qf.Graph.ByVerticesEdges(vs, es).AdjacencyList(1e-12)
