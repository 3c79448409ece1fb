"""Interrupts reach long work, and a failed call leaves the store and its dictionaries as
they were: exceptions raised by value hooks, SIGINT during long kernels, memory limits and
fork while another thread is inside a call."""
import os
import threading

import pytest

import quorvelid_fast as qf
from helpers import UNDER_ASAN, creates, raises_exactly, run_child

# ---- value hooks: only ordinary errors fall back to the text ----

class Raises:
    """A sequence whose item access raises the given exception."""
    def __init__(self, exc):
        self.exc = exc

    def __len__(self):
        return 1

    def __getitem__(self, i):
        raise self.exc


class StrRaises:
    """An object whose only conversion, str(), raises the given exception."""
    def __init__(self, exc):
        self.exc = exc

    def __str__(self):
        raise self.exc


def set_value_at_key(value):
    d = qf.Dictionary.ByKeyValue("a", 1)
    try:
        d.SetValueAtKey("a", value)
    finally:
        assert d.PythonDictionary() == {"a": 1}


def set_dictionary_value(value):
    v = qf.Vertex.ByCoordinates(0, 0, 0)
    v.SetDictionaryValue("a", 1)
    try:
        with creates(()):
            v.SetDictionaryValue("a", value)
    finally:
        assert v.GetDictionary().PythonDictionary() == {"a": 1}


ENTRY_POINTS = {
    "ByKeyValue": lambda value: qf.Dictionary.ByKeyValue("k", value),
    "ByKeysValues": lambda value: qf.Dictionary.ByKeysValues(["k"], [value]),
    "ByPythonDictionary": lambda value: qf.Dictionary.ByPythonDictionary({"k": value}),
    "SetValueAtKey": set_value_at_key,
    "SetDictionaryValue": set_dictionary_value,
}


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit, MemoryError])
@pytest.mark.parametrize("hook", [Raises, StrRaises])
@pytest.mark.parametrize("entry", sorted(ENTRY_POINTS))
def test_non_ordinary_exceptions_of_hooks_propagate(entry, hook, exc):
    with raises_exactly(exc, "from the hook"):
        ENTRY_POINTS[entry](hook(exc("from the hook")))


def test_ordinary_errors_still_fall_back_to_the_text():
    assert qf.Dictionary.ByKeyValue("k", [Raises(ValueError())]).ValueAtKey("k")[0].startswith(
        "<test_interrupts.Raises object at ")


# ---- SIGINT during long kernels ----

# Each child prepares its input, then runs the call with SIGINT due 0.05-0.2 s into it (from
# an interval timer, which needs no interpreter lock to fire; its handler sends the SIGINT
# while the call runs, and timed_call.py runs the call again, the timer sooner, if it ended
# before the timer fired). The child reports how long after the SIGINT the call ended and
# whether store_stats() is as before the call.
# The address space is bounded at 4 GiB over what the interpreter holds at the start, so a
# late signal ends the child with a MemoryError, not the machine's out-of-memory killer.
SIGNAL_CHILD = """
    import json, os, resource, signal, time
    from timed_call import call_with_timer
    if not {under_asan}:
        vm = next(int(line.split()[1]) for line in open("/proc/self/status")
                  if line.startswith("VmSize:"))
        resource.setrlimit(resource.RLIMIT_AS, (vm * 1024 + 4 * 2**30, resource.RLIM_INFINITY))
    import quorvelid_fast as qf
    what = {what!r}
    face = qf.Face.Circle(sides=1000000) if what != "Wire.Circle" else None
    mesh = qf.Mesh.ByFace(face) if what == "Mesh.ToOBJ" else None
    call = {{"Face.Triangulate": lambda: face.Triangulate(),
            "Mesh.ByFace": lambda: qf.Mesh.ByFace(face),
            "Wire.Circle": lambda: qf.Wire.Circle(sides=5 * 10**6),
            "Mesh.ToOBJ": lambda: mesh.ToOBJ()}}[what]
    error, before, sent = call_with_timer(call, {delay},
                                          lambda: os.kill(os.getpid(), signal.SIGINT),
                                          qf.store_stats)
    result = {{"interrupted": False}}
    if isinstance(error, KeyboardInterrupt):
        result = {{"interrupted": True, "after": time.monotonic() - sent,
                  "unchanged": qf.store_stats() == before}}
    print(json.dumps(result))
"""

