"""SIGINT during each long phase of a call (reserving rows, filling them,
taking them back, building the result): the call ends with KeyboardInterrupt and
store_stats() reads as before it. Each call runs in a child of its own, one at a time,
under an address-space limit; how soon it ends is measured by bench/bench_interrupt.py,
never asserted here."""
import textwrap

import pytest

from helpers import UNDER_ASAN, run_child

# Each case: its preparation, the call, and when the interval timer fires (seconds after
# the call starts; every call takes a second or more uninterrupted).
CASES = {
    "Wire.Circle(20M)": ("", "qf.Wire.Circle(sides=20_000_000)", 0.3),
    "Face.Circle(2M).Triangulate": (
        "face = qf.Face.Circle(sides=2_000_000)", "face.Triangulate()", 0.3),
    "Mesh.ByFace(Face.Circle(2M))": (
        "face = qf.Face.Circle(sides=2_000_000)", "qf.Mesh.ByFace(face)", 0.3),
    "Cell.Cone(2M)": ("", "qf.Cell.Cone(segments=2 * 10**6)", 0.3),
    "Topology.Translate(500k faces)": (
        "cell = qf.Cell.Sphere(u_segments=1000, v_segments=500)",
        "qf.Topology.Translate(cell, 1.0, 2.0, 3.0)", 0.3),
    "Mesh.ByCell(500k faces).ToOBJ": (
        "cell = qf.Cell.Sphere(u_segments=1000, v_segments=500)",
        "qf.Mesh.ByCell(cell).ToOBJ()", 0.3),
    "CellComplex.ByCells(32^3 boxes)": (
        "cells = [qf.Cell.Box(x, y, z) for x in range(32) for y in range(32) for z in range(32)]",
        "qf.CellComplex.ByCells(cells)", 0.15),
}

# The timer's handler raises KeyboardInterrupt where the call next checks for signals
# (timed_call.py runs the call again, the timer sooner, if it ended before the timer fired).
CHILD = """
    import json, resource
    import quorvelid_fast as qf
    from timed_call import call_with_timer
    {prepare}
    resource.setrlimit(resource.RLIMIT_AS, (12 * 2**30, resource.RLIM_INFINITY))
    def interrupt():
        raise KeyboardInterrupt
    error, before, _ = call_with_timer(lambda: {call}, {after}, interrupt, qf.store_stats)
    outcome = "finished"
    if isinstance(error, KeyboardInterrupt):
        outcome = "interrupted"
    elif isinstance(error, MemoryError):
        outcome = "refused: " + str(error)
    print(json.dumps([outcome, qf.store_stats() == before]))
"""


@pytest.mark.skipif(UNDER_ASAN, reason="an address-space limit cannot coexist with AddressSanitizer")
@pytest.mark.parametrize("name", list(CASES))
def test_sigint_ends_the_call_and_leaves_the_store(name):
    prepare, call, after = CASES[name]
    outcome, unchanged = run_child(textwrap.dedent(CHILD).format(prepare=prepare, call=call,
                                                                 after=after))
    if outcome.startswith("refused"):
        pytest.skip(f"this machine cannot hold the call ({outcome})")
    assert outcome == "interrupted"
    assert unchanged
