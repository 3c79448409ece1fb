"""Graph.ByVerticesEdges and a full query sweep on grid graphs, against
python-igraph (Debian's python3-igraph) and networkx in the same run.

The grids: W x H vertices one unit apart, an edge to the right and one upwards
from each vertex; 224 x 225 (about 100,000 edges) and 60 x 60. Our graph finds
which vertices an edge joins by position: the first query with a tolerance
reads the two clusters and matches every edge end, and the view it builds is
kept for the next queries with that tolerance. The peers are handed vertex
numbers. Each line prints the best of a few runs in microseconds: "first" is
the first call after the graph is made (the read included), "best" the best of
the repeats (calls under 2 ms timed in batches), and igraph's nearest call with
the ratio ours / igraph (below 1: faster than igraph). Ours and igraph's are
timed in alternation, a batch of each per round (many rounds for short calls),
so that a change in the machine's load reaches both. AdjacencyMatrix is left
out: its result alone would hold n * n = 2.5e9 entries on the large grid.

With QV_BEFORE set to the directory of another build of the module, the same
sweep runs there first (in a child interpreter, same machine, same run) and a
before / after column is printed.
"""
import gc
import json
import os
import subprocess
import sys
import time

import quorvelid_fast as qf

GRIDS = [(224, 225), (60, 60)]
REPEATS = 5
SHORT_ROUNDS = 40  # rounds for calls timed in batches (their best is noisier)


BATCH_MS = 2.0  # a call shorter than this is timed in a batch of calls


def batch_of(fn):
    """The number of calls timed together: about BATCH_MS of them, one for a
    long call (the clock's own cost would otherwise be most of a short one's)."""
    t0 = time.perf_counter()
    fn()
    once = time.perf_counter() - t0
    return max(1, min(100_000, int(BATCH_MS / 1000.0 / max(once, 1e-9)))), once


def batch_s(fn, batch):
    """Seconds per call of a batch, with the cyclic collector off as timeit has
    it: a full collection walks every container alive (the peer's 100,000 edge
    tuples, results of the calls before) and would be charged to whichever call
    happened to set it off."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        t0 = time.perf_counter()
        for _ in range(batch):
            fn()
        return (time.perf_counter() - t0) / batch
    finally:
        if enabled:
            gc.enable()


def best_ms(fn, repeats=REPEATS):
    """Best time of one call in ms (calls far below a millisecond timed in
    batches), and the call's result."""
    batch, best = batch_of(fn)
    for _ in range(repeats):
        best = min(best, batch_s(fn, batch))
    return best * 1000.0, fn()


def best_pair_ms(fn, peer_fn):
    """The best times in ms of ours and the peer's call, timed in alternation."""
    batch, best = batch_of(fn)
    peer_batch, peer_best = batch_of(peer_fn)
    rounds = SHORT_ROUNDS if max(batch, peer_batch) > 1 else REPEATS
    for _ in range(rounds):
        best = min(best, batch_s(fn, batch))
        peer_best = min(peer_best, batch_s(peer_fn, peer_batch))
    return best * 1000.0, peer_best * 1000.0


def once_ms(fn):
    t0 = time.perf_counter()
    fn()
    return (time.perf_counter() - t0) * 1000.0


def grid_pairs(w, h):
    pairs = []
    for y in range(h):
        for x in range(w):
            k = y * w + x
            if x + 1 < w:
                pairs.append((k, k + 1))
            if y + 1 < h:
                pairs.append((k, k + w))
    return pairs


def igraph_module():
    try:
        import igraph
        return igraph
    except ImportError:
        return None


