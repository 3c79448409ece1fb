"""Reference counts: a call repeated many times leaves its arguments with the references they
had, and leaves no object behind (container objects, instances of the module's classes and,
through tracemalloc, any other object the interpreter allocates)."""
import gc
import sys
import tracemalloc

import pytest

import quorvelid_fast as qf
from helpers import holed_square, square_corners, unit_square, vertex, wire

D = qf.Dictionary

# Every instance of a heap type holds a reference to its type, so the types' own counts
# add up to the live instances of the module's classes.
CLASSES = [qf.Vertex, qf.Edge, qf.Wire, qf.Face, qf.Shell, qf.Cell, qf.CellComplex, qf.Cluster,
           qf.Dictionary, qf.Mesh]

REPEATS = 200
WARM_UP = 3

# A leaked object is at least 24 bytes, so REPEATS calls that leak one each add several KiB;
# what the interpreter keeps on its free lists stays well below this.
LEAK_BYTES = 1024


def watched(value):
    """The value and everything nested in it, but the shared singletons and small ints
    (their counts move with whatever else the interpreter does)."""
    out, stack = [], [value]
    while stack:
        v = stack.pop()
        if v is None or v is Ellipsis or type(v) is bool or (type(v) is int and -5 <= v <= 256):
            continue
        out.append(v)
        if isinstance(v, (list, tuple)):
            stack.extend(v)
        elif isinstance(v, dict):
            stack.extend(v.keys())
            stack.extend(v.values())
    return out


def live_instances():
    return sum(sys.getrefcount(cls) for cls in CLASSES)


def tracked_objects():
    # A collection stops tracking the tuples that hold only untracked items, one level of
    # nesting per pass: collect until the count settles.
    count = -1
    while True:
        gc.collect()
        settled, count = count, len(gc.get_objects())
        if count == settled:
            return count


def one_call(call, args, error):
    if error is None:
        call(*args)
        return
    try:
        call(*args)
    except error:
        pass
    else:
        raise AssertionError("no " + error.__name__)


NESTED = {"a": [1, 2.5, "x", None, True, [3, [4.5]]], "b": {"c": "d"}, "e": 1 << 70}
JSON = '{"m": {"b": 1, "a": [true, {"c": null}, 2.5, "s"]}, "n": [1, [2, [3]]]}'

