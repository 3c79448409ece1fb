"""Dictionary: constructors, methods, the use rule, JSON text."""
import math
import sys

import pytest

import quorvelid_fast as qf
from helpers import check_signatures, creates, raises_exactly, same_value

D = qf.Dictionary

SIGNATURES = [
    ("ByKeyValue", "(key, value)", "Create a dictionary from a single key-value pair"),
    ("ByKeysValues", "(keys, values)", "Create a dictionary from keys and values"),
    ("ByPythonDictionary", "(py_dict)", "Create a dictionary from a Python dict"),
    ("FromJSON", "(json)", "Create from JSON"),
    ("ValueAtKey", "($self, key)", "Get a value by key"),
    ("SetValueAtKey", "($self, key, value)", "Set a value at a key"),
    ("Keys", "($self)", "Get all keys"),
    ("Values", "($self)", "Get all values"),
    ("Len", "($self)", "Get number of entries"),
    ("IsEmpty", "($self)", "Check if empty"),
    ("Contains", "($self, key)", "Check if key exists"),
    ("RemoveKey", "($self, key)", "Remove a key"),
    ("Merge", "($self, other)", "Merge with another dictionary (other values take precedence)"),
    ("Copy", "($self)", "Create a copy of this dictionary"),
    ("PythonDictionary", "($self)", "Convert to Python dict"),
    ("ToJSON", "($self)", "Convert to JSON"),
]


def test_signatures_and_docstrings():
    check_signatures(D, SIGNATURES)


def test_class_and_empty_dictionary():
    assert D.__text_signature__ == "()"
    with creates(()):
        d = D()
    assert (d.Len(), d.IsEmpty(), d.Keys(), d.Values()) == (0, True, [], [])
    assert d.PythonDictionary() == {}
    assert d.ToJSON() == "{}"
    assert repr(d) == "Dictionary(len=0)"
    with raises_exactly(TypeError, "Dictionary() takes 0 positional arguments but 1 was given"):
        D(1)
    with raises_exactly(TypeError, "Dictionary() got an unexpected keyword argument 'a'"):
        D(a=1)
    with pytest.raises(TypeError):
        d.Len(1)


def test_set_read_replace_and_remove():
    d = D()
    for key, value in [("b", 1), ("a", 2.5), ("c", "x"), ("B", None)]:
        assert d.SetValueAtKey(key, value) is None
    assert d.Keys() == ["b", "a", "c", "B"]
    assert d.Values() == [1, 2.5, "x", None]
    d.SetValueAtKey("a", [1])  # replacing keeps the place
    assert d.Keys() == ["b", "a", "c", "B"]
    assert d.ValueAtKey("a") == [1]
    assert d.ValueAtKey("missing") is None
    assert d.Contains("B") and not d.Contains("missing")
    assert d.RemoveKey("missing") is None
    d.RemoveKey("b")
    assert d.Keys() == ["a", "c", "B"]
    d.SetValueAtKey("b", 3)
    assert d.PythonDictionary() == {"a": [1], "c": "x", "B": None, "b": 3}
    assert list(d.PythonDictionary()) == d.Keys()
    assert (d.Len(), d.IsEmpty(), repr(d)) == (4, False, "Dictionary(len=4)")


def test_dict_value_is_stored_as_its_text():
    d = D()
    d.SetValueAtKey("k", {"x": 1})
    assert d.ValueAtKey("k") == "{'x': 1}"


def test_results_are_independent_of_the_map():
    d = D.ByKeyValue("l", [1, 2])
    d.ValueAtKey("l").append(3)
    d.Values()[0].append(3)
    d.PythonDictionary()["l"].append(3)
    d.Keys().append("x")
    assert d.PythonDictionary() == {"l": [1, 2]}


def test_by_keys_values():
    d = D.ByKeysValues(["a", "b", "a"], [1, 2, 3])
    assert d.PythonDictionary() == {"a": 3, "b": 2} and d.Keys() == ["a", "b"]
    assert D.ByKeysValues(["a"], [1, 2]).PythonDictionary() == {"a": 1}
    assert D.ByKeysValues(("a", "b"), iter_free_seq()).PythonDictionary() == {"a": 0, "b": 1}
    assert D.ByKeysValues([], []).Len() == 0


def iter_free_seq():
    return range(5)


