"""Topology moves: Translate, Rotate, Scale of any entity, the per-kind moves and the
matrix transforms."""
import math

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import (check_signatures, coords, creates, holed_square, raises_exactly, square_wire,
                     unit_square, vertex, wire)

T = qf.Topology

OFFSETS = "x=0.0, y=0.0, z=0.0"
ROTATION = "origin=None, axis=None, angle=0.0"
SCALING = "origin=None, x=1.0, y=1.0, z=1.0"
KINDS = [("Vertex", "vertex", "a vertex"), ("Edge", "edge", "an edge"), ("Wire", "wire", "a wire"),
         ("Face", "face", "a face"), ("Shell", "shell", "a shell"), ("Cell", "cell", "a cell")]

SIGNATURES = [
    ("Translate", f"(topology, {OFFSETS})",
     "Translate any topology by (x, y, z). Returns the same topology type."),
    ("Rotate", f"(topology, {ROTATION})",
     "Rotate any topology around an axis through an origin by an angle (degrees)."),
    ("Scale", f"(topology, {SCALING})", "Scale any topology about an origin by per-axis factors."),
    *[(f"Translate{k}", f"({p}, {OFFSETS})", f"Translate {n}") for k, p, n in KINDS],
    *[(f"Rotate{k}", f"({p}, {ROTATION})", f"Rotate {n} around an axis") for k, p, n in KINDS],
    *[(f"Scale{k}", f"({p}, {SCALING})", f"Scale {n} from an origin") for k, p, n in KINDS],
    ("TransformFace", "(face, matrix)", "Transform a face by a 4x4 matrix"),
    ("TransformCell", "(cell, matrix)", "Transform a cell by a 4x4 matrix"),
]

COS_90 = math.cos(90 * 0.017453292519943295)
BAD_AXIS = "Topology.Rotate - Error: the rotation axis must be a finite, non-zero vector."


def test_signatures_and_docstrings():
    check_signatures(T, SIGNATURES)


def closed_box_shell():
    return qf.Shell.ByFaces(qf.Cell.Box().Faces())


def vertices_of(entity):
    """The entity's vertices (itself for a vertex), read through a cell where the class
    has no Vertices of its own."""
    if isinstance(entity, qf.Vertex):
        return [entity]
    if isinstance(entity, qf.Shell):
        return qf.Cell.ByShell(entity).Vertices()
    if isinstance(entity, qf.CellComplex):
        return [v for c in entity.Cells() for v in c.Vertices()]
    return entity.Vertices()


def complex_of_two_boxes():
    return qf.CellComplex.ByCells([qf.Cell.Box(), qf.Cell.Box(1, 0, 0)])


# Each kind: what a translation creates (store_stats delta) and the class of the copy.
ENTITIES = [
    ("vertex", lambda: vertex(1, 2, 3), (1,), qf.Vertex),
    ("edge", lambda: qf.Edge.ByStartVertexEndVertex(vertex(), vertex(1)), (2, 1), qf.Edge),
    ("closed_wire", lambda: square_wire(), (4, 4, 1), qf.Wire),
    ("open_wire", lambda: wire((0, 0), (1, 0), (1, 1), close=False), (3, 2, 1), qf.Wire),
    ("holed_face", holed_square, (8, 8, 2, 1), qf.Face),
    ("box_shell", closed_box_shell, (8, 12, 6, 6, 1), qf.Shell),
    ("box_cell", qf.Cell.Box, (8, 12, 6, 6, 1, 1), qf.Cell),
    # Two boxes of 8 vertices each, merged: the copy keeps its own rows for both.
    ("complex", complex_of_two_boxes, (16, 24, 12, 12, 2, 2, 1), qf.CellComplex),
]


@pytest.mark.parametrize("name, make, delta, cls", ENTITIES, ids=[e[0] for e in ENTITIES])
def test_translate_every_kind_creates_a_copy(name, make, delta, cls):
    entity = make()
    before = [v.Coordinates() for v in vertices_of(entity)]
    with creates(delta):
        moved = T.Translate(entity, 1.0, 2.0, 3.0)
    assert type(moved) is cls
    after = [v.Coordinates() for v in vertices_of(moved)]
    assert after == [[x + 1.0, y + 2.0, z + 3.0] for x, y, z in before]


