"""Graph: dual graphs of entities (ByTopology), layouts (Reshape) and the line graph."""
import math

import pytest

import quorvelid_fast as qf
from helpers import check_signatures, coords, creates, edge, raises_exactly, same_float, vertex

G = qf.Graph
TAU = 6.283185307179586


def prism(points, height=1.0):
    return qf.Cell.Prism(qf.Face.ByVertices([vertex(*p) for p in points]), height)


def dual(*cells, **kwargs):
    return G.ByTopology(qf.CellComplex.ByCells(list(cells)), **kwargs)


def same_points(got, expected):
    """Coordinates bit for bit (the sign of zero included)."""
    assert len(got) == len(expected), (got, expected)
    for p, q in zip(got, expected):
        assert all(same_float(a, b) for a, b in zip(p, q)), (got, expected)


def test_signatures_and_docstrings():
    check_signatures(G, [
        ("ByTopology",
         "(topology, direct=True, via_shared_topologies=False, to_exterior_topologies=False, "
         "tolerance=0.0001)",
         "Create a graph from a topology (dual graph)\n\n"
         "For CellComplex: Creates a vertex for each Cell, edges between Cells that share a Face\n"
         "For Cell: Creates a single vertex at the Cell's centroid\n"
         "For Shell: Creates a vertex for each Face, edges between Faces that share an Edge\n"
         "For Face: Creates a single vertex at the Face's centroid\n"
         "For Wire: Creates a vertex for each Edge, edges between Edges that share a Vertex\n"
         "For Edge: Creates a single vertex at the Edge's midpoint\n"
         "For Vertex: Uses the vertex directly"),
        ("Reshape",
         '($self, shape="spring 2d", k=None, iterations=None, root_vertex=None, tolerance=0.001)',
         "Reshape graph using force-directed or other layout algorithms"),
        ("LineGraph", "($self, tolerance=0.001)", "Create a line graph (edge-to-vertex dual)"),
    ])


# ---- dual graphs ----

@pytest.mark.parametrize("direct", [True, False])
def test_single_element_kinds(direct):
    v = vertex(1, 2, 3)
    with creates((0, 0, 0, 0, 0, 0, 0, 2)):
        g = G.ByTopology(v, direct=direct)
    assert coords(g.Vertices()) == [(1, 2, 3)] and g.Size() == 0
    g.Vertices()[0].SetDictionaryValue("seen", 1)
    assert v.GetDictionaryValue("seen") == 1  # the vertex itself
    assert coords(G.ByTopology(edge(vertex(), vertex(2, 4, 6)), direct=direct).Vertices()) == [
        (1, 2, 3)]
    square = qf.Face.ByVertices([vertex(), vertex(2), vertex(2, 2), vertex(0, 2)])
    assert coords(G.ByTopology(square, direct=direct).Vertices()) == [(1, 1, 0)]
    box = qf.Cell.Box(0, 0, 0, 2, 2, 2)
    assert coords(G.ByTopology(box, direct=direct).Vertices()) == [(1, 1, 1)]
    cluster = qf.Cluster.ByCells([box])
    with creates((0, 0, 0, 0, 0, 0, 0, 2)):
        assert repr(G.ByTopology(cluster, direct=direct)) == "Graph(vertices=0, edges=0)"


def test_box_shell_joins_every_pair_of_faces_sharing_an_edge():
    faces = qf.Cell.Box().Faces()
    g = G.ByTopology(qf.Shell.ByFaces(faces))
    assert (g.Order(), g.Size()) == (6, 12)
    assert coords(g.Vertices()) == [tuple(f.CenterOfMass()) for f in faces]
    assert g.DegreeSequence() == [4] * 6
    assert G.ByTopology(qf.Shell.ByFaces(faces), direct=False).Size() == 0


