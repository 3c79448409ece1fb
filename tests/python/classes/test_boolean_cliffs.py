"""Booleans whose partition trees or clipping could take the square of the work: combs of many
parallel teeth against a box over all of them (the tree splits parallel planes at their median),
and tall cylinders (planes culled by each face's box): exact volumes and closed results."""
import math

import pytest

import quorvelid_fast as qf
from helpers import assert_closed_solid, assert_shells_closed
from solids import comb


@pytest.mark.parametrize("teeth", [9, 64, 500])
@pytest.mark.parametrize("op", ["Intersection", "Union", "Difference"])
def test_comb_against_a_box_over_every_tooth(teeth, op):
    c = comb(teeth)
    box = qf.Cell.Box(-1, 2, -1, 2 * teeth + 1, 4, 3)  # y 2..6 of every tooth, all its height
    comb_volume = (2 * teeth - 1) + 10 * teeth
    common = 4 * teeth
    expected = {"Intersection": common, "Union": comb_volume + box.Volume() - common,
                "Difference": comb_volume - common}[op]
    r = getattr(qf.Topology, op)(c, box)
    # The mesh of the other two is read back in test_mesh_closed.py.
    (assert_closed_solid if op == "Union" else assert_shells_closed)(r)
    assert r.Volume() == pytest.approx(expected, rel=1e-12)


@pytest.mark.parametrize("height", [4.0, 0.01])
def test_tall_and_flat_cylinders(height):
    n = 2048
    a = qf.Cell.Cylinder(0, 0, 0, 1, height, n)
    b = qf.Cell.Cylinder(0.3, 0, 0.3 * height, 1, height, n)
    r = qf.Topology.Intersection(a, b)
    assert_closed_solid(r)
    # The lens of two regular n-gons (exact to the sides' sagitta), over 0.7 of the height.
    d = 0.3
    lens = 2 * math.acos(d / 2) - (d / 2) * math.sqrt(4 - d * d)
    assert r.Volume() == pytest.approx(lens * 0.7 * height, rel=1e-5)


def test_a_chain_of_sphere_unions_stays_closed_with_faces_growing_with_its_input():
    # Spheres along a spiral, each overlapping the last few: a face the next sphere does not
    # cross is joined again from the pieces the accumulated solid's tree cut it into.
    acc = qf.Cell.Sphere(0, 0, 0, 1, 12, 6)
    inputs = len(acc.Faces())
    for k in range(1, 101):
        angle, reach = 0.6 * k, 0.7 * math.sqrt(k)
        s = qf.Cell.Sphere(reach * math.cos(angle), reach * math.sin(angle), 0.03 * k, 1, 12, 6)
        inputs += len(s.Faces())
        acc = qf.Topology.Union(acc, s)
        # The mesh is read back every tenth step: reading each would take most of the run.
        (assert_closed_solid if k % 10 == 0 else assert_shells_closed)(acc)
        assert acc.Volume() > 0, k
        faces = len(acc.Faces())
        assert faces <= 4 * inputs, (k, faces, inputs)


def test_a_staircase_of_box_unions_stays_closed_with_its_volume():
    acc = qf.Cell.Box(0, 0, 0, 2, 2, 1)
    for k in range(1, 121):
        acc = qf.Topology.Union(acc, qf.Cell.Box(k, 0.5 * (k % 2), 0.5 * k, 2, 2, 1))
        assert_shells_closed(acc)
    # The boxes meet their neighbours along edges: sheets touch there.
    assert_closed_solid(acc, touching=True)
    assert acc.Volume() > 0
    assert len(acc.Faces()) < 40 * 121