def sweep(w, h):
    """[(name, first ms, best ms, igraph ms or None)] for the grid."""
    ig = igraph_module()
    pairs = grid_pairs(w, h)
    n = w * h
    vertices = [qf.Vertex.ByCoordinates(float(k % w), float(k // w), 0.0) for k in range(n)]
    edges = [qf.Edge.ByStartVertexEndVertex(vertices[i], vertices[j]) for i, j in pairs]
    rows = []
    if ig:
        ours, peer = best_pair_ms(lambda: qf.Graph.ByVerticesEdges(vertices, edges),
                                  lambda: ig.Graph(n=n, edges=pairs))
    else:
        ours, peer = best_ms(lambda: qf.Graph.ByVerticesEdges(vertices, edges))[0], None
    graph = qf.Graph.ByVerticesEdges(vertices, edges)
    rows.append(("Graph.ByVerticesEdges", ours, ours, peer))
    ref = ig.Graph(n=n, edges=pairs) if ig else None

    probe = n // 2 + w // 2
    probe_v = vertices[probe]
    probe_e = edges[len(edges) // 2]
    pi, pj = pairs[len(pairs) // 2]

    def isolated():
        return [v for v, d in enumerate(ref.degree()) if d == 0]

    queries = [
        ("Vertices", lambda: graph.Vertices(), lambda: list(ref.vs)),
        ("Edges", lambda: graph.Edges(), lambda: list(ref.es)),
        ("Order", lambda: graph.Order(), lambda: ref.vcount()),
        ("Size", lambda: graph.Size(), lambda: ref.ecount()),
        ("Density", lambda: graph.Density(), lambda: ref.density()),
        ("IsComplete", lambda: graph.IsComplete(), None),
        ("Topology", lambda: graph.Topology(), None),
        ("NearestVertex", lambda: graph.NearestVertex(probe_v), None),
        ("ContainsVertex", lambda: graph.ContainsVertex(probe_v), None),
        ("ContainsEdge", lambda: graph.ContainsEdge(probe_e),
         lambda: ref.get_eid(pi, pj, error=False)),
        ("VertexDegree", lambda: graph.VertexDegree(probe_v), lambda: ref.degree(probe)),
        ("AdjacentVertices", lambda: graph.AdjacentVertices(probe_v),
         lambda: ref.neighbors(probe)),
        ("DegreeSequence", lambda: graph.DegreeSequence(),
         lambda: sorted(ref.degree(), reverse=True)),
        ("MaximumDelta", lambda: graph.MaximumDelta(), lambda: ref.maxdegree()),
        ("MinimumDelta", lambda: graph.MinimumDelta(), lambda: min(ref.degree())),
        ("IsolatedVertices", lambda: graph.IsolatedVertices(), isolated),
        ("AdjacencyList", lambda: graph.AdjacencyList(), lambda: ref.get_adjlist()),
        ("ConnectedComponents", lambda: graph.ConnectedComponents(),
         lambda: list(ref.connected_components())),
    ]
    for name, fn, peer_fn in queries:
        first = once_ms(fn)
        if ref is not None and peer_fn is not None:
            ours, peer = best_pair_ms(fn, peer_fn)
        else:
            ours, peer = best_ms(fn)[0], None
        rows.append((name, first, ours, peer))
    assert graph.DegreeSequence()[0] == 4 and graph.MinimumDelta() == 2
    return rows


def measure():
    return {f"{w} x {h}": sweep(w, h) for w, h in GRIDS}


def before_rows():
    base = os.environ.get("QV_BEFORE")
    if not base:
        return None
    env = dict(os.environ, PYTHONPATH=base)
    out = subprocess.run([sys.executable, __file__, "--json"], env=env, check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)


def fmt(t, width=11):
    """A time in ms, printed in microseconds (a short call takes a fraction of one)."""
    return f"{t * 1000.0:{width}.3f}" if t is not None else f"{'-':>{width}}"


def main():
    if "--json" in sys.argv:
        print(json.dumps(measure()))
        return 0
    before = before_rows()
    after = measure()
    print("microseconds; ours/igraph below 1: faster than python-igraph's nearest call"
          + ("; before = QV_BEFORE's build, best of the repeats" if before else ""))
    for grid, rows in after.items():
        n = eval(grid.replace("x", "*"))  # noqa: S307 (our own "W x H" text)
        print(f"grid {grid}: {n} vertices")
        head = f"  {'method':<24}{'first':>11}{'best':>11}{'igraph':>11}{'ours/ig':>9}"
        print(head + (f"{'before':>11}{'before/after':>14}" if before else ""))
        old = {r[0]: r for r in before[grid]} if before else {}
        for name, first, best, peer in rows:
            ratio = f"{best / peer:9.2f}" if peer else f"{'-':>9}"
            line = f"  {name:<24}{fmt(first)}{fmt(best)}{fmt(peer)}{ratio}"
            if before and name in old:
                b = old[name][2]
                line += f"{fmt(b)}{b / best if best > 0 else float('inf'):14.2f}"
            print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
