"""The union of two finely faceted cylinders, offset across and along their axis: the side
planes of each fan out across the other's cap in steps far below a thousandth of a radian,
and the pieces of a cap cut off between them shrink below the weld's step where the fan was
first cut; the cut points on the caps' rims are off their sides by the rounding of a plane
offset averaged over tens of thousands of points. Flat and tall pairs: closed, with their
volume."""
import pytest

import quorvelid_fast as qf
from helpers import assert_closed_solid, assert_shells_closed


# The mesh of the largest is not read back: that alone would take seconds.
@pytest.mark.parametrize("segments, height, check", [
    (20000, 4.0, assert_closed_solid),
    (20000, 0.01, assert_closed_solid),
    (47500, 0.01, assert_shells_closed),
])
def test_union_of_fine_cylinders_is_closed_with_its_volume(segments, height, check):
    a = qf.Cell.Cylinder(0, 0, 0, 1, height, segments)
    b = qf.Cell.Cylinder(0.3, 0, 0.3 * height, 1, height, segments)
    r = qf.Topology.Union(a, b)
    check(r)
    common = qf.Topology.Intersection(a, b).Volume(mantissa=None)
    expected = a.Volume(mantissa=None) + b.Volume(mantissa=None) - common
    assert r.Volume(mantissa=None) == pytest.approx(expected, rel=1e-9)
