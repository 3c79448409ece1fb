"""What a Graph remembers between calls (its member counts, that its clusters
exist, the view kept of them) answers only while that still holds: not after
clear_store(), not for a graph whose rows a failed operation took back (made by
a signal handler inside it), and in a forked child as in the parent."""
import json
import os
import subprocess
import textwrap

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import raises_exactly

MODULE_DIR = os.path.dirname(qf.__file__)

V = qf.Vertex.ByCoordinates
E = qf.Edge.ByStartVertexEndVertex


def star():
    """A centre with three leaves; each vertex alone at its place."""
    vs = [V(0.0, 0.0, 0.0), V(1.0, 0.0, 0.0), V(0.0, 1.0, 0.0), V(-1.0, 0.0, 0.0)]
    es = [E(vs[0], vs[k]) for k in (1, 2, 3)]
    return qf.Graph.ByVerticesEdges(vs, es), vs


def run_script(code, timeout=120):
    """Runs /usr/bin/python3 on the code (dedented); its last stdout line, parsed as JSON."""
    env = dict(os.environ, PYTHONPATH=MODULE_DIR)
    try:
        done = subprocess.run(["/usr/bin/python3", "-c", textwrap.dedent(code)], env=env,
                              capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        pytest.fail(f"the child did not finish within {timeout} s (hung)")
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.splitlines()[-1])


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
    h, ws = star()
    assert call(g, ws) == first


def test_remembered_answers_are_the_same_objects_as_before():
    g, vs = star()
    for _ in range(3):
        got = g.AdjacentVertices(vs[0])
        assert [type(v) for v in got] == [qf.Vertex] * 3
        assert [v.Coordinates() for v in got] == [v.Coordinates() for v in vs[1:]]
        assert all(a is not b for a, b in zip(got, vs[1:]))
        assert type(g.Order()) is int and g.Order() == 4


# A signal handler inside a long Union makes a graph and asks it everything,
# then stops the Union: its frame takes back every row appended since it
# opened, the handler's graph included.
ROLLED_BACK_CHILD = """
    import json, signal
    import quorvelid_fast as qf
    a = qf.Cell.Sphere(0, 0, 0, 1, 200, 100)
    b = qf.Cell.Sphere(0.3, 0.2, 0.1, 1, 200, 100)
    made = []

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

    def handler(*_):
        if made:
            return
        vs = [qf.Vertex.ByCoordinates(float(k), 0.0, 0.0) for k in range(3)]
        es = [qf.Edge.ByStartVertexEndVertex(vs[0], vs[1]),
              qf.Edge.ByStartVertexEndVertex(vs[1], vs[2])]
        g = qf.Graph.ByVerticesEdges(vs, es)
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
    print(json.dumps({"stopped": stopped, "taken_back": qf.store_stats() == before,
                      "inside": inside, "after": asked(g, vs)}))
"""


def test_a_graph_taken_back_by_a_failed_operation_is_refused():
    out = run_script(ROLLED_BACK_CHILD)
    assert out["stopped"] and out["taken_back"]
    ends = [[0.0, 0.0, 0.0], [2.0, 0.0, 0.0]]
    assert out["inside"] == [[3, 2, 2 / 3, ends, 2, [2, 1, 1]]] * 2
    assert out["after"] == [STALE] * 6


FORK_CHILD = """
    import json, os
    import quorvelid_fast as qf
    vs = [qf.Vertex.ByCoordinates(float(k), 0.0, 0.0) for k in range(4)]
    es = [qf.Edge.ByStartVertexEndVertex(vs[k], vs[k + 1]) for k in range(3)]
    g = qf.Graph.ByVerticesEdges(vs, es)

    def asked():
        out = []
        for call in (g.Order, g.Size, lambda: g.AdjacentVertices(vs[1]), g.DegreeSequence):
            try:
                r = call()
                out.append([v.Coordinates() for v in r] if isinstance(r, list) and r
                           and type(r[0]) is qf.Vertex else r)
            except ValueError as e:
                out.append(str(e))
        return out

    parent_before = [asked(), asked()]
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read)
        child = [asked()]
        qf.clear_store()
        child.append(asked())
        os.write(write, json.dumps(child).encode())
        os._exit(0)
    os.close(write)
    child = json.loads(os.read(read, 1 << 16).decode())
    os.waitpid(pid, 0)
    print(json.dumps({"parent": parent_before + [asked()], "child": child}))
"""


def test_a_forked_child_answers_as_the_parent_until_it_clears_its_store():
    out = run_script(FORK_CHILD)
    answer = [4, 3, [[0.0, 0.0, 0.0], [2.0, 0.0, 0.0]], [2, 2, 1, 1]]
    assert out["parent"] == [answer] * 3
    assert out["child"] == [answer, [STALE] * 4]
