"""Graph analytics: breadth-first metrics, bridges and cut vertices, centralities
and PageRank; the tables of small graphs, a 200,000-vertex path, and comparisons
with networkx and igraph on generated graphs."""
import math
import random

import pytest

import quorvelid_fast as qf
from helpers import UNDER_ASAN, check_signatures, creates, raises_exactly
from helpers import edge, tagged, tags
from helpers import tagged_vertex as vertex

G = qf.Graph
TOL = "tolerance=0.001"


def graph(n, pairs, at=None):
    """n vertices at (k, 0, 0) (or at the given points) and one new edge per pair
    (i, j), in order; the graph, its vertices and its edges. A repeated pair gets
    an edge of its own on new vertices at the same places (a parallel edge)."""
    at = at or [(k, 0, 0) for k in range(n)]
    vs = [vertex(*at[k]) for k in range(n)]
    es, seen = [], set()
    for i, j in pairs:
        if frozenset((i, j)) in seen:
            e = edge(vertex(*at[i]), vertex(*at[j]))
        else:
            seen.add(frozenset((i, j)))
            e = edge(vs[i], vs[j])
        es.append(tagged(e))
    return G.ByVerticesEdges(vs, es), vs, es


def path_pairs(n):
    return [(k, k + 1) for k in range(n - 1)]


def test_signatures_and_docstrings():
    check_signatures(G, [
        ("DepthMap", f"($self, source, {TOL})", "Get depth map from source"),
        ("Distance", f"($self, v1, v2, {TOL})", "Get distance between two vertices"),
        ("Path", f"($self, start, end, {TOL})", "Find shortest path as wire"),
        ("Eccentricity", f"($self, {TOL})", "Get the eccentricity of each vertex"),
        ("Radius", f"($self, {TOL})", "Get the radius of the graph"),
        ("Diameter", f"($self, {TOL})", "Get graph diameter"),
        ("Center", f"($self, {TOL})", "Get the center vertices"),
        ("Periphery", f"($self, {TOL})", "Get the periphery vertices"),
        ("IsConnected", f"($self, {TOL})", "Check if the graph is connected"),
        ("ConnectedComponents", f"($self, {TOL})", "Get connected components"),
        ("IsBipartite", f"($self, {TOL})", "Check if bipartite"),
        ("Bridges", f"($self, {TOL})",
         "Find bridge edges (edges whose removal disconnects the graph)"),
        ("CutVertices", f"($self, {TOL})", "Find cut vertices (articulation points)"),
        ("BetweennessCentrality", f"($self, {TOL}, normalized=True)",
         "Calculate betweenness centrality for all vertices"),
        ("ClosenessCentrality", f"($self, {TOL})", "Get the closeness centrality of all vertices"),
        ("DegreeCentrality", f"($self, {TOL})", "Get the degree centrality of all vertices"),
        ("PageRank",
         f"($self, {TOL}, damping=0.85, max_iterations=100, convergence=0.0001)",
         "Calculate PageRank for all vertices"),
    ])


def test_argument_errors():
    g, (a, b), _ = graph(2, [(0, 1)])
    with raises_exactly(TypeError, "argument 'source': 'Graph' object cannot be converted to 'Vertex'"):
        g.DepthMap(g)
    with raises_exactly(TypeError, "argument 'end': 'int' object cannot be converted to 'Vertex'"):
        g.Path(a, 1)
    with raises_exactly(OverflowError, "can't convert negative int to unsigned"):
        g.PageRank(max_iterations=-1)
    with pytest.raises(TypeError, match="argument 'max_iterations'"):
        g.PageRank(max_iterations=1.5)
    with pytest.raises(TypeError, match="argument 'normalized'"):
        g.BetweennessCentrality(normalized=1)
    with pytest.raises(TypeError, match="argument 'tolerance'"):
        g.Eccentricity(None)


def test_empty_graph():
    g, _, _ = graph(0, [])
    v = vertex()
    assert (g.DepthMap(v), g.Distance(v, v), g.Path(v, v)) == ([], None, None)
    assert (g.Eccentricity(), g.Radius(), g.Diameter(), g.Center(), g.Periphery()) == (
        [], -1, 0, [], [])
    assert (g.IsConnected(), g.ConnectedComponents(), g.IsBipartite()) == (True, [], True)
    assert (g.Bridges(), g.CutVertices()) == ([], [])
    assert (g.BetweennessCentrality(), g.ClosenessCentrality(), g.DegreeCentrality(),
            g.PageRank()) == ([], [], [], [])


