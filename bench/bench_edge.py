"""Throughput of edge construction, measures and derived edges through the Python API."""
import time

import quorvelid_fast as qf


def timed(label, n, fn):
    start = time.perf_counter()
    for i in range(n):
        fn(i)
    elapsed = time.perf_counter() - start
    print(f"{label:<32} {n:>8} calls  {elapsed * 1e9 / n:10.0f} ns/call")


def main():
    n = 100_000
    qf.clear_store()
    edges = []
    timed("Edge.ByCoordinates", n, lambda i: edges.append(qf.Edge.ByCoordinates(i, 0, 0, i, 1, 1)))
    timed("Edge.Length", n, lambda i: edges[i].Length())
    timed("Edge.ClosestPoint", n, lambda i: edges[i].ClosestPoint([i, 0.5, 3]))
    timed("Edge.Intersect2D", n, lambda i: qf.Edge.Intersect2D(edges[i], edges[i - 1]))
    timed("Edge.SplitAt", n, lambda i: edges[i].SplitAt(0.5))
    timed("Edge.AdjacentEdges", n, lambda i: edges[i].AdjacentEdges())
    print("store_stats", qf.store_stats())
    qf.clear_store()


if __name__ == "__main__":
    main()
