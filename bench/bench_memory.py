"""Resident memory per entity: vertices, edges, wires and faces each measured
over the store's growth while only that kind is made (what the lower kinds
took before is not counted), and the Wire.Circle case (200,000 circles of 16
vertices, 16 edges and a wire) over all it creates. Each case runs in a fresh
process and reads its resident size from /proc/self/statm before and after.

    PYTHONPATH=build/python python3 bench/bench_memory.py [--compare OLD_MODULE_DIR]

--compare runs every case with the module in OLD_MODULE_DIR too, in the same
run, and prints both."""
import argparse
import os
import subprocess
import sys

# The goals, in resident bytes per entity.
GOALS = {"vertices": 64, "Wire.Circle": 80}

CASES = ("vertices", "edges", "wires", "faces", "Wire.Circle")


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def entities(qf):
    return sum(qf.store_stats())


def measure(case):
    """Runs in the child: prints bytes per entity of the case."""
    import quorvelid_fast as qf

    n = 1_000_000
    if case == "vertices":
        before, rows = resident_bytes(), entities(qf)
        for i in range(n):
            qf.Vertex.ByCoordinates(float(i), 0.0, 0.0)
    elif case == "edges":
        # A path: each vertex starts one edge and ends another (two parents each).
        vs = [qf.Vertex.ByCoordinates(float(i), 0.0, 0.0) for i in range(n + 1)]
        before, rows = resident_bytes(), entities(qf)
        for i in range(n):
            qf.Edge.ByStartVertexEndVertex(vs[i], vs[i + 1])
    elif case in ("wires", "faces"):
        # Unit squares of four edges; a face takes one square's wire.
        n //= 4
        squares = []
        for i in range(n):
            x = float(2 * i)
            c = [qf.Vertex.ByCoordinates(x + dx, dy, 0.0) for dx, dy in ((0, 0), (1, 0), (1, 1), (0, 1))]
            squares.append([qf.Edge.ByStartVertexEndVertex(c[k], c[(k + 1) % 4]) for k in range(4)])
        if case == "faces":
            squares = [qf.Wire.ByEdges(s) for s in squares]
        before, rows = resident_bytes(), entities(qf)
        make = qf.Face.ByWire if case == "faces" else qf.Wire.ByEdges
        for s in squares:
            make(s)
    else:
        before, rows = resident_bytes(), entities(qf)
        for _ in range(200_000):
            qf.Wire.Circle()
    grown = entities(qf) - rows
    print((resident_bytes() - before) / grown, grown)


def run(case, module_dir):
    env = dict(os.environ)
    if module_dir is not None:
        env["PYTHONPATH"] = module_dir
    out = subprocess.run([sys.executable, __file__, "--case", case], env=env, check=True,
                         capture_output=True, text=True).stdout.split()
    return float(out[0]), int(out[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", choices=CASES)
    parser.add_argument("--compare", metavar="OLD_MODULE_DIR")
    args = parser.parse_args()
    if args.case is not None:
        measure(args.case)
        return
    header = f"{'case':14} {'entities':>10} {'bytes/entity':>13}"
    if args.compare:
        header += f" {'old module':>11} {'new/old':>8}"
    print(header)
    for case in CASES:
        per, grown = run(case, None)
        line = f"{case:14} {grown:10d} {per:13.1f}"
        if args.compare:
            old, _ = run(case, args.compare)
            line += f" {old:11.1f} {per / old:7.2f}x"
        goal = GOALS.get(case)
        if goal is not None:
            line += f"   goal <= {goal}: {'met' if per <= goal else 'NOT met'}"
        print(line)


if __name__ == "__main__":
    main()
