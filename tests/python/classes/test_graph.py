"""Graph: creation, matching by position, queries, editing, adjacency-matrix
construction, set operations and the repr."""
import math

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import check_signatures, coords, creates, raises_exactly
from helpers import tagged_edge as edge
from helpers import tags
from helpers import tagged_vertex as vertex

G = qf.Graph
TOL = "tolerance=0.001"


def loose_edge(p, q):
    """An edge on new vertices at p and q."""
    return edge(vertex(*p), vertex(*q))


def ends(e):
    """The x coordinates of an edge's ends, smaller first."""
    return tuple(sorted((e.StartVertex().X(), e.EndVertex().X())))


@pytest.fixture
def triangle():
    """Triangle a-b-c plus a second a-b edge on vertices of its own at a and b."""
    a, b, c = vertex(0, 0), vertex(1, 0), vertex(0, 1)
    g = G.ByVerticesEdges([a, b, c], [edge(a, b), edge(b, c), edge(c, a),
                                      loose_edge((0, 0), (1, 0))])
    return g, (a, b, c)


def test_signatures_and_docstrings():
    check_signatures(G, [
        ("ByVerticesEdges", "(vertices, edges)", "Create a graph from vertices and edges"),
        ("Vertices", "($self)", "Get vertices"),
        ("Edges", "($self)", "Get edges"),
        ("Order", "($self)", "Get order (number of vertices)"),
        ("Size", "($self)", "Get size (number of edges)"),
        ("Topology", "($self)", "Convert to topology (cluster)"),
        ("NearestVertex", "($self, target)", "Find nearest vertex"),
        ("ContainsVertex", f"($self, vertex, {TOL})", "Check if graph contains a vertex"),
        ("ContainsEdge", f"($self, edge, {TOL})", "Check if graph contains an edge"),
        ("VertexDegree", f"($self, vertex, {TOL})", "Get vertex degree"),
        ("DegreeSequence", f"($self, {TOL})", "Get degree sequence"),
        ("MaximumDelta", f"($self, {TOL})", "Get maximum degree"),
        ("MinimumDelta", f"($self, {TOL})", "Get minimum degree"),
        ("IsolatedVertices", f"($self, {TOL})", "Get isolated vertices"),
        ("AdjacentVertices", f"($self, vertex, {TOL})", "Get adjacent vertices"),
        ("AdjacencyList", f"($self, {TOL})", "Get adjacency list"),
        ("AdjacencyMatrix", f"($self, {TOL})", "Get adjacency matrix"),
        ("Density", "($self)", "Get graph density"),
        ("IsComplete", "($self)", "Check if complete"),
        ("AddVertex", "($self, vertex)", "Add a vertex to the graph"),
        ("AddEdge", "($self, edge)", "Add an edge to the graph"),
        ("RemoveVertex", f"($self, vertex, {TOL})", "Remove a vertex"),
        ("RemoveEdge", f"($self, edge, {TOL})", "Remove an edge"),
        ("ByAdjacencyMatrix", "(matrix, vertices=None)", "Create a graph from an adjacency matrix"),
        ("Union", f"(graph1, graph2, {TOL})", "Union of two graphs"),
        ("Intersect", f"(graph1, graph2, {TOL})", "Intersection of two graphs"),
        ("Difference", f"(graph1, graph2, {TOL})", "Difference of two graphs (graph1 - graph2)"),
        ("SymmetricDifference", f"(graph1, graph2, {TOL})",
         "Symmetric difference of two graphs (XOR)"),
    ])


def test_empty_graph_creates_two_clusters_and_answers_trivially():
    with creates((0, 0, 0, 0, 0, 0, 0, 2)):
        g = G.ByVerticesEdges([], [])
    assert repr(g) == "Graph(vertices=0, edges=0)"
    assert (g.Order(), g.Size(), g.Vertices(), g.Edges()) == (0, 0, [], [])
    assert g.NearestVertex(vertex()) is None
    assert (g.DegreeSequence(), g.MaximumDelta(), g.MinimumDelta()) == ([], 0, 0)
    assert (g.AdjacencyMatrix(), g.AdjacencyList(), g.IsolatedVertices()) == ([], [], [])
    assert (g.Density(), g.IsComplete()) == (0.0, True)
    with creates((0, 0, 0, 0, 0, 0, 0, 1)):
        assert type(g.Topology()) is qf.Cluster


