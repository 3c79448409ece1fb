"""The four dictionary methods of every entity class."""
import pytest

import quorvelid_fast as qf
from helpers import STALE, check_signatures, creates, raises_exactly, vertex

D = qf.Dictionary

NOUNS = {"Vertex": "vertex", "Edge": "edge", "Wire": "wire", "Face": "face", "Shell": "shell",
         "Cell": "cell", "CellComplex": "cell complex", "Cluster": "cluster"}


@pytest.mark.parametrize("cls", list(NOUNS))
def test_signatures_and_docstrings(cls):
    noun = NOUNS[cls]
    check_signatures(getattr(qf, cls), [
        ("GetDictionary", "($self)", f"Get the dictionary attached to this {noun}"),
        ("SetDictionary", "($self, dictionary)", f"Set the dictionary for this {noun}"),
        ("SetDictionaryValue", "($self, key, value)",
         f"Set a single key-value pair in the {noun}'s dictionary"),
        ("GetDictionaryValue", "($self, key)", f"Get a value from the {noun}'s dictionary"),
    ])


def make_vertex():
    return vertex(1, 2, 3)


def make_edge():
    return qf.Edge.ByStartVertexEndVertex(vertex(), vertex(1))


def make_wire():
    return qf.Wire.ByVertices([vertex(), vertex(1), vertex(1, 1)])


ENTITIES = pytest.mark.parametrize("make", [make_vertex, make_edge, make_wire],
                                   ids=["Vertex", "Edge", "Wire"])


@ENTITIES
def test_values_are_set_read_and_replaced_in_place(make):
    e = make()
    assert e.GetDictionary().Len() == 0
    assert e.GetDictionaryValue("k") is None
    with creates(()):
        for key, value in [("k", 1), ("b", "x"), ("a", None)]:
            assert e.SetDictionaryValue(key, value) is None
    assert e.GetDictionaryValue("k") == 1
    e.SetDictionaryValue("k", 2.5)
    assert e.GetDictionaryValue("k") == 2.5
    assert e.GetDictionary().Keys() == ["k", "b", "a"]
    e.SetDictionaryValue("d", {"a": 1})
    assert e.GetDictionaryValue("d") == "{'a': 1}"
    assert make().GetDictionary().Len() == 0  # each entity has its own map


@ENTITIES
def test_maps_cross_as_independent_copies(make):
    e = make()
    e.SetDictionaryValue("old", 1)
    d = D.ByKeysValues(["x", "y"], [1, [2]])
    assert e.SetDictionary(d) is None
    d.SetValueAtKey("x", "changed after")
    assert e.GetDictionary().PythonDictionary() == {"x": 1, "y": [2]}  # "old" is gone

    out = e.GetDictionary()
    out.SetValueAtKey("y", "changed copy")
    assert e.GetDictionaryValue("y") == [2]
    e.GetDictionaryValue("y").append(3)
    assert e.GetDictionaryValue("y") == [2]
    assert out.ValueAtKey("x") == 1 and d.ValueAtKey("x") == "changed after"


def test_map_values_come_back_as_new_dicts():
    v = make_vertex()
    v.SetDictionary(D.FromJSON('{"m": {"b": 1, "a": [true, {"c": null}]}}'))
    first = v.GetDictionaryValue("m")
    assert first == {"b": 1, "a": [True, {"c": None}]}
    assert list(first) == ["b", "a"]
    first["b"] = 2
    second = v.GetDictionaryValue("m")
    assert second is not first and second["b"] == 1


def test_objects_of_the_same_entity_share_one_map():
    a, b = vertex(), vertex(1)
    first = qf.Edge.ByStartVertexEndVertex(a, b)
    again = qf.Edge.ByStartVertexEndVertex(b, a)  # the recorded edge of the pair
    first.SetDictionaryValue("k", "shared")
    assert again.GetDictionaryValue("k") == "shared"
    wire = qf.Wire.ByVertices([a, b], close=False)
    assert wire.Edges()[0].GetDictionaryValue("k") == "shared"


@ENTITIES
def test_argument_errors_change_nothing(make):
    e = make()
    e.SetDictionaryValue("k", 1)
    with creates(()):
        with raises_exactly(TypeError, "argument 'key': 'int' object cannot be converted to 'PyString'"):
            e.SetDictionaryValue(1, 2)
        with raises_exactly(TypeError, "argument 'key': 'bytes' object cannot be converted to 'PyString'"):
            e.GetDictionaryValue(b"k")
        with raises_exactly(TypeError, "argument 'dictionary': 'dict' object cannot be converted to 'Dictionary'"):
            e.SetDictionary({"a": 1})
        with pytest.raises(UnicodeEncodeError):
            e.SetDictionaryValue("\udc80", 1)
        with pytest.raises(TypeError):
            e.GetDictionary(1)
    assert e.GetDictionary().PythonDictionary() == {"k": 1}


class Hook:
    """A value whose __index__ runs an action (errors kept) and then gives 7."""
    def __init__(self, action):
        self.action, self.results = action, []

    def __index__(self):
        try:
            self.results.append(self.action())
        except Exception as exc:  # the conversion would discard it: keep it for the test
            self.results.append(exc)
        return 7


def test_value_hooks_can_read_the_same_entity():
    v = make_vertex()
    v.SetDictionaryValue("k", "before")
    hook = Hook(lambda: (v.GetDictionaryValue("k"), v.GetDictionary().Keys(), v.X()))
    v.SetDictionaryValue("k", hook)
    assert hook.results == [("before", ["k"], 1.0)]
    assert v.GetDictionaryValue("k") == 7


def test_clear_store_from_a_value_hook_is_refused_and_changes_nothing():
    v = make_vertex()
    hook = Hook(qf.clear_store)
    with creates(()):
        v.SetDictionaryValue("k", hook)
    [error] = hook.results
    assert type(error) is RuntimeError
    assert str(error) == "clear_store() cannot run while a store operation is in progress"
    assert v.GetDictionaryValue("k") == 7 and v.Coordinates() == [1.0, 2.0, 3.0]


def test_set_dictionary_with_a_dictionary_in_exclusive_use():
    v = make_vertex()
    d = D()
    hook = Hook(lambda: v.SetDictionary(d))
    d.SetValueAtKey("k", hook)
    assert [str(r) for r in hook.results] == ["Already mutably borrowed"]
    assert type(hook.results[0]) is RuntimeError
    assert v.GetDictionary().Len() == 0


def test_stale_objects_are_refused_before_any_work():
    v, e = make_vertex(), make_edge()
    qf.clear_store()
    hook = Hook(lambda: "ran")
    for obj in (v, e):
        with creates(()):
            for call in (lambda: obj.GetDictionary(),
                         lambda: obj.SetDictionary(D()),
                         lambda: obj.SetDictionaryValue("k", hook),
                         lambda: obj.GetDictionaryValue("k")):
                with raises_exactly(ValueError, STALE):
                    call()
    assert hook.results == []
