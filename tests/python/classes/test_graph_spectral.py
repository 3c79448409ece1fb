"""Graph.Partition('spectral') against networkx's Fiedler vector on paths, rectangular
grids and random connected graphs of several sizes: the same sign split (up to which side
is 0) wherever lambda_2 is simple; stars (lambda_2 = 1, n - 2 times) still give one label
per vertex."""
import random

import pytest

import quorvelid_fast as qf

nx = pytest.importorskip("networkx")
np = pytest.importorskip("numpy")
pytest.importorskip("scipy")


def build(n, pairs):
    vs = [qf.Vertex.ByCoordinates(i % 100, i // 100, 0) for i in range(n)]
    return qf.Graph.ByVerticesEdges(
        vs, [qf.Edge.ByStartVertexEndVertex(vs[a], vs[b]) for a, b in pairs])


def path(n):
    return n, [(i, i + 1) for i in range(n - 1)]


def grid(rows, cols):
    pairs = [(r * cols + c, r * cols + c + 1) for r in range(rows) for c in range(cols - 1)]
    pairs += [(r * cols + c, (r + 1) * cols + c) for r in range(rows - 1) for c in range(cols)]
    return rows * cols, pairs


def random_connected(n, chords, seed):
    rng = random.Random(seed)
    order = list(range(n))
    rng.shuffle(order)
    pairs = list(zip(order, order[1:]))
    while chords:
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b and (a, b) not in pairs and (b, a) not in pairs:
            pairs.append((a, b))
            chords -= 1
    return n, pairs


CASES = {
    "path10": path(10), "path64": path(64), "path300": path(300), "path1000": path(1000),
    "grid4x8": grid(4, 8), "grid10x16": grid(10, 16), "grid20x30": grid(20, 30),
    "random50": random_connected(50, 60, 1), "random400": random_connected(400, 800, 2),
    "random2000": random_connected(2000, 3000, 3),
}


@pytest.mark.filterwarnings("ignore::FutureWarning")
@pytest.mark.parametrize("name", CASES)
def test_sign_split_matches_networkx(name):
    n, pairs = CASES[name]
    g = nx.Graph()
    g.add_nodes_from(range(n))
    g.add_edges_from(pairs)
    fiedler = nx.fiedler_vector(g, normalized=False, method="tracemin_lu", seed=1, tol=1e-12)
    # Entries at rounding level (the middle of an odd path) have no sign to match.
    assert min(abs(v) for v in fiedler) > 1e-7
    negative = {i for i, v in enumerate(fiedler) if v < 0}
    labels = build(n, pairs).Partition("spectral", 2)
    ours = {i for i, label in enumerate(labels) if label == 0}
    assert ours in (negative, set(range(n)) - negative)


@pytest.mark.parametrize("leaves", [1000, 5000])
def test_star_gives_two_labels_and_keeps_the_start_halves(leaves):
    labels = build(leaves + 1, [(0, i) for i in range(1, leaves + 1)]).Partition("spectral", 2)
    assert len(labels) == leaves + 1
    # lambda_2 = 1 is shared by every leaf vector summing to zero; the start vector's
    # leaf part is one of them, so the leaves keep its halves.
    assert labels[1:] == [0 if i < (leaves + 1) / 2 else 1 for i in range(1, leaves + 1)]
    # The hub's entry is what the shifted power iteration leaves of the start's hub-heavy
    # part when it settles: negative.
    assert labels[0] == 0