@pytest.mark.parametrize("points, close, midpoints, adjacency", [
    ([(0, 0), (2, 0), (2, 2), (0, 2)], True,
     [(1, 0, 0), (2, 1, 0), (1, 2, 0), (0, 1, 0)], [[3, 1], [0, 2], [1, 3], [0, 2]]),
    ([(0, 0), (2, 0), (2, 2), (0, 2), (0, 4)], False,
     [(1, 0, 0), (2, 1, 0), (1, 2, 0), (0, 3, 0)], [[1], [0, 2], [1, 3], [2]]),
])
def test_wire_joins_edges_meeting_at_an_end(points, close, midpoints, adjacency):
    w = qf.Wire.ByVertices([vertex(*p) for p in points], close=close)
    g = G.ByTopology(w)
    assert coords(g.Vertices()) == midpoints
    assert g.AdjacencyList() == adjacency
    assert G.ByTopology(w, direct=False).Size() == 0


@pytest.mark.parametrize("name, cells, size", [
    ("two adjacent cubes", lambda: [qf.Cell.Box(), qf.Cell.Box(1, 0, 0)], 1),
    ("a cube against a larger box (faces of their own)",
     lambda: [qf.Cell.Box(), qf.Cell.Box(1, -0.5, 0, 2, 2, 1)], 1),
    ("cubes touching along an edge", lambda: [qf.Cell.Box(), qf.Cell.Box(1, 1, 0)], 0),
    ("cubes 0.5 apart", lambda: [qf.Cell.Box(), qf.Cell.Box(1.5, 0, 0)], 0),
    # The L's floor and roof boxes cover its notch: the room there has coplanar
    # floor and roof facing the same way, and no face against the L.
    ("an L-shaped room with a room in its notch",
     lambda: [prism([(0, 0, 0), (3, 0, 0), (3, 1, 0), (1, 1, 0), (1, 3, 0), (0, 3, 0)]),
              qf.Cell.Box(1.5, 1.5, 0, 1, 1, 1)], 0),
    # The prism's slanted face rises from the ground at x = 2 over the box's top
    # edge: its box lies on z = 0 across the box's floor, facing away from it.
    ("a triangular prism beside a box",
     lambda: [qf.Cell.Box(), prism([(2, 0, 0), (0, 0, 2), (2, 0, 2)])], 0),
])
def test_cell_complex_joins_cells_face_to_face(name, cells, size):
    g = dual(*cells())
    assert (g.Order(), g.Size()) == (2, size), name


def test_cell_complex_dual_edges_follow_cell_pairs():
    cells = [qf.Cell.Box(x, 0, 0) for x in range(3)] + [qf.Cell.Box(0, 1, 0)]
    cc = qf.CellComplex.ByCells(cells)
    g = G.ByTopology(cc)
    assert coords(g.Vertices()) == [(x + 0.5, 0.5, 0.5) for x in range(3)] + [(0.5, 1.5, 0.5)]
    assert g.AdjacencyList() == [[1, 3], [0, 2], [1], [0]]
    assert G.ByTopology(cc, direct=False).Size() == 0


def test_unused_flags_change_nothing_and_errors():
    cc = qf.CellComplex.ByCells([qf.Cell.Box(), qf.Cell.Box(1, 0, 0)])
    g = G.ByTopology(cc, via_shared_topologies=True, to_exterior_topologies=True)
    assert (g.Order(), g.Size()) == (2, 1)
    with creates(()):
        with raises_exactly(ValueError, "Unsupported topology type for Graph.ByTopology"):
            G.ByTopology("box")
    for name in ["direct", "via_shared_topologies", "to_exterior_topologies"]:
        with raises_exactly(TypeError, f"argument '{name}': 'str' object cannot be converted "
                                       "to 'PyBool'"):
            G.ByTopology(cc, **{name: "yes"})
    with pytest.raises(TypeError, match="argument 'tolerance'"):
        G.ByTopology(cc, tolerance=None)


# ---- layouts ----

def path(n, spacing=1.0):
    vs = [vertex(spacing * i * 7.0, 3.0) for i in range(n)]
    return G.ByVerticesEdges(vs, [edge(vs[i], vs[i + 1]) for i in range(n - 1)]), vs


def star(children):
    hub = vertex(0, 0, 5)
    leaves = [vertex(i + 1, 0, 5) for i in range(children)]
    return G.ByVerticesEdges([hub] + leaves, [edge(hub, v) for v in leaves]), hub, leaves


@pytest.mark.parametrize("n", [1, 4, 7])
def test_circle_layout(n):
    g, _ = path(n)
    expected = [(math.cos(i * TAU / n), math.sin(i * TAU / n), 0.0) for i in range(n)]
    same_points(coords(g.Reshape("circle").Vertices()), expected)
    same_points(coords(g.Reshape("spring", iterations=0).Vertices()), expected)


