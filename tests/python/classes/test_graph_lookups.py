"""Graph lookups by position through the kept view (ContainsEdge,
AdjacentVertices, VertexDegree, NearestVertex, ContainsVertex) and the member
counts: stale arguments and graphs are refused as before, a graph made after
clear_store() on the same rows gets fresh answers, not the dropped view's, and
the nearest vertex and containment answer as walks of the vertex list do."""
import math
import random
import sys

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import raises_exactly, tagged, tags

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
    lambda g, v, e: g.NearestVertex(v),
    lambda g, v, e: g.ContainsVertex(v),
], ids=["ContainsEdge", "AdjacentVertices", "VertexDegree", "NearestVertex", "ContainsVertex"])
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


# ---- NearestVertex and ContainsVertex against the walks of the vertex list ----

MAX = sys.float_info.max
INF, NAN = math.inf, math.nan


def distance(p, q):
    """The graph distance, in the graph's own arithmetic (doubles, no fused steps)."""
    dx, dy, dz = p[0] - q[0], p[1] - q[1], p[2] - q[2]
    return math.sqrt((dx * dx + dy * dy) + dz * dz)


def walk_nearest(points, q):
    best, result = MAX, None
    for k, p in enumerate(points):
        d = distance(p, q)
        if best > d:
            best, result = d, k
    return result


def walk_contains(points, q, tolerance):
    return any(tolerance > distance(p, q) for p in points)


def uniform(rng, n, scale):
    return [tuple(rng.uniform(-scale, scale) for _ in range(3)) for _ in range(n)]


def lattice_with_repeats(rng):
    points = [(float(x), float(y), float(z)) for x in range(5) for y in range(5) for z in range(5)]
    return points + [rng.choice(points) for _ in range(60)]


POINT_SETS = {
    "random": lambda rng: uniform(rng, 300, 50.0),
    "lattice with repeats": lattice_with_repeats,  # ties at cell centres and midpoints
    "two piles and the origin": lambda rng: [(rng.choice((1.0, -1.0)), 0.0, 0.0)
                                             for _ in range(200)] + [(0.0, 0.0, 0.0)],
    "huge and tiny": lambda rng: (uniform(rng, 60, 1e300) + uniform(rng, 60, 1e-300)
                                  + [(MAX, -MAX, MAX), (5e-324, 0.0, 0.0)]),
    "non-finite among finite": lambda rng: [p if k % 3 else rng.choice([(NAN, 0, 0), (INF, 0, 0)])
                                            for k, p in enumerate(uniform(rng, 90, 5.0))],
    "empty": lambda rng: [],
}


def targets_for(points, rng):
    """The set's own points and points near them, midpoints of pairs, points far outside
    its box, and non-finite points."""
    out = [(0.0, 0.0, 0.0), (1e6, -1e6, 3.0), (1e300, 0.0, 0.0), (NAN, 0.0, 0.0),
           (0.0, INF, 0.0), (0.0, 0.0, -INF)]
    for _ in range(8 if points else 0):
        p, q = rng.choice(points), rng.choice(points)
        out += [p, (p[0] + 1e-4, p[1], p[2]), ((p[0] + q[0]) / 2, (p[1] + q[1]) / 2,
                                                (p[2] + q[2]) / 2)]
    return out


def tolerances_for(points, q, rng):
    """The tolerances asked: the usual ones, none at all (0, negative, NaN), beyond any
    index (1e300, inf), and exactly a vertex's distance (not within) and just above it."""
    out = [0.001, 0.0, -1.0, NAN, INF, 1e300, 1e-300]
    if points:
        d = distance(rng.choice(points), q)
        out += [d, math.nextafter(d, INF)]
    return out


@pytest.mark.parametrize("name", list(POINT_SETS))
def test_nearest_and_contains_answer_as_the_walks(name):
    rng = random.Random(name)
    points = POINT_SETS[name](rng)
    vs = [tagged(V(*p)) for p in points]
    g = qf.Graph.ByVerticesEdges(vs, [])
    order = tags(g.Vertices())
    for q in targets_for(points, rng):
        target = V(*q)
        k = walk_nearest(points, q)
        nearest = g.NearestVertex(target)
        assert (None if nearest is None else tags([nearest])[0]) == \
            (None if k is None else order[k]), q
        for tolerance in tolerances_for(points, q, rng):
            assert g.ContainsVertex(target, tolerance) is walk_contains(points, q, tolerance), \
                (q, tolerance)
