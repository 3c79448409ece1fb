"""Objects kept across clear_store() no longer denote their entity, whether a newer entity
now occupies their row or their row lies past its table: every read or write through them,
and every call that takes them as an argument, raises before any work; repr() says so."""
import pytest

import quorvelid_fast as qf
from helpers import STALE, creates, raises_exactly, square_corners, vertex, wire

D = qf.Dictionary


def square_face(s):
    return qf.Face.ByVertices(square_corners(s))


# Each maker builds a different entity for each s, always in the same rows of every table.
MAKERS = {
    "Vertex": lambda s: vertex(s, 2 * s, 3 * s),
    "Edge": lambda s: qf.Edge.ByCoordinates(0, 0, 0, s, 0, 0),
    "Wire": lambda s: wire((0, 0), (s, 0), (s, s), close=False),
    "Face": square_face,
    # A grid's result is a new cluster (after the face it makes first).
    "Cluster": lambda s: qf.Grid.VerticesByDistances(u_range=[0.25 * s], v_range=[0.25 * s]),
}


def kept_across_clear(kind, reused):
    """A stale object of the kind and a fresh one made after clear_store(). When reused, the
    fresh entity occupies the stale object's rows; otherwise the stale rows lie past their
    tables (the fresh entity takes the rows of the one made before the stale one)."""
    make = MAKERS[kind]
    qf.clear_store()
    make(1)
    stale = make(1)
    qf.clear_store()
    if reused:
        make(2)
    fresh = make(2)
    return stale, fresh


def both_cases(rows):
    """Each (kind, call) row as two cases: a reused row and a row past its table."""
    return [pytest.param(kind, call, reused,
                         id=f"{kind}-{i}-{'reused' if reused else 'past_table'}")
            for reused in (True, False) for i, (kind, call) in enumerate(rows)]


READS = [
    ("Vertex", lambda v: v.X()),
    ("Vertex", lambda v: v.Coordinates()),
    ("Vertex", lambda v: v.AdjacentVertices()),
    ("Edge", lambda e: e.Length()),
    ("Edge", lambda e: e.StartVertex()),
    ("Edge", lambda e: e.Reverse()),
    ("Edge", lambda e: e.SplitAt(0.5)),
    ("Wire", lambda w: w.Length()),
    ("Wire", lambda w: w.Vertices()),
    ("Wire", lambda w: w.Close()),
    ("Wire", lambda w: w.Reverse()),
    ("Wire", lambda w: w.Offset(0.1)),
    ("Wire", lambda w: w.Fillet(0.1)),
    ("Wire", lambda w: w.VertexByParameter(0.5)),
    ("Face", lambda f: f.Area()),
    ("Face", lambda f: f.Normal()),
    ("Face", lambda f: f.ExternalBoundary()),
    ("Face", lambda f: f.Vertices()),
    ("Face", lambda f: f.Triangulate()),
    ("Face", lambda f: f.Invert()),
    ("Face", lambda f: f.ContainsPoint(0, 0, 0)),
    ("Face", lambda f: f.AddInternalBoundaries([])),
] + [(kind, read) for kind in MAKERS for read in (lambda e: e.GetDictionaryValue("k"),
                                                   lambda e: e.GetDictionary())]


@pytest.mark.parametrize("kind, read, reused", both_cases(READS))
def test_reads_raise(kind, read, reused):
    stale, fresh = kept_across_clear(kind, reused)
    with creates(()):
        with raises_exactly(ValueError, STALE):
            read(stale)
    read(fresh)


@pytest.mark.parametrize("kind, write, reused", both_cases(
    [(kind, lambda e: e.SetDictionaryValue("k", 1)) for kind in MAKERS]
    + [(kind, lambda e: e.SetDictionary(D.ByKeyValue("k", 1))) for kind in MAKERS]))
def test_writes_raise_and_leave_the_newer_entity_untouched(kind, write, reused):
    stale, fresh = kept_across_clear(kind, reused)
    with creates(()):
        with raises_exactly(ValueError, STALE):
            write(stale)
    assert fresh.GetDictionary().Len() == 0
    assert fresh.GetDictionaryValue("k") is None


