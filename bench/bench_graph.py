"""Graph.ByVerticesEdges and a full query sweep on a grid graph of about 100,000
edges, against building the same graph in python-igraph and networkx (Debian's
python3-igraph and python3-networkx) in the same run.

The grid: W x H vertices one unit apart, an edge to the right and one upwards
from each vertex. Our graph finds which vertices an edge joins by position at
every query, so each adjacency-based query below re-reads the two clusters and
matches every edge end; the peers are handed vertex numbers. Each line prints
the best of a few runs in milliseconds; the build lines also print the ratio
(peer time / ours: above 1 means faster than the peer). AdjacencyMatrix is left
out: its result alone would hold n * n = 2.5e9 entries.
"""
import time

import quorvelid_fast as qf

W, H = 224, 225
REPEATS = 3


def best_ms(fn, repeats=REPEATS):
    best = float("inf")
    result = None
    for _ in range(repeats):
        t0 = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - t0)
    return best * 1000.0, result


def grid_pairs():
    pairs = []
    for y in range(H):
        for x in range(W):
            k = y * W + x
            if x + 1 < W:
                pairs.append((k, k + 1))
            if y + 1 < H:
                pairs.append((k, k + W))
    return pairs


def main():
    pairs = grid_pairs()
    n = W * H
    vertices = [qf.Vertex.ByCoordinates(float(k % W), float(k // W), 0.0) for k in range(n)]
    edges = [qf.Edge.ByStartVertexEndVertex(vertices[i], vertices[j]) for i, j in pairs]
    print(f"grid {W} x {H}: {n} vertices, {len(pairs)} edges")

    ours, graph = best_ms(lambda: qf.Graph.ByVerticesEdges(vertices, edges))
    print(f"  Graph.ByVerticesEdges          {ours:9.2f} ms")

    peers = {}
    try:
        import igraph
        peers["igraph Graph(n, edges)"] = lambda: igraph.Graph(n=n, edges=pairs)
    except ImportError:
        print("  python-igraph not installed (apt-get install python3-igraph)")
    try:
        import networkx as nx

        def build_nx():
            g = nx.Graph()
            g.add_nodes_from(range(n))
            g.add_edges_from(pairs)
            return g

        peers["networkx add_edges_from"] = build_nx
    except ImportError:
        print("  networkx not installed (apt-get install python3-networkx)")
    for name, fn in peers.items():
        t, _ = best_ms(fn)
        print(f"  {name:30s} {t:9.2f} ms   ratio {t / ours:8.2f}")

    probe_v = vertices[n // 2 + W // 2]
    probe_e = edges[len(edges) // 2]
    sweep = [
        ("Vertices", lambda: graph.Vertices()),
        ("Edges", lambda: graph.Edges()),
        ("Order", lambda: graph.Order()),
        ("Size", lambda: graph.Size()),
        ("Density", lambda: graph.Density()),
        ("IsComplete", lambda: graph.IsComplete()),
        ("Topology", lambda: graph.Topology()),
        ("NearestVertex", lambda: graph.NearestVertex(probe_v)),
        ("ContainsVertex", lambda: graph.ContainsVertex(probe_v)),
        ("ContainsEdge", lambda: graph.ContainsEdge(probe_e)),
        ("VertexDegree", lambda: graph.VertexDegree(probe_v)),
        ("AdjacentVertices", lambda: graph.AdjacentVertices(probe_v)),
        ("DegreeSequence", lambda: graph.DegreeSequence()),
        ("MaximumDelta", lambda: graph.MaximumDelta()),
        ("MinimumDelta", lambda: graph.MinimumDelta()),
        ("IsolatedVertices", lambda: graph.IsolatedVertices()),
        ("AdjacencyList", lambda: graph.AdjacencyList()),
    ]
    total = 0.0
    for name, fn in sweep:
        t, _ = best_ms(fn)
        total += t
        print(f"  {name:30s} {t:9.2f} ms")
    print(f"  query sweep total              {total:9.2f} ms")
    assert graph.DegreeSequence()[0] == 4 and graph.MinimumDelta() == 2


if __name__ == "__main__":
    main()
