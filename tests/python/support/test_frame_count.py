"""The count of active store frames after the short calls, whose frames open and close
without a read-modify-write: clear_store() runs once they are done, is refused inside a
frame that runs Python code, and both hold in a child forked after many such calls."""
import os

import pytest

import quorvelid_fast as qf
from helpers import unit_square

SHORT_CALLS = {
    "ByCoordinates": lambda v, f: qf.Vertex.ByCoordinates(1.0, 2.0, 3.0),
    "Origin": lambda v, f: qf.Vertex.Origin(),
    "X": lambda v, f: v.X(),
    "Coordinates": lambda v, f: v.Coordinates(),
    "repr": lambda v, f: repr(v),
    "Area": lambda v, f: f.Area(),
}


class ClearHook:
    """A value whose __index__ tries clear_store() inside the frame converting it."""
    def __init__(self):
        self.error = None

    def __index__(self):
        try:
            qf.clear_store()
        except RuntimeError as exc:
            self.error = str(exc)
        return 7


def count_holds():
    """clear_store() is refused inside a frame and runs outside one: the count is 1 inside."""
    v = qf.Vertex.ByCoordinates(0.0, 0.0, 0.0)
    hook = ClearHook()
    v.SetDictionaryValue("k", hook)
    refused = hook.error == "clear_store() cannot run while a store operation is in progress"
    qf.clear_store()
    return refused and qf.store_stats()[0] == 0


@pytest.mark.parametrize("name", sorted(SHORT_CALLS))
def test_short_calls_leave_the_frame_count_as_it_was(name):
    qf.clear_store()
    v, f = qf.Vertex.ByCoordinates(1.0, 2.0, 3.0), unit_square()
    for _ in range(1000):
        SHORT_CALLS[name](v, f)
    assert count_holds()


def test_forked_child_counts_frames_from_zero_after_short_calls():
    qf.clear_store()
    v, f = qf.Vertex.ByCoordinates(1.0, 2.0, 3.0), unit_square()
    for call in SHORT_CALLS.values():
        for _ in range(100):
            call(v, f)
    pid = os.fork()
    if pid == 0:
        code = 1
        try:
            code = 0 if count_holds() and count_holds() else 2
        finally:
            os._exit(code)
    _, status = os.waitpid(pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0
    assert count_holds()