@pytest.mark.parametrize("n, expected", [
    (1, [(0.0, -0.0, 0.0)]),
    (4, [(0.0, -0.0, 0.0), (1.0, -0.0, 0.0), (0.0, -1.0, 0.0), (1.0, -1.0, 0.0)]),
    (5, [(0.0, -0.0, 0.0), (1.0, -0.0, 0.0), (2.0, -0.0, 0.0), (0.0, -1.0, 0.0),
         (1.0, -1.0, 0.0)]),
])
def test_grid_layout(n, expected):
    g, _ = path(n)
    same_points(coords(g.Reshape("grid").Vertices()), expected)


def test_tree_layout():
    g, (a, b, c) = path(3)
    same_points(coords(g.Reshape("tree", root_vertex=c).Vertices()),
                [(0.0, -2.0, 0.0), (0.0, -1.0, 0.0), (0.0, -0.0, 0.0)])
    # A root far from every graph vertex falls back to vertex 0.
    same_points(coords(g.Reshape("tree", root_vertex=vertex(100, 100)).Vertices()),
                [(0.0, -0.0, 0.0), (0.0, -1.0, 0.0), (0.0, -2.0, 0.0)])
    s, hub, leaves = star(3)
    t = G.ByVerticesEdges(s.Vertices() + [vertex(9, 9)], s.Edges())  # plus a lone vertex
    same_points(coords(t.Reshape("tree").Vertices()),
                [(0.0, -0.0, 0.0), (-1 * (2 / 3), -1.0, 0.0), (0 * (2 / 3), -1.0, 0.0),
                 (1 * (2 / 3), -1.0, 0.0), (0.0, 0.0, 0.0)])


@pytest.mark.parametrize("shape, layout", [
    ("Grid", "grid"), ("SPRING 3D", "spring3d"), ("Circular", "circle"), ("tree 2D", "tree"),
    ("grid ", "spring"), ("spring-2d", "spring"), ("sphere", "spring"), ("", "spring"),
])
def test_shape_is_compared_lower_cased_and_exactly(shape, layout):
    g, _ = path(4)
    assert coords(g.Reshape(shape).Vertices()) == coords(g.Reshape(layout).Vertices())


@pytest.mark.parametrize("shape, point", [
    ("spring", (1.0, 0.0, 0.0)), ("circle", (1.0, 0.0, 0.0)), ("spring3d", (0.0, 0.0, 1.0)),
    ("grid", (0.0, -0.0, 0.0)), ("tree", (0.0, -0.0, 0.0)),
])
def test_single_vertex_and_empty_graph(shape, point):
    g = G.ByVerticesEdges([vertex(5, 5, 5)], [])
    same_points(coords(g.Reshape(shape).Vertices()), [point])
    empty = G.ByVerticesEdges([], []).Reshape(shape)
    assert (empty.Order(), empty.Size()) == (0, 0)


@pytest.mark.parametrize("shape, dims", [("spring", 2), ("spring3d", 3)])
def test_spring_moves_each_vertex_at_most_a_tenth_per_round(shape, dims):
    g, _ = path(2)
    rounds = [coords(g.Reshape(shape, iterations=r).Vertices()) for r in range(8)]
    for before, after in zip(rounds, rounds[1:]):
        for p, q in zip(before, after):
            assert math.dist(p, q) <= 0.1 + 1e-12
        assert abs(math.dist(*after) - math.dist(*before)) <= 0.2 + 1e-12
    if dims == 2:
        assert all(p[2] == 0.0 for r in rounds for p in r)
    assert rounds[-1] != rounds[0]


def test_reshape_makes_new_vertices_and_joins_matched_edges_once_per_pair():
    a, b, c = vertex(0, 0), vertex(1, 0), vertex(5, 5)
    g = G.ByVerticesEdges([a, b, c], [edge(a, b), edge(vertex(1, 0), a), edge(a, a),
                                      edge(vertex(9, 9), vertex(8, 8))])
    with creates((3, 1, 0, 0, 0, 0, 0, 2)):
        r = g.Reshape("circle")
    assert (r.Order(), r.Size(), len(r.Edges())) == (3, 2, 1)
    assert r.AdjacencyList() == [[1], [0], []]  # the one edge, listed twice in the cluster
    assert coords(g.Vertices()) == [(0, 0, 0), (1, 0, 0), (5, 5, 0)]


