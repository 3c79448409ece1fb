"""Ctrl-C during a large Boolean: a SIGINT that lands while the result is appended (the
tables held, where no Python handler may run) still stops the call soon, with a
KeyboardInterrupt and nothing left behind, and the next call is complete. A SIGINT handler
of the user's runs exactly once and decides: one that only counts lets the call finish.
SIGINT comes from another process (a thread of this one would wait for the interpreter
lock the call holds); each scenario runs in a child with a timeout."""
import textwrap

import pytest

from helpers import UNDER_ASAN, run_child

CHILD = """
    import json, os, signal, subprocess, sys, time
    import quorvelid_fast as qf
    a = qf.Cell.Sphere(0, 0, 0, 1, 600, 300)
    b = qf.Cell.Sphere(0.3, 0.2, 0.1, 1, 600, 300)

    def outcome(c):
        return [len(c.Faces()), len(c.Vertices()), c.Volume()]

    # The killer starts, says so, and only then is told when to send SIGINT: its start-up
    # (a tenth of a second, far more on a loaded machine) is not part of the delay.
    KILLER = ("import os, signal, sys, time\\n"
              "print('ready', flush=True)\\n"
              "at = float(sys.stdin.readline())\\n"
              "time.sleep(max(0.0, at - time.monotonic()))\\n"
              "os.kill(int(sys.argv[1]), signal.SIGINT)\\n")

    def sigint_at(seconds_from_now):
        killer = subprocess.Popen([sys.executable, "-c", KILLER, str(os.getpid())],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        killer.stdout.readline()
        killer.stdin.write(repr(time.monotonic() + seconds_from_now) + "\\n")
        killer.stdin.flush()
        return killer

    empty = qf.store_stats()
    start = time.monotonic()
    plain = outcome(qf.Topology.Union(a, b))
    took = time.monotonic() - start
    # What one complete Union adds to the store, row counts per table.
    one_union = [y - x for x, y in zip(empty, qf.store_stats())]
    {scenario}
"""

# SIGINT at several points of the Union, the later ones inside the result's append. On a
# loaded machine a Union can take half the time of the one measured, so the first SIGINT comes
# early enough to land inside any of them.
DEFAULT_HANDLER = """
    runs = []
    for share in (0.3, 0.5, 0.75, 0.85, 0.92):
        before = qf.store_stats()
        killer = sigint_at(share * took)
        try:
            try:
                qf.Topology.Union(a, b)
                runs.append("finished")
            except KeyboardInterrupt:
                grown = [y - x for x, y in zip(before, qf.store_stats())]
                if grown == one_union:
                    # It landed after the Union had returned (the interpreter looks for
                    # signals as a call returns, before its result is bound): the whole
                    # result is stored, as when the call finishes. Never a part of it.
                    runs.append("finished")
                else:
                    runs.append(["interrupted", qf.store_stats() == before,
                                 outcome(qf.Topology.Union(a, b)) == plain])
            killer.wait()
            time.sleep(0.05)
        except KeyboardInterrupt:
            pass  # it landed after the Union had finished
    print(json.dumps(runs))
"""

# A handler that only counts: the Union goes on and completes as without it.
COUNTING_HANDLER = """
    calls = []
    signal.signal(signal.SIGINT, lambda *_: calls.append(1))
    runs = []
    for share in (0.5, 0.85, 0.92):
        killer = sigint_at(share * took)
        same = outcome(qf.Topology.Union(a, b)) == plain
        killer.wait()
        for _ in range(1000):  # the handler runs by now wherever SIGINT landed
            pass
        runs.append([same, len(calls)])
        calls.clear()
    print(json.dumps(runs))
"""


def run_scenario(scenario):
    return run_child(textwrap.dedent(CHILD).format(scenario=textwrap.dedent(scenario)))


@pytest.mark.skipif(UNDER_ASAN, reason="timing-based: too slow under the sanitizer")
def test_sigint_during_a_union_interrupts_and_leaves_nothing():
    runs = run_scenario(DEFAULT_HANDLER)
    interrupted = [r for r in runs if r != "finished"]
    assert interrupted, runs
    assert all(r == ["interrupted", True, True] for r in interrupted), runs


@pytest.mark.skipif(UNDER_ASAN, reason="timing-based: too slow under the sanitizer")
def test_a_sigint_handler_that_returns_runs_once_and_the_union_completes():
    assert run_scenario(COUNTING_HANDLER) == [[True, 1]] * 3