def test_order_counts_repeats_but_vertices_do_not():
    a, b = vertex(0, 0), vertex(1, 0)
    e = edge(a, b)
    g = G.ByVerticesEdges([a, b, a], [e, e])
    assert repr(g) == "Graph(vertices=3, edges=2)"
    assert (g.Order(), g.Size()) == (3, 2)
    assert tags(g.Vertices()) == tags([a, b])
    assert tags(g.Edges()) == tags([e])
    assert g.AdjacencyList() == [[1], [0]]


def test_topology_lists_vertices_then_edges():
    a, b, c = vertex(0, 0), vertex(1, 0), vertex(2, 0)
    e1, e2 = edge(a, b), edge(b, c)
    g = G.ByVerticesEdges([a, b, c], [e1, e2])
    with creates((0, 0, 0, 0, 0, 0, 0, 1)):
        cluster = g.Topology()
    assert type(cluster) is qf.Cluster


def test_parallel_edge_triangle(triangle):
    g, (a, b, c) = triangle
    assert g.AdjacencyList() == [[1, 2, 1], [0, 2, 0], [1, 0]]
    assert g.VertexDegree(a) == 3
    assert g.DegreeSequence() == [3, 3, 2]
    assert (g.MaximumDelta(), g.MinimumDelta()) == (3, 2)
    assert g.AdjacencyMatrix() == [[0, 1, 1], [1, 0, 1], [1, 1, 0]]
    assert g.Density() == 4 / 3
    assert g.IsComplete() is False
    assert tags(g.AdjacentVertices(a)) == tags([b, c, b])
    assert g.VertexDegree(vertex(0.0005, 0)) == 3  # outside the graph, within tolerance


@pytest.mark.parametrize("tolerance, matches", [
    (0.5, False),            # exactly at the tolerance
    (0.5000001, True),
    (0.0, False), (-1.0, False), (math.nan, False),
])
def test_matching_is_strict(tolerance, matches):
    a, b = vertex(0, 0), vertex(2, 0)
    g = G.ByVerticesEdges([a, b], [loose_edge((0.5, 0), (2, 0))])
    assert g.ContainsVertex(vertex(0.5, 0), tolerance) is matches
    assert g.AdjacencyList(tolerance) == ([[1], [0]] if matches else [[], []])
    assert g.VertexDegree(vertex(0.5, 0), tolerance) == (1 if matches else 0)


def test_nan_never_matches():
    nan = math.nan
    a = vertex(nan, 0, 0)
    g = G.ByVerticesEdges([a, vertex(1, 0)], [edge(a, vertex(1, 0))])
    assert g.ContainsVertex(a) is False
    assert g.AdjacencyList() == [[], []]
    assert g.NearestVertex(vertex(nan, 0)) is None


def test_coincident_vertices_send_every_end_to_the_first():
    a, a2, b = vertex(0, 0), vertex(0, 0), vertex(1, 0)
    g = G.ByVerticesEdges([a, a2, b], [edge(a2, b)])
    assert g.AdjacencyList() == [[2], [], [0]]
    assert tags(g.IsolatedVertices()) == tags([a2])


def test_loose_edge_and_self_loop_add_no_neighbour():
    a, b = vertex(0, 0), vertex(1, 0)
    g = G.ByVerticesEdges([a, b], [loose_edge((5, 5), (6, 6)), edge(a, a),
                                   loose_edge((1, 0, 0.0001), (1, 0, 0.0002))])
    assert (g.Size(), len(g.Edges())) == (3, 3)
    assert g.AdjacencyList() == [[], []]


def test_nearest_vertex_first_of_equals_and_however_far():
    a, b = vertex(-1, 0), vertex(1, 0)
    assert tags([G.ByVerticesEdges([a, b], []).NearestVertex(vertex())]) == tags([a])
    far = vertex(100, 0)
    assert coords([G.ByVerticesEdges([far], []).NearestVertex(vertex())]) == [(100.0, 0.0, 0.0)]


def test_contains_edge_either_direction():
    a, b = vertex(0, 0), vertex(1, 0)
    g = G.ByVerticesEdges([a, b], [edge(a, b)])
    assert g.ContainsEdge(loose_edge((1, 0), (0, 0))) is True
    assert g.ContainsEdge(loose_edge((0, 0.01), (1, 0.01))) is False


