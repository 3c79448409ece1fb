"""Topology: recognising any entity, its dictionary, and its centres as new vertices."""
import pytest

import quorvelid_fast as qf
from helpers import check_signatures, creates, raises_exactly, unit_square, vertex, wire

T = qf.Topology
D = qf.Dictionary
NOT_TOPOLOGY = "Topology - Error: the input is not a topology object."

SIGNATURES = [
    ("Type", "(topology)", "The quorvelidpy integer type code (Vertex=1, Edge=2, Wire=4, Face=8,\n"
     "Shell=16, Cell=32, CellComplex=64, Cluster=128)."),
    ("TypeAsString", "(topology)",
     'The quorvelidpy type name of any topology ("Vertex", "Edge", ...).'),
    ("UUID", "(topology)", "A stable per-entity id (the kernel TopologyId) for any topology. Two\n"
     "references to the same kernel entity share the same UUID."),
    ("IsInstance", "(topology, type_name)",
     'True if the topology is of the given type name (case-insensitive);\n"Topology" always matches.'),
    ("Dictionary", "(topology)", "Get the dictionary attached to any topology."),
    ("SetDictionary", "(topology, dictionary)",
     "Attach a dictionary to any topology and return the topology."),
    ("Centroid", "(topology)", "The centroid (average of vertices) of any topology, as a Vertex."),
    ("CenterOfMass", "(topology)", "The center of mass of any topology, as a Vertex."),
]


def test_signatures_and_docstrings():
    check_signatures(T, SIGNATURES)


# One entity of every kind, in kind order.
MAKERS = {
    "Vertex": lambda: vertex(1, 2, 3),
    "Edge": lambda: qf.Edge.ByStartVertexEndVertex(vertex(), vertex(2)),
    "Wire": lambda: wire((0, 0), (2, 0), (2, 2), close=False),
    "Face": unit_square,
    "Shell": lambda: qf.Shell.ByFaces([unit_square()]),
    "Cell": qf.Cell.Box,
    "CellComplex": qf.CellComplex.Box,
    "Cluster": lambda: qf.Cluster.ByVertices([vertex()]),
}
KINDS = pytest.mark.parametrize("name", list(MAKERS))


@KINDS
def test_type_code_and_name(name):
    e = MAKERS[name]()
    assert T.Type(e) == 1 << list(MAKERS).index(name)
    assert T.TypeAsString(e) == name and type(T.TypeAsString(e)) is str


def test_uuid_is_the_entity_identity_and_grows_with_creation():
    e = MAKERS["Edge"]()
    first, again = T.Vertices(e)[0], T.Vertices(e)[0]
    assert first is not again and T.UUID(first) == T.UUID(again)
    later = qf.Cluster.ByEdges([e])
    assert T.UUID(later) > T.UUID(e) > T.UUID(first)


def test_recognition_needs_no_store():
    v = vertex()
    qf.clear_store()
    assert T.Type(v) == 1 and T.TypeAsString(v) == "Vertex" and T.IsInstance(v, "vertex")


@pytest.mark.parametrize("name,text,expected", [
    ("Face", "FACE", True), ("Face", "face", True), ("Face", "Face", True),
    ("Face", "Faces", False), ("Face", "Topology ", False), ("Face", "", False),
    ("Face", "tOpOlOgY", True), ("Face", "TOPOLOGY", True), ("Face", "edge", False),
    ("CellComplex", "cell", False), ("CellComplex", "CellComplex", True),
    ("CellComplex", "cell complex", False), ("Cluster", "CLUSTER", True),
])
def test_is_instance(name, text, expected):
    assert T.IsInstance(MAKERS[name](), text) is expected


@pytest.mark.parametrize("call,exc,text", [
    (lambda: T.Type(3), ValueError, NOT_TOPOLOGY),
    (lambda: T.TypeAsString("Vertex"), ValueError, NOT_TOPOLOGY),
    (lambda: T.UUID(None), ValueError, NOT_TOPOLOGY),
    (lambda: T.IsInstance(3, "face"), ValueError, NOT_TOPOLOGY),
    (lambda: T.IsInstance(unit_square(), 3), TypeError,
     "argument 'type_name': 'int' object cannot be converted to 'PyString'"),
    (lambda: T.IsInstance(3, 3), TypeError,
     "argument 'type_name': 'int' object cannot be converted to 'PyString'"),
    (lambda: T.Dictionary(3), ValueError, "Topology.Dictionary - Error: not a topology object."),
    (lambda: T.SetDictionary("x", D.ByKeyValue("k", 1)), ValueError,
     "Topology.SetDictionary - Error: not a topology object."),
    (lambda: T.SetDictionary("x", "y"), TypeError,
     "argument 'dictionary': 'str' object cannot be converted to 'Dictionary'"),
    (lambda: T.Centroid(3), ValueError, NOT_TOPOLOGY),
    (lambda: T.CenterOfMass([]), ValueError, NOT_TOPOLOGY),
])
def test_errors(call, exc, text):
    with raises_exactly(exc, text):
        call()