# ToOBJ of a million triangles takes some 0.3 s: its SIGINT comes sooner.
SIGNAL_DELAYS = {"Face.Triangulate": 0.2, "Mesh.ByFace": 0.2, "Wire.Circle": 0.2,
                 "Mesh.ToOBJ": 0.05}


@pytest.mark.parametrize("what", sorted(SIGNAL_DELAYS))
def test_sigint_ends_a_long_call_and_leaves_the_store(what):
    # One child at a time: children running side by side delay each other's signal.
    result = run_child(SIGNAL_CHILD.format(what=what, delay=SIGNAL_DELAYS[what],
                                           under_asan=UNDER_ASAN))
    assert result["interrupted"]
    assert result["after"] < 1.0
    assert result["unchanged"]


# ---- memory limits ----

# AddressSanitizer maps terabytes of shadow memory up front, so an address-space
# limit stops the sanitizer itself before the module can fail an allocation.
@pytest.mark.skipif(UNDER_ASAN, reason="an address-space limit cannot coexist with AddressSanitizer")
def test_memory_error_names_what_and_creates_nothing():
    out = run_child("""
        import json, resource
        import quorvelid_fast as qf
        square = qf.Wire.Rectangle()
        resource.setrlimit(resource.RLIMIT_AS, (2 * 2**30, resource.RLIM_INFINITY))
        calls = [lambda: qf.Wire.Circle(sides=10**8), lambda: qf.Face.Ellipse(sides=10**8),
                 lambda: qf.Wire.Fillet(square, 0.1, segments=10**8)]
        out = []
        for call in calls:
            before = qf.store_stats()
            try:
                call()
                out.append(None)
            except MemoryError as e:
                out.append([str(e), qf.store_stats() == before])
        print(json.dumps(out))
    """)
    assert out == [["cannot allocate 100000000 vertices", True],
                   ["cannot allocate 100000000 vertices", True],
                   ["cannot allocate 400000004 vertices", True]]


def test_grid_too_large_creates_not_even_its_unit_square():
    with creates(()), raises_exactly(MemoryError, "cannot allocate 4900000000 vertices"):
        qf.Grid.VerticesByDistances(u_range=[0.0] * 70000, v_range=[0.0] * 70000)


# ---- fork ----

class HeldItem:
    """A one-item sequence whose item is handed over only once released: reading it sets
    `reading`, so the reader is known to be inside the conversion until `release` is set."""
    def __init__(self):
        self.reading = threading.Event()
        self.release = threading.Event()

    def __len__(self):
        return 1

    def __getitem__(self, i):
        if i:
            raise IndexError
        self.reading.set()
        self.release.wait(timeout=60)
        return 1


def test_fork_while_other_threads_convert_values():
    d = qf.Dictionary.ByKeyValue("a", 1)
    v = qf.Vertex.ByCoordinates(0, 0, 0)
    items = [HeldItem(), HeldItem()]
    threads = [threading.Thread(target=lambda: d.SetValueAtKey("k", items[0])),
               threading.Thread(target=lambda: v.SetDictionaryValue("k", items[1]))]
    for t in threads:
        t.start()
    try:
        for item in items:
            assert item.reading.wait(timeout=30)
        # Both readers stay inside their conversion until released: the fork lands there.
        pid = os.fork()
        if pid == 0:
            code = 1
            try:
                qf.clear_store()
                d.SetValueAtKey("b", 2)
                code = 0 if d.PythonDictionary() == {"a": 1, "b": 2} else 2
            finally:
                os._exit(code)
        assert all(t.is_alive() for t in threads)
        _, status = os.waitpid(pid, 0)
    finally:
        for item in items:
            item.release.set()
        for t in threads:
            t.join()
    assert os.waitstatus_to_exitcode(status) == 0
    assert d.ValueAtKey("k") == [1]
    assert v.GetDictionaryValue("k") == [1]