@pytest.mark.parametrize("keys,values,text", [
    ("ab", [1], "argument 'keys': Can't extract `str` to `Vec`"),
    (["a"], "ab", "argument 'values': Can't extract `str` to `Vec`"),
    (5, [1], "argument 'keys': 'int' object cannot be converted to 'Sequence'"),
    (["a"], {1}, "argument 'values': 'set' object cannot be converted to 'Sequence'"),
    (["a", 1], [1, 2], "argument 'keys': 'int' object cannot be converted to 'PyString'"),
])
def test_by_keys_values_errors(keys, values, text):
    with raises_exactly(TypeError, text):
        D.ByKeysValues(keys, values)


@pytest.mark.parametrize("call", [
    lambda: D.ByKeyValue(1, 2),
    lambda: D().ValueAtKey(1),
    lambda: D().SetValueAtKey(1, 2),
    lambda: D().Contains(1),
    lambda: D().RemoveKey(1),
])
def test_key_must_be_a_str(call):
    with raises_exactly(TypeError, "argument 'key': 'int' object cannot be converted to 'PyString'"):
        call()


def test_key_with_lone_surrogate_raises_the_encoding_error():
    with pytest.raises(UnicodeEncodeError):
        D.ByKeyValue("a\udc80", 1)


def test_keys_are_compared_byte_for_byte():
    d = D.ByKeysValues(["a", "A", "\u00e9", "e\u0301"], [1, 2, 3, 4])
    assert d.Len() == 4 and d.ValueAtKey("e\u0301") == 4


def test_by_python_dictionary():
    d = D.ByPythonDictionary({"z": 1, "a": [2, "x"], "m": {"n": 1}})
    assert d.Keys() == ["z", "a", "m"]
    assert d.PythonDictionary() == {"z": 1, "a": [2, "x"], "m": "{'n': 1}"}

    class Sub(dict):
        def items(self):
            raise AssertionError("not called")

    assert D.ByPythonDictionary(Sub(a=1)).PythonDictionary() == {"a": 1}
    with raises_exactly(TypeError, "argument 'py_dict': 'list' object cannot be converted to 'PyDict'"):
        D.ByPythonDictionary([("a", 1)])
    with raises_exactly(TypeError, "'int' object cannot be converted to 'PyString'"):
        D.ByPythonDictionary({"a": 1, 2: 3})


def test_by_python_dictionary_refuses_a_dict_changed_by_a_value_hook():
    source = {}

    class Grows:
        def __index__(self):
            source["new"] = 1
            return 1

    class Swaps:
        count = 0

        def __index__(self):
            Swaps.count += 1
            source.pop(next(iter(source)))
            source[f"new{Swaps.count}"] = Swaps()
            return 1

    source.update(a=Grows(), b=2)
    with raises_exactly(RuntimeError, "dictionary changed size during iteration"):
        D.ByPythonDictionary(source)
    source.clear()
    source.update({str(i): Swaps() for i in range(4)})
    with raises_exactly(RuntimeError, "dictionary keys changed during iteration"):
        D.ByPythonDictionary(source)


def test_merge_and_copy():
    d = D.ByKeysValues(["a", "b"], [1, 2])
    other = D.ByKeysValues(["c", "a"], [3, 4])
    assert d.Merge(other) is None
    assert d.Keys() == ["a", "b", "c"]
    assert d.PythonDictionary() == {"a": 4, "b": 2, "c": 3}
    assert other.PythonDictionary() == {"c": 3, "a": 4}
    with raises_exactly(TypeError, "argument 'other': 'dict' object cannot be converted to 'Dictionary'"):
        d.Merge({"a": 1})

    c = d.Copy()
    assert c.Keys() == d.Keys() and type(c) is D
    c.SetValueAtKey("a", "changed")
    c.RemoveKey("b")
    assert d.PythonDictionary() == {"a": 4, "b": 2, "c": 3}


def test_merge_into_itself_raises_and_changes_nothing():
    d = D.ByKeyValue("a", 1)
    with raises_exactly(RuntimeError, "Already mutably borrowed"):
        d.Merge(d)
    assert d.PythonDictionary() == {"a": 1}
    d.SetValueAtKey("b", 2)  # the object is free again


