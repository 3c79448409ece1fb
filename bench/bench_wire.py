"""Wire construction and walk reads on a 10,000-vertex polyline.

Prints the best of several runs: ByVertices in ns per edge (new edges, so every
pair goes through the edge map), then Length and Vertices on the same wire.
"""
import math
import time

import quorvelid_fast as qf

N = 10_000
REPEATS = 7


def best_ns(fn, repeats=REPEATS):
    best = math.inf
    for _ in range(repeats):
        start = time.perf_counter_ns()
        fn()
        best = min(best, time.perf_counter_ns() - start)
    return best


def polygon(n):
    return [qf.Vertex.ByCoordinates(math.cos(2 * math.pi * i / n), math.sin(2 * math.pi * i / n), 0.0)
            for i in range(n)]


def main():
    qf.clear_store()
    # Fresh vertices per run: a second run over the same vertices would only
    # find recorded edges.
    batches = [polygon(N) for _ in range(REPEATS)]
    wires = []

    def build():
        wires.append(qf.Wire.ByVertices(batches[len(wires)], close=True))

    t_build = best_ns(build)
    wire = wires[-1]
    edges = len(wire.Edges())
    t_length = best_ns(wire.Length)
    t_vertices = best_ns(wire.Vertices)
    print(f"Wire.ByVertices({N} vertices): {t_build / edges:8.1f} ns/edge ({t_build / 1e6:.2f} ms)")
    print(f"Wire.Length ({edges} edges):    {t_length / edges:8.1f} ns/edge ({t_length / 1e6:.2f} ms)")
    print(f"Wire.Vertices ({edges} edges):  {t_vertices / edges:8.1f} ns/edge ({t_vertices / 1e6:.2f} ms)")
    qf.clear_store()


if __name__ == "__main__":
    main()
