"""Solids on a 10,000-segment cylinder (10,002 faces).

Times, best of a few runs: building the cylinder, Cell.Volume on a fresh cell
(the volume is cached after the first call, so each run builds a new cell and
only the first call is timed), Cell.ContainsPoint at the centre (the +X ray runs
through a vertical edge and is cast again) and off-centre (one clean ray), and
Mesh.ByCell followed by Mesh.ToSTL. No peer is named for these; the times are
printed for tracking only.
"""
import math
import time

import quorvelid_fast as qf

SEGMENTS = 10_000
REPEATS = 3


def best_seconds(fn, repeats=REPEATS):
    best = math.inf
    result = None
    for _ in range(repeats):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


def cylinder():
    return qf.Cell.Cylinder(radius=1.0, height=2.0, segments=SEGMENTS)


def main():
    seconds, cell = best_seconds(cylinder)
    print(f"Cell.Cylinder(segments={SEGMENTS}): {seconds * 1e3:.1f} ms, {len(cell.Faces())} faces")

    volumes = []
    for _ in range(REPEATS):
        fresh = cylinder()
        start = time.perf_counter()
        volume = fresh.Volume(None)
        volumes.append(time.perf_counter() - start)
    print(f"Cell.Volume (first call): {min(volumes) * 1e3:.1f} ms, volume {volume:.6f}")

    for name, point in (("centre", (0.0, 0.0, 1.0)), ("off-centre", (0.3, 0.2, 1.0))):
        seconds, inside = best_seconds(lambda: cell.ContainsPoint(*point))
        print(f"Cell.ContainsPoint {name}: {seconds * 1e3:.1f} ms, inside={inside}")

    seconds, mesh = best_seconds(lambda: qf.Mesh.ByCell(cell))
    print(f"Mesh.ByCell: {seconds * 1e3:.1f} ms, {mesh}")
    seconds, text = best_seconds(mesh.ToSTL)
    print(f"Mesh.ToSTL: {seconds * 1e3:.1f} ms, {len(text) / 1e6:.1f} MB")
    qf.clear_store()


if __name__ == "__main__":
    main()