# (kind, call taking the stale object and a fresh object of the same kind)
ARGUMENTS = [
    ("Vertex", lambda st, fr: fr.Distance(st)),
    ("Vertex", lambda st, fr: qf.Edge.ByStartVertexEndVertex(fr, st)),
    ("Vertex", lambda st, fr: qf.Wire.ByVertices([fr, st], close=False)),
    ("Vertex", lambda st, fr: qf.Face.ByVertices([fr, fr, st])),
    ("Vertex", lambda st, fr: qf.Edge.ByOriginDirectionLength(st, [1], 1)),
    ("Vertex", lambda st, fr: qf.Edge.ByStartVertexEndVertex(st, st)),
    ("Vertex", lambda st, fr: qf.Wire.ByVertices([st, st])),
    ("Vertex", lambda st, fr: qf.Wire.Circle(origin=st)),
    ("Vertex", lambda st, fr: qf.Face.Ring(origin=st)),
    ("Edge", lambda st, fr: qf.Edge.Angle(fr, st)),
    ("Edge", lambda st, fr: fr.TrimByEdge(st)),
    ("Edge", lambda st, fr: qf.Wire.ByEdges([fr, st])),
    ("Wire", lambda st, fr: qf.Face.ByWire(st)),
    ("Wire", lambda st, fr: qf.Face.ByWires([fr, st])),
    ("Wire", lambda st, fr: qf.Face.ByWires([st])),
    ("Wire", lambda st, fr: qf.Wire.IsSimilar(fr, st)),
    ("Face", lambda st, fr: qf.Face.Angle(fr, st)),
    ("Face", lambda st, fr: fr.Project(st)),
    ("Face", lambda st, fr: qf.Edge.ByFaceNormal(st, 1.0)),
    ("Face", lambda st, fr: fr.ExternalBoundary().Project(st)),
    ("Face", lambda st, fr: qf.Mesh.ByFace(st)),
    ("Face", lambda st, fr: qf.Grid.EdgesByParameters(face=st)),
]


@pytest.mark.parametrize("kind, call, reused", both_cases(ARGUMENTS))
def test_arguments_raise_before_any_work(kind, call, reused):
    stale, fresh = kept_across_clear(kind, reused)
    with creates(()):
        with raises_exactly(ValueError, STALE):
            call(stale, fresh)


@pytest.mark.parametrize("kind, reused", [
    pytest.param(kind, reused, id=f"{kind}-{'reused' if reused else 'past_table'}")
    for kind in MAKERS for reused in (True, False)])
def test_repr_says_the_entity_no_longer_exists(kind, reused):
    stale, fresh = kept_across_clear(kind, reused)
    assert type(stale).__name__ == kind
    assert "no longer exists" not in repr(fresh)
    text = f"<{kind}: the entity no longer exists>"
    assert repr(stale) == text  # a text, never an error
    assert repr([stale]) == f"[{text}]"
    assert str([stale, stale]) == f"[{text}, {text}]"


# (kind, call taking a list of three objects of that kind)
LIST_ARGUMENTS = [
    ("Vertex", lambda items: qf.Wire.ByVertices(items, close=False)),
    ("Vertex", lambda items: qf.Face.ByVertices(items)),
    ("Vertex", lambda items: qf.Cluster.ByVertices(items)),
    ("Edge", lambda items: qf.Wire.ByEdges(items)),
    ("Edge", lambda items: qf.Cluster.ByEdges(items)),
    ("Wire", lambda items: qf.Face.ByWires(items)),
    ("Face", lambda items: qf.Shell.ByFaces(items)),
    ("Face", lambda items: qf.Cell.ByFaces(items)),
    ("Face", lambda items: qf.Cluster.ByFaces(items)),
]


@pytest.mark.parametrize("at", [0, 1, 2], ids=["first", "middle", "last"])
@pytest.mark.parametrize("kind, call, reused", both_cases(LIST_ARGUMENTS))
def test_a_stale_object_anywhere_in_a_list_raises_before_any_work(kind, call, reused, at):
    stale, fresh = kept_across_clear(kind, reused)
    items = [fresh, MAKERS[kind](3)]
    items.insert(at, stale)
    with creates((), keeps=[e for e in items if e is not stale]):
        with raises_exactly(ValueError, STALE):
            call(items)
