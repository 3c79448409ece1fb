"""Graph.BetweennessCentrality, Graph.ClosenessCentrality and Graph.PageRank on
random graphs of 10,000 and 100,000 edges, against python-igraph (C core) and
networkx in the same run.

The graphs: n = m / 5 vertices on a line (average degree 10), m random distinct
pairs, the same for every side. Each line prints the best time of a few runs, the
ratios peer time / ours (above 1: faster than the peer) and ours / igraph (below
1: faster than igraph). "first" is our first call on the graph, which reads the
graph's two clusters and matches edge ends to vertices; the view it builds is
kept for the later calls with that tolerance (the other methods of the same
graph included), so "ours" is the best of the calls after it.
networkx's betweenness and closeness take too long at 100,000 edges and are run on
the smaller graph only.
"""
import random
import sys
import time

import quorvelid_fast as qf

try:
    import igraph as ig
except ImportError:
    ig = None
try:
    import networkx as nx
except ImportError:
    nx = None

SIZES = [10_000, 100_000]
NX_ALL_PAIRS_LIMIT = 10_000  # networkx's betweenness and closeness above this: skipped


def pairs_of(n, m, seed=22):
    rng = random.Random(seed)
    seen, out = set(), []
    while len(out) < m:
        i, j = rng.randrange(n), rng.randrange(n)
        if i != j and frozenset((i, j)) not in seen:
            seen.add(frozenset((i, j)))
            out.append((i, j))
    return out


def best(f, repeats):
    times = []
    for _ in range(repeats):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    print(f"{'method':<24}{'edges':>9}{'first s':>10}{'ours s':>10}{'igraph s':>10}{'nx s':>10}"
          f"{'igraph/ours':>13}{'nx/ours':>9}{'ours/igraph':>13}")
    for m in SIZES:
        n = m // 5
        pairs = pairs_of(n, m)
        vs = [qf.Vertex.ByCoordinates(float(k), 0.0, 0.0) for k in range(n)]
        es = [qf.Edge.ByStartVertexEndVertex(vs[i], vs[j]) for i, j in pairs]
        g = qf.Graph.ByVerticesEdges(vs, es)
        ref_ig = ig.Graph(n=n, edges=pairs) if ig else None
        ref_nx = None
        if nx:
            ref_nx = nx.Graph()
            ref_nx.add_nodes_from(range(n))
            ref_nx.add_edges_from(pairs)
        repeats = 3 if m <= 10_000 else 1
        rows = [
            ("BetweennessCentrality", lambda: g.BetweennessCentrality(),
             ref_ig and (lambda: ref_ig.betweenness(directed=False)),
             ref_nx and m <= NX_ALL_PAIRS_LIMIT and (lambda: nx.betweenness_centrality(ref_nx))),
            ("ClosenessCentrality", lambda: g.ClosenessCentrality(),
             ref_ig and (lambda: ref_ig.closeness()),
             ref_nx and m <= NX_ALL_PAIRS_LIMIT and (lambda: nx.closeness_centrality(ref_nx))),
            ("PageRank", lambda: g.PageRank(),
             ref_ig and (lambda: ref_ig.pagerank(directed=False)),
             ref_nx and (lambda: nx.pagerank(ref_nx))),
        ]
        for name, ours, peer_ig, peer_nx in rows:
            g2 = qf.Graph.ByVerticesEdges(vs, es)  # a new graph: nothing kept for it yet
            t_first = best(lambda: getattr(g2, name)(), 1)
            t_ours = best(ours, repeats)
            t_ig = best(peer_ig, repeats) if peer_ig else None
            t_nx = best(peer_nx, repeats) if peer_nx else None
            fmt = lambda t: f"{t:10.3f}" if t is not None else f"{'-':>10}"  # noqa: E731
            ratio = lambda t, w: f"{t / t_ours:{w}.2f}" if t is not None else f"{'-':>{w}}"  # noqa: E731
            own = f"{t_ours / t_ig:13.2f}" if t_ig else f"{'-':>13}"
            print(f"{name:<24}{m:>9}{t_first:10.3f}{t_ours:10.3f}{fmt(t_ig)}{fmt(t_nx)}"
                  f"{ratio(t_ig, 13)}{ratio(t_nx, 9)}{own}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