@pytest.mark.parametrize("name, make, delta, cls", ENTITIES[:-1], ids=[e[0] for e in ENTITIES[:-1]])
def test_per_kind_moves_match_the_generic_ones(name, make, delta, cls):
    entity = make()
    kind = cls.__name__
    o = vertex(1, 1, 1)
    pairs = [(T.Translate(entity, 1, 2, 3), getattr(T, f"Translate{kind}")(entity, 1, 2, 3)),
             (T.Rotate(entity, o, [1, 2, 3], 33), getattr(T, f"Rotate{kind}")(entity, o, [1, 2, 3], 33)),
             (T.Scale(entity, o, 2, 3, 4), getattr(T, f"Scale{kind}")(entity, o, 2, 3, 4))]
    for generic, one in pairs:
        assert type(one) is cls
        assert coords(vertices_of(generic)) == coords(vertices_of(one))


def test_translate_without_offsets_is_a_new_vertex_without_dictionary():
    v = vertex(1, 2, 3)
    v.SetDictionaryValue("k", 1)
    with creates((1,)):
        c = T.Translate(v)
    assert c is not v and c.Coordinates() == [1.0, 2.0, 3.0]
    assert c.GetDictionary().Len() == 0 and v.GetDictionary().Len() == 1


def test_rotation_is_not_rounded_and_keeps_the_origin_fixed():
    assert T.Rotate(vertex(1, 0, 0), angle=90).Coordinates() == [COS_90, 1.0, 0.0]
    assert T.Rotate(vertex(2, 1, 0), vertex(1, 1, 0), angle=90).Coordinates() == [1.0, 2.0, 0.0]


@pytest.mark.parametrize("axis, direction", [([1], (1, 0, 1)), ([0, 1], (0, 1, 1)), ([], (0, 0, 1)),
                                             ([0, 0, 1, 99], (0, 0, 1)), ((1e200, 0, 0), (1, 0, 0))])
def test_short_and_long_axes(axis, direction):
    """Missing components come from (0, 0, 1), later ones are ignored: a point on the
    axis stays where it is, and the rotation is the one about the full axis."""
    on_axis = T.Rotate(vertex(*direction), axis=axis, angle=70).Coordinates()
    assert all(abs(a - b) < 1e-15 for a, b in zip(on_axis, direction))
    p = vertex(0.3, -0.7, 0.2)
    assert T.Rotate(p, axis=axis, angle=70).Coordinates() == \
        T.Rotate(p, axis=list(direction), angle=70).Coordinates()


def test_scale_about_an_origin():
    o = vertex(1, 1, 1)
    assert T.Scale(vertex(2, 1, 1), origin=o, x=2).Coordinates() == [3.0, 1.0, 1.0]
    assert T.Scale(vertex(5, 7, 9), origin=o, x=0).Coordinates() == [1.0, 7.0, 9.0]
    # Each axis about its own coordinate of the origin.
    assert T.Scale(vertex(0, 0, 1), origin=vertex(0, 5, 2), z=2).Coordinates() == [0.0, 0.0, 0.0]


def test_closed_wire_stays_closed_and_connected():
    w = square_wire()
    c = T.Translate(w, 10)
    assert c.IsClosed() and len(c.Edges()) == 4 and len(c.Vertices()) == 4
    assert coords(c.Vertices()) == [(10.0, 0.0, 0.0), (11.0, 0.0, 0.0), (11.0, 1.0, 0.0),
                                    (10.0, 1.0, 0.0)]


def test_shared_vertices_stay_shared_and_closed_stays_closed():
    cell = T.Rotate(qf.Cell.Box(), axis=[1, 1, 1], angle=40)
    assert len(cell.Vertices()) == 8 and len(cell.Edges()) == 12
    assert qf.Shell.ByFaces(cell.Faces()).IsClosed()
    assert cell.Volume() == pytest.approx(1.0, abs=1e-12)
    assert T.Translate(unit_square(), 5).Area() == 1.0


def test_face_wire_of_one_vertex_is_copied_from_its_edges():
    """A closed wire on two vertices has one edge and a walk of one vertex."""
    face = qf.Face.ByWire(wire((0, 0), (1, 0)))
    with creates((2, 1, 1, 1)):
        c = T.Translate(face, 0, 0, 1)
    outer = c.Wires()[0]
    assert outer.IsClosed() and len(outer.Edges()) == 1
    assert coords(outer.Edges()[0].Vertices()) == [(0.0, 0.0, 1.0), (1.0, 0.0, 1.0)]


def test_translate_cell_complex():
    c = T.Translate(complex_of_two_boxes(), z=1)
    assert type(c) is qf.CellComplex and c.NumCells() == 2
    assert len(c.Faces()) == 11 and c.Volume() == 2.0


