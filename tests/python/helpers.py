"""Checks shared by the Python tests."""
import contextlib
import math

import pytest

import quorvelid_fast as qf


@contextlib.contextmanager
def raises_exactly(exc_type, text):
    """The block raises exactly exc_type (not a subclass) with exactly this text."""
    with pytest.raises(BaseException) as info:
        yield info
    assert type(info.value) is exc_type, repr(info.value)
    assert str(info.value) == text


@contextlib.contextmanager
def creates(delta):
    """The block changes store_stats() by exactly delta (a tuple of 8 ints, or fewer:
    missing trailing entries are zero)."""
    before = qf.store_stats()
    yield
    after = qf.store_stats()
    delta = tuple(delta) + (0,) * (8 - len(delta))
    assert tuple(a - b for a, b in zip(after, before)) == delta


def same_float(a, b):
    """Bit-for-bit equality of two floats (sign of zero and NaN included)."""
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)


def same_value(got, expected):
    """Same type and equal value; floats bit for bit."""
    if type(got) is not type(expected):
        return False
    return same_float(got, expected) if isinstance(expected, float) else got == expected


def coords(vertices):
    return [tuple(v.Coordinates()) for v in vertices]


def vertex(x=0.0, y=0.0, z=0.0):
    return qf.Vertex.ByCoordinates(x, y, z)