@KINDS
def test_dictionary_of_every_kind(name):
    e = MAKERS[name]()
    got = T.Dictionary(e)
    assert type(got) is D and got.Len() == 0
    given = D.ByKeysValues(["a", "b"], [1, "x"])
    assert T.SetDictionary(e, given) is e
    given.SetValueAtKey("a", 99)  # the entity kept its own copy
    assert T.Dictionary(e).PythonDictionary() == {"a": 1, "b": "x"}
    assert e.GetDictionaryValue("b") == "x"
    read = T.Dictionary(e)
    read.SetValueAtKey("c", 3)  # and a read is a copy too
    assert T.Dictionary(e).Len() == 2
    assert T.SetDictionary(e, D.ByKeyValue("z", 0)) is e
    assert T.Dictionary(e).Keys() == ["z"]  # replaced whole, not merged


# ---- centres ----

def xyz(v):
    return tuple(v.Coordinates())


@KINDS
def test_centres_are_new_vertices_every_call(name):
    e = MAKERS[name]()
    for method in (T.Centroid, T.CenterOfMass):
        with creates((1,)):
            c = method(e)
        assert type(c) is qf.Vertex and T.UUID(c) > T.UUID(e)
        assert T.UUID(method(e)) != T.UUID(c)


@pytest.mark.parametrize("name,centroid,center_of_mass", [
    ("Vertex", (1, 2, 3), (1, 2, 3)),
    ("Edge", (1, 0, 0), (1, 0, 0)),
    ("Wire", (4 / 3, 2 / 3, 0), (4 / 3, 2 / 3, 0)),
    ("Face", (0.5, 0.5, 0), (0.5, 0.5, 0)),
    ("Shell", (0.5, 0.5, 0), (0.5, 0.5, 0)),
    ("Cell", (0.5, 0.5, 0.5), (0.5, 0.5, 0.5)),
    ("CellComplex", (0.5, 0.5, 0.5), (0.5, 0.5, 0.5)),
    ("Cluster", (0, 0, 0), (0, 0, 0)),
])
def test_centres_of_every_kind(name, centroid, center_of_mass):
    e = MAKERS[name]()
    assert xyz(T.Centroid(e)) == pytest.approx(centroid, abs=1e-15)
    assert xyz(T.CenterOfMass(e)) == pytest.approx(center_of_mass, abs=1e-15)


def test_centroid_counts_listed_repeats():
    assert xyz(T.Centroid(wire((0, 0), (2, 0), (2, 2)))) == pytest.approx((4 / 3, 2 / 3, 0))
    assert xyz(T.Centroid(wire((0, 0), (2, 0), (0, 0), close=False))) == pytest.approx(
        (2 / 3, 0, 0))
    p = vertex(3, 4, 5)
    assert xyz(T.Centroid(qf.Edge.ByStartVertexEndVertex(p, p))) == (3.0, 4.0, 5.0)


def test_face_with_a_hole_centre_is_the_mean_of_its_corners():
    face = qf.Face.ByWires([wire((0, 0), (4, 0), (4, 4), (0, 4)), wire((1, 1), (2, 1), (2, 2),
                                                                         (1, 2))])
    assert xyz(T.CenterOfMass(face)) == (14 / 8, 14 / 8, 0.0)


def test_shell_centre_of_mass_is_weighted_by_area():
    shell = qf.Shell.ByFaces([unit_square(), qf.Face.ByVertices(
        [vertex(1, 0), vertex(3, 0), vertex(3, 2), vertex(1, 2)])])
    assert xyz(T.CenterOfMass(shell)) == ((0.5 + 4 * 2) / 5, (0.5 + 4 * 1) / 5, 0.0)
    assert xyz(T.Centroid(shell)) == (1.25, 0.75, 0.0)  # eight distinct corners


def test_complex_centre_of_mass_is_weighted_by_volume():
    small, big = qf.Cell.Box(), qf.Cell.Box(1, 0, 0, 3, 1, 1)
    cc = qf.CellComplex.ByCells([small, big])
    assert xyz(T.CenterOfMass(cc)) == ((0.5 + 3 * 2.5) / 4, 0.5, 0.5)
    assert xyz(T.CenterOfMass(qf.CellComplex.ByCells([big, big]))) == (2.5, 0.5, 0.5)
    flat = qf.CellComplex.ByCells([qf.Cell.ByFaces([unit_square(z=7)])])
    assert xyz(T.CenterOfMass(flat)) == (0.0, 0.0, 0.0)
    assert xyz(T.CenterOfMass(qf.CellComplex.ByCells([]))) == (0.0, 0.0, 0.0)
