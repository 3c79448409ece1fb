"""Graph communities: Modularity and Louvain against networkx on small decisive fixtures
(an edge, a triangle, a ring of six, two triangles joined by an edge, a path of four, the
karate club), the spectral split against networkx's Fiedler vector, Girvan-Newman, label
propagation, the documented tie orders, community lists and quotient graphs."""
import pytest

import quorvelid_fast as qf
from helpers import check_signatures, coords, creates, raises_exactly

G = qf.Graph
TOL = "tolerance=0.001"

# The karate club (Zachary, 1977): 34 members, 78 friendships, written out so the
# fixture does not depend on networkx.
KARATE = [
    (0, 1), (0, 2), (0, 3), (0, 4), (0, 5), (0, 6), (0, 7), (0, 8), (0, 10), (0, 11), (0, 12),
    (0, 13), (0, 17), (0, 19), (0, 21), (0, 31), (1, 2), (1, 3), (1, 7), (1, 13), (1, 17),
    (1, 19), (1, 21), (1, 30), (2, 3), (2, 7), (2, 8), (2, 9), (2, 13), (2, 27), (2, 28),
    (2, 32), (3, 7), (3, 12), (3, 13), (4, 6), (4, 10), (5, 6), (5, 10), (5, 16), (6, 16),
    (8, 30), (8, 32), (8, 33), (9, 33), (13, 33), (14, 32), (14, 33), (15, 32), (15, 33),
    (18, 32), (18, 33), (19, 33), (20, 32), (20, 33), (22, 32), (22, 33), (23, 25), (23, 27),
    (23, 29), (23, 32), (23, 33), (24, 25), (24, 27), (24, 31), (25, 31), (26, 29), (26, 33),
    (27, 33), (28, 31), (28, 33), (29, 32), (29, 33), (30, 32), (30, 33), (31, 32), (31, 33),
    (32, 33),
]

FIXTURES = {
    "edge": (2, [(0, 1)]),
    "triangle": (3, [(0, 1), (1, 2), (2, 0)]),
    "ring6": (6, [(i, (i + 1) % 6) for i in range(6)]),
    "two_triangles": (6, [(0, 1), (1, 2), (2, 0), (3, 4), (4, 5), (5, 3), (2, 3)]),
    "path4": (4, [(0, 1), (1, 2), (2, 3)]),
    "karate": (34, KARATE),
}


