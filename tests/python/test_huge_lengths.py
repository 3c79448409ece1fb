"""A sequence argument whose __len__ no memory could hold is refused by its converter
with MemoryError before anything is read, allocated or created: never a SystemError
from a capacity reserved on the word of __len__."""
from functools import partial

import pytest

import quorvelid_fast as qf
from helpers import raises_exactly, square_wire, unit_square, vertex, wire
from solids import unshared_box_faces

HUGE = 2 ** 62


class HugeLength:
    """Yields a few real items but claims 2**62 of them; records whether it was read."""

    def __init__(self, items):
        self.items = list(items)
        self.read = False

    def __len__(self):
        return HUGE

    def __getitem__(self, k):
        self.read = True
        return self.items[k]

    def __iter__(self):
        self.read = True
        return iter(self.items)


def vertices(n=4):
    return [vertex(k, k % 2, 0) for k in range(n)]


def edges():
    vs = vertices(3)
    return [qf.Edge.ByStartVertexEndVertex(a, b) for a, b in zip(vs, vs[1:])]


def hole():
    return wire((0.25, 0.25), (0.75, 0.25), (0.75, 0.75), (0.25, 0.75))


def cells():
    return [qf.Cell.Prism(unit_square(), 1.0), qf.Cell.Prism(unit_square(1.0), 1.0)]


def graph():
    vs = vertices(2)
    return qf.Graph.ByVerticesEdges(vs, [qf.Edge.ByStartVertexEndVertex(*vs)])


# (entry point, argument name, set-up): the set-up makes every other argument
# (before the store is counted) and returns the real items and the call. The
# first rows are every entry point that reserved from the reported length (a
# list of entities or of labels); the last ones stand for the other sequence
# converters.
CASES = [
    ("Wire.ByVertices", "vertices", lambda: (vertices(), qf.Wire.ByVertices)),
    ("Wire.ByEdges", "edges", lambda: (edges(), qf.Wire.ByEdges)),
    ("Face.ByWires", "wires", lambda: ([wire((0, 0), (1, 0), (1, 1))], qf.Face.ByWires)),
    ("Face.ByExternalInternalBoundaries", "inner",
     lambda: ([hole()], partial(qf.Face.ByExternalInternalBoundaries,
                                square_wire()))),
    ("Face.ByVertices", "vertices", lambda: (vertices(), qf.Face.ByVertices)),
    ("Face.AddInternalBoundaries", "internal",
     lambda: ([hole()], unit_square().AddInternalBoundaries)),
    ("Shell.ByFaces", "faces", lambda: (unshared_box_faces(), qf.Shell.ByFaces)),
    ("Cell.ByFaces", "faces", lambda: (unshared_box_faces(), qf.Cell.ByFaces)),
    ("CellComplex.ByCells", "cells", lambda: (cells(), qf.CellComplex.ByCells)),
    ("Cluster.ByVertices", "vertices", lambda: (vertices(), qf.Cluster.ByVertices)),
    ("Cluster.ByEdges", "edges", lambda: (edges(), qf.Cluster.ByEdges)),
    ("Cluster.ByFaces", "faces", lambda: (unshared_box_faces(), qf.Cluster.ByFaces)),
    ("Cluster.ByCells", "cells", lambda: (cells(), qf.Cluster.ByCells)),
    ("Cluster.KMeans", "vertices", lambda: (vertices(), partial(qf.Cluster.KMeans, k=2))),
    ("Cluster.DBSCAN", "vertices", lambda: (vertices(), partial(qf.Cluster.DBSCAN, eps=1.5))),
    ("Cluster.HDBSCAN", "vertices", lambda: (vertices(), qf.Cluster.HDBSCAN)),
    ("Graph.ByVerticesEdges vertices", "vertices",
     lambda: (vertices(3), partial(qf.Graph.ByVerticesEdges, edges=edges()))),
    ("Graph.ByVerticesEdges edges", "edges",
     lambda: (edges(), partial(qf.Graph.ByVerticesEdges, vertices(3)))),
    ("Graph.ByAdjacencyMatrix vertices", "vertices",
     lambda: (vertices(2), partial(qf.Graph.ByAdjacencyMatrix, [[0, 1], [1, 0]]))),
    ("Graph.Modularity", "partition", lambda: ([0, 1], graph().Modularity)),
    ("Graph.Quotient", "partition", lambda: ([0, 1], graph().Quotient)),
    # Converters that capped their reservation, refused alike.
    ("Graph.ByAdjacencyMatrix matrix", "matrix",
     lambda: ([[0, 1], [1, 0]], qf.Graph.ByAdjacencyMatrix)),
    ("Vector.Sum", "vectors", lambda: ([[1, 2, 3]], qf.Vector.Sum)),
    ("Vector.Add", "vectorA", lambda: ([1, 2, 3], partial(qf.Vector.Add, vectorB=[1, 2, 3]))),
    ("Vector.Magnitude", "vec", lambda: ([3, 4], qf.Vector.Magnitude)),
    ("Matrix.Transpose", "m", lambda: ([[1, 0, 0, 0]] * 4, qf.Matrix.Transpose)),
    ("Dictionary.ByKeysValues keys", "keys",
     lambda: (["a"], partial(qf.Dictionary.ByKeysValues, values=[1]))),
    ("Dictionary.ByKeysValues values", "values",
     lambda: ([1], partial(qf.Dictionary.ByKeysValues, ["a"]))),
]


@pytest.mark.parametrize("name,argument,setup", CASES, ids=[c[0] for c in CASES])
def test_a_huge_length_is_refused_before_anything_is_read(name, argument, setup):
    items, call = setup()
    seq = HugeLength(items)
    before = qf.store_stats()
    with raises_exactly(MemoryError, f"argument '{argument}': a sequence of {HUGE} items "
                                     "cannot be held in memory"):
        call(seq)
    assert not seq.read, name
    assert qf.store_stats() == before


def test_the_same_items_with_their_true_length_are_accepted():
    # The refusal is of the length alone: the sequence the first case claims to be works.
    class Honest(HugeLength):
        def __len__(self):
            return len(self.items)

    assert len(qf.Cell.ByFaces(Honest(unshared_box_faces())).Faces()) == 6
