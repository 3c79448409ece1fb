"""Face.Triangulate on random simple polygons and on large circles, stars and strips,
against mapbox-earcut on the same polygon.

The polygons are star-shaped about the origin (sorted random angles, random radii,
or evenly spaced angles with radii in [1, 1.5]), so they are simple and have many
reflex corners. Prints the best of several runs for each size, and the ratio to
earcut when the python3-mapbox-earcut package is installed (without it, a note
and the face timings alone).
"""
import math
import random
import time

import quorvelid_fast as qf

SIZES = (1_000, 10_000)
REPEATS = 5
# The star of evenly spaced rays at 1,000 vertices is timed as the best of
# many runs: one run takes a few hundred microseconds on a shared machine.
EVEN_STAR = 1_000
EVEN_STAR_REPEATS = 300
# Rings on which ear clipping builds long fans: a circle, a star and a long
# rectangle subdivided along its sides (two straight rows).
LARGE = 100_000
LARGE_REPEATS = 2


def best_ns(fn, repeats=REPEATS):
    best = math.inf
    for _ in range(repeats):
        start = time.perf_counter_ns()
        fn()
        best = min(best, time.perf_counter_ns() - start)
    return best


def star_polygon(n, seed):
    rng = random.Random(seed)
    angles = sorted(rng.uniform(0.0, 2.0 * math.pi) for _ in range(n))
    points = []
    for a in angles:
        r = rng.uniform(0.2, 1.0)
        points.append((r * math.cos(a), r * math.sin(a)))
    return points


def even_star_polygon(n, seed):
    """Evenly spaced angles, one random radius in [1, 1.5] per vertex."""
    rng = random.Random(seed)
    points = []
    for i in range(n):
        a = 2.0 * math.pi * i / n
        r = rng.uniform(1.0, 1.5)
        points.append((r * math.cos(a), r * math.sin(a)))
    return points


def circle_polygon(n):
    return [(math.cos(2.0 * math.pi * i / n), math.sin(2.0 * math.pi * i / n)) for i in range(n)]


def strip_polygon(n):
    half = n // 2
    return [(float(i), 0.0) for i in range(half)] + [(float(i), 1.0) for i in reversed(range(half))]


def load_earcut():
    try:
        import mapbox_earcut
        import numpy
    except ImportError:
        return None
    return lambda pts: mapbox_earcut.triangulate_float64(
        numpy.array(pts, dtype=numpy.float64).reshape(-1, 2),
        numpy.array([len(pts)], dtype=numpy.uint32))


# Face.Star against Face.Circle of the same vertex count (goal: the star
# within 3x of the circle): the star's rays are long thin ears whose runs have
# wide boxes in the run tree.
STAR_VERTICES = 1_000_000


def star_against_circle(n=STAR_VERTICES):
    qf.clear_store()
    star = qf.Face.Star(rays=n // 2)
    start = time.perf_counter()
    star.Triangulate()
    t_star = time.perf_counter() - start
    qf.clear_store()
    circle = qf.Face.Circle(sides=n)
    start = time.perf_counter()
    circle.Triangulate()
    t_circle = time.perf_counter() - start
    qf.clear_store()
    ratio = t_star / t_circle
    print(f"Face.Star ({n} vertices): {t_star:6.2f} s   Face.Circle: {t_circle:6.2f} s"
          f"   ratio {ratio:5.2f} (goal <= 3: {'met' if ratio <= 3 else 'NOT met'})")


# Mesh.ByFace of a 1,000-vertex random star against earcut's triangulate_float64
# on a ready float64 array: both get their input ready-made (ours reads it from
# the store). Goal 1.0x. Batches of the two calls alternate, so that both see
# the same load on a shared machine; each keeps its best batch.
MESH_STAR = 1_000
MESH_STAR_BATCH = 100
MESH_STAR_ROUNDS = 20


def mesh_star_against_earcut_us():
    """(Mesh.ByFace us, earcut us) per call, or None without earcut."""
    try:
        import mapbox_earcut
        import numpy
    except ImportError:
        return None
    qf.clear_store()
    pts = star_polygon(MESH_STAR, seed=MESH_STAR)
    face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(x, y, 0.0) for x, y in pts])
    array = numpy.array(pts, dtype=numpy.float64).reshape(-1, 2)
    rings = numpy.array([len(pts)], dtype=numpy.uint32)
    mesh, earcut = math.inf, math.inf
    for _ in range(MESH_STAR_ROUNDS):
        mesh = min(mesh, best_ns(lambda: qf.Mesh.ByFace(face), MESH_STAR_BATCH))
        earcut = min(earcut, best_ns(lambda: mapbox_earcut.triangulate_float64(array, rings),
                                     MESH_STAR_BATCH))
    qf.clear_store()
    return mesh / 1e3, earcut / 1e3


def mesh_star_against_earcut():
    measured = mesh_star_against_earcut_us()
    if measured is None:
        print("note: python3-mapbox-earcut (or numpy) is not installed; "
              "Mesh.ByFace of the star is not compared")
        return
    t_mesh, t_earcut = measured
    ratio = t_mesh / t_earcut
    print(f"Mesh.ByFace (random star {MESH_STAR} vertices): {t_mesh:8.1f} us"
          f"   earcut on a ready array: {t_earcut:8.1f} us   ratio {ratio:5.2f}"
          f" (goal <= 1: {'met' if ratio <= 1 else 'NOT met'})")


def main():
    earcut = load_earcut()
    if earcut is None:
        print("note: python3-mapbox-earcut (or numpy) is not installed; "
              "timing Face.Triangulate alone")
    qf.clear_store()
    cases = [(f"random {n:>6}", star_polygon(n, seed=n), REPEATS) for n in SIZES]
    cases += [(f"rays   {EVEN_STAR:>6}", even_star_polygon(EVEN_STAR, seed=EVEN_STAR),
               EVEN_STAR_REPEATS)]
    cases += [(f"circle {LARGE}", circle_polygon(LARGE), LARGE_REPEATS),
              (f"star   {LARGE}", star_polygon(LARGE, seed=LARGE), LARGE_REPEATS),
              (f"strip  {LARGE}", strip_polygon(LARGE), LARGE_REPEATS)]
    for name, pts, repeats in cases:
        n = len(pts)
        face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(x, y, 0.0) for x, y in pts])
        triangles = face.Triangulate()
        if len(triangles) != n - 2:
            print(f"warning: {len(triangles)} triangles for {n} vertices")
        t_face = best_ns(face.Triangulate, repeats)
        line = f"Face.Triangulate ({name} vertices): {t_face / 1e6:8.2f} ms"
        if earcut is not None:
            indices = []
            t_earcut = best_ns(lambda: indices.append(earcut(pts)), repeats)
            indices = indices[0]
            line += (f"   earcut: {t_earcut / 1e6:7.2f} ms ({len(indices) // 3} triangles)"
                     f"   ratio {t_face / t_earcut:5.2f}")
        print(line)
        qf.clear_store()
    star_against_circle()
    mesh_star_against_earcut()


if __name__ == "__main__":
    main()
