"""Graphs edited in loops share their clusters' member lists with the graphs
they came from. What each graph answers must be what copying every list
would give: checked against a plain model on random edits that branch from
earlier graphs, on vertices that coincide within the tolerance, and through a
clear_store(), a failed call that takes its rows back, and a fork; and
removal loops, which answer through an index handed down the chain, against
the plain rules on points no index holds."""
import math
import random

import pytest

import quorvelid_fast as qf
from helpers import STALE, creates, raises_exactly, run_child

V = qf.Vertex.ByCoordinates
E = qf.Edge.ByStartVertexEndVertex
UUID = qf.Topology.UUID
TOL = 0.3


def first_seen(items):
    seen, out = set(), []
    for x in items:
        if UUID(x) not in seen:
            seen.add(UUID(x))
            out.append(x)
    return out


def point(v):
    return v.Coordinates()


def near(p, q):
    return math.dist(p, q) < TOL


class Model:
    """The plain lists of one graph: its members as stored (repeats included)."""

    def __init__(self, graph, vertices, edges):
        self.graph, self.vertices, self.edges = graph, list(vertices), list(edges)

    def edited(self, rng, pool, edge_pool):
        vs, es = first_seen(self.vertices), first_seen(self.edges)
        kind = rng.randrange(4)
        if kind == 0:
            v = rng.choice(pool)
            return Model(self.graph.AddVertex(v), vs + [v], es)
        if kind == 1:
            e = E(pool[0], pool[1]) if rng.randrange(2) else rng.choice(edge_pool)
            return Model(self.graph.AddEdge(e), vs, es + [e])
        if kind == 2:
            t = point(rng.choice(pool))
            target = V(*t)
            away = [v for v in vs if not near(point(v), t)]
            kept = [e for e in es if not near(point(e.StartVertex()), t)
                    and not near(point(e.EndVertex()), t)]
            return Model(self.graph.RemoveVertex(target, TOL), away, kept)
        e = rng.choice(edge_pool)
        a, b = point(e.StartVertex()), point(e.EndVertex())

        def coincides(f):
            s, t = point(f.StartVertex()), point(f.EndVertex())
            return (near(s, a) and near(t, b)) or (near(s, b) and near(t, a))
        return Model(self.graph.RemoveEdge(e, TOL), vs, [f for f in es if not coincides(f)])

    def check(self):
        g = self.graph
        assert g.Order() == len(self.vertices)
        assert g.Size() == len(self.edges)
        assert [UUID(v) for v in g.Vertices()] == [UUID(v) for v in first_seen(self.vertices)]
        assert [UUID(e) for e in g.Edges()] == [UUID(e) for e in first_seen(self.edges)]
        # Navigation of the graph's cluster (vertices, then edges).
        cluster = g.Topology()
        assert [UUID(e) for e in qf.Topology.Edges(cluster)] == \
            [UUID(e) for e in first_seen(self.edges)]


def pools(rng):
    # Positions on a coarse grid, some repeated and some within the tolerance
    # of another, so a removal takes several entries at once.
    pool = [V(float(rng.randrange(6)), float(rng.randrange(3)) + (0.1 if rng.randrange(3) == 0
                                                                  else 0.0), 0.0)
            for _ in range(40)]
    edge_pool = [E(rng.choice(pool), rng.choice(pool)) for _ in range(60)]
    return pool, edge_pool


def test_random_branching_edits_answer_as_plain_copies():
    rng = random.Random(46)
    pool, edge_pool = pools(rng)
    start_v = [rng.choice(pool) for _ in range(30)]  # repeats included
    start_e = [rng.choice(edge_pool) for _ in range(30)]
    graphs = [Model(qf.Graph.ByVerticesEdges(start_v, start_e), start_v, start_e)]
    for step in range(600):
        source = rng.choice(graphs) if step % 3 == 0 else graphs[-1]
        graphs.append(source.edited(rng, pool, edge_pool))
    for m in graphs:
        m.check()
    # The adjacency of an edited graph is that of the same lists made at once.
    last = graphs[-1]
    fresh = qf.Graph.ByVerticesEdges(last.vertices, last.edges)
    assert last.graph.AdjacencyList(TOL) == fresh.AdjacencyList(TOL)


def distance(p, q):
    """The kernel's distance, operation for operation."""
    dx, dy, dz = p[0] - q[0], p[1] - q[1], p[2] - q[2]
    return math.sqrt((dx * dx + dy * dy) + dz * dz)


@pytest.mark.parametrize("tol", [0.3, 1e-3, 0.0, 1e200])
def test_removal_loops_keep_the_scan_rules_on_odd_points(tol):
    # Long chains of removals (the edits hand their index down), with
    # coincident vertices and points no grid holds: a NaN distance removes a
    # vertex (and its edges) but makes no edge coincide.
    rng = random.Random(7)
    nan, inf = math.nan, math.inf
    coords = [(float(rng.randrange(12)), float(rng.randrange(4)), 0.0) for _ in range(70)]
    coords += [(2.0, 1.0, 0.0)] * 3 + [(nan, 0.0, 0.0), (0.0, inf, 0.0), (1e300, 1.0, 0.0)]
    pool = [V(*c) for c in coords]
    edge_pool = [E(rng.choice(pool), rng.choice(pool)) for _ in range(120)]
    g = qf.Graph.ByVerticesEdges(pool, edge_pool)
    vs, es = list(pool), first_seen(edge_pool)

    def goes(p, t):
        return not (distance(p, t) >= tol)

    def within(p, q):
        return tol > distance(p, q)

    for step in range(300):
        kind = rng.randrange(5)
        if kind < 2:
            t = point(rng.choice(pool))
            g = g.RemoveVertex(V(*t), tol)
            vs = [v for v in vs if not goes(point(v), t)]
            es = [e for e in es if not (goes(point(e.StartVertex()), t)
                                        or goes(point(e.EndVertex()), t))]
        elif kind < 4:
            e = rng.choice(edge_pool)
            a, b = point(e.StartVertex()), point(e.EndVertex())
            g = g.RemoveEdge(e, tol)

            def coincides(f):
                s, t = point(f.StartVertex()), point(f.EndVertex())
                return (within(s, a) and within(t, b)) or (within(s, b) and within(t, a))
            es = [f for f in es if not coincides(f)]
        elif rng.randrange(2):
            v = rng.choice(pool)
            if all(UUID(v) != UUID(x) for x in vs):
                g, vs = g.AddVertex(v), vs + [v]
        else:
            e = rng.choice(edge_pool)
            if all(UUID(e) != UUID(x) for x in es):
                g, es = g.AddEdge(e), es + [e]
        assert [UUID(v) for v in g.Vertices()] == [UUID(v) for v in vs], step
        assert [UUID(e) for e in g.Edges()] == [UUID(e) for e in es], step