# (id, setup returning (call, args), the error the call raises or None)
CASES = [
    # constructors
    ("vertex_by_coordinates", lambda: (qf.Vertex.ByCoordinates, [1.5, 2.5, 3.5]), None),
    ("edge_by_vertices", lambda: (qf.Edge.ByStartVertexEndVertex, [vertex(), vertex(1)]), None),
    ("edge_by_coordinates", lambda: (qf.Edge.ByCoordinates, [0.5, 0, 0, 1.5, 2, 3]), None),
    ("face_shape", lambda: (lambda o, r: qf.Face.Circle(origin=o, radius=r, sides=8),
                            [vertex(1), 2.5]), None),
    ("dictionary_by_keys_values", lambda: (D.ByKeysValues, [["a", "b"], [[1.5], "x"]]), None),
    ("dictionary_by_python_dictionary", lambda: (D.ByPythonDictionary, [NESTED]), None),
    # queries returning floats, tuples and lists
    ("vertex_coordinates", lambda: (lambda v, o: v.Coordinates(o, 3), [vertex(1, 2, 3), "zyx"]),
     None),
    ("vertex_distance", lambda: (lambda a, b: a.Distance(b), [vertex(), vertex(3, 4)]), None),
    ("edge_length", lambda: (lambda e: e.Length(), [qf.Edge.ByCoordinates(0, 0, 0, 3, 4, 0)]),
     None),
    ("face_bounding_box", lambda: (lambda f: f.BoundingBox(), [unit_square()]), None),
    ("face_plane_equation", lambda: (lambda f: f.PlaneEquation(), [unit_square()]), None),
    ("face_vertices", lambda: (lambda f: f.Vertices(), [holed_square()]), None),
    ("face_triangulate", lambda: (lambda f: f.Triangulate(), [holed_square()]), None),
    ("wire_interior_angles", lambda: (lambda w: w.InteriorAngles(), [wire((0, 0), (2, 0),
                                                                          (0, 2))]), None),
    ("edge_adjacent_edges", lambda: (lambda e: e.AdjacentEdges(), [unit_square().Edges()[0]]),
     None),
    # calls that take lists of entities
    ("wire_by_vertices", lambda: (qf.Wire.ByVertices, [square_corners(), True]), None),
    ("wire_by_edges", lambda: (qf.Wire.ByEdges, [unit_square().Edges()]), None),
    ("face_by_vertices", lambda: (qf.Face.ByVertices, [square_corners()]), None),
    ("face_by_wires", lambda: (qf.Face.ByWires, [[wire((0, 0), (4, 0), (4, 4)),
                                                  wire((1, 1), (2, 1), (2, 2))]]), None),
    ("face_with_holes", lambda: (qf.Face.ByExternalInternalBoundaries,
                                 [wire((0, 0), (4, 0), (4, 4), (0, 4)),
                                  [wire((1, 1), (3, 1), (3, 3), (1, 3))]]), None),
    # dictionaries: set and get with nested values
    ("entity_set_value", lambda: (lambda v, k, x: v.SetDictionaryValue(k, x),
                                  [vertex(), "key", NESTED["a"]]), None),
    ("entity_get_value", lambda: (lambda v, k: v.GetDictionaryValue(k),
                                  [with_value(vertex(), "key", NESTED["a"]), "key"]), None),
    ("entity_set_dictionary", lambda: (lambda f, d: f.SetDictionary(d),
                                       [unit_square(), D.ByPythonDictionary(NESTED)]), None),
    ("entity_get_dictionary", lambda: (lambda f: f.GetDictionary().PythonDictionary(),
                                       [with_value(unit_square(), "k", NESTED["a"])]), None),
    ("dictionary_set_value", lambda: (lambda d, k, x: d.SetValueAtKey(k, x),
                                      [D(), "key", NESTED["a"]]), None),
    ("dictionary_value_at_key", lambda: (lambda d, k: d.ValueAtKey(k),
                                         [D.ByPythonDictionary(NESTED), "a"]), None),
    ("dictionary_python_dictionary", lambda: (lambda d: d.PythonDictionary(),
                                              [D.ByPythonDictionary(NESTED)]), None),
    ("dictionary_merge", lambda: (lambda d, o: d.Merge(o), [D.ByPythonDictionary(NESTED),
                                                           D.ByKeyValue("z", [1.5])]), None),
    # JSON and mesh text
    ("from_json", lambda: (D.FromJSON, [JSON]), None),
    ("to_json", lambda: (lambda d: d.ToJSON(), [D.FromJSON(JSON)]), None),
    ("mesh_by_face", lambda: (qf.Mesh.ByFace, [holed_square()]), None),
    ("mesh_obj", lambda: (lambda m: m.ToOBJ(), [qf.Mesh.ByFace(holed_square())]), None),
    ("mesh_stl", lambda: (lambda m: m.ToSTL(), [qf.Mesh.ByFace(holed_square())]), None),
    # argument errors
    ("bad_float", lambda: (qf.Vertex.ByCoordinates, [1.5, "2"]), TypeError),
    ("bad_list_item", lambda: (qf.Wire.ByVertices, [[vertex(), vertex(1), 2.5]]), TypeError),
    ("bad_entity_kind", lambda: (qf.Edge.ByFaceNormal, [wire((0, 0), (1, 0)), 1.0]), TypeError),
    ("bad_keyword", lambda: (lambda v, x: v.X(foo=x), [vertex(), 1.5]), TypeError),
    ("bad_dictionary_key", lambda: (lambda d, k: d.SetValueAtKey(k, 1), [D(), 1.5]), TypeError),
    # domain errors
    ("short_wire", lambda: (qf.Wire.ByVertices, [[vertex()]]), ValueError),
    ("negative_area", lambda: (lambda f, a: f.ScaleToArea(a), [unit_square(), -1.5]),
     ValueError),
    ("bad_json", lambda: (D.FromJSON, ['{"a": [1, 2.5,']), ValueError),
]


def with_value(entity, key, value):
    entity.SetDictionaryValue(key, value)
    return entity


@pytest.mark.parametrize("setup, error", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_repeated_calls_leave_no_reference_behind(setup, error):
    call, args = setup()
    objects = watched(args)
    for _ in range(WARM_UP):  # caches filled once per process (interned names, type slots)
        one_call(call, args, error)
    # Only ints are made between the two counts of tracked objects, so the counts compare.
    refs = [sys.getrefcount(o) for o in objects]
    # Garbage left by earlier tests is collected before the instances are counted: counted
    # live, it would vanish at the collection after the calls.
    tracked = tracked_objects()
    instances = live_instances()
    tracemalloc.start()
    try:
        start = tracemalloc.get_traced_memory()[0]
        for _ in range(REPEATS):
            one_call(call, args, error)
        gc.collect()
        grown = tracemalloc.get_traced_memory()[0] - start
    finally:
        tracemalloc.stop()
    assert tracked_objects() == tracked
    assert live_instances() == instances
    assert [sys.getrefcount(o) for o in objects] == refs
    assert grown < LEAK_BYTES
