"""Cells measure right at every size: volumes, areas, centres and the point test of boxes,
prisms and spheres from 1e-8 to 1e3 across against closed forms, and the Booleans of small
boxes that box arithmetic answers."""
import math

import pytest

import quorvelid_fast as qf
from helpers import creates, raises_exactly

SIZES = (1e-8, 1e-7, 1e-6, 3e-6, 1e-5, 1e-4, 1e-3, 1.0, 1e3)
OPS = ("Union", "Intersection", "Difference")


def box(s):
    """A 1 x 2 x 3 box scaled by s, its corner at s (1, -2, 0.5)."""
    cell = qf.Cell.Box(s, -2 * s, 0.5 * s, s, 2 * s, 3 * s)
    centre = (1.5 * s, -s, 2 * s)
    return cell, 6 * s ** 3, 22 * s ** 2, centre


def prism(s):
    """A prism s high over the right triangle with legs 3 s and 4 s. Its centre is the mean
    of the face centres weighted by area: (6 (1, 4/3) twice, 3 (1.5, 0), 4 (0, 2), 5 (1.5, 2))
    over 24."""
    face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(x * s, y * s, 0.0)
                               for x, y in ((0, 0), (3, 0), (0, 4))])
    centre = (s, 17 * s / 12, s / 2)
    return qf.Cell.Prism(face, s), 6 * s ** 3, (12 + 12) * s ** 2, centre


def sphere(s, u=16, v=8):
    """The faceted sphere of radius s about s (2, 0, -1): per band between rings of radius
    a and b, h apart, a prismatoid of volume h k (a^2 + a b + b^2) / 3 (k = u sin(2 pi / u) / 2)
    and u trapezoids of slant sqrt(h^2 + ((b - a) cos(pi / u))^2)."""
    c = (2 * s, 0.0, -s)
    cell = qf.Cell.Sphere(*c, s, u, v)
    rho = [math.sin(k * math.pi / v) * s for k in range(v + 1)]
    z = [-math.cos(k * math.pi / v) * s for k in range(v + 1)]
    k = u * math.sin(2 * math.pi / u) / 2
    volume = area = 0.0
    for a, b, h in zip(rho, rho[1:], (z1 - z0 for z0, z1 in zip(z, z[1:]))):
        volume += h * k * (a * a + a * b + b * b) / 3
        slant = math.hypot(h, (b - a) * math.cos(math.pi / u))
        area += u * (a + b) * math.sin(math.pi / u) * slant
    return cell, volume, area, c


@pytest.mark.parametrize("make", [box, prism, sphere])
@pytest.mark.parametrize("s", SIZES)
def test_measures_follow_the_size(make, s):
    cell, volume, area, centre = make(s)
    assert cell.Volume(mantissa=None) == pytest.approx(volume, rel=1e-12)
    assert cell.Area(mantissa=None) == pytest.approx(area, rel=1e-12)
    got = cell.CenterOfMass()
    for g, c in zip(got, centre):
        assert g == pytest.approx(c, rel=1e-9, abs=1e-12 * s)
    assert cell.ContainsPoint(*centre)
    assert not cell.ContainsPoint(centre[0] + 5 * s, centre[1], centre[2])


@pytest.mark.parametrize("s", (1e-8, 1e-6, 1e-5, 1e-4))
@pytest.mark.parametrize("corner, want", [
    # B overlapping A's far corner: the intersection is one box.
    ((0.5, 0.5, 0.5), (None, 0.125, None)),
    # B beside A, the same on two axes: the union and the rest are boxes.
    ((0.5, 0.0, 0.0), (1.5, 0.5, 0.5)),
])
def test_small_boxes_by_box_arithmetic(s, corner, want):
    a = qf.Cell.Box(0, 0, 0, s, s, s)
    b = qf.Cell.Box(*(c * s for c in corner), s, s, s)
    for op, share in zip(OPS, want):
        if share is None:
            # An L-shaped result goes to the general route, which welds at 1e-6.
            with creates(()):
                with raises_exactly(ValueError, f"Topology.{op} - Error: cell1 is too small "
                                    "for its distance from the origin."):
                    getattr(qf.Topology, op)(a, b)
            continue
        result = getattr(qf.Topology, op)(a, b)
        assert result.Volume(mantissa=None) == pytest.approx(share * s ** 3, rel=1e-12)
        assert all(f.Normal() is not None for f in result.Faces())