def test_long_edit_chains_make_two_clusters_each_and_nothing_else():
    vs = [V(float(i), 0.0, 0.0) for i in range(1201)]
    es = [E(vs[i], vs[i + 1]) for i in range(1200)]
    g = qf.Graph.ByVerticesEdges(vs[:1], [])
    with creates((0, 0, 0, 0, 0, 0, 0, 2 * 2400)):
        for v, e in zip(vs[1:], es):
            g = g.AddVertex(v).AddEdge(e)
    assert g.Order() == 1201 and g.Size() == 1200
    assert g.DegreeSequence() == [2] * 1199 + [1, 1]
    # A branch from the middle of the chain: its leaf's next slot is taken.
    middle = qf.Graph.ByVerticesEdges(vs, es[:600]).AddEdge(es[700])
    assert [UUID(e) for e in middle.Edges()] == [UUID(e) for e in es[:600] + [es[700]]]


def test_clear_store_makes_edited_graphs_stale():
    vs = [V(float(i), 0.0, 0.0) for i in range(100)]
    g = qf.Graph.ByVerticesEdges(vs, [])
    for i in range(99):
        g = g.AddEdge(E(vs[i], vs[i + 1]))
    qf.clear_store()
    for call in (g.Order, lambda: g.AddEdge(qf.Edge.ByStartVertexEndVertex(V(0, 0, 0),
                                                                           V(1, 0, 0)))):
        with raises_exactly(ValueError, STALE):
            call()
    vs = [V(float(i), 0.0, 0.0) for i in range(3)]
    g = qf.Graph.ByVerticesEdges(vs, []).AddEdge(E(vs[0], vs[1])).AddEdge(E(vs[1], vs[2]))
    assert g.DegreeSequence() == [2, 1, 1]


# In a child: a signal handler inside a long Union edits a graph made before
# (claiming the next slots of its shared lists), then stops the Union, whose
# frame takes back every row appended since it opened. The store is as before
# and later edits of the same graph answer as copies would. Then a fork: the
# child and the parent edit the same graph each their own way.
CHILD = """
    import json, os
    import quorvelid_fast as qf
    from timed_call import call_with_timer
    V, E, UUID = qf.Vertex.ByCoordinates, qf.Edge.ByStartVertexEndVertex, qf.Topology.UUID

    vs = [V(float(i), 0.0, 0.0) for i in range(40)]
    es = [E(vs[i], vs[i + 1]) for i in range(39)]
    g = qf.Graph.ByVerticesEdges(vs, [])
    for e in es[:20]:
        g = g.AddEdge(e)
    a = qf.Cell.Sphere(0, 0, 0, 1, 200, 100)
    b = qf.Cell.Sphere(0.3, 0.2, 0.1, 1, 200, 100)
    made = []

    def on_alarm():
        if made:
            return
        h = g
        for e in es[20:]:
            h = h.AddEdge(e)
        made.append(h)
        raise KeyboardInterrupt

    error, before, _ = call_with_timer(lambda: qf.Topology.Union(a, b), 0.005, on_alarm,
                                       qf.store_stats)
    out = {"stopped": isinstance(error, KeyboardInterrupt), "made": bool(made),
           "taken_back": qf.store_stats() == before}
    try:
        made[0].Order()
        out["handler_graph"] = "alive"
    except ValueError as e:
        out["handler_graph"] = str(e)
    after = g.AddEdge(es[30]).AddEdge(es[20])
    out["after"] = [UUID(e) for e in after.Edges()]
    out["expected"] = [UUID(e) for e in es[:20] + [es[30], es[20]]]

    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read)
        h = g.AddEdge(es[25]).RemoveVertex(vs[0])
        os.write(write, json.dumps([UUID(e) for e in h.Edges()]).encode())
        os._exit(0)
    os.close(write)
    out["forked"] = json.loads(os.read(read, 1 << 16).decode())
    os.waitpid(pid, 0)
    out["fork_expected"] = [UUID(e) for e in es[1:20] + [es[25]]]
    out["parent"] = [UUID(e) for e in g.AddEdge(es[26]).Edges()]
    out["parent_expected"] = [UUID(e) for e in es[:20] + [es[26]]]
    print(json.dumps(out))
"""


def test_edits_taken_back_by_a_failed_call_and_edits_after_a_fork():
    out = run_child(CHILD)
    assert out["stopped"] and out["made"] and out["taken_back"]
    assert out["handler_graph"] == STALE
    assert out["after"] == out["expected"]
    assert out["forked"] == out["fork_expected"]
    assert out["parent"] == out["parent_expected"]
