"""What a Graph remembers between calls (its member counts, that its clusters
exist, the view kept of them) answers only while that still holds: not after
clear_store(), not for a graph whose rows a failed operation took back (made by
a signal handler inside it), and in a forked child as in the parent."""
import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import raises_exactly, run_child

V = qf.Vertex.ByCoordinates
E = qf.Edge.ByStartVertexEndVertex


def star():
    """A centre with three leaves; each vertex alone at its place."""
    vs = [V(0.0, 0.0, 0.0), V(1.0, 0.0, 0.0), V(0.0, 1.0, 0.0), V(-1.0, 0.0, 0.0)]
    es = [E(vs[0], vs[k]) for k in (1, 2, 3)]
    return qf.Graph.ByVerticesEdges(vs, es), vs


CALLS = {
    "Order": lambda g, vs: g.Order(),
    "Size": lambda g, vs: g.Size(),
    "Density": lambda g, vs: g.Density(),
    "IsComplete": lambda g, vs: g.IsComplete(),
    "AdjacentVertices": lambda g, vs: [v.Coordinates() for v in g.AdjacentVertices(vs[0])],
    "VertexDegree": lambda g, vs: g.VertexDegree(vs[0]),
    "DegreeSequence": lambda g, vs: g.DegreeSequence(),
}


@pytest.mark.parametrize("name", sorted(CALLS))
def test_a_remembered_graph_is_refused_after_clear_store(name):
    g, vs = star()
    call = CALLS[name]
    first = call(g, vs)
    assert call(g, vs) == first  # the second call answers from what the first kept
    assert g.Order() == 4 and g.Size() == 3
    qf.clear_store()
    with raises_exactly(ValueError, STALE):
        call(g, vs)
    # A graph on the same rows answers for itself.
    h, ws = star()
    assert call(h, ws) == first


@pytest.mark.parametrize("name", ["AdjacentVertices", "VertexDegree"])
def test_a_stale_vertex_on_a_row_of_the_graph_is_refused(name):
    _, old = star()
    qf.clear_store()
    g, vs = star()  # the same rows, new entities
    call = CALLS[name]
    first = call(g, vs)
    assert call(g, vs) == first
    with raises_exactly(ValueError, STALE):
        call(g, old)
    # A vertex of another graph at a graph vertex's place answers as that one.
    _, ws = star()
    assert call(g, ws) == first


def test_remembered_answers_are_new_objects_of_the_same_types():
    g, vs = star()
    for _ in range(3):
        got = g.AdjacentVertices(vs[0])
        assert [type(v) for v in got] == [qf.Vertex] * 3
        assert [v.Coordinates() for v in got] == [v.Coordinates() for v in vs[1:]]
        assert all(a is not b for a, b in zip(got, vs[1:]))
        assert type(g.Order()) is int and g.Order() == 4


# Two scenarios in a child process (a timeout fails a hang instead of hanging
# the suite). First, a signal handler inside a long Union makes a graph and asks
# it everything, then stops the Union: its frame takes back every row appended
# since it opened, the handler's graph included. Then a forked child asks a
# graph the parent asked, clears its own store and asks again.
CHILD = """
    import json, os, signal
    import quorvelid_fast as qf

    def path_graph(n):
        vs = [qf.Vertex.ByCoordinates(float(k), 0.0, 0.0) for k in range(n)]
        es = [qf.Edge.ByStartVertexEndVertex(vs[k], vs[k + 1]) for k in range(n - 1)]
        return qf.Graph.ByVerticesEdges(vs, es), vs

    def asked(g, vs):
        out = []
        for call in (g.Order, g.Size, g.Density, lambda: g.AdjacentVertices(vs[1]),
                     lambda: g.VertexDegree(vs[1]), g.DegreeSequence):
            try:
                r = call()
                out.append([v.Coordinates() for v in r] if isinstance(r, list) and r
                           and type(r[0]) is qf.Vertex else r)
            except ValueError as e:
                out.append(str(e))
        return out

    a = qf.Cell.Sphere(0, 0, 0, 1, 200, 100)
    b = qf.Cell.Sphere(0.3, 0.2, 0.1, 1, 200, 100)
    made = []

    def handler(*_):
        if made:
            return
        g, vs = path_graph(3)
        made.append((g, vs, [asked(g, vs), asked(g, vs)]))
        raise KeyboardInterrupt

    before = qf.store_stats()
    signal.signal(signal.SIGALRM, handler)
    signal.setitimer(signal.ITIMER_REAL, 0.005)
    try:
        qf.Topology.Union(a, b)
        stopped = False
    except KeyboardInterrupt:
        stopped = True
    signal.setitimer(signal.ITIMER_REAL, 0)
    g, vs, inside = made[0]
    out = {"stopped": stopped, "taken_back": qf.store_stats() == before, "inside": inside,
           "after": asked(g, vs)}

    g, vs = path_graph(4)
    parent = [asked(g, vs), asked(g, vs)]
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read)
        child = [asked(g, vs)]
        qf.clear_store()
        child.append(asked(g, vs))
        os.write(write, json.dumps(child).encode())
        os._exit(0)
    os.close(write)
    out["forked"] = json.loads(os.read(read, 1 << 16).decode())
    os.waitpid(pid, 0)
    out["parent"] = parent + [asked(g, vs)]
    print(json.dumps(out))
"""


@pytest.fixture(scope="module")
def child():
    return run_child(CHILD)


def test_a_graph_taken_back_by_a_failed_operation_is_refused(child):
    assert child["stopped"] and child["taken_back"]
    ends = [[0.0, 0.0, 0.0], [2.0, 0.0, 0.0]]
    assert child["inside"] == [[3, 2, 2 / 3, ends, 2, [2, 1, 1]]] * 2
    assert child["after"] == [STALE] * 6


def test_a_forked_child_answers_as_the_parent_until_it_clears_its_store(child):
    answer = [4, 3, 0.5, [[0.0, 0.0, 0.0], [2.0, 0.0, 0.0]], 2, [2, 2, 1, 1]]
    assert child["parent"] == [answer] * 3
    assert child["forked"] == [answer, [STALE] * 6]
