"""The module frame: registration, import rules, classes, binding errors."""
import importlib
import os
import inspect
import subprocess
import sys
import textwrap

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import creates, raises_exactly

ALL = ["Vertex", "Edge", "Wire", "Face", "Shell", "Cell", "CellComplex", "Cluster",
       "Topology", "Dictionary", "Vector", "Matrix", "Grid", "Graph", "Mesh",
       "clear_store", "store_stats"]

CLASS_DOCS = {
    "Vertex": "Python wrapper for Vertex", "Edge": "Python wrapper for Edge",
    "Wire": "Python wrapper for Wire", "Face": "Python wrapper for Face",
    "Shell": "Python wrapper for Shell", "Cell": "Python wrapper for Cell",
    "CellComplex": "Python wrapper for CellComplex", "Cluster": "Python wrapper for Cluster",
    "Topology": None, "Dictionary": "Python wrapper for Dictionary", "Vector": None,
    "Matrix": "Python wrapper for Matrix utility class",
    "Grid": "Python wrapper for Grid utility class",
    "Graph": "Python wrapper for Graph utility class", "Mesh": "Mesh generation",
}


def test_registration_order_and_docstring():
    assert qf.__all__ == ALL
    assert qf.__doc__ == "Python module"
    assert qf.__name__ == "quorvelid_fast"


def test_reimport_returns_the_same_module():
    assert importlib.import_module("quorvelid_fast") is qf
    del sys.modules["quorvelid_fast"]
    try:
        again = importlib.import_module("quorvelid_fast")
        assert again is qf
    finally:
        sys.modules["quorvelid_fast"] = qf


def test_second_interpreter_is_refused():
    import _xxsubinterpreters as interpreters
    interp = interpreters.create()
    try:
        path = os.path.dirname(qf.__file__)
        with pytest.raises(interpreters.RunFailedError, match="ImportError.*subinterpreters"):
            interpreters.run_string(interp, f"import sys; sys.path.insert(0, {path!r}); import quorvelid_fast")
    finally:
        interpreters.destroy(interp)


# The class checks of every class, in one place: its docstring, no subclassing, no constructor
# (a Dictionary is made by calling the class).
@pytest.mark.parametrize("name", list(CLASS_DOCS))
def test_classes(name):
    cls = getattr(qf, name)
    assert cls.__module__ == "quorvelid_fast"
    assert cls.__doc__ == CLASS_DOCS[name]
    with pytest.raises(TypeError, match="is not an acceptable base type"):
        type("Sub", (cls,), {})
    if name != "Dictionary":
        with raises_exactly(TypeError, f"No constructor defined for {name}"):
            cls()


def test_module_functions():
    assert qf.clear_store.__doc__ == "Clear all topology data"
    assert qf.store_stats.__doc__ == "Get store statistics"
    assert str(inspect.signature(qf.clear_store)) == "()"
    assert str(inspect.signature(qf.store_stats)) == "()"
    stats = qf.store_stats()
    assert isinstance(stats, tuple) and len(stats) == 8
    assert all(type(n) is int and n >= 0 for n in stats)
    with pytest.raises(TypeError):
        qf.store_stats(1)
    with pytest.raises(TypeError):
        qf.clear_store(x=1)


def test_fresh_process_store_and_clear():
    code = textwrap.dedent("""
        import quorvelid_fast as qf
        print(qf.store_stats())
        print(qf.clear_store())
        a = qf.Vertex.ByCoordinates(1, 2, 3)
        qf.clear_store()
        b = qf.Vertex.ByCoordinates(4, 5, 6)
        print(qf.store_stats())
    """)
    path = os.path.dirname(qf.__file__)
    out = subprocess.run([sys.executable, "-c", f"import sys; sys.path.insert(0, {path!r})\n" + code],
                         capture_output=True, text=True, check=True).stdout.split("\n")
    assert out[:3] == ["(0, 0, 0, 0, 0, 0, 0, 0)", "None", "(1, 0, 0, 0, 0, 0, 0, 0)"]


