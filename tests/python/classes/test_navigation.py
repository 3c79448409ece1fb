"""Navigation: every kind to every kind through Topology, SubTopologies and the typed
shortcuts."""
import pytest

import quorvelid_fast as qf
from helpers import check_signatures, raises_exactly, square_wire, vertex, wire

T = qf.Topology
NOT_TOPOLOGY = "Topology - Error: the input is not a topology object."
TARGETS = ["Vertices", "Edges", "Wires", "Faces", "Shells", "Cells", "CellComplexes"]
TARGET_CLASSES = [qf.Vertex, qf.Edge, qf.Wire, qf.Face, qf.Shell, qf.Cell, qf.CellComplex]

SIGNATURES = [(name, "(topology)", f"Get the {noun} of any topology.") for name, noun in zip(
    TARGETS, ["vertices", "edges", "wires", "faces", "shells", "cells", "cell complexes"])] + [
    ("SubTopologies", '(topology, subTopologyType="vertex")',
     'Get the sub-topologies of the given type ("vertex", "edge", "wire",\n'
     '"face", "shell", "cell", "cellcomplex"; singular or plural).'),
    ("ExplodeCellToFaces", "(cell)", "Explode a cell into its constituent faces"),
    ("ExplodeCellToEdges", "(cell)", "Explode a cell into its constituent edges"),
    ("ExplodeCellToVertices", "(cell)", "Explode a cell into its constituent vertices"),
    ("ExplodeCellComplexToCells", "(cc)", "Explode a CellComplex into its constituent cells"),
    ("ExplodeFaceToEdges", "(face)", "Explode a face into its constituent edges"),
    ("ExplodeFaceToVertices", "(face)", "Explode a face into its constituent vertices"),
    ("ExplodeWireToEdges", "(wire)", "Explode a wire into its constituent edges"),
    ("ExplodeWireToVertices", "(wire)", "Explode a wire into its constituent vertices"),
    ("FacesAdjacentToEdge", "(edge)", "Get faces adjacent to an edge (shared by the edge)"),
    ("WiresContainingEdge", "(edge)", "Get wires containing an edge"),
    ("AdjacentVertices", "(vertex)", "Get adjacent vertices of a vertex"),
    ("AdjacentEdges", "(edge)", "Get adjacent edges of an edge (sharing a vertex)"),
]


def test_signatures_and_docstrings():
    check_signatures(T, SIGNATURES)


def ids(entities):
    return [T.UUID(e) for e in entities]


def first_seen(*lists):
    out = []
    for items in lists:
        out += [i for i in ids(items) if i not in out]
    return out


@pytest.fixture
def two_boxes():
    """Two unit boxes side by side merged into a complex: b's shell lists a's +X face."""
    a, b = qf.Cell.Box(), qf.Cell.Box(1, 0, 0)
    cc = qf.CellComplex.ByCells([a, b])
    shared = a.Faces()[5]
    return {"a": a, "b": b, "cc": cc, "shared": shared,
            "Vertex": shared.Vertices()[0], "Edge": shared.Edges()[0],
            "Wire": shared.ExternalBoundary(), "Face": shared,
            "Shell": T.Shells(b)[0], "Cell": b, "CellComplex": cc,
            "Cluster": qf.Cluster.ByCells([a, b])}


# Rows: source kind; columns: vertices, edges, wires, faces, shells, cells, cell complexes.
TABLE = {
    "Vertex": [1, 3, 0, 0, 0, 0, 0],
    "Edge": [2, 1, 2, 2, 0, 0, 0],
    "Wire": [4, 4, 1, 1, 0, 0, 0],
    "Face": [4, 4, 1, 1, 2, 2, 0],
    "Shell": [8, 16, 6, 6, 1, 1, 0],
    "Cell": [8, 16, 6, 6, 1, 1, 1],
    "CellComplex": [12, 24, 11, 11, 2, 2, 1],
    "Cluster": [12, 24, 0, 11, 0, 2, 0],
}


@pytest.mark.parametrize("source", list(TABLE))
def test_every_kind_to_every_kind(two_boxes, source):
    entity = two_boxes[source]
    got = [getattr(T, name)(entity) for name in TARGETS]
    assert [len(r) for r in got] == TABLE[source]
    for result, cls in zip(got, TARGET_CLASSES):
        assert all(type(e) is cls for e in result)
    # SubTopologies in both spellings gives the same entities in the same order.
    for name, result in zip(TARGETS, got):
        singular = {"Vertices": "vertex", "CellComplexes": "cellcomplex"}.get(
            name, name[:-1].lower())
        assert ids(T.SubTopologies(entity, singular)) == ids(result)
        assert ids(T.SubTopologies(entity, name.upper())) == ids(result)


def test_first_seen_orders_over_the_cells(two_boxes):
    a, b, cc = two_boxes["a"], two_boxes["b"], two_boxes["cc"]
    assert ids(T.Vertices(cc)) == first_seen(a.Vertices(), b.Vertices())
    assert ids(T.Edges(cc)) == first_seen(a.Edges(), b.Edges())
    assert ids(T.Wires(cc)) == first_seen(T.Wires(a), T.Wires(b))
    assert ids(T.Faces(cc)) == first_seen(a.Faces(), b.Faces())
    assert ids(T.Shells(cc)) == first_seen(T.Shells(a), T.Shells(b))
    assert ids(T.Cells(cc)) == ids([a, b])
    assert ids(T.Cells(two_boxes["shared"])) == ids([a, b])
    assert ids(T.Faces(two_boxes["Cluster"])) == ids(T.Faces(cc))
    assert ids(T.CellComplexes(b)) == ids([cc])


