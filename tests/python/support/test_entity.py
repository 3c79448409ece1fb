"""Entity objects: an object freed by one kind and handed out again by another holds the
new kind's class and handle, and the class's reference count follows its live objects."""
import sys

import quorvelid_fast as qf
from helpers import unit_square, vertex


def test_freed_objects_come_back_as_any_kind_with_their_own_entity():
    qf.clear_store()
    face = unit_square()
    before = {cls: sys.getrefcount(cls) for cls in (qf.Vertex, qf.Edge, qf.Face)}
    for round_ in range(3):
        # Dropped at once: their memory is what the next objects are made in.
        dropped = [vertex(i, round_, 0) for i in range(40)] + face.Edges()
        del dropped
        edges = face.Edges()
        vertices = [vertex(i, -round_, 0) for i in range(40)]
        assert [type(e) for e in edges] == [qf.Edge] * 4
        assert [e.Length() for e in edges] == [1.0] * 4
        assert [type(v) for v in vertices] == [qf.Vertex] * 40
        assert [v.Coordinates() for v in vertices] == [[float(i), float(-round_), 0.0]
                                                       for i in range(40)]
        assert face.Area() == 1.0
        del edges, vertices
        assert {cls: sys.getrefcount(cls) for cls in before} == before