class Hook:
    """A value whose conversion hooks call back into a dictionary."""
    def __init__(self, index=None, text=None):
        self.index, self.text, self.errors = index, text, []

    def _run(self, action):
        try:
            return action()
        except RuntimeError as e:
            self.errors.append(str(e))
            raise

    def __index__(self):
        if self.index is None:
            raise TypeError("no index")
        self._run(self.index)
        return 7

    def __str__(self):
        self._run(self.text)
        return "text"


def test_reads_from_a_value_hook_meet_the_exclusive_use(monkeypatch):
    unraisable = []
    monkeypatch.setattr(sys, "unraisablehook", unraisable.append)  # pytest sets its own per test
    d = D.ByKeyValue("a", 1)
    hook = Hook(text=lambda: d.Len())
    d.SetValueAtKey("k", hook)
    assert hook.errors == ["Already mutably borrowed"]
    assert d.ValueAtKey("k") == "<unprintable Hook object>"
    assert [str(u.exc_value) for u in unraisable] == ["Already mutably borrowed"]


@pytest.mark.parametrize("inner", [
    lambda d: d.SetValueAtKey("x", 1),
    lambda d: d.RemoveKey("a"),
    lambda d: d.Merge(D()),
])
def test_changes_from_a_value_hook_meet_the_exclusive_use(inner):
    d = D.ByKeyValue("a", 1)
    hook = Hook(index=lambda: inner(d))
    # The failing __index__ is tried by the int and by the float step, then str().
    hook.text = lambda: None
    d.SetValueAtKey("k", hook)
    assert hook.errors == ["Already borrowed"] * 2
    assert d.PythonDictionary() == {"a": 1, "k": "text"}


@pytest.mark.parametrize("inner,error", [
    (lambda d: d.SetValueAtKey(1, 2), "Already borrowed"),
    (lambda d: d.RemoveKey(1), "Already borrowed"),
    (lambda d: d.Merge(1), "Already borrowed"),
    (lambda d: d.ValueAtKey(1), "Already mutably borrowed"),
    (lambda d: d.Contains(1), "Already mutably borrowed"),
])
def test_borrow_errors_come_before_the_argument_check(monkeypatch, inner, error):
    monkeypatch.setattr(sys, "unraisablehook", lambda u: None)
    d = D()
    hook = Hook(text=lambda: inner(d))
    d.SetValueAtKey("k", hook)
    assert hook.errors == [error]


# ---- JSON ----

def test_json_writes_int_and_float_apart_and_reads_them_back():
    d = D.ByKeysValues(["a", "b"], [1, 1.0])
    assert d.ToJSON() == '{"a":1,"b":1.0}'
    back = D.FromJSON(d.ToJSON())
    assert type(back.ValueAtKey("a")) is int and type(back.ValueAtKey("b")) is float


@pytest.mark.parametrize("value,text", [
    (1e-5, "0.00001"),
    (1.5e-5, "0.000015"),
    (9.999999999999999e-6, "9.999999999999999e-6"),
    (1e16, "1e+16"),
    (1e15, "1000000000000000.0"),
    (123.45, "123.45"),
    (-0.0, "-0.0"),
    (5e-324, "5e-324"),
    (1.7976931348623157e308, "1.7976931348623157e+308"),
    (math.nan, "null"),
    (math.inf, "null"),
    (-math.inf, "null"),
    (2 ** 63, "9.223372036854776e+18"),
    (-2 ** 63, "-9223372036854775808"),
    (True, "true"),
    (None, "null"),
    ([], "[]"),
    ("tab\t\"q\"\\\x1f/é\x7f", '"tab\\t\\"q\\"\\\\\\u001f/é\x7f"'),
])
def test_json_value_texts(value, text):
    assert D.ByKeyValue("a", value).ToJSON() == '{"a":' + text + "}"


@pytest.mark.parametrize("text,expected", [
    ("-0", -0.0),
    ("9223372036854775807", 2 ** 63 - 1),
    ("-9223372036854775808", -2 ** 63),
    ("9223372036854775808", 9223372036854775808.0),
    ("1e-400", 0.0),
    ("-1e-400", -0.0),
    ("1E2", 100.0),
    ("0.1", 0.1),
    ('"\\u00e9\\ud83d\\ude00\\/\\b"', "\u00e9\U0001f600/\b"),
    ("[1,{\"b\":[]}]", [1, {"b": []}]),
])
def test_json_reading(text, expected):
    assert same_value(D.FromJSON('{"a":' + text + "}").ValueAtKey("a"), expected)


