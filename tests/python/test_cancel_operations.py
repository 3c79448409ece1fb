"""Cancellation belongs to one operation: a signal handler that calls the module during a
long Boolean runs where the call holds no table (so it cannot hang it), and a stopped call
leaves nothing behind for the next one, in a forked child too. Each scenario runs in a
child process with a timeout, so a regression fails instead of hanging the suite."""
import pytest

from helpers import UNDER_ASAN, run_child


# ---- a handler that calls the module during a large Boolean ----

# Two 200 x 100 spheres: the result's append holds the tables long enough for a 1 ms
# timer to fire while it waits for the pool. Each Union runs twice under the handler.
# clear_store() would succeed between operations: its handler fires once, well inside.
HANDLER_CHILD = """
    import json, signal
    import quorvelid_fast as qf
    a = qf.Cell.Sphere(0, 0, 0, 1, 200, 100)
    b = qf.Cell.Sphere(0.3, 0.2, 0.1, 1, 200, 100)
    v = qf.Vertex.ByCoordinates(1, 2, 3)

    def outcome(c):
        points = sorted(x.Coordinates() for x in c.Vertices())
        return [len(c.Faces()), len(points), c.Volume(), points]

    plain = outcome(qf.Topology.Union(a, b))
    calls, errors = [], set()

    def reads(*_):
        calls.append(qf.store_stats())
        v.Coordinates()

    def creates(*_):
        calls.append(qf.Vertex.ByCoordinates(len(calls), 0, 0))

    def clears(*_):
        calls.append(None)
        try:
            qf.clear_store()
        except RuntimeError as e:
            errors.add(str(e))

    signal.signal(signal.SIGALRM, {handler})
    results = []
    for _ in range(2):
        signal.setitimer(signal.ITIMER_REAL, *{timer})
        results.append(qf.Topology.Union(a, b))
        signal.setitimer(signal.ITIMER_REAL, 0)
    print(json.dumps({{"same": [outcome(r) == plain for r in results], "called": len(calls) > 0,
                      "errors": sorted(errors)}}))
"""


@pytest.mark.parametrize("handler, timer, errors", [
    ("reads", (0.001, 0.001), []),
    ("creates", (0.001, 0.001), []),
    ("clears", (0.03, 0), ["clear_store() cannot run while a store operation is in progress"]),
])
def test_a_handler_that_calls_the_module_does_not_hang_a_boolean(handler, timer, errors):
    out = run_child(HANDLER_CHILD.format(handler=handler, timer=timer))
    assert out == {"same": [True, True], "called": True, "errors": errors}


# ---- cancelled operations in a row ----

# The child stops each call with an interval timer whose handler raises KeyboardInterrupt,
# at several delays, and after each stop runs the call whole: every stop must leave the
# store as it was and the next result identical to the one computed before any stop.
# With "fork" it then forks (the pool's threads do not survive: loops run on the one
# thread) and does the same in the child, which reports through a pipe.
# The Union takes some 0.16 s warm on eight idle cores (0.06 s at 160 x 80, too close to the
# last alarm): every alarm must land inside the call.
ROUNDS_CHILD = """
    import json, os, resource, signal
    import quorvelid_fast as qf
    a = qf.Cell.Sphere(0, 0, 0, 1, 256, 128)
    b = qf.Cell.Sphere(0.3, 0.2, 0.1, 1, 256, 128)
    disc = qf.Face.Circle(sides=200000)

    def union():
        c = qf.Topology.Union(a, b)
        return [len(c.Faces()), len(c.Vertices()), c.Volume()]

    def triangulate():
        triangles = disc.Triangulate()
        return [len(triangles), [[v.Coordinates() for v in t] for t in triangles[::997]]]

    def stop(*_):
        raise KeyboardInterrupt

    signal.signal(signal.SIGALRM, stop)
    calls = {{"union": union, "triangulate": triangulate}}
    expected, grows = {{}}, {{}}
    for name, call in calls.items():
        empty = qf.store_stats()
        expected[name] = call()
        # What one complete call adds to the store, row counts per table.
        grows[name] = [y - x for x, y in zip(empty, qf.store_stats())]

    def rounds():
        out = []
        for name, call in calls.items():
            for delay in (0.005, 0.02, 0.05):
                # An alarm that lands as the call returns (the interpreter looks for
                # signals before the result is bound) finds the whole result stored, or
                # is raised after the inner try: the call had ended, so the round runs
                # again with the alarm sooner.
                for attempt in range(4):
                    before = qf.store_stats()
                    late = False
                    try:
                        signal.setitimer(signal.ITIMER_REAL, delay)
                        try:
                            call()
                            stopped = False
                        except KeyboardInterrupt:
                            stopped = True
                            grown = [y - x for x, y in zip(before, qf.store_stats())]
                            late = any(grows[name]) and grown == grows[name]
                        signal.setitimer(signal.ITIMER_REAL, 0)
                    except KeyboardInterrupt:
                        signal.setitimer(signal.ITIMER_REAL, 0)
                        late = True
                    if not late:
                        break
                    delay /= 4
                out.append([name, stopped, qf.store_stats() == before, call() == expected[name]])
        return out

    report = {{"parent": rounds()}}
    if {fork}:
        read_end, write_end = os.pipe()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(read_end)
                vm = next(int(line.split()[1]) for line in open("/proc/self/status")
                          if line.startswith("VmSize:"))
                limit = vm * 1024 + 3 * 2**30
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
                result = rounds()
            except BaseException as e:  # reported, since the child ends by os._exit
                result = repr(e)
            try:
                with os.fdopen(write_end, "w") as w:
                    w.write(json.dumps(result))
            finally:
                os._exit(0)
        os.close(write_end)
        with os.fdopen(read_end) as r:
            report["child"] = json.loads(r.read() or "null")
        _, status = os.waitpid(pid, 0)
        report["child_exit"] = os.waitstatus_to_exitcode(status)
    print(json.dumps(report))
"""

WHOLE_ROUNDS = [[name, True, True, True] for name in ("union", "triangulate") for _ in range(3)]


@pytest.mark.parametrize("fork", [
    False,
    pytest.param(True, marks=pytest.mark.skipif(
        UNDER_ASAN, reason="an address-space limit cannot coexist with AddressSanitizer")),
])
def test_cancelled_calls_in_a_row_leave_the_next_whole(fork):
    out = run_child(ROUNDS_CHILD.format(fork=fork))
    assert out["parent"] == WHOLE_ROUNDS
    if fork:
        assert out["child_exit"] == 0
        assert out["child"] == WHOLE_ROUNDS
