"""Cluster.KMeans, Cluster.DBSCAN and Cluster.HDBSCAN on large clouds of vertices,
against scikit-learn (Debian's python3-sklearn) in the same run.

The cloud: Gaussian blobs in a box with some uniform noise, the same points for both
sides. k-means gets scikit-learn's Lloyd iterations started from our own seeding
(farthest point first, recomputed here with numpy) and run to convergence on one
thread; DBSCAN gets scikit-learn's min_samples one higher (it counts the point itself).
Each prints the best time of a few runs, the ratio (scikit-learn time / ours: above 1
means faster than scikit-learn) and the share of points given the same label.
HDBSCAN (not in Debian's scikit-learn 1.2) prints its time and the peak memory of a
process that runs it alone.
"""
import math
import os
import resource
import subprocess
import sys
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

import quorvelid_fast as qf  # noqa: E402

N = 100_000
HDBSCAN_N = 20_000
K = 10
EPS = 0.25
MIN_SAMPLES = 4
REPEATS = 3


def cloud(n, seed=7):
    rng = np.random.default_rng(seed)
    blobs = rng.uniform(0.0, 20.0, size=(40, 3))
    noise = n // 20
    which = rng.integers(0, len(blobs), size=n - noise)
    points = blobs[which] + rng.normal(0.0, 0.6, size=(n - noise, 3))
    return np.vstack([points, rng.uniform(0.0, 20.0, size=(noise, 3))])


def vertices(points):
    return [qf.Vertex.ByCoordinates(float(x), float(y), float(z)) for x, y, z in points]


def best_s(fn, repeats=REPEATS):
    best, result = math.inf, None
    for _ in range(repeats):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


def seeding(points, k):
    """Farthest point first from point 0, ties to the lowest index (as Cluster.KMeans)."""
    nearest = np.full(len(points), np.finfo(float).max)
    used = np.zeros(len(points), dtype=bool)
    chosen = [0]
    used[0] = True
    for _ in range(1, k):
        d = points - points[chosen[-1]]
        d = (d[:, 0] * d[:, 0] + d[:, 1] * d[:, 1]) + d[:, 2] * d[:, 2]
        nearest = np.minimum(nearest, d)
        score = np.where(used, 0.0, nearest)
        i = int(np.argmax(score)) if score.max() > 0.0 else 0
        chosen.append(i)
        used[i] = True
    return points[chosen]


def agreement(a, b):
    return float(np.mean(np.asarray(a) == np.asarray(b)))


def report(name, ours, theirs, same):
    print(f"{name:<28} ours {ours * 1e3:9.1f} ms   scikit-learn {theirs * 1e3:9.1f} ms   "
          f"ratio {theirs / ours:5.2f}   same labels {same:.4f}")


def bench_kmeans(points, verts, sklearn_cluster):
    ours_t, ours = best_s(lambda: qf.Cluster.KMeans(verts, K, 300, 0.0))
    km = sklearn_cluster.KMeans(n_clusters=K, init=seeding(points, K), n_init=1, max_iter=300,
                                tol=0.0, algorithm="lloyd")
    theirs_t, theirs = best_s(lambda: km.fit(points).labels_)
    report(f"KMeans n={len(points)} k={K}", ours_t, theirs_t, agreement(ours, theirs))


def bench_dbscan(points, verts, sklearn_cluster):
    ours_t, ours = best_s(lambda: qf.Cluster.DBSCAN(verts, EPS, MIN_SAMPLES))
    db = sklearn_cluster.DBSCAN(eps=EPS, min_samples=MIN_SAMPLES + 1, n_jobs=1)
    theirs_t, theirs = best_s(lambda: db.fit(points).labels_)
    report(f"DBSCAN n={len(points)} eps={EPS}", ours_t, theirs_t, agreement(ours, theirs))


def hdbscan_child():
    """Runs HDBSCAN once in this process; prints seconds, clusters, noise and memory."""
    verts = vertices(cloud(HDBSCAN_N))
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    start = time.perf_counter()
    labels = qf.Cluster.HDBSCAN(verts)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(seconds, max(labels) + 1, labels.count(-1), before, peak)


def bench_hdbscan():
    out = subprocess.run([sys.executable, __file__, "--hdbscan-child"], check=True,
                         capture_output=True, text=True, env=os.environ).stdout.split()
    seconds, clusters, noise, before, peak = float(out[0]), *map(int, out[1:])
    print(f"HDBSCAN n={HDBSCAN_N:<18} ours {seconds * 1e3:9.1f} ms   {clusters} clusters, "
          f"{noise} noise   peak memory {peak / 1024:.0f} MiB "
          f"(+{(peak - before) / 1024:.1f} MiB over the vertices)")


def main():
    try:
        from threadpoolctl import threadpool_limits
        from sklearn import cluster as sklearn_cluster
    except ImportError:
        sklearn_cluster = None
    points = cloud(N)
    verts = vertices(points)
    if sklearn_cluster is None:
        print("python3-sklearn is not installed: scikit-learn comparison skipped")
        for name, fn in (("KMeans", lambda: qf.Cluster.KMeans(verts, K, 300, 0.0)),
                         ("DBSCAN", lambda: qf.Cluster.DBSCAN(verts, EPS, MIN_SAMPLES))):
            print(f"{name} n={N}: {best_s(fn)[0] * 1e3:.1f} ms")
    else:
        with threadpool_limits(limits=1):
            bench_kmeans(points, verts, sklearn_cluster)
            bench_dbscan(points, verts, sklearn_cluster)
    bench_hdbscan()


if __name__ == "__main__":
    if sys.argv[1:] == ["--hdbscan-child"]:
        hdbscan_child()
    else:
        main()