def test_json_repeated_key_keeps_the_last_value():
    d = D.FromJSON('{"a":1,"b":2,"a":{"x":1,"x":2}}')
    assert d.PythonDictionary() == {"a": {"x": 2}, "b": 2}


def test_json_round_trip_of_strings_and_floats():
    values = ["tab\t\"q\"\\\x1f/é\U0001f600", 0.1, 1e300, -0.0, 1022506271.8284061, 2 ** 62]
    d = D.ByKeysValues([str(i) for i in range(len(values))], values)
    back = D.FromJSON(d.ToJSON())
    for i, v in enumerate(values):
        assert same_value(back.ValueAtKey(str(i)), v)


def test_json_nesting_limit_is_127_levels():
    ok = '{"a":' + "[" * 126 + "]" * 126 + "}"
    assert D.FromJSON(ok).Len() == 1
    deep = '{"a":' + "[" * 127 + "]" * 127 + "}"
    with raises_exactly(ValueError, "recursion limit exceeded at line 1 column 132"):
        D.FromJSON(deep)


@pytest.mark.parametrize("text,message", [
    ("", "EOF while parsing a value at line 1 column 0"),
    ("  \n ", "EOF while parsing a value at line 2 column 1"),
    ("[]", "invalid type: sequence, expected a map at line 1 column 0"),
    ("[1]", "invalid type: sequence, expected a map at line 1 column 0"),
    ("5", "invalid type: integer `5`, expected a map at line 1 column 1"),
    ("-12", "invalid type: integer `-12`, expected a map at line 1 column 3"),
    ("1.5", "invalid type: floating point `1.5`, expected a map at line 1 column 3"),
    ("null", "invalid type: null, expected a map at line 1 column 4"),
    ("true", "invalid type: boolean `true`, expected a map at line 1 column 4"),
    ('"a\\"b"', 'invalid type: string "a\\"b", expected a map at line 1 column 6'),
    ('{"a":1} x', "trailing characters at line 1 column 9"),
    ('{"a":[1,]}', "trailing comma at line 1 column 9"),
    ('{"a":1,}', "trailing comma at line 1 column 8"),
    ("{1:2}", "key must be a string at line 1 column 2"),
    ('{"a" 1}', "expected `:` at line 1 column 6"),
    ('{"a":[1 2]}', "expected `,` or `]` at line 1 column 9"),
    ('{"a":1 "b":2}', "expected `,` or `}` at line 1 column 8"),
    ('{"a":tru}', "expected ident at line 1 column 9"),
    ('{"a":+1}', "expected value at line 1 column 6"),
    ("{'a':1}", "key must be a string at line 1 column 2"),
    ('{"a":NaN}', "expected value at line 1 column 6"),
    ('{"a":01}', "invalid number at line 1 column 7"),
    ('{"a":1e400}', "number out of range at line 1 column 10"),
    ('{"a":"\\x"}', "invalid escape at line 1 column 8"),
    ('{"a":"\\ud800"}', "unexpected end of hex escape at line 1 column 13"),
    ('{"a":"\\udc00"}', "lone leading surrogate in hex escape at line 1 column 12"),
    ('{"a":"\x01"}', "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"),
    ('{"a":[1', "EOF while parsing a list at line 1 column 7"),
    ('{"a":1', "EOF while parsing an object at line 1 column 6"),
    ('{"a', "EOF while parsing a string at line 1 column 3"),
    ('{"a":', "EOF while parsing a value at line 1 column 5"),
    ('{"a":-', "EOF while parsing a value at line 1 column 6"),
    ('{\n"a":\n  x}', "expected value at line 3 column 3"),
])
def test_from_json_errors(text, message):
    with raises_exactly(ValueError, message):
        D.FromJSON(text)


def test_from_json_argument():
    with raises_exactly(TypeError, "argument 'json': 'int' object cannot be converted to 'PyString'"):
        D.FromJSON(5)
    with pytest.raises(UnicodeEncodeError):
        D.FromJSON('{"a":"\udc80"}')


def test_json_column_counts_bytes():
    with raises_exactly(ValueError, "expected value at line 1 column 10"):
        D.FromJSON('{"é€":x}')
