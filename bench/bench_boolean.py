"""Boolean operations: union, intersection and difference of two faceted spheres (about 1k
and 16k faces) and of two offset cylinders.

Each operand is built on shared vertices (Face.ByVertices, Cell.ByFaces). When the benchmark
program build/cgal_boolean exists (make bench builds it), the same operands, triangulated, are
written as OFF files and the peer's corefinement is timed in the same run; the ratio printed is
peer time / our time (above 1: we are faster). Times are the best of a few runs.

With QV_BENCH_BEFORE naming the directory of an earlier build of the module, the same cases are
also timed on that build, in a child process of the same run, and the ratio before / after is
printed (above 1: faster than before).
"""
import json
import math
import os
import subprocess
import sys
import tempfile
import time

import quorvelid_fast as qf

REPEATS = 3
PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "cgal_boolean")


def sphere_rings(centre, radius, rings, segments):
    """Points and faces (index lists) of a UV sphere: quads between latitude rings, triangle
    fans at the poles; counter-clockwise seen from outside."""
    cx, cy, cz = centre
    points = [(cx, cy, cz - radius), (cx, cy, cz + radius)]
    for i in range(1, rings + 1):
        phi = math.pi * i / (rings + 1) - math.pi / 2
        for j in range(segments):
            th = 2 * math.pi * j / segments
            points.append((cx + radius * math.cos(phi) * math.cos(th),
                           cy + radius * math.cos(phi) * math.sin(th), cz + radius * math.sin(phi)))

    def at(i, j):
        return 2 + i * segments + j % segments

    faces = []
    for j in range(segments):
        faces.append([0, at(0, j + 1), at(0, j)])
        faces.append([1, at(rings - 1, j), at(rings - 1, j + 1)])
        for i in range(rings - 1):
            faces.append([at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)])
    return points, faces


def cylinder_rings(centre, radius, height, segments):
    cx, cy, cz = centre
    bottom = [(cx + radius * math.cos(2 * math.pi * j / segments),
               cy + radius * math.sin(2 * math.pi * j / segments), cz) for j in range(segments)]
    points = bottom + [(x, y, cz + height) for x, y, _ in bottom]
    faces = [list(range(segments - 1, -1, -1)), list(range(segments, 2 * segments))]
    for j in range(segments):
        k = (j + 1) % segments
        faces.append([j, k, segments + k, segments + j])
    return points, faces


def cell_of(points, faces):
    vertices = [qf.Vertex.ByCoordinates(*p) for p in points]
    return qf.Cell.ByFaces([qf.Face.ByVertices([vertices[i] for i in f]) for f in faces])


def write_off(path, points, faces):
    """Triangulated copy (fans; every face here is convex)."""
    triangles = [(f[0], f[k], f[k + 1]) for f in faces for k in range(1, len(f) - 1)]
    with open(path, "w") as out:
        out.write(f"OFF\n{len(points)} {len(triangles)} 0\n")
        out.writelines(f"{x!r} {y!r} {z!r}\n" for x, y, z in points)
        out.writelines(f"3 {a} {b} {c}\n" for a, b, c in triangles)


def best_seconds(fn):
    best = math.inf
    for _ in range(REPEATS):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def peer_seconds(tmp, name, first, second):
    """{op: seconds} from the peer program, or None when it is not built."""
    if not os.path.exists(PEER):
        return None
    a = os.path.join(tmp, name + "_a.off")
    b = os.path.join(tmp, name + "_b.off")
    write_off(a, *first)
    write_off(b, *second)
    out = subprocess.run([PEER, a, b, str(REPEATS)], check=True, capture_output=True, text=True)
    times = {}
    for line in out.stdout.splitlines():
        op, seconds = line.split()
        times[op] = float(seconds)
    return times


def cases():
    return [
        ("spheres 1k", sphere_rings((0, 0, 0), 1.0, 24, 40), sphere_rings((0.5, 0.3, 0.2), 1.0, 24, 40)),
        ("spheres 16k", sphere_rings((0, 0, 0), 1.0, 99, 160),
         sphere_rings((0.5, 0.3, 0.2), 1.0, 99, 160)),
        ("cylinders 256", cylinder_rings((0, 0, 0), 1.0, 2.0, 256),
         cylinder_rings((0.7, 0.4, 0.5), 1.0, 2.0, 256)),
    ]


def our_times():
    """{case name: {op: seconds}} of the module imported here."""
    times = {}
    for name, first, second in cases():
        a, b = cell_of(*first), cell_of(*second)
        times[name] = {op: best_seconds(lambda: getattr(qf.Topology, op)(a, b))
                       for op in ("Union", "Intersection", "Difference")}
    return times


def before_times():
    """our_times() of the build QV_BENCH_BEFORE names, or None."""
    before = os.environ.get("QV_BENCH_BEFORE")
    if not before:
        return None
    env = dict(os.environ, PYTHONPATH=before)
    del env["QV_BENCH_BEFORE"]
    out = subprocess.run([sys.executable, os.path.abspath(__file__), "--times"], env=env,
                         check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def main():
    if sys.argv[1:] == ["--times"]:
        print(json.dumps(our_times()))
        return
    before = before_times()
    print(f"worker threads: RAYON_NUM_THREADS={os.environ.get('RAYON_NUM_THREADS', '(unset)')}")
    with tempfile.TemporaryDirectory() as tmp:
        for name, first, second in cases():
            a, b = cell_of(*first), cell_of(*second)
            peer = peer_seconds(tmp, name.replace(" ", "_"), first, second)
            for op in ("Union", "Intersection", "Difference"):
                fn = getattr(qf.Topology, op)
                ours = best_seconds(lambda: fn(a, b))
                result = fn(a, b)
                line = (f"{name:14s} {op:12s} {len(first[1])}+{len(second[1])} faces: "
                        f"{ours * 1e3:9.1f} ms, result volume {result.Volume():.6f}, "
                        f"{len(result.Faces())} faces")
                if before is not None:
                    was = before[name][op]
                    line += f"; before {was * 1e3:9.1f} ms, before/after {was / ours:.2f}"
                if peer is not None:
                    line += f"; peer {peer[op] * 1e3:9.1f} ms, ratio {peer[op] / ours:.2f}"
                print(line)
    if not os.path.exists(PEER):
        print("(peer program not built: run make bench)", file=sys.stderr)


if __name__ == "__main__":
    main()
