"""Conversion of dictionary values between Python objects and stored values."""
import decimal
import math
import sys

import numpy as np
import pytest

import quorvelid_fast as qf
from helpers import same_value

D = qf.Dictionary


def stored(value):
    """The value as it comes back after a trip through a Dictionary."""
    return D.ByKeyValue("k", value).ValueAtKey("k")


class Index:
    def __index__(self):
        return 7


class FloatOnly:
    def __float__(self):
        return 2.5


class IndexRaisesFloatWorks:
    def __index__(self):
        raise ValueError("no index")

    def __float__(self):
        return 4.5


class Seq:
    """A sequence through __getitem__ only."""
    def __getitem__(self, i):
        if i < 3:
            return i * 10
        raise IndexError(i)


class LenRaises(Seq):
    def __len__(self):
        raise RuntimeError("no len")


class IterationRaises:
    def __getitem__(self, i):
        if i == 1:
            raise KeyError("broken")
        return i

    def __str__(self):
        return "as text"


class Named:
    def __str__(self):
        return "named"


class StrSub(str):
    pass


@pytest.mark.parametrize("value,expected", [
    (None, None),
    (True, True),
    (False, False),
    (np.True_, True),
    (np.False_, False),
    (1, 1),
    (-1, -1),
    (0, 0),
    (-2 ** 63, -2 ** 63),
    (2 ** 63 - 1, 2 ** 63 - 1),
    (2 ** 63, float(2 ** 63)),
    (-2 ** 63 - 1, float(-2 ** 63 - 1)),
    (2 ** 1100, str(2 ** 1100)),
    (1.0, 1.0),
    (-0.0, -0.0),
    (math.inf, math.inf),
    (np.int64(5), 5),
    (np.float64(0.5), 0.5),
    (Index(), 7),
    (FloatOnly(), 2.5),
    (IndexRaisesFloatWorks(), 4.5),
    (decimal.Decimal("1.5"), 1.5),
    ("abc", "abc"),
    ("", ""),
    ("é\U0001f600", "é\U0001f600"),
    (StrSub("sub"), "sub"),
    ("a\udc80", "a\ufffd\ufffd\ufffd"),
    (Named(), "named"),
    ([1, "a", None, [2.5]], [1, "a", None, [2.5]]),
    ((1, 2), [1, 2]),
    ((), []),
    (b"ab", [97, 98]),
    (bytearray(b"\x00\xff"), [0, 255]),
    (range(3), [0, 1, 2]),
    (np.array([1, 2]), [1, 2]),
    (Seq(), [0, 10, 20]),
    (LenRaises(), [0, 10, 20]),
    (IterationRaises(), "as text"),
    ({"a": 1}, "{'a': 1}"),
    ({1, 2}, "{1, 2}"),
    (frozenset(), "frozenset()"),
], ids=repr)
def test_conversion_table(value, expected):
    assert same_value(stored(value), expected)


def test_nan_is_kept():
    assert math.isnan(stored(math.nan))


def test_iterators_and_generators_are_stored_as_text():
    gen = (i for i in range(3))
    assert stored(gen) == str(gen)
    it = iter([1, 2])
    assert stored(it) == str(it)


def test_sequence_is_read_whole_before_its_items_convert():
    items = []

    class Clears:
        def __index__(self):
            items.clear()  # changes the list after it was read
            return 1

    items.extend([Clears(), 2, 3])
    assert stored(items) == [1, 2, 3]


class Unprintable:
    def __str__(self):
        raise ValueError("cannot print")


def test_failing_str_goes_to_the_unraisable_hook(monkeypatch):
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", seen.append)
    obj = Unprintable()
    assert stored(obj) == "<unprintable Unprintable object>"
    assert len(seen) == 1
    assert type(seen[0].exc_value) is ValueError
    assert str(seen[0].exc_value) == "cannot print"
    assert seen[0].object is obj
    # Inside a list only the failing item becomes the placeholder.
    assert stored([1, obj]) == [1, "<unprintable Unprintable object>"]


def test_self_containing_sequences_store_the_cycle_as_text():
    a = [1]
    a.append(a)
    assert stored(a) == [1, "[1, [...]]"]
    b = [2]
    c = [b]
    b.append(c)
    assert stored(c) == [[2, "[[2, [...]]]"]]
    # The same list twice side by side is no cycle.
    shared = [3]
    assert stored([shared, shared]) == [[3], [3]]


def nested(depth, leaf):
    value = leaf
    for _ in range(depth):
        value = [value]
    return value


def depth_and_leaf(value):
    depth = 0
    while isinstance(value, list):
        depth += 1
        value = value[0]
    return depth, value


def test_depth_is_capped_at_1000_lists_and_the_rest_kept_as_text():
    assert depth_and_leaf(stored(nested(1000, 5))) == (1000, 5)
    assert depth_and_leaf(stored(nested(1003, 5))) == (1000, "[[[5]]]")


def test_extremely_deep_sequence_does_not_crash(monkeypatch):
    monkeypatch.setattr(sys, "unraisablehook", lambda u: None)  # str() of the rest may fail
    depth, leaf = depth_and_leaf(stored(nested(200_000, 5)))
    assert depth == 1000 and isinstance(leaf, str)


def test_results_are_new_objects_each_time():
    d = D.FromJSON('{"l": [1, [2]], "m": {"b": 1, "a": {"c": [true]}}}')
    first, second = d.ValueAtKey("l"), d.ValueAtKey("l")
    assert first == second == [1, [2]] and first is not second
    first[1].append(3)
    assert d.ValueAtKey("l") == [1, [2]]
    m = d.ValueAtKey("m")
    assert m == {"b": 1, "a": {"c": [True]}}
    assert list(m) == ["b", "a"]
    assert d.ValueAtKey("m") is not m


def test_deep_stored_values_come_back_without_recursion():
    depth = 126
    text = '{"a":' + "[" * depth + "1" + "]" * depth + "}"
    assert depth_and_leaf(D.FromJSON(text).ValueAtKey("a")) == (depth, 1)
