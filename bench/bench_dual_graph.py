"""The dual graph of a 20 x 20 x 20 complex of unit boxes (8,000 cells, 22,800 face-to-face
neighbour pairs).

Times, best of a few runs: Graph.ByTopology of the complex (nodes at the cells' centres of
mass, cells joined by a shared face or by faces lying face to face) and of the same complex
with direct=False (nodes only), so the difference is the cost of finding the joined pairs.
The result is checked against the peer networkx when it is installed: the dual graph of a
block of boxes is the 3D grid graph, so both must have the same number of edges and the same
degree histogram; the check is skipped without the package.
"""
import collections
import math
import time

import quorvelid_fast as qf

N = 20
REPEATS = 3


def best_seconds(fn, repeats=REPEATS):
    best = math.inf
    result = None
    for _ in range(repeats):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


def check_against_networkx(g):
    try:
        import networkx as nx
    except ImportError:
        print("networkx not installed: the comparison is skipped")
        return
    peer = nx.grid_graph(dim=[N, N, N])
    degrees = collections.Counter(g.DegreeSequence())
    peer_degrees = collections.Counter(d for _, d in peer.degree())
    assert g.Size() == peer.number_of_edges(), (g.Size(), peer.number_of_edges())
    assert degrees == peer_degrees, (degrees, peer_degrees)
    print(f"same edge count ({g.Size()}) and degree histogram as networkx.grid_graph")


def main():
    cells = [qf.Cell.Box(x, y, z) for x in range(N) for y in range(N) for z in range(N)]
    cc = qf.CellComplex.ByCells(cells)
    seconds, g = best_seconds(lambda: qf.Graph.ByTopology(cc))
    print(f"Graph.ByTopology of {N}x{N}x{N} boxes: {seconds:.3f} s, {g}")
    seconds, nodes = best_seconds(lambda: qf.Graph.ByTopology(cc, direct=False))
    print(f"Graph.ByTopology(direct=False): {seconds:.3f} s, {nodes}")
    check_against_networkx(g)
    qf.clear_store()


if __name__ == "__main__":
    main()