def test_one_vertex():
    g, (v,), _ = graph(1, [])
    assert (g.Eccentricity(), g.Radius(), g.Diameter()) == ([0], 0, 0)
    assert tags(g.Center()) == tags(g.Periphery()) == tags([v])
    assert g.IsConnected() is True
    assert [tags(c) for c in g.ConnectedComponents()] == [tags([v])]
    assert (g.Distance(v, v), g.Path(v, v)) == (0, None)
    assert (g.BetweennessCentrality(), g.ClosenessCentrality(), g.DegreeCentrality(),
            g.PageRank()) == ([0.0], [0.0], [0.0], [1.0])


def test_two_components_path_and_edge():
    # a-b-c and d-e, vertices listed a to e.
    g, (a, b, c, d, e), _ = graph(5, [(0, 1), (1, 2), (3, 4)])
    assert g.Eccentricity() == [2, 1, 2, 1, 1]
    assert (g.Radius(), g.Diameter()) == (1, 2)
    assert tags(g.Center()) == tags([b, d, e])
    assert tags(g.Periphery()) == tags([a, c])
    assert g.IsConnected() is False
    assert [tags(x) for x in g.ConnectedComponents()] == [tags([a, b, c]), tags([d, e])]
    assert (g.Distance(a, d), g.Distance(a, c)) == (None, 2)
    assert g.DepthMap(a) == [0, 1, 2, -1, -1]
    assert g.DepthMap(vertex(50)) == [-1] * 5  # far from every graph vertex


@pytest.mark.parametrize("pairs, via", [
    ([(0, 1), (1, 2), (2, 3), (3, 0)], 1),  # b is dequeued before d
    ([(3, 0), (2, 3), (1, 2), (0, 1)], 3),
])
def test_path_ties_follow_edge_order(pairs, via):
    square = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    g, vs, _ = graph(4, pairs, at=square)
    with creates((0, 0, 1)):  # one wire on the graph's own edges
        w = g.Path(vs[0], vs[2])
    assert type(w) is qf.Wire
    assert [tuple(v.Coordinates()) for v in w.Vertices()] == [square[0], square[via], square[2]]
    assert w.IsClosed() is False


@pytest.mark.parametrize("n, pairs, bipartite", [
    (3, [(0, 1), (1, 2), (2, 0)], False),
    (4, [(0, 1), (1, 2), (2, 3), (3, 0)], True),
    (4, [(1, 2), (2, 3), (3, 1)], False),  # isolated vertex beside a triangle
    (3, [], True),
])
def test_is_bipartite(n, pairs, bipartite):
    assert graph(n, pairs)[0].IsBipartite() is bipartite


def test_vertices_closer_than_tolerance():
    # b2 lies within tolerance of b: edge ends there match b, b2 stays unreached.
    g, (a, b, b2, c), _ = graph(4, [(0, 1), (1, 3)], at=[(0, 0, 0), (1, 0, 0), (1.0001, 0, 0),
                                                         (2, 0, 0)])
    assert g.DepthMap(a) == [0, 1, -1, 2]
    assert g.Eccentricity() == [2, 1, 1, 2]
    assert g.IsConnected() is False
    assert [tags(x) for x in g.ConnectedComponents()] == [tags([a, b, c]), tags([b2])]
    closeness = g.ClosenessCentrality()
    assert closeness[2] == closeness[1] == 2 / 3
    assert g.BetweennessCentrality(normalized=False) == [0.0, 1.0, 0.0, 0.0]


@pytest.mark.parametrize("tolerance", [0.0, -1.0, math.nan])
def test_tolerance_that_matches_nothing(tolerance):
    g, (a, b, c), _ = graph(3, [(0, 1), (1, 2)])
    assert g.DepthMap(a, tolerance) == [-1] * 3
    assert g.Eccentricity(tolerance) == [-1] * 3
    assert (g.Radius(tolerance), g.Diameter(tolerance)) == (-1, 0)
    assert tags(g.Center(tolerance)) == tags(g.Periphery(tolerance)) == tags([a, b, c])
    assert g.IsConnected(tolerance) is False
    assert len(g.ConnectedComponents(tolerance)) == 3
    assert g.IsBipartite(tolerance) is True
    assert (g.Distance(a, b, tolerance), g.Path(a, c, tolerance)) == (None, None)
    assert (g.Bridges(tolerance), g.CutVertices(tolerance)) == ([], [])


