"""Booleans whose crossed faces the other operand's partition cut into pieces: the pieces of one
face that are kept and meet along such a cut come back as one face. Results stay closed solids
whose volumes agree with the intersection (the intersection of two convex solids has no cut to
join), and a face of the input is one face of the result wherever the other solid's surface
does not cut it in two."""
import math
from collections import Counter

import pytest

import quorvelid_fast as qf
from helpers import assert_closed_solid
from solids import comb

SHAPES = {
    "spheres 32 x 16": lambda: (qf.Cell.Sphere(0, 0, 0, 1, 32, 16),
                                qf.Cell.Sphere(0.5, 0.3, 0.2, 1, 32, 16)),
    "spheres 64 x 32": lambda: (qf.Cell.Sphere(0, 0, 0, 1, 64, 32),
                                qf.Cell.Sphere(0.5, 0.3, 0.2, 1, 64, 32)),
    "sphere and box": lambda: (qf.Cell.Sphere(0, 0, 0, 1, 32, 16),
                               qf.Cell.Box(0.8, 0.1, 0.1, 0.5, 0.4, 0.3)),
    "boxes": lambda: (qf.Cell.Box(0, 0, 0, 2, 2, 2), qf.Cell.Box(0.7, 0.3, 0.4, 1.3, 2.1, 1.7)),
    "cylinders": lambda: (qf.Cell.Cylinder(0, 0, 0, 1, 2, 64),
                          qf.Cell.Cylinder(0.3, 0.2, 0.5, 0.7, 3, 48)),
    "cone and sphere": lambda: (qf.Cell.Cone(0, 0, 0, 1, 2, 48),
                                qf.Cell.Sphere(0.3, 0.1, 0.6, 0.8, 24, 12)),
    "plate through a cylinder": lambda: (qf.Cell.Box(0, 0, 0, 4, 4, 1),
                                         qf.Cell.Cylinder(0.2, 0.1, -1, 0.5, 3, 64)),
    "comb and box": lambda: (comb(9), qf.Cell.Box(-1, 2, -1, 19, 4, 3)),
}


def volume(cell):
    return cell.Volume(mantissa=None)


@pytest.mark.parametrize("shapes", SHAPES.values(), ids=SHAPES.keys())
def test_union_and_difference_are_closed_and_agree_with_the_intersection(shapes):
    a, b = shapes()
    common = volume(qf.Topology.Intersection(a, b))
    union = qf.Topology.Union(a, b)
    difference = qf.Topology.Difference(a, b)
    assert_closed_solid(union)
    assert_closed_solid(difference)
    assert volume(union) == pytest.approx(volume(a) + volume(b) - common, rel=1e-9)
    assert volume(difference) == pytest.approx(volume(a) - common, rel=1e-9)


@pytest.mark.parametrize("op", ["Union", "Difference"])
@pytest.mark.parametrize("shapes", ["spheres 32 x 16", "spheres 64 x 32"])
def test_each_face_plane_of_two_crossing_spheres_is_one_face(shapes, op):
    # No face of one sphere is cut in two by the other's surface, and no two faces share a plane:
    # each plane of the result holds one face (the pieces stayed apart: 1,388 and 5,075 faces
    # for the union, about twice as many).
    r = getattr(qf.Topology, op)(*SHAPES[shapes]())
    planes = Counter(tuple(round(x, 6) for x in f.PlaneEquation()) for f in r.Faces())
    assert max(planes.values()) == 1


def spiral_sphere(k):
    angle, reach = 0.6 * k, 0.7 * math.sqrt(k)
    return qf.Cell.Sphere(reach * math.cos(angle), reach * math.sin(angle), 0.03 * k, 1, 12, 6)


@pytest.mark.parametrize("op", ["Union", "Intersection", "Difference"])
def test_a_union_with_joined_faces_as_an_operand(op):
    # The union's joined faces are not convex: a cut through one leaves parts joined by bridges
    # along the cut line, and a part that is only bridges must not split the operand's tree
    # (it made the next union of the chain 0.7% too large).
    a, b, c = (spiral_sphere(k) for k in range(3))
    ab = qf.Topology.Union(a, b)
    abc = volume(qf.Topology.Intersection(qf.Topology.Intersection(a, b), c))
    common = (volume(qf.Topology.Intersection(a, c)) + volume(qf.Topology.Intersection(b, c))
              - abc)
    expected = {"Union": volume(ab) + volume(c) - common, "Intersection": common,
                "Difference": volume(ab) - common}[op]
    r = getattr(qf.Topology, op)(ab, c)
    assert_closed_solid(r)
    assert volume(r) == pytest.approx(expected, rel=1e-9)


def test_a_chain_of_unions_keeps_fewer_faces_than_its_input():
    # Each union joins again what the next one's partition cuts: the faces stay below the
    # input's (pieces left apart would add up to 2.6 times the input after 25 unions).
    acc = spiral_sphere(0)
    inputs = len(acc.Faces())
    for k in range(1, 26):
        s = spiral_sphere(k)
        inputs += len(s.Faces())
        acc = qf.Topology.Union(acc, s)
    assert_closed_solid(acc)
    assert len(acc.Faces()) < inputs

