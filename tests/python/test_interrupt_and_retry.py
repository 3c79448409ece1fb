"""Ctrl-C during long calls of every family (graph analytics, Booleans, navigation, JSON):
the call ends with KeyboardInterrupt, store_stats() reads as before it, and the same call
made again runs to the end with the result of an uninterrupted run. Each case runs in a
child of its own, one at a time, under an address-space limit."""
import textwrap

import pytest

from helpers import UNDER_ASAN, run_child

GRAPH = """
    import random
    rng = random.Random(22)
    n, m = 2000, 8000
    seen, pairs = set(), []
    while len(pairs) < m:
        i, j = rng.randrange(n), rng.randrange(n)
        if i != j and frozenset((i, j)) not in seen:
            seen.add(frozenset((i, j)))
            pairs.append((i, j))
    vs = [qf.Vertex.ByCoordinates(float(k), 0.0, 0.0) for k in range(n)]
    g = qf.Graph.ByVerticesEdges(vs, [qf.Edge.ByStartVertexEndVertex(vs[i], vs[j])
                                      for i, j in pairs])
"""
SPHERES = """
    a = qf.Cell.Sphere(0, 0, 0, 1, 192, 96)
    b = qf.Cell.Sphere(0.3, 0.2, 0.1, 1, 192, 96)
"""
SOLID = "lambda r: ([v.Coordinates() for v in qf.Topology.Vertices(r)], r.Volume())"
CLOUD = """
    import random
    rng = random.Random(5)
    vs = [qf.Vertex.ByCoordinates(rng.random(), rng.random(), rng.random())
          for _ in range(100000)]
"""
TEXT = """text = '{"a": [' + '1.5, "xy", {"b": [null, true]}, ' * 500000 + '2]}'\n"""

# Each case: the preparation, the call, and what of its result must come back the same.
CASES = {
    "Graph.BetweennessCentrality": (GRAPH, "g.BetweennessCentrality()", "lambda r: r"),
    "Graph.ClosenessCentrality": (GRAPH, "g.ClosenessCentrality()", "lambda r: r"),
    "Topology.Union": (SPHERES, "qf.Topology.Union(a, b)", SOLID),
    "Topology.Difference": (SPHERES, "qf.Topology.Difference(a, b)", SOLID),
    "Topology.Edges": ("cell = qf.Cell.Sphere(u_segments=600, v_segments=300)",
                       "qf.Topology.Edges(cell)", "lambda r: [qf.Topology.UUID(e) for e in r]"),
    # Seeding 40 centroids is short: the signal lands in the iterations.
    "Cluster.KMeans": (CLOUD, "qf.Cluster.KMeans(vs, 40, 100, -1.0)", "lambda r: r"),
    "Dictionary.FromJSON": (TEXT, "qf.Dictionary.FromJSON(text)", "lambda r: r.ToJSON()"),
    "Dictionary.ToJSON": (TEXT + "d = qf.Dictionary.FromJSON(text)", "d.ToJSON()",
                          "lambda r: r"),
}

# The first run gives the result and the call's length; the SIGINT of the second comes from
# another process (as Ctrl-C's does) an eighth of that length into it, so it reaches the
# call wherever it is, even in a phase that holds the tables; the third runs to the end.
# A call that ended before its signal came (a machine faster than the first run said, or a
# signal that lands as the call returns, its whole result stored) is run again with the
# signal sooner. A call that does not poll still ends in
# KeyboardInterrupt, raised once it returns: it must end within half its length (the
# shorter of the first and third runs) of the signal, well before the seven eighths left.
CHILD = """
    import json, os, resource, subprocess, time
    if not {under_asan}:
        vm = next(int(line.split()[1]) for line in open("/proc/self/status")
                  if line.startswith("VmSize:"))
        resource.setrlimit(resource.RLIMIT_AS, (vm * 1024 + 4 * 2**30, resource.RLIM_INFINITY))
    import quorvelid_fast as qf
    {prepare}
    call = lambda: {call}
    key = {key}
    empty = qf.store_stats()
    started = time.monotonic()
    expected = key(call())
    seconds = time.monotonic() - started
    # What one complete call adds to the store, row counts per table.
    one_call = [y - x for x, y in zip(empty, qf.store_stats())]
    delay = seconds / 8
    for attempt in range(4):
        before = qf.store_stats()
        # The killer waits, started, for the word to go, and tells when it sent the signal.
        killer = subprocess.Popen(["/bin/sh", "-c",
                                   "read go; sleep %.3f; kill -INT %d; date +%%s.%%N"
                                   % (delay, os.getpid())],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        killer.stdin.write(b"go\\n")
        killer.stdin.flush()
        outcome = None
        try:
            call()
            outcome = "finished"
            killer.wait()  # a signal still to come lands here
        except KeyboardInterrupt:
            grown = [y - x for x, y in zip(before, qf.store_stats())]
            # A signal that lands as the call returns (the interpreter looks for signals
            # before the result is bound) finds the whole result stored: the call had
            # ended, so it is late like one that lands after the call.
            landed_on_return = outcome is None and any(one_call) and grown == one_call
            outcome = "late" if outcome is not None or landed_on_return else "interrupted"
        ended = time.time()
        sent = float(killer.communicate()[0])
        if outcome != "late":
            break
        delay /= 4
    unchanged = qf.store_stats() == before
    started = time.monotonic()
    same = key(call()) == expected
    seconds = min(seconds, time.monotonic() - started)
    if outcome == "interrupted" and ended - sent > seconds / 2:
        outcome = "interrupted %.3f s after the signal, the call takes %.3f s" % (ended - sent,
                                                                                  seconds)
    print(json.dumps([outcome, unchanged, same]))
"""


@pytest.mark.parametrize("name", list(CASES))
def test_interrupted_call_leaves_the_store_and_the_next_call_completes(name):
    prepare, call, key = CASES[name]
    code = textwrap.dedent(CHILD).format(prepare=textwrap.dedent(prepare),
                                         call=call, key=key, under_asan=UNDER_ASAN)
    assert run_child(code) == ["interrupted", True, True]
