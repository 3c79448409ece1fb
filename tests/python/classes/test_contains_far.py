"""Point-in-solid far from the origin: a hit of the ray on a slanted face is rounded
to the spacing of floats there, which is far above an absolute in-plane tolerance."""
import pytest

import quorvelid_fast as qf

OFFSETS = [0.0, 1e6, 1e8, 1e12]

SOLIDS = {
    "sphere": lambda o: qf.Cell.Sphere(o, o, o, 1, 16, 8),
    "cylinder": lambda o: qf.Cell.Cylinder(o, o, o, 1, 2, 12),
    "box with a void": lambda o: qf.Topology.Difference(
        qf.Cell.Box(o - 2, o - 2, o - 2, 4, 4, 4), qf.Cell.Sphere(o, o, o, 1, 16, 8)),
}

# (offset of the point from the solid's centre, inside the sphere and cylinder,
# inside the box with a void)
POINTS = [
    ((0.1, 0.2, 0.05), True, False),
    ((0.5, -0.3, 0.2), True, False),
    ((1.5, 0.1, 0.3), False, True),
    ((3.0, 0.0, 0.0), False, False),
]


@pytest.mark.parametrize("o", OFFSETS)
@pytest.mark.parametrize("name", SOLIDS)
@pytest.mark.parametrize("point, in_round, in_hollow", POINTS)
def test_contains_point_at_any_offset(o, name, point, in_round, in_hollow):
    cell = SOLIDS[name](o)
    expected = in_hollow if name == "box with a void" else in_round
    assert cell.ContainsPoint(*(o + c for c in point)) is expected