# ---- bridges and cut vertices ----

@pytest.mark.parametrize("n, pairs, bridges, cuts", [
    (3, [], [], []),                                    # isolated vertices
    (2, [(0, 1)], [0], []),                             # one edge
    (3, [(0, 1), (1, 2)], [1, 0], [1]),                 # the deeper bridge first
    (3, [(0, 1), (1, 2), (2, 0)], [], []),              # triangle
    (5, [(0, 1), (1, 2), (2, 0), (0, 3), (3, 4), (4, 0)], [], [0]),  # two triangles at a vertex
    (4, [(0, 1), (0, 2), (0, 3)], [0, 1, 2], [0]),      # star
    (2, [(0, 1), (0, 1)], [], []),                      # parallel edges are not a bridge
    (3, [(0, 1), (1, 2), (1, 2)], [0], [1]),            # a bridge beside a parallel pair
    (5, [(3, 4), (0, 1), (1, 2), (2, 0)], [0], []),     # components in root order
    (6, [(4, 5), (0, 1), (2, 3)], [1, 2, 0], []),
])
def test_bridges_and_cut_vertices(n, pairs, bridges, cuts):
    g, vs, es = graph(n, pairs)
    with creates(()):
        assert tags(g.Bridges()) == tags([es[k] for k in bridges])
        assert tags(g.CutVertices()) == tags([vs[k] for k in cuts])


def test_bridge_maps_to_first_edge_within_tolerance():
    # The first edge runs from a point within tolerance of both b0 and b (it
    # matches b0) to c: it lies within tolerance of b and c, so it also stands
    # for the bridge b-c found through the last edge.
    at = [(0, 0, 0), (1, 0, 0), (1.0015, 0, 0), (2, 0, 0)]
    g, (a, b0, b, c), _ = graph(4, [], at=at)
    near_b = vertex(1.0008, 0, 0)
    first = qf.Edge.ByStartVertexEndVertex(near_b, c)
    e_ab0 = qf.Edge.ByStartVertexEndVertex(a, b0)
    e_bc = qf.Edge.ByStartVertexEndVertex(b, c)
    g = G.ByVerticesEdges([a, b0, b, c], [first, e_ab0, e_bc])
    assert g.AdjacencyList() == [[1], [3, 0], [3], [1, 2]]
    got = g.Bridges()
    assert [e.StartVertex().X() for e in got] == [1.0008, 1.0008, 0.0]


def test_long_path_does_not_exhaust_the_stack():
    n = 200_000
    g, vs, es = graph(n, path_pairs(n))
    bridges = g.Bridges()
    assert len(bridges) == n - 1
    assert tags([bridges[0], bridges[-1]]) == tags([es[-1], es[0]])
    cuts = g.CutVertices()
    assert tags([cuts[0], cuts[-1]]) == tags([vs[1], vs[-2]]) and len(cuts) == n - 2
    assert g.DepthMap(vs[0])[-1] == n - 1
    assert g.IsConnected() is True
    assert len(g.ConnectedComponents()) == 1
    assert g.IsBipartite() is True
    assert g.Distance(vs[0], vs[-1]) == n - 1


# ---- centralities and PageRank ----

def test_centrality_tables():
    two, _, _ = graph(2, [(0, 1)])
    assert two.BetweennessCentrality() == two.BetweennessCentrality(normalized=False) == [0.0] * 2
    assert (two.ClosenessCentrality(), two.DegreeCentrality()) == ([1.0, 1.0], [1.0, 1.0])
    assert two.PageRank() == [0.5, 0.5]
    abc, _, _ = graph(3, path_pairs(3))
    assert abc.ClosenessCentrality() == [2 / 3, 1.0, 2 / 3]
    assert abc.DegreeCentrality() == [0.5, 1.0, 0.5]
    assert abc.BetweennessCentrality() == abc.BetweennessCentrality(normalized=False) == [0.0, 1.0, 0.0]
    abcd, _, _ = graph(4, path_pairs(4))
    assert abcd.BetweennessCentrality(normalized=False) == [0.0, 2.0, 2.0, 0.0]
    assert abcd.BetweennessCentrality() == [0.0, 2 / 3, 2 / 3, 0.0]
    parallel, _, _ = graph(2, [(0, 1), (0, 1)])
    assert parallel.DegreeCentrality() == [2.0, 2.0]
    pair, _, _ = graph(2, [(0, 1)], at=[(0, 0, 0), (5, 0, 0)])  # the edge ends elsewhere too
    assert pair.PageRank() == [0.5, 0.5]
    lone, _, _ = graph(3, [(0, 1)])
    assert lone.ClosenessCentrality()[2] == lone.DegreeCentrality()[2] == 0.0
    assert graph(2, [])[0].PageRank() == [0.5, 0.5]  # two isolated (dangling) vertices