def test_one_vertex_graph():
    a = vertex()
    g = G.ByVerticesEdges([a], [])
    assert (g.Density(), g.IsComplete(), g.DegreeSequence()) == (0.0, True, [0])
    assert (g.AdjacencyMatrix(), g.AdjacencyList()) == ([[0]], [[]])
    assert tags(g.IsolatedVertices()) == tags([a])


def test_is_complete_compares_counts_only():
    a, b, c = vertex(0, 0), vertex(1, 0), vertex(2, 0)
    g = G.ByVerticesEdges([a, b, c], [edge(a, b), loose_edge((0, 0), (1, 0)),
                                      loose_edge((1, 0), (0, 0))])
    assert g.IsComplete() is True


# ---- editing ----

def test_editing_table():
    a, b, c = vertex(0, 0), vertex(1, 0), vertex(0, 1)
    ab, bc = edge(a, b), edge(b, c)
    g = G.ByVerticesEdges([a, b, c], [ab, bc, ab])

    g2 = g.AddVertex(a)
    assert (g2.Order(), len(g2.Vertices())) == (4, 3)
    far = loose_edge((7, 7), (8, 8))
    g3 = g.AddEdge(far)
    assert g3.Size() == 3 and tags(g3.Edges()) == tags([ab, bc, far])
    assert g3.AdjacencyList() == g.AdjacencyList()

    same = g.RemoveVertex(vertex(50, 50))
    assert tags(same.Vertices()) == tags(g.Vertices())
    assert tags(same.Edges()) == tags(g.Edges())

    g4 = g.RemoveEdge(loose_edge((0, 1), (1, 0)))  # reversed copy of b-c
    assert tags(g4.Edges()) == tags([ab]) and tags(g4.Vertices()) == tags([a, b, c])
    assert (g.Order(), g.Size()) == (3, 3)  # untouched


def test_remove_vertex_takes_coincident_vertices_and_edges_near_it():
    a, a2, b = vertex(0, 0), vertex(0, 0), vertex(1, 0)
    off = loose_edge((0.0001, 0), (5, 5))  # its end is no graph vertex
    g = G.ByVerticesEdges([a, a2, b], [edge(a, b), off, loose_edge((3, 3), (4, 4))])
    r = g.RemoveVertex(vertex(0, 0))
    assert tags(r.Vertices()) == tags([b])
    assert [ends(e) for e in r.Edges()] == [(3.0, 4.0)]


# ---- adjacency matrix ----

@pytest.mark.parametrize("matrix, points, pairs", [
    ([[0, 1], [1, 0]], [(0, 0, 0), (1, 0, 0)], [(0, 1)]),
    ([[0, 5, -1], [0, 0, 0], [0, 0, 0]], [(0, 0, 0), (1, 0, 0), (2, 0, 0)], [(0, 1), (0, 2)]),
    ([[0, 0], [1, 0]], [(0, 0, 0), (1, 0, 0)], []),
    ([[0, 1, 1]], [(0, 0, 0)], []),
    ([[0, 1], [0]], [(0, 0, 0), (1, 0, 0)], [(0, 1)]),
    ([], [], []),
])
def test_by_adjacency_matrix(matrix, points, pairs):
    g = G.ByAdjacencyMatrix(matrix)
    assert coords(g.Vertices()) == [tuple(map(float, p)) for p in points]
    vs = tags(g.Vertices())
    lists = g.AdjacencyList()
    assert sorted((i, j) for i in range(len(vs)) for j in lists[i] if i < j) == pairs
    assert g.Size() == len(pairs)


def test_by_adjacency_matrix_grid_and_given_vertices():
    g = G.ByAdjacencyMatrix([[0] * 12 for _ in range(12)])
    assert coords(g.Vertices())[10:] == [(0.0, 1.0, 0.0), (1.0, 1.0, 0.0)]
    a, b = vertex(5, 5), vertex(6, 5)
    given = G.ByAdjacencyMatrix([[0, 1], [1, 0]], [a, b])
    assert tags(given.Vertices()) == tags([a, b])
    again = G.ByAdjacencyMatrix([[0, 1], [1, 0]], [a, b])
    assert tags(again.Edges()) == tags(given.Edges())  # the store's edge for the pair
    with creates((3, 3, 0, 0, 0, 0, 0, 2)):
        fewer = G.ByAdjacencyMatrix([[0, 1, 1], [0, 0, 1], [0, 0, 0]], [a, b])
    assert coords(fewer.Vertices()) == [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (2.0, 0.0, 0.0)]
    assert G.ByAdjacencyMatrix([], [a, b]).Order() == 0