def test_transform_face_and_cell_by_a_matrix():
    face = unit_square()
    with creates((4, 4, 1, 1)):
        c = T.TransformFace(face, qf.Matrix.Identity())
    assert coords(c.Vertices()) == coords(face.Vertices())
    moved = T.TransformCell(qf.Cell.Box(), qf.Matrix.ByTranslation(1, 2, 3))
    assert type(moved) is qf.Cell and moved.CenterOfMass() == (1.5, 2.5, 3.5)


@pytest.mark.parametrize("matrix, text", [([[1, 0, 0, 0]] * 3, "Matrix must have 4 rows"),
                                          ([[1, 0, 0]] * 4, "Each row must have 4 columns")])
@pytest.mark.parametrize("method, make", [("TransformFace", unit_square), ("TransformCell", qf.Cell.Box)])
def test_matrix_shape_errors_create_nothing(method, make, matrix, text):
    entity = make()
    with creates(()), raises_exactly(ValueError, text):
        getattr(T, method)(entity, matrix)


@pytest.mark.parametrize("axis", [[0, 0, 0], [0.0, -0.0, -0.0], [math.inf, 0, 0], [0, math.nan, 1], [1, 1, -math.inf]])
@pytest.mark.parametrize("rotate", [T.Rotate, T.RotateCell])
def test_axis_without_direction_is_refused_before_creating_anything(rotate, axis):
    cell = qf.Cell.Box()
    with creates(()), raises_exactly(ValueError, BAD_AXIS):
        rotate(cell, axis=axis, angle=30)
    with creates(()), raises_exactly(ValueError, BAD_AXIS):
        rotate(cell, axis=axis)  # also at angle 0


ARGUMENT_ERRORS = [
    (lambda: T.Translate(5), ValueError, "Topology - Error: the input is not a topology object."),
    (lambda: T.Translate(5, x="a"), TypeError, "argument 'x': must be real number, not str"),
    (lambda: T.Scale(5, origin=5), TypeError,
     "argument 'origin': 'int' object cannot be converted to 'Vertex'"),
    (lambda: T.Rotate(vertex(), axis="ab"), TypeError, "argument 'axis': Can't extract `str` to `Vec`"),
    (lambda: T.Rotate(vertex(), angle=None), TypeError,
     "argument 'angle': must be real number, not NoneType"),
    (lambda: T.TranslateVertex(qf.Edge.ByStartVertexEndVertex(vertex(), vertex(1))), TypeError,
     "argument 'vertex': 'Edge' object cannot be converted to 'Vertex'"),
    (lambda: T.RotateCell(unit_square(), axis="x"), TypeError,
     "argument 'cell': 'Face' object cannot be converted to 'Cell'"),
    (lambda: T.TransformFace(unit_square(), 5), TypeError,
     "argument 'matrix': 'int' object cannot be converted to 'Sequence'"),
]


@pytest.mark.parametrize("call, exc, text", ARGUMENT_ERRORS)
def test_argument_errors(call, exc, text):
    with raises_exactly(exc, text):
        call()


def test_translate_of_an_edge_is_an_edge():
    assert type(T.Translate(qf.Edge.ByStartVertexEndVertex(vertex(), vertex(1)))) is qf.Edge


def test_stale_origin_is_refused():
    o = vertex(1, 1, 1)
    qf.clear_store()
    v = vertex()
    with creates(()), raises_exactly(ValueError, STALE):
        T.Scale(v, origin=o, x=2)


@pytest.mark.parametrize("method", ["Translate", "Rotate", "Scale"])
def test_cluster_is_refused_with_the_method_name(method):
    if not hasattr(qf.Cluster, "ByVertices"):
        pytest.skip("clusters cannot be made yet")
    cluster = qf.Cluster.ByVertices([vertex()])
    with creates(()), raises_exactly(ValueError, f"Topology.{method} - Error: unsupported type Cluster."):
        getattr(T, method)(cluster)


def test_wire_copy_keeps_orientation_flags():
    a, b, c = vertex(0, 0), vertex(1, 0), vertex(1, 1)
    w = qf.Wire.ByEdges([qf.Edge.ByStartVertexEndVertex(a, b), qf.Edge.ByStartVertexEndVertex(c, b)])
    moved = T.Translate(w, 1)
    assert moved.DebugOrientations() == w.DebugOrientations()
    assert not moved.IsClosed() and len(moved.Vertices()) == 3
