"""The union of two finely faceted cylinders, offset across and along their axis: the side
planes of each fan out across the other's cap in steps far below a thousandth of a radian,
and the pieces of a cap cut off between them shrink below the weld's step where the fan was
first cut. Its volume and a closed mesh, flat and tall."""
import pytest

import quorvelid_fast as qf
from helpers import assert_closed_solid


@pytest.mark.parametrize("segments, height", [(47500, 0.01), (64000, 4.0)])
def test_union_of_fine_cylinders_is_closed_with_its_volume(segments, height):
    a = qf.Cell.Cylinder(0, 0, 0, 1, height, segments)
    b = qf.Cell.Cylinder(0.3, 0, 0.3 * height, 1, height, segments)
    r = qf.Topology.Union(a, b)
    assert_closed_solid(r)
    common = qf.Topology.Intersection(a, b).Volume(mantissa=None)
    expected = a.Volume(mantissa=None) + b.Volume(mantissa=None) - common
    assert r.Volume(mantissa=None) == pytest.approx(expected, rel=1e-9)