@pytest.mark.parametrize("args, exc, text", [
    (("ab",), TypeError, "argument 'matrix': Can't extract `str` to `Vec`"),
    ((["ab"],), TypeError, "argument 'matrix': Can't extract `str` to `Vec`"),
    (([[0, 1.5]],), TypeError, "argument 'matrix': 'float' object cannot be interpreted as an integer"),
    (([[0, 2 ** 31]],), OverflowError, "out of range integral type conversion attempted"),
    (([[0]], [1]), TypeError, "argument 'vertices': 'int' object cannot be converted to 'Vertex'"),
])
def test_by_adjacency_matrix_argument_errors(args, exc, text):
    with creates(()):
        with raises_exactly(exc, text):
            G.ByAdjacencyMatrix(*args)


# ---- set operations ----

def two_graphs():
    """g1: a-b-c path; g2: separate vertices at b and c and d, edges c-b (reversed) and c-d."""
    a, b, c = vertex(0, 0), vertex(1, 0), vertex(2, 0)
    g1 = G.ByVerticesEdges([a, b, c], [edge(a, b), edge(b, c)])
    b2, c2, d2 = vertex(1, 0), vertex(2, 0), vertex(3, 0)
    g2 = G.ByVerticesEdges([b2, c2, d2], [edge(c2, b2), edge(c2, d2)])
    return g1, g2


@pytest.mark.parametrize("op, vertices, edges", [
    (G.Union, [0, 1, 2, 3], [(0, 1), (1, 2), (2, 3)]),
    (G.Intersect, [1, 2], [(1, 2)]),
    (G.Difference, [0], [(0, 1)]),
    (G.SymmetricDifference, [0, 3], [(0, 1), (2, 3)]),
])
def test_set_operations_table(op, vertices, edges):
    g1, g2 = two_graphs()
    existing = set(tags(g1.Edges() + g2.Edges() + g1.Vertices() + g2.Vertices()))
    with creates((0, 0, 0, 0, 0, 0, 0, 6 if op is G.SymmetricDifference else 2)):
        r = op(g1, g2)
    assert set(tags(r.Edges() + r.Vertices())) <= existing  # existing entities only
    assert [v.X() for v in r.Vertices()] == [float(v) for v in vertices]
    assert [ends(e) for e in r.Edges()] == [tuple(map(float, p)) for p in edges]
    assert (g1.Order(), g1.Size(), g2.Order(), g2.Size()) == (3, 2, 3, 2)


def test_set_operations_of_a_graph_with_itself_and_tolerance_zero():
    g1, g2 = two_graphs()
    for g in (g1, g2):
        assert tags(G.Union(g, g).Vertices()) == tags(g.Vertices())
        assert tags(G.Intersect(g, g).Edges()) == tags(g.Edges())
        assert repr(G.Difference(g, g)) == "Graph(vertices=0, edges=0)"
        with creates((0, 0, 0, 0, 0, 0, 0, 6)):
            assert repr(G.SymmetricDifference(g, g)) == "Graph(vertices=0, edges=0)"
    assert G.Union(g1, g2, 0.0).Order() == 6
    assert G.Intersect(g1, g2, 0.0).Order() == 0
    assert tags(G.Difference(g1, g2, 0.0).Edges()) == tags(g1.Edges())
    empty = G.ByVerticesEdges([], [])
    assert tags(G.Union(empty, g1).Vertices()) == tags(g1.Vertices())


def test_set_operation_argument_errors():
    g1, _ = two_graphs()
    with raises_exactly(TypeError, "argument 'graph2': 'int' object cannot be converted to 'Graph'"):
        G.Union(g1, 3)
    with raises_exactly(TypeError, "argument 'vertex': 'Graph' object cannot be converted to 'Vertex'"):
        g1.AddVertex(g1)


def test_stale_graph():
    g, _ = two_graphs()
    qf.clear_store()
    assert repr(g) == "<Graph: its clusters no longer exist>"
    with raises_exactly(ValueError, STALE):
        g.Order()
