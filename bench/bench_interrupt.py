"""How soon long calls stop after SIGINT: for each call, five children each prepare the
input, arm an interval timer before the call (0.3 s; the Booleans also 1 s and 3.5 s, in
their weld and result append) and let SIGINT arrive while it runs. The delay is the time
from the timer's expiry (when the kernel delivers the signal) to the KeyboardInterrupt
reaching Python; the table gives its median and worst of five, and whether store_stats()
read as before the call every time.

Each child runs under an address-space limit (RLIMIT_AS, default 12 GiB; QV_BENCH_AS_GIB
to change it), one at a time. A call that ends before its signal, or is refused at once
(MemoryError), is reported as such.

With QV_BENCH_BEFORE set to the module directory of another build, each row is also
measured with that build, child for child in turn, and printed beside it.

    PYTHONPATH=$PWD/build/python /usr/bin/python3 bench/bench_interrupt.py [case ...]
"""
import json
import os
import statistics
import subprocess
import sys
import textwrap

REPEATS = 5
SIGNAL_AFTER = 0.3
AS_LIMIT = int(float(os.environ.get("QV_BENCH_AS_GIB", "12")) * 2**30)

# Each case: the preparation (run before the timer is armed) and the interrupted call.
CASES = {
    "Wire.Circle(20M)": ("", "qf.Wire.Circle(sides=20_000_000)"),
    "Face.Circle(2M).Triangulate": ("face = qf.Face.Circle(sides=2_000_000)",
                                    "face.Triangulate()"),
    "Mesh.ByFace(Face.Circle(2M))": ("face = qf.Face.Circle(sides=2_000_000)",
                                     "qf.Mesh.ByFace(face)"),
    "Translate(500k-face cell)": ("cell = qf.Cell.Sphere(u_segments=1000, v_segments=500)",
                                  "qf.Topology.Translate(cell, 1.0, 2.0, 3.0)"),
    "Mesh.ByCell(500k faces).ToOBJ": (
        "cell = qf.Cell.Sphere(u_segments=1000, v_segments=500)",
        "qf.Mesh.ByCell(cell).ToOBJ()"),
    "HDBSCAN(60k points)": (
        "import random\n"
        "rng = random.Random(7)\n"
        "centres = [(rng.uniform(0, 20), rng.uniform(0, 20), rng.uniform(0, 20)) "
        "for _ in range(40)]\n"
        "pts = [tuple(c + rng.gauss(0, 0.6) for c in rng.choice(centres)) "
        "for _ in range(60_000)]\n"
        "verts = [qf.Vertex.ByCoordinates(*p) for p in pts]",
        "qf.Cluster.HDBSCAN(verts)"),
    "CellComplex.ByCells(32^3 boxes)": (
        "cells = [qf.Cell.Box(x, y, z) for x in range(32) for y in range(32) "
        "for z in range(32)]",
        "qf.CellComplex.ByCells(cells)"),
    "Cell.Cone(2*10**7)": ("", "qf.Cell.Cone(segments=2 * 10**7)"),
    "Betweenness(100k edges)": (
        "import random\n"
        "rng = random.Random(22)\n"
        "n, m = 20_000, 100_000\n"
        "seen, pairs = set(), []\n"
        "while len(pairs) < m:\n"
        "    i, j = rng.randrange(n), rng.randrange(n)\n"
        "    if i != j and frozenset((i, j)) not in seen:\n"
        "        seen.add(frozenset((i, j))); pairs.append((i, j))\n"
        "vs = [qf.Vertex.ByCoordinates(float(k), 0.0, 0.0) for k in range(n)]\n"
        "es = [qf.Edge.ByStartVertexEndVertex(vs[i], vs[j]) for i, j in pairs]\n"
        "g = qf.Graph.ByVerticesEdges(vs, es)",
        "g.BetweennessCentrality()"),
}
# Real SIGINT (what Ctrl-C sends), from another process: the Booleans' result append holds
# the tables, where only SIGINT with Python's default handler is seen.
SPHERES = ("a = qf.Cell.Sphere(0, 0, 0, 1, 1024, 512)\n"
           "b = qf.Cell.Sphere(0.3, 0.2, 0.1, 1, 1024, 512)")
CASES["Union(2 spheres 1024x512) SIGINT"] = (SPHERES, "qf.Topology.Union(a, b)")
CASES["Difference(2 spheres 1024x512) SIGINT"] = (SPHERES, "qf.Topology.Difference(a, b)")
CASES["Closeness(100k edges)"] = (CASES["Betweenness(100k edges)"][0],
                                  "g.ClosenessCentrality()")