def test_pagerank_iteration_limits():
    g, _, _ = graph(3, [(0, 1), (1, 2)])
    assert g.PageRank(max_iterations=0) == [1 / 3] * 3
    base, third = (1 - 0.85) / 3, 1 / 3
    end = base + third * 0.85 / 2
    assert g.PageRank(max_iterations=1, convergence=0.0) == [end, base + third * 0.85 + third * 0.85, end]
    # Convergence 0 never stops early: every further iteration changes the ranks.
    assert g.PageRank(max_iterations=7, convergence=0.0) != g.PageRank(max_iterations=8,
                                                                          convergence=0.0)


# ---- comparisons on generated graphs ----

def generated(seed, n, m, multi):
    """m random pairs of n vertices, no loops; parallel pairs only when multi."""
    rng = random.Random(seed)
    pairs, seen = [], set()
    while len(pairs) < m:
        i, j = rng.randrange(n), rng.randrange(n)
        if i == j or (not multi and frozenset((i, j)) in seen):
            continue
        seen.add(frozenset((i, j)))
        pairs.append((i, j))
        if multi and rng.random() < 0.2:
            pairs.append((i, j))
    return pairs


CASES = [(1, 30, 45), (2, 60, 150), (3, 80, 90)]  # the last is disconnected
# networkx's pagerank warns about its own internal call.
peers = pytest.mark.filterwarnings("ignore::DeprecationWarning")


@peers
@pytest.mark.parametrize("seed, n, m", CASES)
def test_against_networkx_on_simple_graphs(seed, n, m):
    nx = pytest.importorskip("networkx")
    pairs = generated(seed, n, m, multi=False)
    g, _, _ = graph(n, pairs)
    ref = nx.Graph()
    ref.add_nodes_from(range(n))
    ref.add_edges_from(pairs)
    for normalized in (True, False):
        expected = nx.betweenness_centrality(ref, normalized=normalized)
        assert g.BetweennessCentrality(normalized=normalized) == pytest.approx(
            [expected[k] for k in range(n)], rel=1e-12, abs=1e-12)
    expected = nx.closeness_centrality(ref)
    assert g.ClosenessCentrality() == [expected[k] for k in range(n)]
    expected = nx.pagerank(ref, tol=1e-13, max_iter=1000)
    assert g.PageRank(max_iterations=1000, convergence=1e-13) == pytest.approx(
        [expected[k] for k in range(n)], abs=1e-6)
    assert g.Eccentricity() == [max(nx.single_source_shortest_path_length(ref, k).values())
                                for k in range(n)]


# Debian's igraph extension reads a freed string when it converts the PageRank
# algorithm name, which AddressSanitizer stops.
@peers
@pytest.mark.skipif(UNDER_ASAN, reason="the igraph extension trips AddressSanitizer itself")
@pytest.mark.parametrize("seed, n, m", CASES)
def test_against_igraph_on_multigraphs(seed, n, m):
    ig = pytest.importorskip("igraph")
    nx = pytest.importorskip("networkx")
    pairs = generated(seed, n, m, multi=True)
    g, _, _ = graph(n, pairs)
    ref = ig.Graph(n=n, edges=pairs)
    assert ref.has_multiple()
    assert g.BetweennessCentrality(normalized=False) == pytest.approx(
        ref.betweenness(directed=False), rel=1e-12, abs=1e-12)
    ranks = g.PageRank(max_iterations=1000, convergence=1e-13)
    assert ranks == pytest.approx(ref.pagerank(directed=False), abs=1e-6)
    multi = nx.MultiGraph()
    multi.add_nodes_from(range(n))
    multi.add_edges_from(pairs)
    expected = nx.pagerank(multi, tol=1e-13, max_iter=1000)
    assert ranks == pytest.approx([expected[k] for k in range(n)], abs=1e-6)
    expected = nx.closeness_centrality(multi)
    assert g.ClosenessCentrality() == [expected[k] for k in range(n)]
