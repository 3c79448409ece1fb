"""Arguments of the Wire and Face shape generators: every parameter is converted (those with
no effect too), in signature order, and the two classes keep one parameter list per shape."""
import inspect

import pytest

import quorvelid_fast as qf
from helpers import creates, raises_exactly

WIRE_SHAPES = ["Square", "Rectangle", "Circle", "Ellipse", "Star", "Squircle", "Line", "Spiral",
               "Trapezoid", "LShape", "TShape", "CShape", "IShape", "CrossShape"]
FACE_SHAPES = ["Square", "Rectangle", "Circle", "Ellipse", "Star", "Squircle", "Ring",
               "Trapezoid", "LShape", "TShape", "CShape", "IShape", "CrossShape"]
# The parameters only Wire has: the arc of a circle or ellipse, the flips of a profile.
WIRE_ONLY = {"from_angle", "to_angle", "close", "flip_horizontal", "flip_vertical"}


def parameters(cls, name):
    return list(inspect.signature(getattr(cls, name)).parameters)


GENERATORS = [(cls, name) for cls, names in ((qf.Wire, WIRE_SHAPES), (qf.Face, FACE_SHAPES))
              for name in names]
EVERY_PARAMETER = [(cls, name, p) for cls, name in GENERATORS for p in parameters(cls, name)]


class Unconvertible:
    """Neither a number, a str, a bool, a sequence nor an entity: every converter refuses it."""


@pytest.mark.parametrize("cls, name, param", EVERY_PARAMETER,
                         ids=lambda v: getattr(v, "__name__", v))
def test_every_parameter_is_converted(cls, name, param):
    # Inert ones included: each names itself and nothing is created.
    with creates(()), pytest.raises(TypeError, match=f"^argument '{param}': "):
        getattr(cls, name)(**{param: Unconvertible()})


@pytest.mark.parametrize("cls, name", GENERATORS, ids=lambda v: getattr(v, "__name__", v))
def test_first_bad_argument_in_signature_order_is_named(cls, name):
    params = parameters(cls, name)
    # Given as keywords in reverse order: the order of the call does not matter.
    kwargs = {p: Unconvertible() for p in reversed(params)}
    with creates(()), pytest.raises(TypeError, match=f"^argument '{params[0]}': "):
        getattr(cls, name)(**kwargs)


@pytest.mark.parametrize("call, exc, text", [
    # the inert tail of a Face shape: direction before placement before tolerance
    (lambda: qf.Face.Circle(direction="xyz", placement=1, tolerance=None), TypeError,
     "argument 'direction': Can't extract `str` to `Vec`"),
    (lambda: qf.Face.Star(placement=1, tolerance=None), TypeError,
     "argument 'placement': 'int' object cannot be converted to 'PyString'"),
    # Wire's inert arc and flips come before the tail
    (lambda: qf.Wire.Circle(close=1, direction="xyz"), TypeError,
     "argument 'close': 'int' object cannot be converted to 'PyBool'"),
    (lambda: qf.Wire.CShape(b="x", flip_vertical=None), TypeError,
     "argument 'b': must be real number, not str"),
    (lambda: qf.Wire.IShape(flip_vertical=None, tolerance="t"), TypeError,
     "argument 'flip_vertical': 'NoneType' object cannot be converted to 'PyBool'"),
    (lambda: qf.Wire.Line(sides=-1, placement=None), OverflowError,
     "can't convert negative int to unsigned"),
], ids=lambda v: None if callable(v) else str(v))
def test_inert_arguments_fail_in_order(call, exc, text):
    with creates(()), raises_exactly(exc, text):
        call()


@pytest.mark.parametrize("name", sorted(set(WIRE_SHAPES) & set(FACE_SHAPES) - {"Rectangle"}))
def test_shared_shapes_have_one_parameter_list(name):
    wire = inspect.signature(getattr(qf.Wire, name)).parameters.values()
    face = inspect.signature(getattr(qf.Face, name)).parameters.values()
    assert [p for p in wire if p.name not in WIRE_ONLY] == list(face)


def test_rectangles_share_size_and_tail():
    wire = inspect.signature(qf.Wire.Rectangle).parameters
    face = inspect.signature(qf.Face.Rectangle).parameters
    assert list(face) == ["x", "y", "z"] + list(wire)[1:3] + ["origin"] + list(wire)[3:]
    assert all(face[p] == wire[p] for p in wire)

