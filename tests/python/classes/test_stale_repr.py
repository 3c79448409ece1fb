"""repr() of an entity kept across clear_store(): a text, never an error."""
import re

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import raises_exactly, vertex


def square():
    return qf.Wire.ByVertices([vertex(0, 0), vertex(1, 0), vertex(1, 1), vertex(0, 1)])


MAKERS = {
    "Vertex": lambda: vertex(1, 2, 3),
    "Edge": lambda: qf.Edge.ByStartVertexEndVertex(vertex(0, 0), vertex(1, 0)),
    "Wire": square,
    "Face": lambda: qf.Face.ByWire(square()),
    "Cluster": lambda: qf.Grid.EdgesByParameters(),
}


@pytest.mark.parametrize("name", list(MAKERS))
def test_stale_entity_repr_says_it_no_longer_exists(name):
    qf.clear_store()
    obj = MAKERS[name]()
    assert type(obj).__name__ == name
    live = repr(obj)
    assert "no longer exists" not in live
    qf.clear_store()
    text = f"<{name}: the entity no longer exists>"
    assert repr(obj) == text
    assert str([obj, obj]) == f"[{text}, {text}]"


def test_stale_entity_still_refuses_other_methods():
    qf.clear_store()
    v = vertex(1, 2, 3)
    qf.clear_store()
    with raises_exactly(ValueError, STALE):
        v.X()


def test_live_cluster_repr_is_its_own():
    # Cluster was the last class on the interpreter's default repr; it now prints its size.
    qf.clear_store()
    cluster = qf.Grid.EdgesByParameters()
    assert re.fullmatch(r"Cluster\(size=[0-9]+\)", repr(cluster))