# When the signal lands, in seconds after the call starts: the Booleans (about 5 s on this
# machine when it is loaded) are also stopped in their weld and in the result append.
SIGNAL_TIMES = {name: (SIGNAL_AFTER,) for name in CASES}
for name in ("Union(2 spheres 1024x512) SIGINT", "Difference(2 spheres 1024x512) SIGINT"):
    SIGNAL_TIMES[name] = (SIGNAL_AFTER, 1.0, 3.5)

CHILD = """
import json, resource, signal, time
import quorvelid_fast as qf
{prepare}
resource.setrlimit(resource.RLIMIT_AS, ({limit}, resource.RLIM_INFINITY))
def interrupt(*_):
    raise KeyboardInterrupt
signal.signal(signal.SIGALRM, interrupt)
# Python's own SIGINT handler even when this bench was started in the background (where
# the shell ignores SIGINT, and a child keeps that).
signal.signal(signal.SIGINT, signal.default_int_handler)
before = qf.store_stats()
if {sigint}:
    import os, subprocess, sys
    killer = subprocess.Popen([sys.executable, "-c",
        "import os, signal, sys, time\\n"
        "time.sleep(max(0.0, float(sys.argv[2]) - time.monotonic()))\\n"
        "os.kill(int(sys.argv[1]), signal.SIGINT)\\n",
        str(os.getpid()), str(time.monotonic() + 0.2 + {after})])
    time.sleep(0.2)
armed = time.monotonic()
if not {sigint}:
    signal.setitimer(signal.ITIMER_REAL, {after})
try:
    {call}
    out = {{"outcome": "finished", "seconds": time.monotonic() - armed}}
except KeyboardInterrupt:
    out = {{"outcome": "interrupted", "delay": time.monotonic() - armed - {after}}}
except MemoryError as e:
    signal.setitimer(signal.ITIMER_REAL, 0)
    out = {{"outcome": "refused", "seconds": time.monotonic() - armed, "text": str(e)}}
out["unchanged"] = qf.store_stats() == before
print(json.dumps(out))
"""


def run_once(prepare, call, after, module_dir):
    code = CHILD.format(prepare=prepare, call=call, limit=AS_LIMIT, after=after,
                        sigint=call.startswith("qf.Topology.Union(a, b)") or
                        call.startswith("qf.Topology.Difference(a, b)"))
    env = dict(os.environ)
    if module_dir:
        env["PYTHONPATH"] = module_dir
    done = subprocess.run(["/usr/bin/python3", "-c", code], env=env, capture_output=True,
                          text=True, timeout=600)
    if done.returncode != 0:
        return {"outcome": f"exit {done.returncode}: {done.stderr.strip()[-200:]}",
                "unchanged": False}
    return json.loads(done.stdout)


def summary(runs):
    """Median and worst delay (ms, as text), whether the store read as before every
    time, and notes on the runs that were not interrupted."""
    delays = [r["delay"] * 1e3 for r in runs if r["outcome"] == "interrupted"]
    others = sorted({r["outcome"] if r["outcome"] != "refused" else
                     f"MemoryError after {r['seconds'] * 1e3:.1f} ms: {r['text']}"
                     for r in runs if r["outcome"] != "interrupted"})
    median = f"{statistics.median(delays):.1f}" if delays else "-"
    worst = f"{max(delays):.1f}" if delays else "-"
    notes = f"{len(delays)}/{REPEATS} interrupted {'; '.join(others)}".strip()
    return median, worst, all(r["unchanged"] for r in runs), notes


def main():
    names = sys.argv[1:] or list(CASES)
    before = os.environ.get("QV_BENCH_BEFORE")
    builds = [None, before] if before else [None]
    head = f"{'call':<38}{'at s':>5}{'median ms':>11}{'worst ms':>10}  store unchanged"
    if before:
        head += f"{'before: median':>16}{'worst':>9}  unchanged"
    print(head + "  notes")
    for name in names:
        prepare, call = CASES[name]
        for after in SIGNAL_TIMES[name]:
            runs = {build: [] for build in builds}
            for _ in range(REPEATS):
                for build in builds:
                    runs[build].append(run_once(textwrap.dedent(prepare), call, after, build))
            median, worst, unchanged, notes = summary(runs[None])
            line = f"{name:<38}{after:>5.1f}{median:>11}{worst:>10}  {str(unchanged):<15}"
            if before:
                b_median, b_worst, b_unchanged, b_notes = summary(runs[before])
                line += f"{b_median:>16}{b_worst:>9}  {str(b_unchanged):<9}"
                notes += f" (before: {b_notes})"
            print(f"{line}  {notes}", flush=True)


if __name__ == "__main__":
    main()
