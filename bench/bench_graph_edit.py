"""A graph grown or cut one edit at a time, as a user writes it: g = g.AddEdge(e)
in a loop (and AddVertex, RemoveVertex, RemoveEdge), against python-igraph's
add_edge / add_vertex / delete_vertices / delete_edges loops (Debian's
python3-igraph) and networkx's (python3-networkx), in the same run.

For 2,000 / 4,000 / 8,000 / 16,000 edits of each kind it prints the time of
the whole loop (best of a few, ours and the peers timed in alternation, the
store cleared between runs), the growth per doubling of the time per edit
(1.0: linear; the goal is at most 1.3), the ratios ours / igraph and ours /
networkx, and the resident memory each edit leaves (a fresh process per case,
from /proc/self/statm; the goal is at most 1 KB per edit).

The loops: AddEdge joins a path of prepared vertices (in path order, and
shuffled: edges made before in another order than they are added),
AddVertex adds prepared vertices to an empty graph, RemoveVertex and RemoveEdge take a path's
vertices or edges away in a random order (the same for every library; the
peers are handed the positions the order gives).

    PYTHONPATH=build/python python3 bench/bench_graph_edit.py [--quick]
"""
import gc
import os
import random
import subprocess
import sys
import time

import quorvelid_fast as qf

SIZES = (2000, 4000, 8000, 16000)
KINDS = ("AddEdge", "AddEdge shuffled", "AddVertex", "RemoveVertex", "RemoveEdge")
REPEATS = 3


def peers():
    out = {}
    try:
        import igraph
        out["igraph"] = igraph
    except ImportError:
        pass
    try:
        import networkx
        out["networkx"] = networkx
    except ImportError:
        pass
    return out


def removal_positions(order):
    """The position of each removed item among those left, in removal order
    (what a peer that numbers its items densely is handed)."""
    left = list(range(len(order)))
    out = []
    for item in order:
        k = left.index(item)
        out.append(k)
        del left[k]
    return out


def path_points(n):
    return [(float(i), 0.0, 0.0) for i in range(n)]


# ---- our loops: setup(n) returns the timed loop ----

def path_order(kind, n):
    """The order of the path's edges for the AddEdge loops."""
    order = list(range(n))
    if kind == "AddEdge shuffled":
        random.Random(46).shuffle(order)
    return order


def ours(kind, n):
    qf.clear_store()
    if kind.startswith("AddEdge"):
        vs = [qf.Vertex.ByCoordinates(*p) for p in path_points(n + 1)]
        es = [qf.Edge.ByStartVertexEndVertex(vs[i], vs[i + 1]) for i in range(n)]
        es = [es[i] for i in path_order(kind, n)]
        g0 = qf.Graph.ByVerticesEdges(vs, [])

        def loop():
            g = g0
            for e in es:
                g = g.AddEdge(e)
            return g
    elif kind == "AddVertex":
        vs = [qf.Vertex.ByCoordinates(*p) for p in path_points(n)]
        g0 = qf.Graph.ByVerticesEdges([], [])

        def loop():
            g = g0
            for v in vs:
                g = g.AddVertex(v)
            return g
    else:
        vs = [qf.Vertex.ByCoordinates(*p) for p in path_points(n + 1)]
        es = [qf.Edge.ByStartVertexEndVertex(vs[i], vs[i + 1]) for i in range(n)]
        g0 = qf.Graph.ByVerticesEdges(vs, es)
        order = list(range(n))
        random.Random(46).shuffle(order)
        if kind == "RemoveVertex":
            items = [vs[i] for i in order]

            def loop():
                g = g0
                for v in items:
                    g = g.RemoveVertex(v)
                return g
        else:
            items = [es[i] for i in order]

            def loop():
                g = g0
                for e in items:
                    g = g.RemoveEdge(e)
                return g
    return loop