def graph(n, pairs, y=0):
    """n vertices on a grid of ten per row from (0, y, 0), one edge per pair."""
    vs = [qf.Vertex.ByCoordinates(i % 10, i // 10 + y, 0) for i in range(n)]
    return G.ByVerticesEdges(vs, [qf.Edge.ByStartVertexEndVertex(vs[a], vs[b]) for a, b in pairs])


def fixture(name):
    return graph(*FIXTURES[name])


def nx_graph(name):
    nx = pytest.importorskip("networkx")
    n, pairs = FIXTURES[name]
    g = nx.Graph()
    g.add_nodes_from(range(n))
    g.add_edges_from(pairs)
    return nx, g


def groups(labels):
    out = {}
    for i, label in enumerate(labels):
        out.setdefault(label, set()).add(i)
    return list(out.values())


def test_signatures_and_docstrings():
    check_signatures(G, [
        ("Modularity", f"($self, partition, {TOL})", "Get modularity score for a partition"),
        ("Louvain", f"($self, {TOL}, resolution=1.0, max_iterations=100)",
         "Louvain community detection algorithm"),
        ("Partition", f'($self, method="community", num_partitions=None, {TOL})',
         "Partition the graph into communities"),
        ("CommunityPartition", f"($self, method=None, {TOL})",
         "Partition the graph into communities and return as groups of vertices\n"
         "This matches quorvelidpy's Graph.CommunityPartition() API"),
        ("Quotient", f"($self, partition, {TOL})",
         "Create a quotient graph by contracting vertices in the same partition"),
    ])


# ---- modularity ----

PARTITIONS = {
    "together": lambda n: [0] * n,
    "apart": lambda n: list(range(n)),
    "halves": lambda n: [0 if i < n // 2 else 1 for i in range(n)],
    "alternate": lambda n: [i % 2 for i in range(n)],
}


@pytest.mark.parametrize("name", FIXTURES)
@pytest.mark.parametrize("split", PARTITIONS)
def test_modularity_is_newmans_q(name, split):
    nx, g = nx_graph(name)
    labels = PARTITIONS[split](len(g))
    got = fixture(name).Modularity(labels)
    assert got == pytest.approx(nx.community.modularity(g, groups(labels)), abs=1e-14)
    if split == "together":
        assert got == 0.0  # one community scores nothing


def test_modularity_degenerate_cases_and_arbitrary_labels():
    assert graph(0, []).Modularity([]) == 0.0
    assert fixture("edge").Modularity([0]) == 0.0  # wrong length
    assert graph(3, []).Modularity([0, 0, 1]) == 0.0  # no edge
    # Labels are only compared: 2**64 - 1 and 7 are two communities.
    two = fixture("two_triangles")
    assert two.Modularity([7] * 3 + [2**64 - 1] * 3) == two.Modularity([0, 0, 0, 1, 1, 1])
    assert two.Modularity([0, 0, 0, 1, 1, 1]) == pytest.approx(2 * (3 / 7 - 0.25), abs=1e-15)


@pytest.mark.parametrize("bad, exc, text", [
    ("0101", TypeError, "argument 'partition': Can't extract `str` to `Vec`"),
    ([0, 1.5], TypeError, "argument 'partition': 'float' object cannot be interpreted as an integer"),
    ([0, -1], OverflowError, "can't convert negative int to unsigned"),
    ([0, 2**64], OverflowError, "int too big to convert"),
])
def test_partition_arguments_refused(bad, exc, text):
    g = fixture("edge")
    for method in (g.Modularity, g.Quotient):
        with raises_exactly(exc, text):
            method(bad)


# ---- Louvain ----

LOUVAIN = {
    "edge": [0, 0],
    "triangle": [0, 0, 0],
    "ring6": [0, 0, 1, 1, 2, 2],
    "two_triangles": [0, 0, 0, 1, 1, 1],
    "path4": [0, 0, 1, 1],
    "karate": [0, 0, 1, 1, 2, 3, 3, 1, 4, 1, 2, 0, 1, 1, 4, 4, 3, 0, 4, 0, 4, 0, 4, 5, 5, 5, 4,
               5, 5, 4, 4, 5, 4, 4],
}


@pytest.mark.parametrize("name", FIXTURES)
def test_louvain_communities_and_their_modularity(name):
    nx, g = nx_graph(name)
    labels = fixture(name).Louvain()
    assert labels == LOUVAIN[name]
    q = fixture(name).Modularity(labels)
    assert q == pytest.approx(nx.community.modularity(g, groups(labels)), abs=1e-14)
    # One level only: never above networkx's multi-level result, and close to it here.
    best = nx.community.modularity(g, nx.community.louvain_communities(g, seed=1))
    assert best - 0.06 <= q <= best + 1e-12


def test_louvain_resolution_and_degenerate_cases():
    karate = fixture("karate")
    counts = [max(karate.Louvain(resolution=r)) + 1 for r in (0.0, 0.5, 1.0, 2.0, 8.0, 20.0)]
    assert counts == sorted(counts) and counts[0] < counts[-1] == 34
    assert graph(0, []).Louvain() == []
    assert graph(3, []).Louvain() == [0, 1, 2]
    assert fixture("triangle").Louvain(max_iterations=0) == [0, 1, 2]
    # One sweep only, whatever moved in it.
    assert karate.Louvain(max_iterations=1) != karate.Louvain(max_iterations=2)


def test_louvain_equal_gains_go_to_the_community_met_first():
    # Ring of six with vertex 0's neighbours listed 5 first: it joins 5.
    ring = graph(6, [(0, 5)] + [(i, i + 1) for i in range(5)])
    assert ring.AdjacencyList()[0] == [5, 1]
    assert ring.Louvain() == [0, 1, 1, 2, 2, 0]


# ---- partitions ----


@pytest.mark.filterwarnings("ignore::FutureWarning")
@pytest.mark.parametrize("name", ["two_triangles", "path4", "karate"])
def test_spectral_split_matches_the_fiedler_vector(name):
    nx, g = nx_graph(name)
    pytest.importorskip("scipy")
    fiedler = nx.fiedler_vector(g, normalized=False, method="tracemin_lu", seed=1)
    negative = {i for i, v in enumerate(fiedler) if v < 0}
    labels = fixture(name).Partition("Spectral")
    ours = {i for i, label in enumerate(labels) if label == 0}
    assert ours in (negative, set(range(len(g))) - negative)
    assert fixture(name).Partition("FIEDLER") == labels


@pytest.mark.parametrize("method, k, expected", [
    ("spectral", 3, [0, 0, 1, 1, 2, 2]),  # runs along the sorted vector
    ("spectral", 1, [0, 0, 0, 1, 1, 1]),  # the sign split ignores k < 3
    ("spectral", 6, [0, 1, 2, 3, 4, 5]),  # n <= k
    ("girvan-newman", None, [0, 0, 0, 1, 1, 1]),  # the bridge goes first
    ("Betweenness", 3, [0, 0, 0, 1, 1, 2]),
    ("girvan-newman", 1, [0, 0, 0, 0, 0, 0]),  # k <= 1: components, nothing removed
    ("girvan-newman", 0, [0, 0, 0, 0, 0, 0]),
])
def test_partition_by_method_on_two_triangles(method, k, expected):
    assert fixture("two_triangles").Partition(method, k) == expected


def test_girvan_newman_first_split_of_the_karate_club_matches_networkx():
    nx, g = nx_graph("karate")
    labels = fixture("karate").Partition("girvan-newman")
    assert sorted(map(sorted, groups(labels))) == sorted(
        map(sorted, next(nx.community.girvan_newman(g))))


def test_girvan_newman_removes_once_and_ties_go_to_the_last_pair():
    # Two disjoint edges already make two parts; (2, 3), the later pair, goes.
    assert graph(4, [(0, 1), (2, 3)]).Partition("girvan-newman") == [0, 0, 1, 2]


def test_label_propagation_is_every_other_name():
    for name in ("edge", "two_triangles", "karate"):
        g = fixture(name)
        labels = g.Partition()
        for method in ("community", "label", "louvain", "LOUVAIN", "anything"):
            assert g.Partition(method) == labels
        assert [len(group) for group in g.CommunityPartition()] == [
            labels.count(label) for label in range(max(labels) + 1)]
    assert fixture("edge").Partition() == [0, 0]
    assert graph(3, []).Partition() == [0, 1, 2]
    # Equal counts go to the label met last in the vertex's list.
    assert graph(4, [(2, 1), (3, 2), (0, 1)]).Partition() == [0, 0, 1, 1]


def test_partitions_of_edgeless_and_empty_graphs():
    assert graph(0, []).Partition() == []
    assert graph(0, []).Partition("spectral") == []
    assert graph(0, []).CommunityPartition() == []
    assert graph(3, []).Partition("spectral") == [1, 1, 1]
    assert [coords(group) for group in graph(3, []).CommunityPartition("spectral")] == [
        [(0, 0, 0), (1, 0, 0), (2, 0, 0)]]


def test_community_partition_groups_vertices():
    two = fixture("two_triangles")
    assert [coords(group) for group in two.CommunityPartition("girvan-newman")] == [
        [(0, 0, 0), (1, 0, 0), (2, 0, 0)], [(3, 0, 0), (4, 0, 0), (5, 0, 0)]]
    assert len(two.CommunityPartition(None)) == len(two.CommunityPartition())


@pytest.mark.parametrize("call, text", [
    (lambda g: g.Partition(None), "argument 'method': 'NoneType' object cannot be converted to 'PyString'"),
    (lambda g: g.Partition(3), "argument 'method': 'int' object cannot be converted to 'PyString'"),
    (lambda g: g.CommunityPartition(3), "argument 'method': 'int' object cannot be converted to 'PyString'"),
    (lambda g: g.Partition("spectral", -1), None),
])
def test_method_arguments_refused(call, text):
    if text is None:
        with pytest.raises(OverflowError):
            call(fixture("edge"))
    else:
        with raises_exactly(TypeError, text):
            call(fixture("edge"))


# ---- quotient ----


def test_quotient_contracts_parts_to_their_means():
    two = fixture("two_triangles")
    with creates((2, 1, 0, 0, 0, 0, 0, 2)):
        q = two.Quotient([0, 0, 0, 1, 1, 1])
    assert coords(q.Vertices()) == [(1, 0, 0), (4, 0, 0)]
    assert q.AdjacencyList() == [[1], [0]]
    # Each vertex its own label: one new vertex at each old place, one edge per pair.
    own = two.Quotient(list(range(6)))
    assert coords(own.Vertices()) == coords(two.Vertices())
    assert [sorted(nb) for nb in own.AdjacencyList()] == [sorted(nb) for nb in two.AdjacencyList()]
    uuids = {qf.Topology.UUID(v) for v in two.Vertices()}
    assert not uuids & {qf.Topology.UUID(v) for v in own.Vertices()}  # always new vertices


@pytest.mark.parametrize("n, pairs, partition, vertices, adjacency", [
    (2, [(0, 1)], [0, 0], [(0.5, 5, 0)], [[]]),  # all under label 0, no edge
    # Label 1 has no member: at (1, 0, 0), without edges.
    (2, [(0, 1)], [0, 2], [(0, 5, 0), (1, 0, 0), (1, 5, 0)], [[2], [], [0]]),
    (2, [(0, 1)], [0], [], []),  # wrong length
    (0, [], [], [], []),
    # Parallel edges and several edges between two parts give one edge; an edge
    # inside a part gives none.
    (3, [(0, 1), (0, 1), (0, 2), (1, 2)], [1, 0, 0], [(1.5, 5, 0), (0, 5, 0)], [[1], [0]]),
])
def test_quotient_cases(n, pairs, partition, vertices, adjacency):
    q = graph(n, pairs, y=5).Quotient(partition)
    assert coords(q.Vertices()) == vertices
    assert q.AdjacencyList() == adjacency


@pytest.mark.parametrize("label", [3, 10**12, 2**64 - 1])
def test_quotient_refuses_labels_beyond_the_vertex_count(label):
    g = fixture("edge")
    with creates(()):
        with raises_exactly(ValueError, f"Graph.Quotient - Error: partition label {label} "
                                        "is beyond the number of graph vertices (2)."):
            g.Quotient([0, label])