def test_the_source_itself_is_a_new_object():
    v = vertex()
    (again,) = T.Vertices(v)
    assert again is not v and T.UUID(again) == T.UUID(v)


def test_unrelated_kinds_are_empty():
    v = vertex()
    assert [len(getattr(T, n)(v)) for n in TARGETS[2:]] == [0] * 5
    cl = qf.Cluster.ByCells([qf.Cell.Box()])
    assert T.Wires(cl) == [] and T.Shells(cl) == [] and T.CellComplexes(cl) == []
    assert T.CellComplexes(qf.Cell.Box()) == []


def test_repeats_as_the_lists_keep_them():
    p = vertex(1, 1)
    assert ids(T.Vertices(qf.Edge.ByStartVertexEndVertex(p, p))) == [T.UUID(p)] * 2
    assert len(T.Vertices(square_wire(close=False))) == 4
    assert len(T.Vertices(wire((0, 0), (1, 0), (1, 1)))) == 3
    outer = wire((0, 0), (4, 0), (4, 4), (0, 4))
    hole = wire((1, 1), (2, 1), (2, 2))
    face = qf.Face.ByWires([outer, hole])
    assert ids(T.Edges(face)) == ids(outer.Edges() + hole.Edges())
    assert ids(T.Vertices(face)) == ids(outer.Vertices() + hole.Vertices())
    shell = qf.Shell.ByFaces([face])
    c1, c2 = qf.Cell.ByShell(shell), qf.Cell.ByShell(shell)
    assert ids(T.Cells(shell)) == ids([c1, c2])


@pytest.mark.parametrize("text", ["vertex", "VERTICES", "Vertex", "Faces", "CellComplex",
                                  "cellcomplexes", "EDGES", "Wire", "shells", "CELL"])
def test_accepted_texts(text):
    box = qf.CellComplex.Box().Cells()[0]  # a cell of a complex reaches every kind
    assert len(T.SubTopologies(box, text)) > 0


def test_default_text_is_vertex():
    box = qf.Cell.Box()
    assert ids(T.SubTopologies(box)) == ids(T.Vertices(box))


@pytest.mark.parametrize("text,shown", [
    ("cluster", "cluster"), ("Clusters", "clusters"), ("Vertexes", "vertexes"),
    ("topology", "topology"), (" edge", " edge"), ("cell_complex", "cell_complex"),
    ("cell complex", "cell complex"), ("", ""),
    # The message carries the full lower-case mapping, not an ASCII fold.
    ("ÉDGE", "édge"), ("ΣΑ", "σα"), ("İ", "i̇"),
])
def test_unknown_texts(text, shown):
    with raises_exactly(ValueError,
                        f"Topology.SubTopologies - Error: unknown sub-topology type '{shown}'."):
        T.SubTopologies(qf.Cell.Box(), text)


@pytest.mark.parametrize("call,exc,text", [
    (lambda: T.SubTopologies(3, "nothing"), ValueError, NOT_TOPOLOGY),
    (lambda: T.SubTopologies(vertex(), None), TypeError,
     "argument 'subTopologyType': 'NoneType' object cannot be converted to 'PyString'"),
    (lambda: T.Vertices("x"), ValueError, NOT_TOPOLOGY),
    (lambda: T.CellComplexes(None), ValueError, NOT_TOPOLOGY),
    (lambda: T.ExplodeCellComplexToCells(qf.Cell.Box()), TypeError,
     "argument 'cc': 'Cell' object cannot be converted to 'CellComplex'"),
    (lambda: T.AdjacentVertices(qf.Cell.Box()), TypeError,
     "argument 'vertex': 'Cell' object cannot be converted to 'Vertex'"),
])
def test_errors(call, exc, text):
    with raises_exactly(exc, text):
        call()


def test_typed_shortcuts_return_their_collectors_lists():
    box = qf.Cell.Box()
    face = box.Faces()[0]
    w = face.ExternalBoundary()
    e = w.Edges()[0]
    v = e.StartVertex()
    cc = qf.CellComplex.ByCells([box])
    cases = [
        (T.ExplodeCellToFaces(box), box.Faces()), (T.ExplodeCellToEdges(box), box.Edges()),
        (T.ExplodeCellToVertices(box), box.Vertices()),
        (T.ExplodeCellComplexToCells(cc), cc.Cells()),
        (T.ExplodeFaceToEdges(face), face.Edges()), (T.ExplodeFaceToVertices(face), face.Vertices()),
        (T.ExplodeWireToEdges(w), w.Edges()), (T.ExplodeWireToVertices(w), w.Vertices()),
        (T.FacesAdjacentToEdge(e), e.Faces()), (T.WiresContainingEdge(e), e.Wires()),
        (T.AdjacentVertices(v), v.AdjacentVertices()), (T.AdjacentEdges(e), e.AdjacentEdges()),
    ]
    for got, expected in cases:
        assert ids(got) == ids(expected)
    assert len(T.ExplodeWireToVertices(wire((0, 0), (1, 0), (1, 1), close=False))) == 3
    assert T.UUID(e) not in ids(T.AdjacentEdges(e))