def test_reshape_argument_errors():
    g, _ = path(2)
    with raises_exactly(TypeError, "argument 'shape': 'NoneType' object cannot be converted to "
                                   "'PyString'"):
        g.Reshape(None)
    with raises_exactly(OverflowError, "can't convert negative int to unsigned"):
        g.Reshape(iterations=-1)
    with pytest.raises(TypeError, match="argument 'iterations'"):
        g.Reshape(iterations=1.5)
    with raises_exactly(TypeError, "argument 'root_vertex': 'Edge' object cannot be converted "
                                   "to 'Vertex'"):
        g.Reshape("tree", root_vertex=g.Edges()[0])
    with pytest.raises(TypeError, match="argument 'k'"):
        g.Reshape(k="x")
    # None means the defaults.
    assert coords(g.Reshape(k=None, iterations=None).Vertices()) == coords(
        g.Reshape(k=0.1, iterations=50).Vertices())


# ---- line graph ----

def test_line_graph_of_a_star_is_a_triangle():
    g, hub, leaves = star(3)
    lg = g.LineGraph()
    assert coords(lg.Vertices()) == [(0.5, 0, 5), (1, 0, 5), (1.5, 0, 5)]
    pts = coords(lg.Vertices())
    assert [(pts.index(tuple(e.StartVertex().Coordinates())),
             pts.index(tuple(e.EndVertex().Coordinates()))) for e in lg.Edges()] == [
        (0, 1), (0, 2), (1, 2)]


def test_line_graph_of_a_path_and_edge_cases():
    g, vs = path(4, spacing=1 / 7)
    lg = g.LineGraph()
    assert coords(lg.Vertices()) == [(0.5, 3, 0), (1.5, 3, 0), (2.5, 3, 0)]
    assert lg.AdjacencyList() == [[1], [0, 2], [1]]
    no_edges = G.ByVerticesEdges(vs, [])
    with creates((0, 0, 0, 0, 0, 0, 0, 2)):
        empty = no_edges.LineGraph()
    assert (empty.Order(), empty.Size()) == (0, 0)
    # Ends half the tolerance apart touch; exactly the tolerance apart do not.
    near = G.ByVerticesEdges([], [edge(vertex(0), vertex(1)), edge(vertex(1.0005), vertex(2))])
    assert near.LineGraph().Size() == 1
    far = G.ByVerticesEdges([], [edge(vertex(0), vertex(0.5)), edge(vertex(0.75), vertex(2))])
    assert far.LineGraph(tolerance=0.25).Size() == 0
    with pytest.raises(TypeError, match="argument 'tolerance'"):
        g.LineGraph(None)


def test_large_line_graph_edges_are_the_ones_later_calls_find():
    # A grid's line graph has thousands of edges, all between new vertices:
    # asking for the edge of a pair of its vertices, either way round, gives
    # that edge as it runs (from the earlier midpoint) and creates nothing.
    n = 40
    vs = [vertex(i % n, i // n) for i in range(n * n)]
    es = [edge(vs[i], vs[i + 1]) for i in range(n * n) if i % n < n - 1]
    es += [edge(vs[i], vs[i + n]) for i in range(n * n - n)]
    g = G.ByVerticesEdges(vs, es)
    before = qf.store_stats()
    lg = g.LineGraph()
    mids, lines = lg.Vertices(), lg.Edges()
    assert len(lines) > 4096
    assert tuple(qf.store_stats()[:2]) == (before[0] + len(es), before[1] + len(lines))
    place = {tuple(m.Coordinates()): k for k, m in enumerate(mids)}
    with creates(()):
        for e in lines[::7]:
            a, b = e.StartVertex(), e.EndVertex()
            assert place[tuple(a.Coordinates())] < place[tuple(b.Coordinates())]
            for x, y in ((a, b), (b, a)):
                found = qf.Edge.ByStartVertexEndVertex(x, y)
                assert coords([found.StartVertex(), found.EndVertex()]) == coords([a, b])