def test_stale_object_past_its_table_is_refused():
    qf.clear_store()
    qf.Vertex.ByCoordinates()
    stale = qf.Vertex.ByCoordinates(1, 1, 1)
    qf.clear_store()
    fresh = qf.Vertex.ByCoordinates()
    with creates(()):
        with raises_exactly(ValueError, STALE):
            stale.X()
        with raises_exactly(ValueError, STALE):
            fresh.Distance(stale)


class Hook:
    """An object whose float conversion runs Python code inside a store call."""

    def __init__(self, action):
        self.action = action

    def __float__(self):
        self.action()
        return 1.0


def test_objects_are_identities():
    a = qf.Vertex.ByCoordinates(0, 0, 0)
    b = qf.Vertex.ByCoordinates(1, 0, 0)
    qf.Wire.ByVertices([a, b], close=False)
    x, y = a.Distance(b), a.Distance(b)
    assert x == y
    # Two objects for one entity are distinct: equality and hashing are identity.
    n1, n2 = b.AdjacentVertices(), b.AdjacentVertices()
    assert len(n1) == len(n2) == 1
    assert n1[0] is not n2[0] and n1[0] != n2[0]
    assert qf.Topology.UUID(n1[0]) == qf.Topology.UUID(n2[0]) == qf.Topology.UUID(a)
    assert a == a and a != b
    assert len({a, b, a}) == 2


# The binder's texts, for instance methods, static methods and module functions.
BINDING_ERRORS = [
    (lambda v: v.X(1, False, 3), "Vertex.X() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda v: v.Distance(v, None, 1), "Vertex.Distance() takes from 1 to 2 positional arguments but 3 were given"),
    (lambda v: qf.Vertex.ByCoordinates(1, 2, 3, 4), "Vertex.ByCoordinates() takes from 0 to 3 positional arguments but 4 were given"),
    (lambda v: v.Distance(), "Vertex.Distance() missing 1 required positional argument: 'other'"),
    (lambda v: v.X(foo=1), "Vertex.X() got an unexpected keyword argument 'foo'"),
    (lambda v: v.X(1, mantissa=2), "Vertex.X() got multiple values for argument 'mantissa'"),
    (lambda v: qf.Vertex.ByCoordinates(1, x=2), "Vertex.ByCoordinates() got multiple values for argument 'x'"),
    (lambda v: qf.Vertex.ByCoordinates(w=2), "Vertex.ByCoordinates() got an unexpected keyword argument 'w'"),
]


@pytest.mark.parametrize("call,text", BINDING_ERRORS)
def test_binding_errors(call, text):
    v = qf.Vertex.ByCoordinates()
    with creates(()):
        with raises_exactly(TypeError, text):
            call(v)


def test_noargs_methods_use_the_interpreters_text():
    v = qf.Vertex.ByCoordinates()
    with pytest.raises(TypeError, match="takes no arguments"):
        v.AdjacentVertices(1)
    with pytest.raises(TypeError, match="takes no arguments"):
        qf.Vertex.Origin(1)


def test_conversion_type_error_keeps_cause_and_subclasses_pass():
    class Boom(TypeError):
        pass

    class Bad:
        def __float__(self):
            raise Boom("boom")

    with raises_exactly(Boom, "boom"):
        qf.Vertex.ByCoordinates(Bad())

    class Chained:
        def __float__(self):
            try:
                raise KeyError("inner")
            except KeyError as e:
                raise TypeError("outer") from e

    with pytest.raises(TypeError) as info:
        qf.Vertex.ByCoordinates(Chained())
    assert str(info.value) == "argument 'x': outer"
    assert isinstance(info.value.__cause__, KeyError)


def test_clear_store_inside_an_argument_conversion_is_allowed():
    errors = []

    def clear():
        try:
            qf.clear_store()
        except RuntimeError as e:
            errors.append(str(e))

    # The conversion runs before the frame: clear_store() is allowed there.
    qf.Vertex.ByCoordinates(Hook(clear))
    assert errors == []
