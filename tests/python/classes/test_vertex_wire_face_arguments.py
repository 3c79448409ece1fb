"""Arguments of the Vertex, Wire and Face methods (the shape generators have their own file):
conversion runs in signature order whatever order the call gives them in, and the parameters
accepted without effect are still converted."""
import inspect

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import creates, raises_exactly, unit_square, vertex, wire

SHAPES = {"Square", "Rectangle", "Circle", "Ellipse", "Star", "Squircle", "Line", "Spiral", "Ring",
          "Trapezoid", "LShape", "TShape", "CShape", "IShape", "CrossShape"}


class Unconvertible:
    """Neither a number, a str, a bool, a sequence nor an entity: every converter refuses it."""


def methods_with_parameters():
    for cls in (qf.Vertex, qf.Wire, qf.Face):
        for name in sorted(vars(cls)):
            method = getattr(cls, name)
            if name.startswith("_") or name in SHAPES or not callable(method):
                continue
            params = [p for p in inspect.signature(method).parameters if p != "self"]
            if params:
                yield cls, name, params


@pytest.fixture
def instances():
    face = unit_square()
    return {qf.Vertex: vertex(1, 2, 3), qf.Wire: face.ExternalBoundary(), qf.Face: face}


@pytest.mark.parametrize("cls, name, params", list(methods_with_parameters()),
                         ids=lambda v: v if isinstance(v, str) else None)
def test_first_bad_argument_in_signature_order_is_named(instances, cls, name, params):
    # Given as keywords in reverse order: the order of the call does not matter.
    kwargs = {p: Unconvertible() for p in reversed(params)}
    with creates(()), pytest.raises(TypeError, match=f"^argument '{params[0]}': "):
        getattr(instances[cls], name)(**kwargs)


@pytest.mark.parametrize("call, exc, text", [
    (lambda v, w, f: v.X(mantissa="a", silent=None), TypeError,
     "argument 'mantissa': 'str' object cannot be interpreted as an integer"),
    (lambda v, w, f: v.Z(silent=1), TypeError,
     "argument 'silent': 'int' object cannot be converted to 'PyBool'"),
    (lambda v, w, f: v.Coordinates(output_type=1, mantissa="a"), TypeError,
     "argument 'output_type': 'int' object cannot be converted to 'PyString'"),
    (lambda v, w, f: v.Distance(1, mantissa="a"), TypeError,
     "argument 'other': 'int' object cannot be converted to 'Vertex'"),
    (lambda v, w, f: qf.Wire.IsSimilar(w, w, tolerance=None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda v, w, f: qf.Wire.IsSimilar(w, f, tolerance=None), TypeError,
     "argument 'wire_b': 'Face' object cannot be converted to 'Wire'"),
    (lambda v, w, f: w.VertexByDistance(origin=f, tolerance=None), TypeError,
     "argument 'origin': 'Face' object cannot be converted to 'Vertex'"),
    (lambda v, w, f: w.VertexByDistance(tolerance="t"), TypeError,
     "argument 'tolerance': must be real number, not str"),
    (lambda v, w, f: w.InteriorAngles(mantissa=-1), OverflowError,
     "out of range integral type conversion attempted"),
    (lambda v, w, f: f.ExteriorAngles(tolerance=None, mantissa=None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda v, w, f: f.FacingToward(1, "a", None), TypeError,
     "argument 'y': must be real number, not str"),
    (lambda v, w, f: f.ContainsPoint(z="c", y="b", x=0), TypeError,
     "argument 'y': must be real number, not str"),
    (lambda v, w, f: w.Project(f, "xyz", None), TypeError,
     "argument 'direction': Can't extract `str` to `Vec`"),
    (lambda v, w, f: w.Project(f, tolerance="t"), TypeError,
     "argument 'tolerance': must be real number, not str"),
    (lambda v, w, f: f.Project(f, tolerance=None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda v, w, f: qf.Face.ByOffsetArea(f, None, None), TypeError,
     "argument 'target_area': must be real number, not NoneType"),
], ids=lambda v: None if callable(v) else str(v))
def test_argument_errors_change_nothing(instances, call, exc, text):
    v, w, f = instances[qf.Vertex], instances[qf.Wire], instances[qf.Face]
    with creates(()), raises_exactly(exc, text):
        call(v, w, f)


def test_stale_vertex_by_distance_origin_is_refused():
    # The origin has no effect on the result but a stale one is still refused.
    origin = vertex()
    qf.clear_store()
    w = wire((0, 0), (1, 0), (1, 1), close=False)
    with creates(()), raises_exactly(
            ValueError, STALE):
        w.VertexByDistance(0.5, origin=origin)
