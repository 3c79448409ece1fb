"""Mesh text export and area on a 1,000,000-triangle mesh.

ToOBJ and ToSTL are reported in MB/s of text produced. Mesh.Area is timed in two
fresh interpreters, with RAYON_NUM_THREADS=1 and =8 (the pool size is fixed when
the pool is first used), and the speedup of 8 threads over 1 is printed.

The mesh is one face: a star polygon of 1,000,002 vertices alternating between
radii 1 and 1.3, which triangulates into 1,000,000 small triangles.
"""
import math
import os
import subprocess
import sys
import time

import quorvelid_fast as qf

VERTICES = 1_000_002
REPEATS = 3
AREA_REPEATS = 30


def star_mesh():
    n = VERTICES
    vertices = []
    for i in range(n):
        r = 1.3 if i % 2 else 1.0
        t = 2.0 * math.pi * i / n
        vertices.append(qf.Vertex.ByCoordinates(r * math.cos(t), r * math.sin(t), 0.0))
    mesh = qf.Mesh.ByFace(qf.Face.ByVertices(vertices))
    if mesh.NumTriangles() != n - 2:
        print(f"warning: {mesh.NumTriangles()} triangles instead of {n - 2}")
    return mesh


def best_seconds(fn, repeats):
    best = math.inf
    result = None
    for _ in range(repeats):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


def area_child():
    mesh = star_mesh()
    mesh.Area()  # the first call starts the pool
    seconds, area = best_seconds(mesh.Area, AREA_REPEATS)
    print(seconds, area.hex())


def area_in_subprocess(threads):
    env = {k: v for k, v in os.environ.items() if not k.startswith("RAYON_")}
    env["RAYON_NUM_THREADS"] = str(threads)
    out = subprocess.run([sys.executable, __file__, "--area"], env=env, check=True,
                         capture_output=True, text=True)
    seconds, bits = out.stdout.split()
    return float(seconds), bits


def main():
    start = time.perf_counter()
    mesh = star_mesh()
    print(f"{mesh!r} built in {time.perf_counter() - start:.1f} s")
    for name, export in (("ToOBJ", mesh.ToOBJ), ("ToSTL", mesh.ToSTL)):
        seconds, text = best_seconds(export, REPEATS)
        mb = len(text) / 1e6
        print(f"{name:6} {mb:8.1f} MB in {seconds * 1e3:8.1f} ms   {mb / seconds:8.1f} MB/s")
    del mesh
    qf.clear_store()
    one, bits_one = area_in_subprocess(1)
    eight, bits_eight = area_in_subprocess(8)
    print(f"Area   1 thread  {one * 1e3:8.2f} ms")
    print(f"Area   8 threads {eight * 1e3:8.2f} ms   speedup {one / eight:.2f}x")
    if bits_one != bits_eight:
        print(f"warning: the area differs between 1 and 8 threads ({bits_one} vs {bits_eight})")


if __name__ == "__main__":
    if sys.argv[1:] == ["--area"]:
        area_child()
    else:
        main()
