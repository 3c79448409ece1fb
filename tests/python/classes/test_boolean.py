"""Topology.Union, Intersection and Difference: signatures, the three failure texts, argument
errors, results that are closed and measure right, and results independent of the thread count."""
import os
import subprocess
import sys

import pytest

import quorvelid_fast as qf
from helpers import assert_closed_solid, check_signatures, creates, raises_exactly, unit_square

SIGNATURES = [
    ("Union", "(cell1, cell2)", "Union of two cells"),
    ("Intersection", "(cell1, cell2)", "Intersection of two cells"),
    ("Difference", "(cell1, cell2)", "Difference of two cells"),
]


def test_signatures_and_docstrings():
    check_signatures(qf.Topology, SIGNATURES)


@pytest.mark.parametrize("call, text", [
    (lambda: qf.Topology.Intersection(qf.Cell.Box(), qf.Cell.Box(5, 5, 5)),
     "No intersection - cells do not overlap"),
    (lambda: qf.Topology.Intersection(qf.Cell.Box(), qf.Cell.Box(1, 0, 0)), "No intersection"),
    (lambda: qf.Topology.Difference(qf.Cell.Box(1, 1, 1), qf.Cell.Box(0, 0, 0, 3, 3, 3)),
     "Boolean operation resulted in empty geometry"),
    (lambda: qf.Topology.Intersection(qf.Cell.Cylinder(0, 0, 0, 1, 1, 8),
                                      qf.Cell.Box(0.9, 0.9, 0, 1, 1, 1)),
     "Boolean operation resulted in empty geometry"),
])
def test_failure_texts(call, text):
    with raises_exactly(ValueError, text):
        call()


def test_arguments_must_be_cells():
    with raises_exactly(TypeError, "argument 'cell2': 'Face' object cannot be converted to 'Cell'"):
        qf.Topology.Union(qf.Cell.Box(), unit_square())
    with raises_exactly(TypeError, "argument 'cell1': 'Face' object cannot be converted to 'Cell'"):
        qf.Topology.Difference(unit_square(), qf.Cell.Box())
    # Both wrong: the first in signature order is named.
    with raises_exactly(TypeError, "argument 'cell1': 'Face' object cannot be converted to 'Cell'"):
        qf.Topology.Intersection(unit_square(), 3)


def test_failed_general_route_creates_nothing():
    cyl = qf.Cell.Cylinder(0, 0, 0, 1, 1, 8)
    corner = qf.Cell.Box(0.9, 0.9, 0, 1, 1, 1)
    with creates(()):
        with pytest.raises(ValueError):
            qf.Topology.Intersection(cyl, corner)


def test_far_apart_boxes():
    a, b = qf.Cell.Box(), qf.Cell.Box(5, 5, 5)
    with creates(()):  # the first cell itself
        difference = qf.Topology.Difference(a, b)
    assert difference.Volume() == 1.0
    assert_closed_solid(difference)
    union = qf.Topology.Union(a, b)
    assert_closed_solid(union)
    assert len(union.Faces()) == 12 and union.Volume() == 2.0


@pytest.mark.parametrize("op, volume", [
    ("Union", 8.780361), ("Intersection", 0.0), ("Difference", 8.0),
])
def test_box_and_cylinder_standing_on_it(op, volume):
    base = qf.Cell.Box(0, 0, 0, 2, 2, 2)
    top = qf.Cell.Cylinder(1, 1, 2, 0.5, 1, 32)
    if op == "Intersection":
        with raises_exactly(ValueError, "Boolean operation resulted in empty geometry"):
            qf.Topology.Intersection(base, top)
        return
    r = getattr(qf.Topology, op)(base, top)
    assert_closed_solid(r)
    assert r.Volume() == volume


def test_cylinder_minus_slab_keeps_both_ends():
    cyl = qf.Cell.Cylinder(0, 0, 0, 1, 2, 32)
    slab = qf.Cell.Box(-2, -2, 0.5, 4, 4, 1)
    difference, intersection = qf.Topology.Difference(cyl, slab), qf.Topology.Intersection(cyl, slab)
    assert_closed_solid(difference)
    assert_closed_solid(intersection)
    assert difference.Volume() == intersection.Volume()
    assert difference.Volume() == round(cyl.Volume() / 2, 6)


CHILD = r"""
import sys
sys.path.insert(0, sys.argv[1])
import quorvelid_fast as qf
pairs = [(qf.Cell.Cylinder(0, 0, 0, 1, 2, 48), qf.Cell.Cylinder(0.5, 0.2, 0.5, 1, 2, 40)),
         (qf.Cell.Sphere(0, 0, 0, 1, 32, 16), qf.Cell.Sphere(0.5, 0.3, 0.2, 1, 32, 16))]
for a, b in pairs:
    for op in (qf.Topology.Union, qf.Topology.Intersection, qf.Topology.Difference):
        r = op(a, b)
        print(r.Volume(mantissa=None), [tuple(v.Coordinates()) for v in r.Vertices()])
        # The faces too: the pieces a face was cut into are joined again in one order.
        print([[tuple(v.Coordinates()) for v in f.Vertices()] for f in r.Faces()])
print(qf.store_stats())
"""


def test_same_result_and_store_growth_with_1_and_8_threads():
    module_dir = os.path.dirname(qf.__file__)
    outputs = []
    for threads in ("1", "8"):
        env = {k: v for k, v in os.environ.items() if not k.startswith("RAYON_")}
        env["RAYON_NUM_THREADS"] = threads
        outputs.append(subprocess.run([sys.executable, "-c", CHILD, module_dir], env=env,
                                      check=True, capture_output=True, text=True).stdout)
    assert outputs[0] == outputs[1]