def igraph_loop(ig, kind, n, positions):
    if kind.startswith("AddEdge"):
        order = path_order(kind, n)

        def loop():
            g = ig.Graph(n + 1)
            for i in order:
                g.add_edge(i, i + 1)
            return g
    elif kind == "AddVertex":
        def loop():
            g = ig.Graph()
            for _ in range(n):
                g.add_vertex()
            return g
    elif kind == "RemoveVertex":
        def loop():
            g = ig.Graph([(i, i + 1) for i in range(n)])
            for k in positions:
                g.delete_vertices(k)
            return g
    else:
        def loop():
            g = ig.Graph([(i, i + 1) for i in range(n)])
            for k in positions:
                g.delete_edges(k)
            return g
    return loop


def networkx_loop(nx, kind, n, order):
    if kind.startswith("AddEdge"):
        edge_order = path_order(kind, n)

        def loop():
            g = nx.Graph()
            g.add_nodes_from(range(n + 1))
            for i in edge_order:
                g.add_edge(i, i + 1)
            return g
    elif kind == "AddVertex":
        def loop():
            g = nx.Graph()
            for i in range(n):
                g.add_node(i)
            return g
    elif kind == "RemoveVertex":
        def loop():
            g = nx.path_graph(n + 1)
            for i in order:
                g.remove_node(i)
            return g
    else:
        def loop():
            g = nx.path_graph(n + 1)
            for i in order:
                g.remove_edge(i, i + 1)
            return g
    return loop


def timed(loop):
    enabled = gc.isenabled()
    gc.disable()
    try:
        t0 = time.perf_counter()
        loop()
        return time.perf_counter() - t0
    finally:
        if enabled:
            gc.enable()


def measure(kind, n, libs):
    """Best seconds of ours and each peer's loop, timed in alternation."""
    order = list(range(n))
    random.Random(46).shuffle(order)
    positions = removal_positions(order) if kind.startswith("Remove") else None
    makers = {"ours": lambda: ours(kind, n)}
    if "igraph" in libs:
        makers["igraph"] = lambda: igraph_loop(libs["igraph"], kind, n, positions)
    if "networkx" in libs:
        makers["networkx"] = lambda: networkx_loop(libs["networkx"], kind, n, order)
    best = {name: float("inf") for name in makers}
    for _ in range(REPEATS):
        for name, make in makers.items():
            loop = make()  # setup outside the timing (ours: prepared entities)
            best[name] = min(best[name], timed(loop))
    qf.clear_store()
    return best


# ---- memory: one fresh process per case ----

def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def child_memory(kind, n):
    loop = ours(kind, n)
    gc.collect()
    before = resident_bytes()
    g = loop()
    after = resident_bytes()
    print((after - before) / n)
    del g


def memory_per_edit(kind, n):
    out = subprocess.run([sys.executable, __file__, "--child", kind, str(n)],
                         capture_output=True, text=True, check=True, env=os.environ)
    return float(out.stdout.split()[-1])


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--child":
        child_memory(sys.argv[2], int(sys.argv[3]))
        return
    sizes = SIZES[:2] if "--quick" in sys.argv else SIZES
    libs = peers()
    print("graph edit loops: seconds per loop (best of %d, alternating), growth per "
          "doubling of the time per edit, ratio ours / peer" % REPEATS)
    print("peers: " + (", ".join(sorted(libs)) or "none installed"))
    header = "%-17s %6s %9s %7s %9s %8s %9s %8s %9s" % (
        "edit", "n", "ours s", "growth", "igraph s", "ratio", "nx s", "ratio", "B/edit")
    print(header)
    for kind in KINDS:
        last = None
        for n in sizes:
            best = measure(kind, n, libs)
            t = best["ours"]
            growth = "" if last is None else "%.2f" % ((t / n) / (last[1] / last[0]))
            last = (n, t)
            ig = best.get("igraph")
            nx = best.get("networkx")
            mem = memory_per_edit(kind, n)
            print("%-17s %6d %9.4f %7s %9s %8s %9s %8s %9.0f" % (
                kind, n, t, growth,
                "%.4f" % ig if ig else "-", "%.2f" % (t / ig) if ig else "-",
                "%.4f" % nx if nx else "-", "%.2f" % (t / nx) if nx else "-", mem))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
