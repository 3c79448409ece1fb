"""Graph.Louvain on a 100,000-edge graph against python-igraph's community_multilevel
(Debian's python3-igraph) in the same run.

The graph: a planted partition of 20,000 vertices in 200 groups of 100, each vertex
joined to about 8 others in its group and 2 outside it (100,000 edges without loops or
repeats), the same edges for both sides. Our Louvain makes one level of local moves;
igraph's runs every level (communities merged into super-vertices), so it may reach a
higher modularity. Louvain works on the adjacency lists that every Graph call rebuilds
from the two clusters, so the time of AdjacencyList() is printed as well. Both scores
are igraph's modularity of the labels. Prints the best time of a few runs, the ratio
(igraph time / ours: above 1 means faster than igraph) and the modularity reached.
"""
import math
import random
import time

import igraph

import quorvelid_fast as qf

VERTICES = 20_000
GROUP = 100
EDGES = 100_000
INSIDE = 0.8
REPEATS = 3


def planted_edges(seed=23):
    rng = random.Random(seed)
    seen = set()
    edges = []
    while len(edges) < EDGES:
        a = rng.randrange(VERTICES)
        if rng.random() < INSIDE:
            b = a - a % GROUP + rng.randrange(GROUP)
        else:
            b = rng.randrange(VERTICES)
        key = (min(a, b), max(a, b))
        if a != b and key not in seen:
            seen.add(key)
            edges.append(key)
    return edges


def best_s(fn, repeats=REPEATS):
    best, result = math.inf, None
    for _ in range(repeats):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


def main():
    edges = planted_edges()
    vs = [qf.Vertex.ByCoordinates(i % 200, i // 200, 0) for i in range(VERTICES)]
    graph = qf.Graph.ByVerticesEdges(
        vs, [qf.Edge.ByStartVertexEndVertex(vs[a], vs[b]) for a, b in edges])
    peer = igraph.Graph(n=VERTICES, edges=edges)

    t_adj, _ = best_s(lambda: graph.AdjacencyList())
    t_ours, ours = best_s(lambda: graph.Louvain())
    t_peer, clusters = best_s(lambda: peer.community_multilevel())
    q_ours = peer.modularity(ours)
    q_peer = peer.modularity(clusters.membership)
    assert abs(graph.Modularity(ours) - q_ours) < 1e-9

    print(f"Louvain, {VERTICES} vertices, {EDGES} edges")
    print(f"  ours (one level)       {t_ours * 1e3:9.1f} ms  (adjacency alone {t_adj * 1e3:.1f} ms)"
          f"  communities {max(ours) + 1:6d}  modularity {q_ours:.4f}")
    print(f"  igraph multilevel      {t_peer * 1e3:9.1f} ms  ratio {t_peer / t_ours:5.2f}"
          f"  communities {len(clusters):6d}  modularity {q_peer:.4f}")


if __name__ == "__main__":
    main()
