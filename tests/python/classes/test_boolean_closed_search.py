"""Random closedness searches of the general route: cylinders against boxes and offset faceted
spheres, under all three operations. Every shell of every result must be closed by the edge
rule (each edge used by exactly two of its faces), its mesh must read back as a closed surface of
the same volume, and the result must have volume."""
import random

import pytest

import quorvelid_fast as qf
from helpers import assert_closed_solid

OPS = ("Union", "Intersection", "Difference")
RUNS = 36  # per operation and family: 108 operations a family


def cylinder_and_box(rng):
    cyl = qf.Cell.Cylinder(rng.uniform(-0.5, 0.5), rng.uniform(-0.5, 0.5), rng.uniform(-0.5, 0.5),
                           rng.uniform(0.3, 1.0), rng.uniform(0.5, 2.0), rng.randint(8, 64))
    box = qf.Cell.Box(rng.uniform(-1, 0.5), rng.uniform(-1, 0.5), rng.uniform(-1, 0.5),
                      rng.uniform(0.3, 1.5), rng.uniform(0.3, 1.5), rng.uniform(0.3, 1.5))
    return cyl, box


def offset_spheres(rng):
    u, v = rng.randint(8, 48), rng.randint(6, 24)
    a = qf.Cell.Sphere(0, 0, 0, 1, u, v)
    b = qf.Cell.Sphere(rng.uniform(-0.9, 0.9), rng.uniform(-0.9, 0.9), rng.uniform(-0.9, 0.9), 1,
                       u, v)
    return a, b


def open_results(make, seed):
    """The number of results with an open shell or no volume, over RUNS runs per operation."""
    rng = random.Random(seed)
    bad = []
    for run in range(RUNS):
        a, b = make(rng)
        for op in OPS:
            try:
                r = getattr(qf.Topology, op)(a, b)
            except ValueError as e:
                assert str(e) in ("Boolean operation resulted in empty geometry",
                                  "No intersection - cells do not overlap")
                continue
            try:
                assert_closed_solid(r)
                assert r.Volume() > 0
            except AssertionError:
                bad.append((run, op))
    return bad


@pytest.mark.parametrize("make", [cylinder_and_box, offset_spheres])
def test_random_results_are_closed(make):
    bad = open_results(make, 20240607)
    print(f"{make.__name__}: {len(bad)} open of {RUNS * len(OPS)}")
    assert bad == []
