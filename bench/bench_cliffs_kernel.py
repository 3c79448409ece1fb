"""Growth tables for Cluster.DBSCAN on clustered points, Graph.LineGraph and the memory of
Mesh.ToOBJ / Mesh.ToSTL, against the peers in the same run.

- DBSCAN: eight gaussian blobs (sigma 1, centres 20 apart), eps 2, min_samples 5, at 12.5k,
  25k, 50k and 100k points, against scikit-learn's DBSCAN (Debian's python3-sklearn; its
  min_samples is one higher, as it counts the point itself; one thread).
- LineGraph: random graphs of n vertices (on a unit lattice, so edges touch exactly where
  they share a vertex) and 2n distinct edges, n = 12.5k to 100k, against python-igraph's
  linegraph (Debian's python3-igraph) on the same edge list.
- ToOBJ / ToSTL of a 1000 x 1000 sphere (1,998,000 triangles), each in a fresh process:
  the text's size, the time and the extra peak memory (peak RSS during the call above the
  RSS before it; /proc/self/clear_refs resets the peak).

Ours and the peer alternate, best of REPEATS each. A growth column is log2(t(2n) / t(n)):
1.0 is linear, 2.0 quadratic; the ratio column is our time over the peer's (below 1: faster).
"""
import math
import os
import random
import subprocess
import sys
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

import quorvelid_fast as qf  # noqa: E402

REPEATS = 3
SIZES = [12_500, 25_000, 50_000, 100_000]


def alternate(ours, theirs, repeats=REPEATS):
    """Best times of ours and the peer, run alternately; the last results of each."""
    best_ours = best_theirs = math.inf
    result_ours = result_theirs = None
    for _ in range(repeats):
        t = time.perf_counter()
        result_ours = ours()
        best_ours = min(best_ours, time.perf_counter() - t)
        t = time.perf_counter()
        result_theirs = theirs()
        best_theirs = min(best_theirs, time.perf_counter() - t)
    return best_ours, best_theirs, result_ours, result_theirs


def table(title, rows):
    """rows: (n, ours seconds, peer seconds, note)."""
    print(f"\n{title}")
    print(f"{'n':>9} {'ours s':>9} {'growth':>7} {'peer s':>9} {'growth':>7} {'ours/peer':>10}  note")
    prev = None
    for n, ours, theirs, note in rows:
        g_ours = f"{math.log2(ours / prev[1]):7.2f}" if prev else " " * 7
        g_theirs = f"{math.log2(theirs / prev[2]):7.2f}" if prev else " " * 7
        print(f"{n:>9} {ours:9.4f} {g_ours} {theirs:9.4f} {g_theirs} {ours / theirs:9.3f}x  {note}")
        prev = (n, ours, theirs)


# ---- DBSCAN ----

def blobs(n, seed=3):
    rng = np.random.default_rng(seed)
    centres = np.array([[x, y, z] for x in (0, 20) for y in (0, 20) for z in (0, 20)], float)
    return centres[rng.integers(0, len(centres), n)] + rng.normal(0.0, 1.0, (n, 3))


def dbscan_rows():
    from sklearn.cluster import DBSCAN
    rows = []
    for n in SIZES:
        points = blobs(n)
        verts = [qf.Vertex.ByCoordinates(float(x), float(y), float(z)) for x, y, z in points]
        repeats = REPEATS if n <= 50_000 else 1
        ours, theirs, labels, peer = alternate(
            lambda: qf.Cluster.DBSCAN(verts, 2.0, 5),
            lambda: DBSCAN(eps=2.0, min_samples=6, n_jobs=1).fit_predict(points), repeats)
        same = float(np.mean(np.asarray(labels) == peer))
        rows.append((n, ours, theirs, f"{max(labels) + 1} clusters, same labels {same:.4f}"))
    table("Cluster.DBSCAN, 8 blobs, eps 2, min_samples 5 (peer: scikit-learn DBSCAN)", rows)


# ---- LineGraph ----

def random_pairs(n, m, seed):
    rng = random.Random(seed)
    pairs = set()
    while len(pairs) < m:
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            pairs.add((min(a, b), max(a, b)))
    return sorted(pairs)


def line_graph_rows():
    import igraph
    rows = []
    for n in SIZES:
        pairs = random_pairs(n, 2 * n, n)
        vs = [qf.Vertex.ByCoordinates(float(i % 1000), float(i // 1000), 0.0) for i in range(n)]
        graph = qf.Graph.ByVerticesEdges(
            vs, [qf.Edge.ByStartVertexEndVertex(vs[a], vs[b]) for a, b in pairs])
        peer_graph = igraph.Graph(n=n, edges=pairs)
        ours, theirs, line, peer_line = alternate(graph.LineGraph, peer_graph.linegraph)
        same = line.Order() == peer_line.vcount() and line.Size() == peer_line.ecount()
        rows.append((n, ours, theirs, f"{line.Order()} vertices, {line.Size()} edges, "
                     f"{'same' if same else 'DIFFERENT'} counts as the peer"))
        del line, peer_line, graph, vs
        qf.clear_store()
    table("Graph.LineGraph, n vertices, 2n random edges (peer: igraph linegraph)", rows)


# ---- mesh text memory ----

def text_child(method):
    def rss(key):
        with open("/proc/self/status") as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1]) * 1024
    mesh = qf.Mesh.ByCell(qf.Cell.Sphere(u_segments=1000, v_segments=1000))
    export = getattr(mesh, method)
    before = rss("VmRSS")
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    t = time.perf_counter()
    text = export()
    seconds = time.perf_counter() - t
    print(mesh.NumTriangles(), len(text), rss("VmHWM") - before, seconds)


def text_rows():
    print("\nMesh text of a 1000 x 1000 sphere, each in a fresh process")
    for method in ("ToOBJ", "ToSTL"):
        out = subprocess.run([sys.executable, __file__, "--text", method], check=True,
                             capture_output=True, text=True).stdout.split()
        triangles, size, extra, seconds = int(out[0]), int(out[1]), int(out[2]), float(out[3])
        print(f"{method}: {triangles} triangles, text {size / 1e6:.0f} MB in {seconds:.2f} s, "
              f"extra peak memory {extra / 1e6:.0f} MB = {extra / size:.2f}x the text")


def main():
    dbscan_rows()
    line_graph_rows()
    text_rows()


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--text":
        text_child(sys.argv[2])
    else:
        main()
