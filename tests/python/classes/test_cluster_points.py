"""Cluster point clustering: KMeans, DBSCAN and HDBSCAN on vertex positions."""
import math
import random

import pytest

import quorvelid_fast as qf
from helpers import STALE, check_signatures, creates, raises_exactly, vertex

Cluster = qf.Cluster


def on_x(*xs):
    return [vertex(x) for x in xs]


SIGNATURES = [
    ("KMeans", "(vertices, k, max_iterations=100, tolerance=0.0001)",
     "K-Means clustering on vertex positions\nReturns cluster labels for each vertex (0 to k-1)"),
    ("DBSCAN", "(vertices, eps, min_samples=5)",
     "DBSCAN clustering on vertex positions\n"
     "Returns cluster labels for each vertex (-1 for noise, 0+ for clusters)"),
    ("HDBSCAN", "(vertices, min_cluster_size=5, min_samples=5)",
     "HDBSCAN clustering on vertex positions\n"
     "Returns cluster labels for each vertex (-1 for noise, 0+ for clusters)"),
]


def test_signatures_and_docstrings():
    check_signatures(Cluster, SIGNATURES)


@pytest.mark.parametrize("call,exc,text", [
    (lambda v: Cluster.KMeans("ab", 2), TypeError,
     "argument 'vertices': Can't extract `str` to `Vec`"),
    (lambda v: Cluster.KMeans(v, 2), TypeError,
     "argument 'vertices': 'Vertex' object cannot be converted to 'Sequence'"),
    (lambda v: Cluster.DBSCAN([v, 3], 1.0), TypeError,
     "argument 'vertices': 'int' object cannot be converted to 'Vertex'"),
    (lambda v: Cluster.KMeans([v], None), TypeError,
     "argument 'k': 'NoneType' object cannot be interpreted as an integer"),
    (lambda v: Cluster.KMeans([v], 2, 1.5), TypeError,
     "argument 'max_iterations': 'float' object cannot be interpreted as an integer"),
    (lambda v: Cluster.KMeans([v], 2, tolerance=None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda v: Cluster.DBSCAN([v], "a"), TypeError, "argument 'eps': must be real number, not str"),
    (lambda v: Cluster.HDBSCAN([v], min_samples=None), TypeError,
     "argument 'min_samples': 'NoneType' object cannot be interpreted as an integer"),
    (lambda v: Cluster.KMeans([v], -1), OverflowError, "can't convert negative int to unsigned"),
    (lambda v: Cluster.DBSCAN([v], 1.0, -1), OverflowError,
     "can't convert negative int to unsigned"),
    (lambda v: Cluster.HDBSCAN([v], 2**64), OverflowError, "int too big to convert"),
    (lambda v: Cluster.KMeans([v]), TypeError,
     "Cluster.KMeans() missing 1 required positional argument: 'k'"),
    (lambda v: Cluster.DBSCAN([v], 1, eps=2), TypeError,
     "Cluster.DBSCAN() got multiple values for argument 'eps'"),
])
def test_argument_errors(call, exc, text):
    v = vertex()
    with creates(()):
        with raises_exactly(exc, text):
            call(v)


def test_labels_are_new_lists_of_int_and_nothing_is_created():
    points = on_x(0, 1, 5)
    with creates(()):
        results = [Cluster.KMeans(points, 2), Cluster.DBSCAN(points, 1.5, 1),
                   Cluster.HDBSCAN(points, 1)]
    for labels in results:
        assert type(labels) is list and len(labels) == 3
        assert all(type(x) is int for x in labels)


def test_stale_vertex_is_refused():
    v = vertex()
    qf.clear_store()
    for call in (lambda: Cluster.KMeans([v], 1), lambda: Cluster.DBSCAN([v], 1.0),
                 lambda: Cluster.HDBSCAN([v])):
        with raises_exactly(ValueError, STALE):
            call()


# ---------------------------------------------------------------- k-means

@pytest.mark.parametrize("xs,args,expected", [
    ((), (3,), []),
    ((0, 1, 5), (0,), []),
    # Seeded as point 0, point 2 (squared distance 25), point 1.
    ((0, 1, 5), (5,), [0, 2, 1]),
    ((2, 2, 2), (3,), [0, 0, 0]),
    ((0, 10, 20), (2, 0), [0, 0, 0]),
    ((0, 1, 9, 11, 19, 20), (2,), [0, 0, 0, 1, 1, 1]),
    # Equidistant from the seeds 0 and 10: the lower centroid wins.
    ((0, 5, 10), (2, 1), [0, 0, 1]),
])
def test_kmeans_cases(xs, args, expected):
    assert Cluster.KMeans(on_x(*xs), *args) == expected


def test_kmeans_non_positive_tolerance_stops_when_labels_settle():
    rng = random.Random(4)
    points = [vertex(rng.uniform(0, 10), rng.uniform(0, 10)) for _ in range(200)]
    settled = Cluster.KMeans(points, 5, 1000, 0.0)
    assert Cluster.KMeans(points, 5, 1000, -1.0) == settled
    assert Cluster.KMeans(points, 5, 5000, 0.0) == settled


# ---------------------------------------------------------------- DBSCAN

# The labels of each case are pinned by the kernel's tests; here the arguments reach it in
# their order, and one vertex listed twice is two points.
def test_dbscan_takes_eps_then_min_samples():
    assert Cluster.DBSCAN(on_x(0, 1, 2, 10), 1.5, 1) == [0, 0, 0, -1]
    assert Cluster.DBSCAN(on_x(0, 1, 2, 10), min_samples=4, eps=1.5) == [-1, -1, -1, -1]


def test_dbscan_same_vertex_twice_is_two_neighbouring_points():
    v = vertex(4)
    assert Cluster.DBSCAN([v, v, vertex(9)], 0.0, 1) == [0, 0, -1]


def partition(labels):
    """The groups of point indices (noise as one group of its own kind)."""
    groups = {}
    for i, label in enumerate(labels):
        groups.setdefault(label, set()).add(i)
    return {(label == -1, frozenset(g)) for label, g in groups.items()}


def test_dbscan_does_not_depend_on_input_order():
    xs = [0, 0.5, 1, 1.5, 10, 10.4, 10.8, 30, 50, 50.5, 51, 3]
    base = partition(Cluster.DBSCAN(on_x(*xs), 0.6, 2))
    rng = random.Random(8)
    for _ in range(10):
        order = list(range(len(xs)))
        rng.shuffle(order)
        labels = Cluster.DBSCAN(on_x(*(xs[i] for i in order)), 0.6, 2)
        back = [None] * len(xs)
        for k, i in enumerate(order):
            back[i] = labels[k]
        assert partition(back) == base


# ---------------------------------------------------------------- HDBSCAN

@pytest.mark.parametrize("xs,args,expected", [
    ((), (), []),
    ((3,), (0,), [0]),
    ((3,), (1,), [0]),
    ((3,), (), [-1]),
    ((0, 0.1, 0.2, 0.3), (5, 1), [-1, -1, -1, -1]),
    ((0, 1, 10, 11), (1, 1), [0, 0, 1, 1]),
])
def test_hdbscan_cases(xs, args, expected):
    assert Cluster.HDBSCAN(on_x(*xs), *args) == expected


def blobs_and_strays():
    rng = random.Random(21)
    points = [vertex(rng.gauss(0 if i % 2 == 0 else 40, 1), rng.gauss(0, 1), rng.gauss(0, 1))
              for i in range(80)]
    return points + [vertex(20, 80, 0), vertex(-60, -50, 10), vertex(100, 0, -70)]


def test_hdbscan_two_separated_blobs_and_noise():
    labels = Cluster.HDBSCAN(blobs_and_strays())
    assert labels == [i % 2 for i in range(80)] + [-1, -1, -1]


@pytest.mark.parametrize("size", [0, 1])
def test_hdbscan_small_min_cluster_size_gives_no_noise(size):
    labels = Cluster.HDBSCAN(blobs_and_strays(), size, 3)
    assert min(labels) == 0
    # Labels start at 0 and never skip, in order of each group's lowest point.
    seen = []
    for label in labels:
        if label not in seen:
            seen.append(label)
    assert seen == list(range(len(seen)))


def test_hdbscan_min_samples_zero_is_one():
    points = blobs_and_strays()
    assert Cluster.HDBSCAN(points, 5, 0) == Cluster.HDBSCAN(points, 5, 1)


def test_hdbscan_nan_point_is_noise():
    points = blobs_and_strays()[:80] + [vertex(math.nan, 0, 0)]
    labels = Cluster.HDBSCAN(points)
    assert labels[-1] == -1
    assert labels[:80] == [i % 2 for i in range(80)]
